#include "adjunctions/detail/chain.hpp"

#include <vector>

#include "base/lazy.hpp"

namespace adjunctions::detail {

ChainLink::ChainLink(std::shared_ptr<ChainLink> b, std::function<std::any(std::any&&)> s)
    : before(std::move(b)), step(std::move(s)) {}

ChainLink::~ChainLink() {
  // A link shared with another chain stays; the rest is freed in a loop, never by recursion.
  if (before) base::detail::releaseShared(std::move(before));
}

std::any runChain(const ChainLink& last, std::any x) {
  std::vector<const ChainLink*> links;
  for (const ChainLink* l = &last; l != nullptr; l = l->before.get()) {
    links.push_back(l);
  }
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    x = (*it)->step(std::move(x));
  }
  return x;
}

}  // namespace adjunctions::detail
