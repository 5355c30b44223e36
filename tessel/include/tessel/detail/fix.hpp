#pragma once
// Recursive grammars: the body owns itself through a cell its self-references read.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "base/export.hpp"
#include "tessel/detail/node.hpp"

namespace tessel::detail {

// Each recursive step of a grammar nests C++ calls, so input nested deeply enough would run off
// the thread's stack. A step that finds the stack nearly used raises instead (deepRecursion),
// naming the depth reached; a stack we do not know (a fiber's) is not judged.
struct StackBounds {
  const char* low = nullptr;    // the stack's lowest address
  const char* floor = nullptr;  // below this a step refuses to nest further
};
FAMILY_EXPORT const StackBounds& stackBoundsOfThisThread() noexcept;
[[noreturn]] FAMILY_EXPORT void deepRecursion(std::size_t depth);
FAMILY_EXPORT inline thread_local std::size_t recursionDepth = 0;
// The thread's bounds, copied where a step reads them without a call (learnt on its first step).
FAMILY_EXPORT inline thread_local StackBounds stackBoundsHere;
FAMILY_EXPORT inline thread_local bool stackBoundsKnown = false;
FAMILY_EXPORT void learnStackBounds() noexcept;

struct RecursionStep {
  RecursionStep() {
    if (!stackBoundsKnown) [[unlikely]]
      learnStackBounds();
    const StackBounds& b = stackBoundsHere;
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (here < b.floor && here >= b.low) deepRecursion(recursionDepth);
    ++recursionDepth;
  }
  ~RecursionStep() { --recursionDepth; }
  RecursionStep(const RecursionStep&) = delete;
  RecursionStep& operator=(const RecursionStep&) = delete;
};

template <class S, class U, class A>
struct FixCell {
  std::weak_ptr<const Node<S, U, A>> target;
  // The body while the parser fix returned is alive (it owns the body), so that a recursive
  // step costs no reference count; cleared when that parser goes, after which target decides.
  std::atomic<const Node<S, U, A>*> live{nullptr};
};
[[noreturn]] FAMILY_EXPORT void fixReleased();

template <class S, class U, class M, class A, class F>
std::pair<TesselT<S, U, M, A>, std::shared_ptr<FixCell<S, U, A>>> fixBody(F& f, bool selfStable) {
  auto cell = std::make_shared<FixCell<S, U, A>>();
  auto self = make<S, U, M, A>(
      [cell](Frame<S, U>& fr, std::optional<A>& out) {
        const RecursionStep step;
        if (const Node<S, U, A>* b = cell->live.load(std::memory_order_acquire)) return b->run(fr, out);
        auto t = cell->target.lock();
        if (!t) fixReleased();
        return t->run(fr, out);
      },
      selfStable);
  TesselT<S, U, M, A> body = f(self);
  cell->target = body.nodePtr();
  return {std::move(body), std::move(cell)};
}

// The parser fix returns: it owns the body and vouches for it to the self-references.
template <class S, class U, class A>
struct FixNode final : Node<S, U, A> {
  FixNode(std::shared_ptr<const Node<S, U, A>> b, std::shared_ptr<FixCell<S, U, A>> c)
      : Node<S, U, A>(b->stable, b->first), body(std::move(b)), cell(std::move(c)) {
    cell->live.store(body.get(), std::memory_order_release);
  }
  ~FixNode() override { cell->live.store(nullptr, std::memory_order_release); }
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override { return body->run(f, out); }
  std::shared_ptr<const Node<S, U, A>> body;
  std::shared_ptr<FixCell<S, U, A>> cell;
};

}  // namespace tessel::detail
