#pragma once
// Runs of output pieces, and the items of a sequence visited in order.
#include <atomic>
#include <cstddef>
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

/// The items of a sequence in order, one at a time, with an explicit stack (long chains of
/// appends do not grow the call stack); the sequence must be held meanwhile.
class ItemWalk {
 public:
  explicit ItemWalk(const OutRef& o);
  /// The next item; null after the last.
  const TermOutputType* next();

 private:
  struct Frame {
    const OutChunk* chunk;
    std::size_t at;    // in the chunk
    std::size_t left;  // pieces of the run still to visit
  };
  void enter(const OutNode* n, std::size_t pieces);
  const TermOutputType* single_ = nullptr;
  std::vector<Frame> stack_;
};

}  // namespace termcraft::detail
