#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "termcraft/detail/core.hpp"
#include "walk.hpp"

namespace termcraft::detail {

namespace {

OutChunk* newChunk(std::size_t start, std::size_t cap) {
  void* mem = ::operator new(sizeof(OutChunk) + cap * sizeof(OutRef));
  auto* c = static_cast<OutChunk*>(mem);
  return ::new (mem) OutChunk{start, cap, reinterpret_cast<OutRef*>(c + 1), nullptr};
}

void freeChunk(OutChunk* c) noexcept { ::operator delete(c); }

/// Releases the pieces of a run held last, handing those that are runs held only here to
/// `pending` rather than releasing them inside this one.
void drain(OutRun& r, std::vector<OutP>& pending) {
  const std::size_t n = r.used.load(std::memory_order_relaxed);
  OutChunk* c = &r.head;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == c->start + c->cap) c = c->next;
    OutRef& s = c->slots[i - c->start];
    if (s.node->rank > 0 && s.node.use_count() == 1) pending.push_back(std::move(s.node));
    s.~OutRef();
  }
  for (OutChunk* k = r.head.next; k != nullptr;) freeChunk(std::exchange(k, k->next));
  r.head.next = nullptr;
  r.used.store(0, std::memory_order_relaxed);
}

}  // namespace

OutRun::OutRun(std::size_t rank, const OutRef& a, const OutRef& b)
    : OutNode{rank}, used(2), tail(&head), head{0, kHeadSlots, reinterpret_cast<OutRef*>(headSlots), nullptr} {
  ::new (head.slots) OutRef(a);
  ::new (head.slots + 1) OutRef(b);
}

OutRun::~OutRun() {
  std::vector<OutP> pending;
  drain(*this, pending);
  while (!pending.empty()) {
    OutP n = std::move(pending.back());
    pending.pop_back();
    // Held last here: its pieces are taken before it goes, so its own release finds none.
    if (n.use_count() == 1) drain(const_cast<OutRun&>(asRun(*n)), pending);
  }
}

bool OutRun::tryExtend(std::size_t seen, const OutRef& piece) const {
  // A value seeing every piece was made after the last one was written (or is the run's first),
  // so what this thread reads of the tail is current unless another append to the same value
  // wins the slot below, and then it is not used.
  if (used.load(std::memory_order_acquire) != seen) return false;
  OutChunk* t = tail.load(std::memory_order_acquire);
  OutChunk* fresh = nullptr;
  // Made before the slot is claimed: once claimed, nothing may fail before it is written.
  if (seen == t->start + t->cap) fresh = newChunk(seen, std::min(t->cap * 2, kMaxChunk));
  std::size_t expected = seen;
  if (!used.compare_exchange_strong(expected, seen + 1, std::memory_order_acq_rel)) {
    if (fresh != nullptr) freeChunk(fresh);
    return false;
  }
  if (fresh != nullptr) {
    t->next = fresh;
    tail.store(fresh, std::memory_order_release);
    t = fresh;
  }
  ::new (t->slots + (seen - t->start)) OutRef(piece);
  return true;
}

OutRef append(const OutRef& a, const OutRef& b) {
  if (!a.node) return b;
  if (!b.node) return a;
  // Only a piece ranking below the run may go into it: it cannot hold the run itself.
  if (b.node->rank < a.node->rank && asRun(*a.node).tryExtend(a.pieces, b)) return OutRef{a.node, a.pieces + 1};
  const std::size_t rank = std::max(a.node->rank, b.node->rank) + 1;
  // Not const: its appends write the slots and links it holds.
  return OutRef{std::make_shared<OutRun>(rank, a, b), 2};
}

std::vector<TermOutputType> flatten(const OutRef& o) {
  std::vector<TermOutputType> out;
  forEachItem(o, [&out](const TermOutputType& it) { out.push_back(it); });
  return out;
}

bool strHasPadding(std::u32string_view s) noexcept {
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == U'$' && s[i + 1] == U'<') return true;
  return false;
}

}  // namespace termcraft::detail
