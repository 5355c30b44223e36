#include <cstdint>
#include <utility>
#include <vector>

#include "termcraft/detail/core.hpp"
#include "walk.hpp"

namespace termcraft::detail {

OutNode::~OutNode() {
  std::vector<OutP> pending;
  auto take = [&](std::shared_ptr<const OutNode>& p) {
    if (p && p.use_count() == 1) pending.push_back(std::move(p));
  };
  take(left);
  take(right);
  while (!pending.empty()) {
    OutP n = std::move(pending.back());
    pending.pop_back();
    if (n.use_count() == 1) {
      take(n->left);
      take(n->right);
    }
  }
}

ItemWalk::ItemWalk(const OutP& o) {
  if (o) pending_.push_back(o.get());
}

const TermOutputType* ItemWalk::next() {
  while (!pending_.empty()) {
    // The nodes waiting deeper in the stack are known long before they are reached: asking for
    // one a few steps ahead hides most of a cache miss on each, the cost of a long run.
    if (pending_.size() > kAhead) __builtin_prefetch(pending_[pending_.size() - 1 - kAhead]);
    const OutNode* n = pending_.back();
    pending_.pop_back();
    if (n->right) pending_.push_back(n->right.get());
    if (const OutNode* l = n->left.get()) {
      pending_.push_back(l);
      // Down a chain of appends each node is found only in the one before it. A chain built in a
      // loop lies in memory at a steady step, so the node some steps further down is guessed
      // from the last step, in integers as it may lie outside any object (a prefetch of a wrong
      // guess costs nothing and cannot fault).
      const auto at = reinterpret_cast<std::uintptr_t>(l);
      __builtin_prefetch(reinterpret_cast<const void*>(at + (at - reinterpret_cast<std::uintptr_t>(n)) * kAhead));
    }
    if (n->item) return &*n->item;
  }
  return nullptr;
}

std::vector<TermOutputType> flatten(const OutP& o) {
  std::vector<TermOutputType> out;
  ItemWalk walk(o);
  while (const TermOutputType* it = walk.next()) out.push_back(*it);
  return out;
}

bool strHasPadding(std::u32string_view s) noexcept {
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == U'$' && s[i + 1] == U'<') return true;
  return false;
}

}  // namespace termcraft::detail
