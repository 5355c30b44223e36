// The blocks that lists made at once from values place their cells in. A list walked while it is
// dropped empties one block as it fills the next, so each thread keeps a few empty blocks for
// its next ones instead of going back to malloc, whose aligned allocations split and merge chunks.
// Each thread also caches the cells made one at a time that it frees (see CellCache).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "base/lazy_list.hpp"

namespace base::detail {

namespace {
// Under the address sanitizer every block goes back at once, so that a use after free is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSpare = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kSpare = 0;
#else
constexpr std::size_t kSpare = 8;
#endif
#else
constexpr std::size_t kSpare = 8;
#endif
// A thread also keeps up to 4 MiB of the chunks its lists gave back, for the next long list it
// makes: fresh ones cost malloc an aligned split each and the kernel a fault a page once glibc
// has returned them.
constexpr std::size_t kSpareChunks = kSpare > 0 ? 64 : 0;

// Blocks are cut from chunks of several: glibc places each aligned allocation after a hole of
// nearly its alignment, which for one block a time doubled the memory a held list takes. A chunk
// goes back once every block cut from it has, and the thread cutting from it has moved on.
constexpr std::size_t kPerChunk = 16;
struct Chunk {
  std::atomic<std::uint32_t> holds;  // blocks out, and one while blocks are still being cut
  unsigned char* mem;
};
// Where a block keeps its chunk: after the block's count, in the room the list leaves there.
constexpr std::size_t kChunkAt = 8;
static_assert(sizeof(ListBlock) <= kChunkAt && kChunkAt + sizeof(Chunk*) <= 16);

Chunk*& chunkOf(void* b) noexcept { return *reinterpret_cast<Chunk**>(static_cast<unsigned char*>(b) + kChunkAt); }

void keepOrFree(Chunk* c) noexcept;

void letGo(Chunk* c) noexcept {
  if (c->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) keepOrFree(c);
}
void deleteBlock(void* b) noexcept { letGo(chunkOf(b)); }

// Drops n of a block's live cells at once; frees it when they were the last.
void drop(ListBlock* b, std::uint32_t n) noexcept {
  if (b->live.load(std::memory_order_acquire) == n || b->live.fetch_sub(n, std::memory_order_acq_rel) == n)
    freeListBlock(b);
}

void freeChunk(Chunk* c) noexcept {
  ::operator delete(c->mem, std::align_val_t(kListBlock));
  delete c;
}

// Set once this thread's state is gone (thread exit): blocks are then dropped one cell at a time
// and freed straight away.
[[gnu::tls_model("initial-exec")]] thread_local bool localGone = false;

// Each thread's spare blocks; with its debt to a block (listBlockDebt: only the block's memory
// waits for it, never a value), plain data, so that it is reached without a call. The Reaper,
// made the first time there is something to clean up, cleans up at thread exit.
struct Local {
  void* spares[kSpare > 0 ? kSpare : 1];
  std::size_t spareCount;
  Chunk* spareChunks;  // linked through the first word of their memory
  std::size_t spareChunkCount;
  Chunk* cutting;  // the chunk blocks are cut from, and how many are cut
  std::size_t cut;
  bool armed;
};
[[gnu::tls_model("initial-exec")]] thread_local Local local;

Chunk* popSpareChunk() noexcept {
  Chunk* c = local.spareChunks;
  local.spareChunks = *reinterpret_cast<Chunk**>(c->mem);
  --local.spareChunkCount;
  return c;
}

struct Reaper {
  bool made = false;
  ~Reaper() {
    ListBlockDebt& d = listBlockDebt;
    if (d.block) drop(std::exchange(d.block, nullptr), std::exchange(d.cells, 0));
    localGone = true;
    while (local.spareCount > 0) deleteBlock(local.spares[--local.spareCount]);
    if (local.cutting) letGo(std::exchange(local.cutting, nullptr));
    while (local.spareChunkCount > 0) freeChunk(popSpareChunk());
    CellCache& cells = cellCache;
    for (std::size_t k = 0; k < kCellClasses; ++k) {
      cells.count[k] = 0;
      while (void* p = cells.head[k]) {
        cells.head[k] = *static_cast<void**>(p);
        ::operator delete(p);
      }
    }
  }
};
thread_local Reaper reaper;

void arm() noexcept {
  if (!local.armed) {
    local.armed = true;
    reaper.made = true;
  }
}
void keepOrFree(Chunk* c) noexcept {
  if (kSpareChunks > 0 && !localGone && local.spareChunkCount < kSpareChunks) {
    arm();
    *reinterpret_cast<Chunk**>(c->mem) = local.spareChunks;
    local.spareChunks = c;
    ++local.spareChunkCount;
    return;
  }
  freeChunk(c);
}
}  // namespace

constinit thread_local ListBlockDebt listBlockDebt{nullptr, 0};
constinit thread_local CellCache cellCache{};

void freeCellSlow(void* p, std::size_t k) noexcept {
  CellCache& c = cellCache;
  if (kCellCache && !localGone && c.count[k] == 0) {
    arm();
    *static_cast<void**>(p) = nullptr;
    c.head[k] = p;
    c.count[k] = 2;
    return;
  }
  ::operator delete(p);
}

void* allocListBlock() {
  if (kSpare > 0 && !localGone && local.spareCount > 0) return local.spares[--local.spareCount];
  const std::size_t blocks = localGone ? 1 : kPerChunk;  // at thread exit, a chunk of one block
  Local& l = local;
  if (!localGone && !l.cutting && l.spareChunkCount > 0) {
    Chunk* c = popSpareChunk();
    c->holds.store(1, std::memory_order_relaxed);
    l.cutting = c;
    l.cut = 0;
  }
  if (localGone || !l.cutting) {
    auto* c = new Chunk{{1}, nullptr};
    try {
      c->mem = static_cast<unsigned char*>(::operator new(kListBlock* blocks, std::align_val_t(kListBlock)));
    } catch (...) {
      delete c;
      throw;
    }
    if (localGone) {
      chunkOf(c->mem) = c;
      return c->mem;
    }
    l.cutting = c;
    l.cut = 0;
    arm();
  }
  Chunk* c = l.cutting;
  void* b = c->mem + l.cut * kListBlock;
  chunkOf(b) = c;
  c->holds.fetch_add(1, std::memory_order_relaxed);
  if (++l.cut == kPerChunk) letGo(std::exchange(l.cutting, nullptr));
  return b;
}

void freeListBlock(void* block) noexcept {
  if (kSpare > 0 && !localGone && local.spareCount < kSpare) {
    arm();
    local.spares[local.spareCount++] = block;
    return;
  }
  deleteBlock(block);
}

void releaseListBlockOf(void* p, std::uint32_t n) noexcept {
  ListBlock* b = listBlockOf(p);
  if (localGone) {
    drop(b, n);
    return;
  }
  ListBlockDebt& d = listBlockDebt;
  if (d.block == b) {
    // Every cell left is one this thread has freed: the block is done.
    if (b->live.load(std::memory_order_acquire) == d.cells + n) {
      d.block = nullptr;
      d.cells = 0;
      freeListBlock(b);
    } else {
      d.cells += n;
    }
    return;
  }
  if (d.block) drop(std::exchange(d.block, nullptr), std::exchange(d.cells, 0));
  if (b->live.load(std::memory_order_acquire) == n) {
    freeListBlock(b);
    return;
  }
  arm();
  d.block = b;
  d.cells = n;
}

}  // namespace base::detail
