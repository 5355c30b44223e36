#include <memory>
#include <vector>

#include "hopseq/detail/tree.hpp"

namespace hopseq::detail {

namespace {
// A walk's stack kept for the next walk on this thread, up to this many steps (1.5 MiB).
constexpr std::size_t kSpareSteps = std::size_t{1} << 16;
thread_local std::vector<Walk::Step> spare;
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

ErasedList readMapped(const Counted* n) {
  std::vector<const Mapped*> maps;
  const Counted* innermost = n;
  for (const Counted* c = n; c != nullptr && c->kind == Kind::Mapped; c = c->kids[0]) {
    maps.push_back(&static_cast<const NodeOf<Mapped>*>(c)->p);
    innermost = c;
  }
  ErasedList xs = maps.back()->open(innermost->kids[0], innermost->lens[0]);
  for (auto it = maps.rbegin(); it != maps.rend(); ++it) xs = (*it)->step(xs);
  return xs;
}

Walk::Walk(const Counted* root, std::size_t len) {
  stack_.swap(spare);
  push(root, len);
}

Walk::~Walk() {
  if (stack_.capacity() > spare.capacity() && stack_.capacity() <= kSpareSteps) {
    stack_.clear();
    stack_.swap(spare);
  }
}

bool Walk::next(Step& out) {
  while (!stack_.empty()) {
    Step s = stack_.back();
    stack_.pop_back();
    if (s.what != Step::Whole) {
      out = s;
      return true;
    }
    const Counted* n = s.n;
    switch (n->kind) {
      case Kind::Append:
        push(n->kids[1], n->lens[1]);
        push(n->kids[0], n->lens[0]);
        continue;
      case Kind::Run:
        // The prefix first, then this value's part of the run.
        if (s.len > 0) stack_.push_back({n, s.len, Step::Slice});
        push(n->kids[0], n->lens[0]);
        continue;
      case Kind::Cons:
        push(n->kids[0], n->lens[0]);
        out = s;
        return true;
      default:
        out = s;
        return true;
    }
  }
  return false;
}

}  // namespace hopseq::detail
