#include "adjunctions/detail/chain.hpp"

#include <vector>

namespace adjunctions::detail {

ChainLink::ChainLink(std::shared_ptr<ChainLink> b) : before(std::move(b)), depth(before ? before->depth + 1 : 1) {}

ChainLink::~ChainLink() {
  // The earlier links this one alone holds are unhooked and freed one by one; a link shared with
  // another chain is only let go (if its other holder lets go at the same moment, it frees the
  // rest itself, by this same loop).
  std::shared_ptr<ChainLink> p = std::move(before);
  while (p && p.use_count() == 1) {
    std::shared_ptr<ChainLink> next = std::move(p->before);
    p.reset();
    p = std::move(next);
  }
}

std::any runChain(const ChainLink& last, std::any x) {
  std::vector<const ChainLink*> links(last.depth);
  std::size_t i = links.size();
  for (const ChainLink* l = &last; l != nullptr; l = l->before.get()) links[--i] = l;
  for (const ChainLink* l : links) x = l->step(std::move(x));
  return x;
}

}  // namespace adjunctions::detail
