#pragma once
// Blocks of output items, and the items of a sequence visited in order.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <variant>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "termcraft/detail/core.hpp"

namespace termcraft::detail {

/// Narrows `n` characters into `out` when every one is ASCII; otherwise false, `out` partly
/// written.
inline bool narrowAscii(const char32_t* s, std::size_t n, char* out) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi32(~0x7F);
  for (; i + 8 <= n; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4));
    const __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xFFFF) return false;
    const __m128i w = _mm_packs_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(w, w));
  }
  if (i + 4 <= n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(a, high), _mm_setzero_si128())) != 0xFFFF) return false;
    const __m128i w = _mm_packs_epi32(a, a);
    const int four = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
    std::memcpy(out + i, &four, 4);
    i += 4;
  }
#endif
  char32_t all = 0;
  for (; i < n; ++i) {
    all |= s[i];
    out[i] = static_cast<char>(s[i]);
  }
  return all < 0x80;
}

/// strHasPadding of narrowed bytes; short texts are the rule, and a call would cost more.
inline bool bytesHavePadding(const char* p, std::size_t n) noexcept {
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (p[i] == '$' && p[i + 1] == '<') return true;
  return false;
}

/// Whether the bytes ask for padding and whether one of them is NUL, in one pass; sixteen zeros
/// follow them.
inline void scanCommandBytes(const char* p, std::size_t n, bool& padded, bool& nul) noexcept {
#if defined(__SSE2__)
  const __m128i dollar = _mm_set1_epi8('$'), less = _mm_set1_epi8('<'), zero = _mm_setzero_si128();
  unsigned pad = 0, zeros = 0;
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const unsigned within = n - i >= 16 ? 0xFFFFu : (1u << (n - i)) - 1;
    pad |= static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, dollar), _mm_cmpeq_epi8(b, less))));
    zeros |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero))) & within;
  }
  // A pair reaching into the zeros is no pair.
  padded = pad != 0;
  nul = zeros != 0;
#else
  padded = bytesHavePadding(p, n);
  bool z = false;
  for (std::size_t i = 0; i < n; ++i) z |= p[i] == 0;
  nul = z;
#endif
}

/// Copies `n` bytes eight at a time: both sides have room up to the next multiple of eight.
inline void copyWords(char* to, const char* from, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; i += 8) std::memcpy(to + i, from + i, 8);
}

/// The head of an entry of a block. Entries start at multiples of eight: a command's lines
/// affected follow the head, then the text (ASCII as bytes with a NUL after them, anything else
/// as characters); a reference's OutRef follows the head. A skip fills the rest of a chunk that
/// the next entry did not fit in.
struct OutEntry {
  enum Kind : std::uint8_t { Str, Cmd, Ref, Skip };
  static constexpr std::uint8_t kWide = 1;    // the text is characters, not bytes
  static constexpr std::uint8_t kPadded = 2;  // a command asking for padding
  std::uint32_t size;                         // of the text, in characters
  Kind kind;
  std::uint8_t flags;
};
static_assert(sizeof(OutEntry) == 8 && sizeof(OutRef) % 8 == 0);

constexpr std::size_t roundEight(std::size_t n) noexcept { return (n + 7) & ~std::size_t{7}; }
/// The bytes an entry takes.
constexpr std::size_t entryBytes(const OutEntry& e) noexcept {
  if (e.kind == OutEntry::Ref) return sizeof(OutEntry) + sizeof(OutRef);
  const std::size_t text = (e.flags & OutEntry::kWide) != 0 ? e.size * sizeof(char32_t) : e.size + 1;
  return roundEight(sizeof(OutEntry) + (e.kind == OutEntry::Cmd ? sizeof(std::int64_t) : 0) + text);
}

/// Positions [start, start + cap) of a block. Never moved once made, so that the values sharing
/// the block read it while another extends it.
struct OutChunk {
  std::size_t start;
  std::size_t cap;
  unsigned char* bytes;
  // Set once, by the append that fills this chunk; read only by the values that see past it.
  OutChunk* next = nullptr;
};

/// An entry about to be written: its head and where its text or reference is.
struct OutPiece {
  OutEntry head;
  std::int64_t affected = 0;
  const char* bytes = nullptr;
  const char32_t* wide = nullptr;
  const OutRef* ref = nullptr;
  std::size_t need = 0;  // entryBytes of the head
};

/// A block: entries in a row of chunks. Bytes below `used` are claimed, each range by exactly one
/// append, and written before the value that sees them exists; they are never written again.
struct OutRun : OutNode {
  static constexpr std::size_t kHeadBytes = 96;
  static constexpr std::size_t kMaxChunk = 32768;

  OutRun(std::size_t rank, const OutPiece& a, const OutPiece& b);
  ~OutRun();  // iterative: blocks nested deeply (appends in front) are released without recursion
  OutRun(const OutRun&) = delete;
  OutRun& operator=(const OutRun&) = delete;

  /// Writes `piece` after the first `seen` bytes when no value has appended there yet; `end` is
  /// then the end of the value that sees it.
  bool tryExtend(std::size_t seen, const OutPiece& piece, std::size_t& end) const;

  mutable std::atomic<std::size_t> used;
  mutable std::atomic<OutChunk*> tail;
  OutChunk head;
  alignas(8) unsigned char headBytes[kHeadBytes];
};

inline const OutRun& asRun(const OutNode& n) noexcept { return static_cast<const OutRun&>(n); }

/// One item as the walk shows it.
struct ItemView {
  bool cmd;
  bool padded;            // a command asking for padding
  std::int64_t affected;  // lines affected, of a command
  std::size_t size;
  // ASCII, readable up to the next multiple of eight, without a NUL in a padded command's and
  // with one after it where it is an entry; null when the text is in `wide`.
  const char* bytes;
  const char32_t* wide;
};

inline ItemView viewOf(const TOCmd& c) noexcept {
  return {true, strHasPadding(c.text), c.linesAffected, c.text.size(), nullptr, c.text.data()};
}
inline ItemView viewOf(const TOStr& s) noexcept { return {false, false, 0, s.text.size(), nullptr, s.text.data()}; }
inline ItemView viewOf(const TermOutputType& it) noexcept {
  return std::visit([](const auto& x) { return viewOf(x); }, it);
}

inline ItemView viewOf(const OutEntry& e) noexcept {
  const auto* at = reinterpret_cast<const unsigned char*>(&e) + sizeof(OutEntry);
  std::int64_t affected = 0;
  if (e.kind == OutEntry::Cmd) {
    std::memcpy(&affected, at, sizeof affected);
    at += sizeof affected;
  }
  const bool wide = (e.flags & OutEntry::kWide) != 0;
  return {e.kind == OutEntry::Cmd,
          (e.flags & OutEntry::kPadded) != 0,
          affected,
          e.size,
          wide ? nullptr : reinterpret_cast<const char*>(at),
          wide ? reinterpret_cast<const char32_t*>(at) : nullptr};
}

/// Calls `visit` on each item of `o` in order, with an explicit stack (long chains of appends do
/// not grow the call stack), kept in place while shallow. An exception from `visit` ends the walk.
template <class Visit>
void forEachItem(const OutValue& o, Visit&& visit) {
  switch (o.index()) {
    case 0:
      return;
    case 1:
      visit(viewOf(std::get<TOCmd>(o)));
      return;
    case 2:
      visit(viewOf(std::get<TOStr>(o)));
      return;
    case 3: {
      const OutAscii& a = std::get<OutAscii>(o);
      visit(ItemView{false, false, 0, a.size, a.bytes, nullptr});
      return;
    }
    default:
      break;
  }
  const OutRef& top = std::get<OutRef>(o);
  if (top.node->rank == 0) {
    visit(viewOf(static_cast<const OutItem&>(*top.node).item));
    return;
  }
  struct Frame {
    const OutChunk* chunk;
    std::size_t at;   // position in the block
    std::size_t end;  // of what the value sees
  };
  constexpr std::size_t kInPlace = 16;
  Frame inPlace[kInPlace];
  std::size_t depth = 0;
  std::vector<Frame> deeper;
  auto push = [&](const Frame& f) {
    if (depth < kInPlace)
      inPlace[depth++] = f;
    else
      deeper.push_back(f);
  };
  Frame f{&asRun(*top.node).head, 0, top.end};
  for (;;) {
    while (f.at < f.end) {
      const std::size_t off = f.at - f.chunk->start;
      if (off == f.chunk->cap) {
        f.chunk = f.chunk->next;
        continue;
      }
      const auto& e = *reinterpret_cast<const OutEntry*>(f.chunk->bytes + off);
      if (e.kind == OutEntry::Skip) {
        f.at = f.chunk->start + f.chunk->cap;
        continue;
      }
      f.at += entryBytes(e);
      if (e.kind != OutEntry::Ref) {
        visit(viewOf(e));
        continue;
      }
      const auto& r = *reinterpret_cast<const OutRef*>(&e + 1);
      if (r.node->rank == 0) {
        visit(viewOf(static_cast<const OutItem&>(*r.node).item));
        continue;
      }
      // The rest of this block waits below the nested one; a block's last entry replaces it, so
      // appends in front nest without deepening the stack.
      if (f.at < f.end) push(f);
      f = Frame{&asRun(*r.node).head, 0, r.end};
    }
    if (!deeper.empty()) {
      f = deeper.back();
      deeper.pop_back();
    } else if (depth > 0) {
      f = inPlace[--depth];
    } else {
      return;
    }
  }
}

}  // namespace termcraft::detail
