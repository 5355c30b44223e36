#include <vector>

#include "hopseq/detail/tree.hpp"

namespace hopseq::detail {

namespace {
// The nodes already dead and waiting to be freed by the loop running on this thread, if any.
thread_local std::vector<Counted*>* draining = nullptr;
}  // namespace

void releaseDead(Counted* n) noexcept {
  if (draining) {
    // A node's destructor released another value: the outer loop frees it, not a recursion.
    draining->push_back(n);
    return;
  }
  std::vector<Counted*> pending;
  draining = &pending;
  while (n) {
    Counted* a = std::exchange(n->kids[0], nullptr);
    Counted* b = std::exchange(n->kids[1], nullptr);
    n->destroy(n);
    n = nullptr;
    for (Counted* k : {a, b}) {
      if (!k || !dropRef(k)) continue;
      if (!n)
        n = k;
      else
        pending.push_back(k);
    }
    if (!n && !pending.empty()) {
      n = pending.back();
      pending.pop_back();
    }
  }
  draining = nullptr;
}

}  // namespace hopseq::detail
