/*
 * Combines computation strategies and turns one into a worker count. joinComp is the single
 * combining rule, which mconcat and sconcat fold over a list and stimes applies to repeated
 * copies. getCompWorkers reads the shared cell behind numCapsRef for Par and ParPrime; the other
 * strategies carry their own number.
 */
#include "scheduler/computation.hpp"

#include "base/exception.hpp"
#include "rt/thread.hpp"

namespace scheduler {

// Seq is the identity, and Par or ParPrime absorbs the rest, the left one winning when both are
// such. Otherwise ParOn beats ParN, and two ParN keep the larger count: 2 and 5 give 5.
Comp joinComp(const Comp& x, const Comp& y) {
  if (x.isPar() || x.isParPrime()) return x;
  if (x.isSeq()) return y;
  if (y.isSeq()) return x;
  if (y.isPar() || y.isParPrime()) return y;
  if (x.kind() == Comp::Kind::ParOn) {
    if (y.kind() == Comp::Kind::ParN) return x;
    // Duplicates stay: [1] joined with [1] gives [1, 1], which getCompWorkers counts as two
    // workers.
    std::vector<std::int64_t> both = x.capabilities();
    both.insert(both.end(), y.capabilities().begin(), y.capabilities().end());
    return ParOn(std::move(both));
  }
  if (y.kind() == Comp::Kind::ParOn) return y;
  return y.count() < x.count() ? x : y;
}

Comp mconcat(const std::vector<Comp>& cs) {
  Comp acc = Seq();
  for (auto i = cs.size(); i > 0; --i) acc = joinComp(cs[i - 1], acc);
  return acc;
}

Comp sconcat(const std::vector<Comp>& cs) {
  if (cs.empty()) base::error("sconcat: empty list");
  Comp acc = cs.back();
  for (auto i = cs.size() - 1; i > 0; --i) acc = joinComp(cs[i - 1], acc);
  return acc;
}

Comp stimes(std::int64_t k, const Comp& c) {
  if (k <= 0) base::error("stimes: positive multiplier expected");
  // Repeated doubling: O(log k) combinations.
  Comp x = c;
  while (k % 2 == 0) {
    x = joinComp(x, x);
    k /= 2;
  }
  if (k == 1) return x;
  // With k = 6, the loop above leaves x at 2 copies and k at 3; acc starts at 2, x becomes 4, and
  // one round joins them into 6.
  Comp acc = x;
  k /= 2;
  x = joinComp(x, x);
  for (;;) {
    if (k % 2 == 1) {
      acc = joinComp(x, acc);
      if (k == 1) return acc;
    }
    k /= 2;
    x = joinComp(x, x);
  }
}

const rt::IORef<std::int64_t>& numCapsRef() {
  static const rt::IORef<std::int64_t>* ref =
      new rt::IORef<std::int64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(rt::getNumCapabilities())));
  return *ref;
}

std::int64_t getCompWorkers(const Comp& c) {
  if (c.isSeq()) return 1;
  if (c.isPar() || c.isParPrime()) return numCapsRef().read();
  if (c.kind() == Comp::Kind::ParOn) return static_cast<std::int64_t>(c.capabilities().size());
  return c.count();
}

namespace detail {
void showComp(int d, const Comp& c, std::string& out) {
  if (c.isSeq()) return out.append("Seq"), void();
  if (c.isPar()) return out.append("Par"), void();
  base::showParen(out, d != 0, [&] {
    if (c.kind() == Comp::Kind::ParOn) {
      out.append("ParOn [");
      bool sep = false;
      for (std::int64_t x : c.capabilities()) {
        if (sep) out.push_back(',');
        sep = true;
        out.append(std::to_string(x));
      }
      out.push_back(']');
    } else {
      out.append("ParN ").append(std::to_string(c.count()));
    }
  });
}
}  // namespace detail

}  // namespace scheduler
