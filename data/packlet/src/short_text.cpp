// The compiled core of ShortText: blocks, conversions, building and positions.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "base/exception.hpp"
#include "base/utf8.hpp"
#include "packlet/cbits.h"
#include "packlet/internal.hpp"

namespace packlet {
namespace detail {

// Header and bytes share one allocation, with the bytes right after the header. The block starts
// with one reference, owned by the caller, and its bytes are not initialised, so they must be
// written before anyone reads the text.
Block* allocBlock(std::size_t n) {
  void* p = std::malloc(sizeof(Block) + n);
  // Callers never see null, so they use the result unchecked.
  if (p == nullptr) throw std::bad_alloc();
  Block* b = static_cast<Block*>(p);
  b->refs.store(1, std::memory_order_relaxed);
  b->size = n;
  return b;
}

// Kept out of line: inlined into release, g++ follows the static blocks' path into free (which
// their count bit never takes) and warns.
[[gnu::noinline]] void freeBlock(Block* b) noexcept { std::free(b); }

namespace {
// Lays out a block in static storage the way allocBlock does on the heap, header first and bytes
// behind it.
template <std::size_t N>
struct StaticBlock {
  Block head;
  // An array of length 0 is not standard C++, so the empty case holds one byte that its size of 0
  // does not count.
  std::uint8_t bytes[N == 0 ? 1 : N];
};
}  // namespace

// Every call returns the same block, so an empty text needs no allocation.
Block* emptyBlock() noexcept {
  static StaticBlock<0> b{{{Block::kStatic}, 0}, {0}};
  return &b.head;
}

}  // namespace detail

namespace {

using detail::Block;

Block* replacementBlock() noexcept {
  // EF BF BD is U+FFFD in UTF-8.
  static detail::StaticBlock<3> b{{{Block::kStatic}, 3}, {0xEF, 0xBF, 0xBD}};
  return &b.head;
}

ShortText replacement() noexcept {
  // Static blocks are not counted, so adopting one hands out no reference.
  return ShortText::adopt(replacementBlock());
}

// Clearing the low eleven bits maps the whole range D800..DFFF to D800, so one comparison covers
// it.
constexpr bool isSurrogate(char32_t c) noexcept { return (static_cast<std::uint32_t>(c) & 0xFFF800u) == 0xD800u; }
constexpr char32_t repair(char32_t c) noexcept { return isSurrogate(c) ? U'\uFFFD' : c; }

constexpr std::size_t width(std::uint32_t c) noexcept { return c < 0x80 ? 1 : c < 0x800 ? 2 : c <= 0xFFFF ? 3 : 4; }

// Writes c at p and returns the position after it, so calls can be chained. The caller must have
// reserved width(c) bytes. U+1F600 becomes F0 9F 98 80.
std::uint8_t* encode(std::uint32_t c, std::uint8_t* p) noexcept {
  if (c < 0x80) {
    *p++ = static_cast<std::uint8_t>(c);
  } else if (c < 0x800) {
    *p++ = static_cast<std::uint8_t>(0xC0 | (c >> 6));
    *p++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  } else if (c <= 0xFFFF) {
    *p++ = static_cast<std::uint8_t>(0xE0 | (c >> 12));
    *p++ = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  } else {
    *p++ = static_cast<std::uint8_t>(0xF0 | (c >> 18));
    *p++ = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
    *p++ = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  }
  return p;
}

// A code point above U+10FFFF is not a character; it cannot come from a valid text either.
char32_t checkedChar(char32_t c) {
  if (static_cast<std::uint32_t>(c) > 0x10FFFF) throw base::ErrorCall("ShortText: code point out of range");
  return repair(c);
}

// Takes byte positions that must lie on character boundaries. An empty range and the whole text
// both return without copying bytes.
ShortText slice(const ShortText& t, std::size_t from, std::size_t count) {
  if (count == 0) return ShortText();
  if (from == 0 && count == t.size()) return t;
  return ShortText::copyUnchecked(t.data() + from, count);
}

// Without the clamp a negative index would turn into a huge unsigned one, and splitAt would take
// everything instead of nothing.
std::uint64_t clampIndex(std::int64_t i) noexcept { return i <= 0 ? 0 : static_cast<std::uint64_t>(i); }

}  // namespace

// Offset and length are in bytes, not characters, and the caller must keep both cuts on character
// boundaries. Negative arguments raise, while an offset or length past the end is cut to fit.
ShortText slice(const ShortText& t, std::int64_t o, std::int64_t l) {
  if (o < 0) throw base::ErrorCall("invalid offset");
  if (l < 0) throw base::ErrorCall("invalid length");
  const std::int64_t len = static_cast<std::int64_t>(t.size());
  if (o >= len) return ShortText();
  // Taking the minimum with len - o avoids computing o + l, which could overflow. The casts pick
  // the std::size_t helper above; with signed arguments this function would call itself.
  return slice(t, static_cast<std::size_t>(o), static_cast<std::size_t>(std::min(l, len - o)));
}

// The caller vouches that the bytes are valid UTF-8, on which the later walks depend. With n = 0
// nothing is read from p.
ShortText ShortText::copyUnchecked(const void* p, std::size_t n) {
  if (n == 0) return ShortText();
  Block* b = detail::allocBlock(n);
  std::memcpy(b->bytes(), p, n);
  return ShortText(b);
}

// ---- conversions ----------------------------------------------------------------------------
ShortText fromString(std::u32string_view s) {
  if (s.empty()) return ShortText();
  if (s.size() == 1) return singleton(s[0]);
  std::size_t n = 0;
  // The first pass measures and checks the range, so an error is raised before a block exists and
  // nothing leaks.
  for (char32_t c : s) n += width(static_cast<std::uint32_t>(checkedChar(c)));
  Block* b = detail::allocBlock(n);
  std::uint8_t* p = b->bytes();
  // The same repair must be applied as in the measuring pass, or the bytes written would not match
  // the size. The range needs no second check.
  for (char32_t c : s) p = encode(static_cast<std::uint32_t>(repair(c)), p);
  return ShortText::adopt(b);
}

ShortText fromString(std::string_view s) {
  // Valid UTF-8 is already the text's bytes; only ill-formed input needs the decoder's repair.
  if (base::isValidUtf8(s)) return ShortText::copyUnchecked(s.data(), s.size());
  std::string repaired;
  base::repairUtf8(s, repaired);
  return ShortText::copyUnchecked(repaired.data(), repaired.size());
}

std::u32string toString(const ShortText& t) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is enough room and push_back never has
  // to grow the string.
  out.reserve(t.size());
  const std::uint8_t* p = t.data();
  for (std::uint64_t ofs = 0, n = t.size(); ofs < n;) {
    const std::uint32_t c = packlet_ofs_cp(p, ofs);
    out.push_back(static_cast<char32_t>(c));
    // The step can be derived from the value because valid UTF-8 always uses the shortest form.
    ofs += width(c);
  }
  return out;
}

namespace {
// The owner of a packed text made from a short one: a counted reference to the block, dropped
// when the text's last copy goes.
struct KeepBlock {
  ShortText keep;
  // A deleter object can outlive the last owner while weak pointers remain. Assigning an empty
  // text gives the block up at once instead of then.
  void operator()(const void*) noexcept { keep = ShortText(); }
};
}  // namespace

// The address and the length must both match, so a text that covers only part of the kept block is
// copied instead.
ShortText fromText(const base::Text& t) {
  // A text made by toText over a whole block gives that block back.
  if (const auto* k = std::get_deleter<KeepBlock>(t.owner());
      k && static_cast<const void*>(t.data()) == static_cast<const void*>(k->keep.data()) &&
      t.lengthBytes() == k->keep.size())
    return k->keep;
  return ShortText::copyUnchecked(t.data(), t.lengthBytes());
}

base::Text toText(const ShortText& t) {
  if (null(t)) return base::Text();
  // The pointer owns no memory of its own: its deleter holds a copy of t, which keeps the block
  // alive while the packed text uses the bytes in place.
  std::shared_ptr<const void> owner(t.data(), KeepBlock{t});
  return base::Text::unsafeFromUtf8(std::move(owner), reinterpret_cast<const char*>(t.data()), t.size(),
                                    static_cast<std::size_t>(length(t)));
}

namespace {
std::optional<ShortText> validated(const void* p, std::size_t n) {
  // Both ill-formed and cut-short input give absent. The check runs before the copy, so a refusal
  // allocates nothing.
  if (packlet_is_valid_utf8(static_cast<const std::uint8_t*>(p), n) != 0) return std::nullopt;
  return ShortText::copyUnchecked(p, n);
}
}  // namespace

std::optional<ShortText> fromShortByteString(const base::ShortByteString& s) { return validated(s.data(), s.size()); }
std::optional<ShortText> fromByteString(const base::ByteString& s) { return validated(s.data(), s.size()); }
// Skips validation, as does fromByteStringUnsafe. The caller must pass valid UTF-8, since later
// walks take the width from the lead byte and could step past the end otherwise.
ShortText fromShortByteStringUnsafe(const base::ShortByteString& s) {
  return ShortText::copyUnchecked(s.data(), s.size());
}
ShortText fromByteStringUnsafe(const base::ByteString& s) { return ShortText::copyUnchecked(s.data(), s.size()); }
base::ShortByteString toShortByteString(const ShortText& t) { return base::ShortByteString(t.view()); }
base::ByteString toByteString(const ShortText& t) { return base::ByteString(t.view()); }

// ---- queries --------------------------------------------------------------------------------
std::int64_t length(const ShortText& t) noexcept {
  return static_cast<std::int64_t>(packlet_length(t.data(), t.size()));
}
bool isAscii(const ShortText& t) noexcept { return packlet_is_ascii(t.data(), t.size()) != 0; }
// Can be false only for a text whose bytes were taken without a check.
bool isValidUtf8(const ShortText& t) noexcept { return packlet_is_valid_utf8(t.data(), t.size()) == 0; }

// ---- building -------------------------------------------------------------------------------
ShortText singleton(char32_t c) {
  // Surrogates share the static replacement block, so this path allocates nothing.
  if (isSurrogate(c)) return replacement();
  // The range check comes before the allocation, so a throw leaves no block behind.
  const auto u = static_cast<std::uint32_t>(checkedChar(c));
  Block* b = detail::allocBlock(width(u));
  encode(u, b->bytes());
  return ShortText::adopt(b);
}

ShortText cons(char32_t c, const ShortText& t) {
  if (null(t)) return singleton(c);
  const auto u = static_cast<std::uint32_t>(checkedChar(c));
  Block* b = detail::allocBlock(width(u) + t.size());
  // encode returns the position just after c, which is where the bytes of t belong.
  std::memcpy(encode(u, b->bytes()), t.data(), t.size());
  return ShortText::adopt(b);
}

ShortText snoc(const ShortText& t, char32_t c) {
  if (null(t)) return singleton(c);
  const auto u = static_cast<std::uint32_t>(checkedChar(c));
  Block* b = detail::allocBlock(t.size() + width(u));
  std::memcpy(b->bytes(), t.data(), t.size());
  encode(u, b->bytes() + t.size());
  return ShortText::adopt(b);
}

ShortText append(const ShortText& a, const ShortText& b) {
  // When one side is empty the other is returned as it is, with no new block.
  if (null(a)) return b;
  if (null(b)) return a;
  Block* r = detail::allocBlock(a.size() + b.size());
  std::memcpy(r->bytes(), a.data(), a.size());
  std::memcpy(r->bytes() + a.size(), b.data(), b.size());
  return ShortText::adopt(r);
}

ShortText concat(const std::vector<ShortText>& ts) {
  std::size_t n = 0;
  // Points to the latest non-empty text. If it turns out to be the only one, it is returned
  // without copying its bytes.
  const ShortText* only = nullptr;
  std::size_t nonEmpty = 0;
  for (const ShortText& t : ts) {
    n += t.size();
    if (!null(t)) ++nonEmpty, only = &t;
  }
  if (nonEmpty == 0) return ShortText();
  if (nonEmpty == 1) return *only;
  // n is the sum of all sizes, so the copies below fill the block exactly; empty texts add
  // nothing.
  Block* r = detail::allocBlock(n);
  std::uint8_t* p = r->bytes();
  for (const ShortText& t : ts) {
    std::memcpy(p, t.data(), t.size());
    p += t.size();
  }
  return ShortText::adopt(r);
}

ShortText replicate(std::int64_t n, const ShortText& t) {
  if (n <= 0 || null(t)) return ShortText();
  if (n == 1) return t;
  const auto count = static_cast<std::uint64_t>(n);
  // Dividing keeps the test itself from overflowing, and subtracting the header leaves room for
  // what allocBlock adds. count is at least 2 here.
  if (t.size() > (std::numeric_limits<std::int64_t>::max() - sizeof(Block)) / count)
    throw base::ErrorCall("replicate: size overflow");
  const std::size_t len = t.size();
  Block* r = detail::allocBlock(len * count);
  // Copy k starts at k * len: three copies of "ab" go to offsets 0, 2 and 4 of a 6-byte block.
  for (std::uint64_t k = 0; k < count; ++k) std::memcpy(r->bytes() + k * len, t.data(), len);
  return ShortText::adopt(r);
}

// s must be zero-terminated and its bytes are taken unchecked, so the text ends at the first zero
// byte.
ShortText fromLitAsciiAddr(const char* s) { return ShortText::copyUnchecked(s, std::strlen(s)); }

ShortText fromLitMUtf8Addr(const char* s) {
  const auto* u = reinterpret_cast<const std::uint8_t*>(s);
  const std::int64_t r = packlet_mutf8_strlen(u);
  // A result of 0 or more means no byte needs changing, and it is also the length to copy.
  if (r >= 0) return ShortText::copyUnchecked(s, static_cast<std::size_t>(r));
  // A negative result is minus the translated size, which is exactly what packlet_mutf8_trans
  // writes.
  Block* b = detail::allocBlock(static_cast<std::size_t>(-r));
  packlet_mutf8_trans(u, b->bytes());
  return ShortText::adopt(b);
}

// ---- positions ------------------------------------------------------------------------------
std::pair<ShortText, ShortText> splitAt(std::int64_t i, const ShortText& t) {
  // A negative i counts as 0 and gives an empty first piece; an i past the end yields the full
  // size, so the second piece is empty.
  const std::uint64_t ofs = packlet_index_ofs(t.data(), t.size(), clampIndex(i));
  return {slice(t, 0, ofs), slice(t, ofs, t.size() - ofs)};
}

std::pair<ShortText, ShortText> splitAtEnd(std::int64_t i, const ShortText& t) {
  if (i <= 0) return {t, ShortText()};
  const std::uint64_t n = t.size();
  // The start of the i-th code point from the end; n when there are fewer, which takes all.
  std::uint64_t ofs = packlet_index_ofs_rev(t.data(), n, static_cast<std::uint64_t>(i) - 1);
  if (ofs == n) ofs = 0;
  return {slice(t, 0, ofs), slice(t, ofs, n - ofs)};
}

std::optional<char32_t> indexMaybe(const ShortText& t, std::int64_t i) {
  // Negative positions are absent rather than clamped, unlike in splitAt.
  if (i < 0) return std::nullopt;
  const std::uint64_t c = packlet_index_cp(t.data(), t.size(), static_cast<std::uint64_t>(i));
  if (c == UINT64_MAX) return std::nullopt;
  return static_cast<char32_t>(c);
}

// Counts from the end, so 0 is the last character.
std::optional<char32_t> indexEndMaybe(const ShortText& t, std::int64_t i) {
  if (i < 0) return std::nullopt;
  const std::uint64_t c = packlet_index_cp_rev(t.data(), t.size(), static_cast<std::uint64_t>(i));
  if (c == UINT64_MAX) return std::nullopt;
  return static_cast<char32_t>(c);
}

std::optional<std::pair<char32_t, ShortText>> uncons(const ShortText& t) {
  if (null(t)) return std::nullopt;
  const std::uint32_t c = packlet_ofs_cp(t.data(), 0);
  // The rest starts after the first character's own bytes; a one-character text leaves an empty
  // rest.
  const std::size_t w = width(c);
  return std::pair{static_cast<char32_t>(c), slice(t, w, t.size() - w)};
}

std::optional<std::pair<ShortText, char32_t>> unsnoc(const ShortText& t) {
  if (null(t)) return std::nullopt;
  const std::uint32_t c = packlet_ofs_cp_rev(t.data(), t.size());
  return std::pair{slice(t, 0, t.size() - width(c)), static_cast<char32_t>(c)};
}

// Comparing bytes is enough, because equal UTF-8 bytes mean equal characters. The size test must
// come first so that memcmp stays within t.
bool isPrefixOf(const ShortText& p, const ShortText& t) noexcept {
  return p.size() <= t.size() && std::memcmp(p.data(), t.data(), p.size()) == 0;
}
// A valid non-empty s starts with a lead byte, so a match cannot begin in the middle of a
// character of t.
bool isSuffixOf(const ShortText& s, const ShortText& t) noexcept {
  return s.size() <= t.size() && std::memcmp(s.data(), t.data() + (t.size() - s.size()), s.size()) == 0;
}
std::optional<ShortText> stripPrefix(const ShortText& p, const ShortText& t) {
  if (!isPrefixOf(p, t)) return std::nullopt;
  // A matching prefix ends on a character boundary, so the cut is valid; an empty p gives t back.
  return slice(t, p.size(), t.size() - p.size());
}
std::optional<ShortText> stripSuffix(const ShortText& s, const ShortText& t) {
  if (!isSuffixOf(s, t)) return std::nullopt;
  return slice(t, 0, t.size() - s.size());
}

}  // namespace packlet
