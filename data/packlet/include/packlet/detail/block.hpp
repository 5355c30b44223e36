#pragma once
// The one heap block behind a ShortText: a reference count, the byte count, then the bytes.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/export.hpp"

namespace packlet::detail {

struct Block {
  // Blocks built once for the process (the empty text, U+FFFD) carry this bit and are never
  // counted or freed.
  static constexpr std::uint64_t kStatic = std::uint64_t{1} << 63;
  mutable std::atomic<std::uint64_t> refs;
  std::uint64_t size;

  const std::uint8_t* bytes() const noexcept { return reinterpret_cast<const std::uint8_t*>(this + 1); }
  std::uint8_t* bytes() noexcept { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

/// A fresh block of n bytes, counted once, its bytes still to be written.
FAMILY_EXPORT Block* allocBlock(std::size_t n);
/// Frees a block whose count reached zero.
FAMILY_EXPORT void freeBlock(Block* b) noexcept;
/// The shared empty block.
FAMILY_EXPORT Block* emptyBlock() noexcept;
/// Raises base::ErrorCall with the message (kept out of line, off the fast paths).
[[noreturn]] FAMILY_EXPORT void raise(const char* message);

inline void retain(const Block* b) noexcept {
  if (!(b->refs.load(std::memory_order_relaxed) & Block::kStatic)) b->refs.fetch_add(1, std::memory_order_relaxed);
}
inline void release(Block* b) noexcept {
  if (b->refs.load(std::memory_order_relaxed) & Block::kStatic) return;
  if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) freeBlock(b);
}

}  // namespace packlet::detail
