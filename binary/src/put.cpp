#include "binary/put.hpp"

namespace binary {

Put mconcat(const std::vector<Put>& ps) {
  if (ps.empty()) return Put();
  if (ps.size() == 1) return ps[0];
  auto shared = std::make_shared<const std::vector<Put>>(ps);
  return Put(builder::sequence(shared->size(), [shared](std::size_t i) { return (*shared)[i].builder(); }));
}

Put sconcat(const Put& first, const std::vector<Put>& rest) {
  if (rest.empty()) return first;
  std::vector<Put> all;
  all.reserve(rest.size() + 1);
  all.push_back(first);
  all.insert(all.end(), rest.begin(), rest.end());
  return mconcat(all);
}

// Doubling: each doubled encoder is built once and shared by both halves, so the description
// holds O(log n) combinations.
Put stimesPut(std::uint64_t n, const Put& p0) {
  Put p = p0;
  while (n % 2 == 0) {
    p = mappend(p, p);
    n /= 2;
  }
  if (n == 1) return p;
  Put a = p;
  p = mappend(p, p);
  n /= 2;
  for (;;) {
    while (n % 2 == 0) {
      p = mappend(p, p);
      n /= 2;
    }
    if (n == 1) return mappend(p, a);
    a = mappend(p, a);
    p = mappend(p, p);
    n /= 2;
  }
}

}  // namespace binary
