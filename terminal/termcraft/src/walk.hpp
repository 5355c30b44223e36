#pragma once
// Runs of output pieces, and the items of a sequence visited in order.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <variant>
#include <vector>

#include "termcraft/detail/core.hpp"

namespace termcraft::detail {

/// A block of a run's pieces, slots [start, start + cap) of the run. Never moved once made, so
/// that the values sharing the run read it while another extends it.
struct OutChunk {
  std::size_t start;
  std::size_t cap;
  OutRef* slots;
  // Set once, by the append that fills this chunk; read only by the values that see past it.
  OutChunk* next = nullptr;
};

/// A run: pieces in a row of chunks. Slots below `used` are claimed, each by exactly one append,
/// and written before the value that sees it exists; they are never written again.
struct OutRun : OutNode {
  static constexpr std::size_t kHeadSlots = 2;
  static constexpr std::size_t kMaxChunk = 256;

  OutRun(std::size_t rank, const OutRef& a, const OutRef& b);
  ~OutRun();  // iterative: runs nested deeply (appends in front) are released without recursion
  OutRun(const OutRun&) = delete;
  OutRun& operator=(const OutRun&) = delete;

  /// Appends `piece` after the first `seen` pieces when no value has appended there yet.
  bool tryExtend(std::size_t seen, const OutRef& piece) const;

  mutable std::atomic<std::size_t> used;
  mutable std::atomic<OutChunk*> tail;
  OutChunk head;
  alignas(OutRef) unsigned char headSlots[kHeadSlots * sizeof(OutRef)];
};

inline const OutRun& asRun(const OutNode& n) noexcept { return static_cast<const OutRun&>(n); }
inline const TermOutputType& itemOf(const OutNode& n) noexcept { return static_cast<const OutItem&>(n).item; }

/// Calls `visit` on each item of `o` in order, with an explicit stack (long chains of appends do
/// not grow the call stack). An exception from `visit` ends the walk.
template <class Visit>
void forEachItem(const OutRef& o, Visit&& visit) {
  if (!o.node) return;
  if (o.node->rank == 0) {
    visit(itemOf(*o.node));
    return;
  }
  struct Frame {
    const OutChunk* chunk;
    std::size_t at;    // in the chunk
    std::size_t left;  // pieces of the run still to visit
  };
  // The pieces of a run lie in a row and point to their nodes, which point to their texts: the
  // nodes are asked for some pieces ahead and, once there, the texts of the nearer ones, so that
  // neither is waited for when reached.
  constexpr std::size_t kNodeAhead = 16, kTextAhead = 8;
  std::vector<Frame> stack{{&asRun(*o.node).head, 0, o.pieces}};
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    for (bool descended = false; !descended;) {
      const std::size_t take = std::min(f.left, f.chunk->cap - f.at);
      const OutRef* s = f.chunk->slots + f.at;
      for (std::size_t i = 0; i < take; ++i) {
        if (i + kNodeAhead < take) {
          // Both ends: an item's node spans two cache lines wherever it starts in the first.
          const auto* m = reinterpret_cast<const char*>(s[i + kNodeAhead].node.get());
          __builtin_prefetch(m);
          __builtin_prefetch(m + sizeof(OutItem) - 1);
        }
        if (i + kTextAhead < take) {
          const OutNode& m = *s[i + kTextAhead].node;
          if (m.rank == 0) {
            const TermOutputType& it = itemOf(m);
            const TOStr* str = std::get_if<TOStr>(&it);
            __builtin_prefetch(str != nullptr ? str->text.data() : std::get<TOCmd>(it).text.data());
          }
        }
        const OutNode& n = *s[i].node;
        if (n.rank == 0) {
          visit(itemOf(n));
          continue;
        }
        // The rest of this run waits below the nested one; a run's last piece replaces it, so
        // appends in front nest without deepening the stack.
        if (f.left > i + 1) stack.push_back({f.chunk, f.at + i + 1, f.left - i - 1});
        stack.push_back({&asRun(n).head, 0, s[i].pieces});
        descended = true;
        break;
      }
      if (descended) break;
      f.left -= take;
      if (f.left == 0) break;
      f.chunk = f.chunk->next;
      f.at = 0;
    }
  }
}

}  // namespace termcraft::detail
