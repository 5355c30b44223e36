#include "binary/builder.hpp"

#include <immintrin.h>
#include <sys/mman.h>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "binary/instances/standard.hpp"
#include "binary/lazy_chunks.hpp"

namespace binary {

namespace detail {
BNode::~BNode() = default;

// Bytes the library wrote ahead, made of whole values: copied when they fit, otherwise handed
// out as a chunk of their own, so no value is ever split. The bytes follow the node in the same
// allocation.
struct WrittenNode final : BNode {
  const std::uint8_t* at;
  std::size_t size;
  WrittenNode(const std::uint8_t* p, std::size_t n) : BNode(Kind::Written), at(p), size(n) {}
  // The bytes as a string that keeps `self`, the node's handle, alive.
  ByteString bytes(const std::shared_ptr<const BNode>& self) const { return ByteString::fromOwned(self, at, size); }
};

namespace {
// Blocks of bytes written ahead that this thread released, kept for its next encode: a block
// otherwise comes back from the allocator with its pages to be faulted in again, which costs more
// than writing it. At most kSpares of at most kSpareBytes each are kept, a block serves only a
// need of at least half its size (a small result never pins a large block), and all are freed at
// thread exit. One larger block is kept as well: its first kLargeResident bytes as they are, the
// pages past them handed back to the system lazily (MADV_FREE): the system takes those when it
// needs memory, and until then they serve the next encode of about that size without tens of
// megabytes faulted in and zeroed again. So an idle thread holds at most 16 MiB. The resident
// part is there because handing pages back is not free either: the call walks every page, and
// each page written again afterwards is marked dirty anew (for a block of 8 MB, about half as
// long again as writing its bytes).
constexpr std::size_t kSpares = 2;
constexpr std::size_t kSpareBytes = std::size_t{4} << 20;
constexpr std::size_t kLargeResident = std::size_t{8} << 20;
// Larger blocks are asked to be backed by huge pages: a fresh 80 MB block then faults in 40
// times instead of 20,000 (measured: 20 ms instead of 440 on this kind of machine).
constexpr std::size_t kHugePage = std::size_t{2} << 20;
void adviseHugePages(std::uint8_t* p, std::size_t n) noexcept {
  const auto from = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHugePage - 1);
  // Advice only: where the system declines, the block works as it is.
  if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
// Each block starts with its size, one alignment unit ahead of the storage handed out.
constexpr std::size_t kHeader = alignof(std::max_align_t);
struct Spares {
  void* block[kSpares];
  std::size_t size[kSpares];
  std::size_t count;
  void* large;
  std::size_t largeSize;
  bool armed;
};
[[gnu::tls_model("initial-exec")]] thread_local Spares spares;
// Set at thread exit: blocks are then freed straight away.
[[gnu::tls_model("initial-exec")]] thread_local bool sparesGone = false;
void freeBlock(void* block) noexcept { ::operator delete(static_cast<std::uint8_t*>(block) - kHeader); }
struct SpareReaper {
  bool made = false;
  ~SpareReaper() {
    sparesGone = true;
    while (spares.count > 0) freeBlock(spares.block[--spares.count]);
    if (spares.large) freeBlock(std::exchange(spares.large, nullptr));
  }
};
thread_local SpareReaper spareReaper;
void arm(Spares& s) noexcept {
  if (!s.armed) {
    s.armed = true;
    spareReaper.made = true;
  }
}
bool serves(std::size_t have, std::size_t need) noexcept { return have >= need && have / 2 <= need; }
// The block's whole pages past its resident part, given back lazily; false where the system
// cannot (the block then goes).
bool releaseLazily(void* block, std::size_t size) noexcept {
  constexpr std::uintptr_t kPage = 4096;
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  const auto from = (at + kLargeResident + kPage - 1) & ~(kPage - 1);
  const auto to = (at + size) & ~(kPage - 1);
  return to <= from || ::madvise(reinterpret_cast<void*>(from), to - from, MADV_FREE) == 0;
}

void* takeBlock(std::size_t size) {
  if (!sparesGone) {
    Spares& s = spares;
    std::size_t best = kSpares;
    for (std::size_t i = 0; i < s.count; ++i)
      if (serves(s.size[i], size) && (best == kSpares || s.size[i] < s.size[best])) best = i;
    if (best != kSpares) {
      void* b = s.block[best];
      --s.count;
      s.block[best] = s.block[s.count];
      s.size[best] = s.size[s.count];
      return b;
    }
    // Its pages become this thread's again as they are written.
    if (s.large && serves(s.largeSize, size)) return std::exchange(s.large, nullptr);
  }
  if (size > SIZE_MAX - kHeader) throw std::bad_alloc();
  auto* raw = static_cast<std::uint8_t*>(::operator new(kHeader + size));
  if (size > kSpareBytes) adviseHugePages(raw, kHeader + size);
  std::memcpy(raw, &size, sizeof size);
  return raw + kHeader;
}
void giveBlock(void* block) noexcept {
  if (sparesGone) return freeBlock(block);
  std::size_t size;
  std::memcpy(&size, static_cast<std::uint8_t*>(block) - kHeader, sizeof size);
  Spares& s = spares;
  if (size > kSpareBytes) {
    // The latest is kept: a program encoding values of one size again and again finds it.
    if (!releaseLazily(block, size)) return freeBlock(block);
    arm(s);
    if (s.large) freeBlock(s.large);
    s.large = block;
    s.largeSize = size;
    return;
  }
  arm(s);
  if (s.count < kSpares) {
    s.block[s.count] = block;
    s.size[s.count++] = size;
    return;
  }
  // Full: the larger blocks are the dear ones to get back.
  std::size_t least = 0;
  for (std::size_t i = 1; i < kSpares; ++i)
    if (s.size[i] < s.size[least]) least = i;
  if (s.size[least] >= size) return freeBlock(block);
  freeBlock(std::exchange(s.block[least], block));
  s.size[least] = size;
}
template <class T>
struct SpareAllocator {
  using value_type = T;
  SpareAllocator() = default;
  template <class U>
  SpareAllocator(const SpareAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= kHeader);
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(takeBlock(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { giveBlock(p); }
  template <class U>
  bool operator==(const SpareAllocator<U>&) const noexcept {
    return true;
  }
};

// A written node of n bytes, stored by fill: one allocation for the node and its bytes. The
// bytes start `skew` bytes past a 64-byte line (so that a copy from a source at that offset
// reads and writes whole lines alike). The node's destructor does nothing, so the block is
// released as plain storage.
template <class Fill>
std::shared_ptr<const BNode> makeWritten(std::size_t n, std::size_t skew, Fill&& fill) {
  using Unit = std::max_align_t;
  constexpr std::size_t kLine = 64;
  auto block = std::allocate_shared_for_overwrite<Unit[]>(
      SpareAllocator<Unit>{}, (sizeof(WrittenNode) + kLine + n + sizeof(Unit) - 1) / sizeof(Unit));
  auto* bytes = reinterpret_cast<std::uint8_t*>(block.get()) + sizeof(WrittenNode);
  bytes += (skew - reinterpret_cast<std::uintptr_t>(bytes)) % kLine;
  auto* node = ::new (static_cast<void*>(block.get())) WrittenNode(bytes, n);
  std::forward<Fill>(fill)(bytes);
  return std::shared_ptr<const BNode>(std::move(block), node);
}
}  // namespace

namespace {
template <class W>
void swapPlain(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i, dst += sizeof(W), src += sizeof(W)) {
    W w;
    std::memcpy(&w, src, sizeof(W));
    storeBE(dst, w);
  }
}
// 32 bytes a step where the processor has AVX2 (the build targets the baseline).
template <class W>
__attribute__((target("avx2"))) void swapWide(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept {
  alignas(32) std::uint8_t order[32];
  for (std::size_t i = 0; i < 32; ++i)
    order[i] = static_cast<std::uint8_t>(i / sizeof(W) * sizeof(W) + sizeof(W) - 1 - i % sizeof(W));
  const __m256i mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(order));
  constexpr std::size_t kStep = 32 / sizeof(W);
  std::size_t i = 0;
  for (; n - i >= kStep; i += kStep) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * sizeof(W)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * sizeof(W)), _mm256_shuffle_epi8(v, mask));
  }
  swapPlain<W>(dst + i * sizeof(W), src + i * sizeof(W), n - i);
}
// Swaps at least this long store around the caches (measured: from 32 MB on it pays, at 16 MB
// it takes 1.7 times as long).
std::atomic<std::size_t> streamBytes{std::size_t{32} << 20};
// 64 bytes a step with AVX-512 (twice the bytes a store, where memcpy uses them too).
template <class W>
__attribute__((target("avx512bw"))) void swapWidest(std::uint8_t* dst, const std::uint8_t* src,
                                                    std::size_t n) noexcept {
  alignas(64) std::uint8_t order[64];
  for (std::size_t i = 0; i < 64; ++i)
    order[i] = static_cast<std::uint8_t>(i / sizeof(W) * sizeof(W) + sizeof(W) - 1 - i % sizeof(W));
  const __m512i mask = _mm512_load_si512(order);
  constexpr std::size_t kStep = 64 / sizeof(W);
  // An access across two cache lines costs two: the loop reads whole lines, and writes them
  // where the destination has the source's offset within a line (the encoder places it so).
  std::size_t i = 0;
  const auto misaligned = reinterpret_cast<std::uintptr_t>(src) % 64;
  if (misaligned % sizeof(W) == 0 && misaligned != 0) {
    i = std::min(n, (64 - misaligned) / sizeof(W));
    swapPlain<W>(dst, src, i);
  }
  // Output past what the caches hold is streamed to memory: storing it through the cache reads
  // every line first and evicts everything else (for a list of 10^7, a quarter of the time).
  if (n * sizeof(W) >= streamBytes.load(std::memory_order_relaxed) &&
      reinterpret_cast<std::uintptr_t>(dst + i * sizeof(W)) % 64 == 0) {
    for (; n - i >= kStep; i += kStep) {
      const __m512i v = _mm512_loadu_si512(src + i * sizeof(W));
      _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + i * sizeof(W)), _mm512_shuffle_epi8(v, mask));
    }
    _mm_sfence();
  }
  for (; n - i >= kStep; i += kStep) {
    const __m512i v = _mm512_loadu_si512(src + i * sizeof(W));
    _mm512_storeu_si512(dst + i * sizeof(W), _mm512_shuffle_epi8(v, mask));
  }
  swapPlain<W>(dst + i * sizeof(W), src + i * sizeof(W), n - i);
}
enum class Vector : std::uint8_t { None, Avx2, Avx512 };
std::atomic<int> vectorCap{2};
Vector vectorLevel() noexcept {
  static const Vector level = __builtin_cpu_supports("avx512bw") ? Vector::Avx512
                              : __builtin_cpu_supports("avx2")   ? Vector::Avx2
                                                                 : Vector::None;
  return static_cast<Vector>(std::min(static_cast<int>(level), vectorCap.load(std::memory_order_relaxed)));
}
template <class W>
void swapAll(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept {
  switch (vectorLevel()) {
    case Vector::Avx512:
      swapWidest<W>(dst, src, n);
      break;
    case Vector::Avx2:
      swapWide<W>(dst, src, n);
      break;
    default:
      swapPlain<W>(dst, src, n);
      break;
  }
}
}  // namespace

void capVectorLevel(int level) noexcept { vectorCap.store(level, std::memory_order_relaxed); }
void streamSwapsFrom(std::size_t bytes) noexcept { streamBytes.store(bytes, std::memory_order_relaxed); }

void copyBE(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::size_t width) noexcept {
  switch (width) {
    case 1:
      if (n != 0) std::memcpy(dst, src, n);
      break;
    case 2:
      swapAll<std::uint16_t>(dst, src, n);
      break;
    case 4:
      swapAll<std::uint32_t>(dst, src, n);
      break;
    default:
      swapAll<std::uint64_t>(dst, src, n);
      break;
  }
}

namespace {
// The values at p as the vector's range constructor reads them, each one's bytes reversed: the
// vector is filled as it is made instead of zeroed and then written over (a fifth of a decode's
// time). The loop is the constructor's, compiled into each caller below with its instructions.
template <class T>
struct SwappedAt {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;
  const std::uint8_t* at;
  T operator*() const noexcept { return loadBE<T>(at); }
  T operator[](difference_type k) const noexcept { return loadBE<T>(at + k * static_cast<difference_type>(sizeof(T))); }
  SwappedAt& operator++() noexcept { return at += sizeof(T), *this; }
  SwappedAt operator++(int) noexcept { return {std::exchange(at, at + sizeof(T))}; }
  SwappedAt& operator--() noexcept { return at -= sizeof(T), *this; }
  SwappedAt operator--(int) noexcept { return {std::exchange(at, at - sizeof(T))}; }
  SwappedAt& operator+=(difference_type k) noexcept { return at += k * static_cast<difference_type>(sizeof(T)), *this; }
  SwappedAt& operator-=(difference_type k) noexcept { return at -= k * static_cast<difference_type>(sizeof(T)), *this; }
  friend SwappedAt operator+(SwappedAt i, difference_type k) noexcept { return i += k; }
  friend SwappedAt operator+(difference_type k, SwappedAt i) noexcept { return i += k; }
  friend SwappedAt operator-(SwappedAt i, difference_type k) noexcept { return i -= k; }
  friend difference_type operator-(SwappedAt a, SwappedAt b) noexcept {
    return (a.at - b.at) / static_cast<difference_type>(sizeof(T));
  }
  friend bool operator==(SwappedAt a, SwappedAt b) noexcept { return a.at == b.at; }
  friend auto operator<=>(SwappedAt a, SwappedAt b) noexcept { return a.at <=> b.at; }
};
template <class T>
std::vector<T> swappedVector(const std::uint8_t* p, std::size_t n) {
  return std::vector<T>(SwappedAt<T>{p}, SwappedAt<T>{p + n * sizeof(T)});
}
template <class T>
__attribute__((target("avx2"), flatten)) std::vector<T> swappedVectorWide(const std::uint8_t* p, std::size_t n) {
  return swappedVector<T>(p, n);
}
template <class T>
__attribute__((target("avx512bw"), flatten)) std::vector<T> swappedVectorWidest(const std::uint8_t* p, std::size_t n) {
  return swappedVector<T>(p, n);
}
template <class T>
std::vector<T> vectorFromBEOf(const std::uint8_t* p, std::size_t n) {
  if constexpr (sizeof(T) == 1) {
    return std::vector<T>(reinterpret_cast<const T*>(p), reinterpret_cast<const T*>(p) + n);
  } else {
    switch (vectorLevel()) {
      case Vector::Avx512:
        return swappedVectorWidest<T>(p, n);
      case Vector::Avx2:
        return swappedVectorWide<T>(p, n);
      default:
        return swappedVector<T>(p, n);
    }
  }
}
}  // namespace

#define BINARY_VECTOR_FROM_BE(T)                                         \
  template <>                                                            \
  std::vector<T> vectorFromBE<T>(const std::uint8_t* p, std::size_t n) { \
    return vectorFromBEOf<T>(p, n);                                      \
  }
BINARY_VECTOR_FROM_BE(std::int8_t)
BINARY_VECTOR_FROM_BE(std::int16_t)
BINARY_VECTOR_FROM_BE(std::int32_t)
BINARY_VECTOR_FROM_BE(std::int64_t)
BINARY_VECTOR_FROM_BE(std::uint8_t)
BINARY_VECTOR_FROM_BE(std::uint16_t)
BINARY_VECTOR_FROM_BE(std::uint32_t)
BINARY_VECTOR_FROM_BE(std::uint64_t)
#undef BINARY_VECTOR_FROM_BE

namespace {
// encodeUtf8 without a branch on the form's length (mixed text mispredicts it every few
// characters); all four bytes are stored.
inline std::uint8_t* encodeUtf8Wide(std::uint8_t* p, std::uint32_t u) noexcept {
  const std::uint32_t b1 = 0x80 + (u & 0x3F), b2 = 0x80 + ((u >> 6) & 0x3F), b3 = 0x80 + ((u >> 12) & 0x3F);
  const std::uint32_t two = (0xC0 + (u >> 6)) | (b1 << 8);
  const std::uint32_t three = (0xE0 + (u >> 12)) | (b2 << 8) | (b1 << 16);
  const std::uint32_t four = (0xF0 + ((u >> 18) & 0x07)) | (b3 << 8) | (b2 << 16) | (b1 << 24);
  std::uint32_t w = u <= 0x7FF ? two : three;
  w = u <= 0x7F ? u : w;
  w = u <= 0xFFFF ? w : four;
  storeLE(p, w);
  return p + 1 + (u > 0x7F) + (u > 0x7FF) + (u > 0xFFFF);
}
}  // namespace

namespace {
// Characters below U+0800 (ASCII mixed with Latin, Greek, Cyrillic and the like): one or two
// bytes each, two stored.
inline std::uint8_t* encodeUtf8Narrow(std::uint8_t* p, const char32_t* s, std::size_t n) noexcept {
  for (std::size_t k = 0; k < n; ++k) {
    const auto u = static_cast<std::uint32_t>(s[k]);
    const std::uint32_t two = (0xC0 + (u >> 6)) | ((0x80 + (u & 0x3F)) << 8);
    storeLE(p, static_cast<std::uint16_t>(u < 0x80 ? u : two));
    p += 1 + (u > 0x7F);
  }
  return p;
}
inline std::uint32_t orOf(const char32_t* s, std::size_t n) noexcept {
  std::uint32_t any = 0;
  for (std::size_t k = 0; k < n; ++k) any |= static_cast<std::uint32_t>(s[k]);
  return any;
}
}  // namespace

namespace {
// For each set of one-byte characters among 8 (bit k: character k), the shuffle that keeps the
// low byte of every character's 16-bit form and the high byte of the two-byte ones.
struct NarrowShuffles {
  alignas(16) std::uint8_t at[256][16];
  constexpr NarrowShuffles() : at{} {
    for (unsigned m = 0; m < 256; ++m) {
      unsigned o = 0;
      for (unsigned k = 0; k < 8; ++k) {
        at[m][o++] = static_cast<std::uint8_t>(2 * k);
        if (!((m >> k) & 1u)) at[m][o++] = static_cast<std::uint8_t>(2 * k + 1);
      }
      while (o < 16) at[m][o++] = 0x80;
    }
  }
};
constexpr NarrowShuffles kNarrowShuffles;

// Eight characters below U+0800 from their 32-bit lanes; `k` of them are real (the rest are
// zero lanes past the end, written as one byte each and dropped). Stores 16 bytes.
__attribute__((target("avx2"))) inline std::uint8_t* narrow8(std::uint8_t* p, __m256i u, std::size_t k) noexcept {
  const __m256i one = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), u);
  const __m256i lead = _mm256_or_si256(_mm256_srli_epi32(u, 6), _mm256_set1_epi32(0xC0));
  const __m256i cont = _mm256_or_si256(_mm256_and_si256(u, _mm256_set1_epi32(0x3F)), _mm256_set1_epi32(0x80));
  const __m256i w = _mm256_blendv_epi8(_mm256_or_si256(lead, _mm256_slli_epi32(cont, 8)), u, one);
  const __m256i packed = _mm256_packus_epi32(w, w);  // per half: its 4 forms, twice
  const __m128i forms = _mm_unpacklo_epi64(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
  const auto m = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(one)));
  const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kNarrowShuffles.at[m]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(forms, order));
  return p + 16 - static_cast<std::size_t>(__builtin_popcount(m)) - (8 - k);
}

// Groups of 8 below U+0800 (ASCII among them) in vector registers; a group of 4 to 7 at the end
// too, read without touching memory past it.
__attribute__((target("avx2"))) std::uint8_t* encodeUtf8Vector(std::uint8_t* p, const char32_t* s,
                                                               std::size_t n) noexcept {
  const __m256i high = _mm256_set1_epi32(~0x7FF);
  std::size_t i = 0;
  for (; i < n; i += 8) {
    const std::size_t k = std::min<std::size_t>(8, n - i);
    if (k < 4) break;
    __m256i u;
    if (k == 8) {
      u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    } else {
      const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
      const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(k)), lanes);
      u = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), live);
    }
    if (_mm256_testz_si256(u, high)) {
      p = narrow8(p, u, k);
    } else {
      for (std::size_t j = 0; j < k; ++j) p = encodeUtf8Wide(p, static_cast<std::uint32_t>(s[i + j]));
    }
  }
  for (; i < n; ++i) p = encodeUtf8Wide(p, static_cast<std::uint32_t>(s[i]));
  return p;
}
}  // namespace

std::uint8_t* encodeUtf8Run(std::uint8_t* p, const char32_t* s, std::size_t n) noexcept {
  // 4 bytes of room a character cover the 16 bytes a vector group stores from 4 characters on.
  if (vectorLevel() != Vector::None) return encodeUtf8Vector(p, s, n);
  // Groups of 8 take the narrowest form that holds all of them.
  for (std::size_t i = 0; i < n; i += 8) {
    const std::size_t k = std::min<std::size_t>(8, n - i);
    const std::uint32_t any = k == 8 ? orOf(s + i, 8) : orOf(s + i, k);
    if (any < 0x80) {
      for (std::size_t j = 0; j < k; ++j) p[j] = static_cast<std::uint8_t>(s[i + j]);
      p += k;
    } else if (any < 0x800) {
      p = encodeUtf8Narrow(p, s + i, k);
    } else {
      for (std::size_t j = 0; j < k; ++j) p = encodeUtf8Wide(p, static_cast<std::uint32_t>(s[i + j]));
    }
  }
  return p;
}

// One allocation and one pass: cheaper than keeping a copy of the values to write later.
Builder putFixedList(const void* data, std::size_t n, std::size_t width) {
  const std::size_t total = 8 + n * width;
  auto fill = [&](std::uint8_t* p) {
    storeBE(p, static_cast<std::int64_t>(n));
    copyBE(p + 8, static_cast<const std::uint8_t*>(data), n, width);
  };
  if (total <= Builder::kInline) {
    std::uint8_t b[Builder::kInline];
    fill(b);
    return Builder::fromBytes(b, total);
  }
  // The values land at the offset within a line that they have in `data`.
  const std::size_t skew = (reinterpret_cast<std::uintptr_t>(data) - 8) % 64;
  return Builder::fromNode(makeWritten(total, skew, fill));
}

// Long right-leaning append chains would otherwise be freed recursively.
AppendNode::~AppendNode() {
  std::vector<std::shared_ptr<const BNode>> pending;
  auto take = [&pending](Builder& b) {
    std::shared_ptr<const BNode> n = b.takeNode();
    // Only a node we own alone would be freed from inside this destructor.
    if (n && n.use_count() == 1) pending.push_back(std::move(n));
  };
  take(left);
  take(right);
  while (!pending.empty()) {
    std::shared_ptr<const BNode> n = std::move(pending.back());
    pending.pop_back();
    if (n->kind == Kind::Append) {
      // Nodes are created non-const and only shared as const.
      auto* a = const_cast<AppendNode*>(static_cast<const AppendNode*>(n.get()));
      take(a->left);
      take(a->right);
    }
  }
}
}  // namespace detail

Builder Builder::fromBytes(const std::uint8_t* p, std::size_t n) {
  if (n == 0) return Builder();
  if (n <= kInline) {
    Builder b;
    std::memcpy(b.bytes_, p, n);
    b.len_ = static_cast<std::uint8_t>(n);
    b.starts_ = 1;
    return b;
  }
  return fromNode(
      std::make_shared<detail::RawNode>(ByteString::fromString(std::string_view(reinterpret_cast<const char*>(p), n))));
}

Builder Builder::join(const Builder& a, const Builder& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  if (a.isInline() && b.isInline() && a.len_ + b.len_ <= Builder::kInline) {
    Builder r = a;
    std::memcpy(r.bytes_ + a.len_, b.bytes_, b.len_);
    r.starts_ = static_cast<std::uint16_t>(a.starts_ | (b.starts_ << a.len_));
    r.len_ = static_cast<std::uint8_t>(a.len_ + b.len_);
    return r;
  }
  return Builder::fromNode(std::make_shared<detail::AppendNode>(a, b));
}

namespace builder {

Builder append(const Builder& a, const Builder& b) { return Builder::join(a, b); }

Builder mconcat(const std::vector<Builder>& bs) {
  if (bs.empty()) return Builder();
  if (bs.size() == 1) return bs[0];
  auto shared = std::make_shared<const std::vector<Builder>>(bs);
  return sequence(shared->size(), [shared](std::size_t i) { return (*shared)[i]; });
}

Builder fromByteString(const ByteString& s) {
  if (s.null()) return Builder();
  return Builder::fromNode(std::make_shared<detail::StrictNode>(s));
}

Builder fromLazyByteString(const base::LazyByteString& s) {
  return Builder::fromNode(std::make_shared<detail::LazyNode>(std::make_shared<const base::LazyByteString>(s)));
}

Builder fromShortByteString(const ShortByteString& s) {
  if (s.null()) return Builder();
  return Builder::fromNode(std::make_shared<detail::RawNode>(s.fromShort()));
}

Builder flush() { return Builder::fromNode(std::make_shared<detail::FlushNode>()); }

Builder fromBuildFn(BuildFn f) { return Builder::fromNode(std::make_shared<detail::ProtoNode>(std::move(f))); }

Builder deferred(std::function<Builder()> make) {
  return Builder::fromNode(std::make_shared<detail::DeferNode>(std::move(make)));
}

Builder sequence(std::size_t n, std::function<Builder(std::size_t)> at) {
  if (n == 0) return Builder();
  return Builder::fromNode(std::make_shared<detail::SeqNode>(n, std::move(at)));
}

Builder bulk(std::size_t n, std::size_t width, detail::BulkWrite write) {
  if (n == 0) return Builder();
  return Builder::fromNode(std::make_shared<detail::BulkNode>(n, width, std::move(write)));
}

Builder bulkSized(std::size_t n, std::function<std::size_t(std::size_t)> needAt, detail::BulkWrite write) {
  if (n == 0) return Builder();
  return Builder::fromNode(std::make_shared<detail::BulkNode>(n, 0, std::move(write), std::move(needAt)));
}

Builder putCharUtf8(char32_t c) {
  std::uint8_t b[4];
  const std::size_t n = static_cast<std::size_t>(detail::encodeUtf8(b, c) - b);
  // Room is asked for 4 bytes whatever the character: a Bulk of one element does exactly that.
  if (n == 4) return Builder::fixed(b, 4);
  return bulk(1, 4, [c](std::uint8_t* p, std::uint8_t*, std::size_t) {
    return std::pair<std::uint8_t*, std::size_t>{detail::encodeUtf8(p, c), 1};
  });
}

Builder putStringUtf8(const std::u32string& s) {
  if (s.empty()) return Builder();
  auto str = std::make_shared<const std::u32string>(s);
  return bulk(str->size(), 4, [str](std::uint8_t* p, std::uint8_t* end, std::size_t from) {
    const char32_t* d = str->data();
    const std::size_t n = str->size();
    std::size_t i = from;
    // Every character written while 4 bytes are free, as many at a time as surely have them.
    for (std::size_t k; i < n && (k = std::min(n - i, static_cast<std::size_t>(end - p) / 4)) != 0; i += k)
      p = detail::encodeUtf8Run(p, d + i, k);
    return std::pair<std::uint8_t*, std::size_t>{p, i};
  });
}

}  // namespace builder

// ---- the run ---------------------------------------------------------------------------------
namespace detail {

namespace {
constexpr std::size_t kFirstBuffer = 4096 - 64;
constexpr std::size_t kBuffer = 32 * 1024 - 64;
}  // namespace

struct BuilderRun::Frame {
  Builder b;                                             // the builder (keeps its node alive)
  std::size_t idx = 0;                                   // progress inside a Seq, Bulk, Raw or inline builder
  std::shared_ptr<const base::LazyByteString> lazyRest;  // progress inside a Lazy node
};

BuilderRun::BuilderRun(Builder b) {
  // Room for the nesting of a usual record, so the stack is allocated once.
  stack_.reserve(16);
  stack_.push_back(Frame{std::move(b), 0, nullptr});
}
BuilderRun::~BuilderRun() = default;
BuilderRun::BuilderRun(BuilderRun&&) noexcept = default;

void BuilderRun::cut() {
  if (cur_ != start_) {
    ready_.push_back(ByteString::fromOwned(buf_, start_, static_cast<std::size_t>(cur_ - start_)));
    start_ = cur_;
  }
}

void BuilderRun::newBuffer(std::size_t atLeast) {
  cut();
  const std::size_t size = std::max(atLeast, buffers_ == 0 ? kFirstBuffer : kBuffer);
  buf_ = std::make_shared_for_overwrite<std::uint8_t[]>(size);
  ++buffers_;
  start_ = cur_ = buf_.get();
  end_ = cur_ + size;
}

bool BuilderRun::emitPending(ByteString& out) {
  if (readyPos_ < ready_.size()) {
    out = std::move(ready_[readyPos_++]);
    if (readyPos_ == ready_.size()) {
      ready_.clear();
      readyPos_ = 0;
    }
    return true;
  }
  return false;
}

// Runs a custom step's signals until it reaches the run's final continuation or must wait.
void BuilderRun::runSignal(BuildSignal sig) {
  for (;;) {
    switch (sig.kind) {
      case BuildSignal::Kind::Done:
        cur_ = sig.pos;
        pending_ = nullptr;
        return;
      case BuildSignal::Kind::BufferFull:
        cur_ = sig.pos;
        newBuffer(std::max<std::size_t>(sig.needed, 1));
        pending_ = std::move(sig.next);
        return;
      case BuildSignal::Kind::InsertChunk: {
        cur_ = sig.pos;
        cut();
        if (!sig.chunk.null()) ready_.push_back(std::move(sig.chunk));
        BuildStep next = std::move(sig.next);
        if (!ready_.empty()) {
          // Hand out what we have before running further.
          pending_ = std::move(next);
          return;
        }
        if (!buf_) newBuffer(kFirstBuffer);  // custom steps always get a real buffer
        sig = next(BufferRange{cur_, end_});
        break;
      }
    }
  }
}

bool BuilderRun::next(ByteString& out) {
  if (emitPending(out)) return true;
  // The first buffer is made when bytes need one: a run that only hands over chunks written
  // ahead needs none.
  for (;;) {
    if (pending_) {
      BuildStep step = std::move(pending_);
      pending_ = nullptr;
      if (!buf_) newBuffer(kFirstBuffer);
      runSignal(step(BufferRange{cur_, end_}));
      if (emitPending(out)) return true;
      continue;
    }
    if (stack_.empty()) {
      // Nothing is waiting in the ready list here: the last bytes go out without it.
      if (cur_ == start_) return false;
      out = ByteString::fromOwned(buf_, start_, static_cast<std::size_t>(cur_ - start_));
      start_ = cur_;
      return true;
    }
    Frame& f = stack_.back();
    const Builder& b = f.b;
    if (b.isInline()) {
      const std::size_t n = b.inlineSize();
      const std::uint8_t* bytes = b.inlineBytes();
      const std::uint16_t starts = b.inlineStarts();
      std::size_t i = f.idx;
      if (i == 0 && n != 0 && static_cast<std::size_t>(end_ - cur_) >= n) {
        std::memcpy(cur_, bytes, n);
        cur_ += n;
        i = n;
      }
      while (i < n) {
        // The value starting at i runs to the next start bit; it is never split.
        std::size_t j = i + 1;
        while (j < n && !((starts >> j) & 1u)) ++j;
        const std::size_t w = j - i;
        if (static_cast<std::size_t>(end_ - cur_) < w) newBuffer(w);
        std::memcpy(cur_, bytes + i, w);
        cur_ += w;
        i = j;
      }
      stack_.pop_back();
      if (emitPending(out)) return true;
      continue;
    }
    const BNode* node = b.node();
    switch (node->kind) {
      case BNode::Kind::Append: {
        auto* a = static_cast<const AppendNode*>(node);
        Builder l = a->left, r = a->right;
        stack_.pop_back();
        stack_.push_back(Frame{std::move(r), 0, nullptr});
        stack_.push_back(Frame{std::move(l), 0, nullptr});
        break;
      }
      case BNode::Kind::Strict: {
        const ByteString& s = static_cast<const StrictNode*>(node)->bytes;
        if (s.size() > kCopyThreshold) {
          cut();
          ready_.push_back(s);
          stack_.pop_back();
        } else if (s.size() <= static_cast<std::size_t>(end_ - cur_)) {
          std::memcpy(cur_, s.data(), s.size());
          cur_ += s.size();
          stack_.pop_back();
        } else {
          // Wrapped copy across buffers.
          stack_.back() = Frame{Builder::fromNode(std::make_shared<RawNode>(s)), 0, nullptr};
        }
        break;
      }
      case BNode::Kind::Raw: {
        const ByteString& s = static_cast<const RawNode*>(node)->bytes;
        std::size_t room = static_cast<std::size_t>(end_ - cur_);
        if (room == 0) {
          newBuffer(1);
          room = static_cast<std::size_t>(end_ - cur_);
        }
        const std::size_t n = std::min(room, s.size() - f.idx);
        std::memcpy(cur_, s.data() + f.idx, n);
        cur_ += n;
        f.idx += n;
        if (f.idx == s.size()) stack_.pop_back();
        break;
      }
      case BNode::Kind::Written: {
        const auto* w = static_cast<const WrittenNode*>(node);
        constexpr std::size_t kSmall = 256;
        if (w->size <= static_cast<std::size_t>(end_ - cur_)) {
          std::memcpy(cur_, w->at, w->size);
          cur_ += w->size;
        } else if (w->size <= kSmall) {
          newBuffer(w->size);
          std::memcpy(cur_, w->at, w->size);
          cur_ += w->size;
        } else {
          cut();
          ready_.push_back(w->bytes(b.nodeHandle()));
        }
        stack_.pop_back();
        break;
      }
      case BNode::Kind::Lazy: {
        if (!f.lazyRest) f.lazyRest = static_cast<const LazyNode*>(node)->bytes;
        auto next = binary::lazyUncons(*f.lazyRest);
        if (!next) {
          stack_.pop_back();
          break;
        }
        f.lazyRest = std::make_shared<const base::LazyByteString>(std::move(next->second));
        stack_.push_back(Frame{builder::fromByteString(next->first), 0, nullptr});
        break;
      }
      case BNode::Kind::Flush:
        cut();
        stack_.pop_back();
        break;
      case BNode::Kind::Proto: {
        const BuildFn& fn = static_cast<const ProtoNode*>(node)->fn;
        BuildStep step = fn([](BufferRange r) { return BuildSignal::done(r.cur); });
        stack_.pop_back();
        if (!buf_) newBuffer(kFirstBuffer);
        runSignal(step(BufferRange{cur_, end_}));
        break;
      }
      case BNode::Kind::Defer: {
        Builder made = static_cast<const DeferNode*>(node)->make();
        stack_.back() = Frame{std::move(made), 0, nullptr};
        break;
      }
      case BNode::Kind::Seq: {
        auto* s = static_cast<const SeqNode*>(node);
        if (f.idx >= s->n) {
          stack_.pop_back();
          break;
        }
        Builder made = s->at(f.idx++);
        if (f.idx == s->n) {
          // The last element takes the sequence's place, so a chain of one-element
          // sequences (a deep rose tree) keeps the stack flat.
          stack_.back() = Frame{std::move(made), 0, nullptr};
        } else {
          stack_.push_back(Frame{std::move(made), 0, nullptr});
        }
        break;
      }
      case BNode::Kind::Bulk: {
        auto* s = static_cast<const BulkNode*>(node);
        while (f.idx < s->n) {
          const std::size_t need = s->width != 0 ? s->width : s->needAt(f.idx);
          if (static_cast<std::size_t>(end_ - cur_) < need) newBuffer(need);
          auto [p, i] = s->write(cur_, end_, f.idx);
          cur_ = p;
          f.idx = i;
          if (!ready_.empty()) break;
        }
        if (f.idx >= s->n) stack_.pop_back();
        break;
      }
    }
    if (emitPending(out)) return true;
  }
}

}  // namespace detail

namespace {
// The bytes of a builder that is one piece laid out already (inline bytes, a strict string,
// bytes written ahead), the one chunk a run would make of it; nullopt for any other builder.
std::optional<ByteString> laidOut(const Builder& b) {
  if (b.isInline()) {
    if (b.isEmpty()) return ByteString();
    return ByteString::create(b.inlineSize(),
                              [&b](std::uint8_t* p) { std::memcpy(p, b.inlineBytes(), b.inlineSize()); });
  }
  switch (b.node()->kind) {
    case detail::BNode::Kind::Written:
      return static_cast<const detail::WrittenNode*>(b.node())->bytes(b.nodeHandle());
    case detail::BNode::Kind::Strict:
      return static_cast<const detail::StrictNode*>(b.node())->bytes;
    default:
      return std::nullopt;
  }
}
}  // namespace

namespace {
// The chunks still to come, each made when the list is walked to it; the last has no tail to force.
base::LazyList<ByteString> chunksOf(const std::shared_ptr<detail::BuilderRun>& run) {
  ByteString c;
  if (!run->next(c)) return {};
  if (run->finished()) return base::LazyList<ByteString>::singleton(std::move(c));
  return base::LazyList<ByteString>::cons(std::move(c), [run] { return chunksOf(run); });
}
}  // namespace

LazyByteString toLazyByteString(const Builder& b) {
  if (auto one = laidOut(b)) return LazyByteString::fromStrict(*one);
  // The first chunk is made at once; the run moves to the heap only when more follow.
  detail::BuilderRun run(b);
  ByteString first;
  if (!run.next(first)) return LazyByteString();
  if (run.finished()) return LazyByteString::fromStrict(first);
  auto rest = std::make_shared<detail::BuilderRun>(std::move(run));
  return LazyByteString::unsafeFromChunks(
      base::LazyList<ByteString>::cons(std::move(first), [rest] { return chunksOf(rest); }));
}

ByteString toStrictByteString(const Builder& b) {
  if (auto one = laidOut(b)) return std::move(*one);
  detail::BuilderRun run(b);
  std::vector<ByteString> chunks;
  ByteString c;
  while (run.next(c)) chunks.push_back(std::move(c));
  if (chunks.size() == 1) return chunks[0];
  return ByteString::concat(chunks);
}

}  // namespace binary
