#include <utility>
#include <vector>

#include "termcraft/detail/core.hpp"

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

std::vector<const TermOutputType*> flattenRefs(const OutP& o) {
  std::vector<const TermOutputType*> out;
  std::vector<const OutNode*> stack;
  if (o) stack.push_back(o.get());
  while (!stack.empty()) {
    const OutNode* n = stack.back();
    stack.pop_back();
    if (n->item) out.push_back(&*n->item);
    if (n->right) stack.push_back(n->right.get());
    if (n->left) stack.push_back(n->left.get());
  }
  return out;
}

std::vector<TermOutputType> flatten(const OutP& o) {
  std::vector<TermOutputType> out;
  for (const TermOutputType* it : flattenRefs(o)) out.push_back(*it);
  return out;
}

bool strHasPadding(std::u32string_view s) noexcept {
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == U'$' && s[i + 1] == U'<') return true;
  return false;
}

}  // namespace termcraft::detail
