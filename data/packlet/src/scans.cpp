// The walks under a caller's predicate: spans, searches, trimming, splitting, filtering, and the
// transformations that re-encode characters.
#include <cstdlib>
#include <cstring>

#include "base/exception.hpp"
#include "packlet/cbits.h"
#include "packlet/internal.hpp"

namespace packlet {
namespace detail {

void raise(const char* message) { throw base::ErrorCall(message); }

namespace {

constexpr std::size_t width(std::uint32_t c) noexcept { return c < 0x80 ? 1 : c < 0x800 ? 2 : c <= 0xFFFF ? 3 : 4; }

// Writes c at p and returns the position just after it; the caller provides the room.
std::uint8_t* encode(std::uint32_t c, std::uint8_t* p) noexcept {
  const std::size_t w = width(c);
  if (w == 1) {
    *p = static_cast<std::uint8_t>(c);
    return p + 1;
  }
  static constexpr std::uint8_t kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  // Fills from the last byte back, six bits at a time, which leaves the lead byte's bits in c.
  // U+20AC writes AC, then 82, and the remaining 2 makes E2.
  for (std::size_t k = w - 1; k > 0; --k, c >>= 6) p[k] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  p[0] = static_cast<std::uint8_t>(kLead[w] | c);
  return p + w;
}

// from and count are bytes and must fall on character boundaries. The whole range returns t itself
// without a new block.
ShortText slice(const ShortText& t, std::size_t from, std::size_t count) {
  if (count == 0) return ShortText();
  if (from == 0 && count == t.size()) return t;
  return ShortText::copyUnchecked(t.data() + from, count);
}

// The offset where a forward walk under p stops.
std::size_t forward(Pred p, const ShortText& t) {
  std::size_t o = 0;
  for (const std::size_t n = t.size(); o < n;) {
    auto [c, w] = decodeAt(t, o);
    if (!p(c)) break;
    o += w;
  }
  return o;
}

// The offset where a backward walk under p stops.
std::size_t backward(Pred p, const ShortText& t) {
  std::size_t e = t.size();
  while (e > 0) {
    // Reads the character ending at e. Valid UTF-8 uses the shortest form, so width(c) is exactly
    // the number of bytes to step back.
    const std::uint32_t c = packlet_ofs_cp_rev(t.data(), e);
    if (!p(static_cast<char32_t>(c))) break;
    e -= width(c);
  }
  return e;
}

}  // namespace

std::pair<ShortText, ShortText> span(Pred p, const ShortText& t) {
  // Both pieces are cut at one offset, so together they make up t again.
  const std::size_t o = forward(p, t);
  return {slice(t, 0, o), slice(t, o, t.size() - o)};
}

std::pair<ShortText, ShortText> spanEnd(Pred p, const ShortText& t) {
  const std::size_t e = backward(p, t);
  return {slice(t, 0, e), slice(t, e, t.size() - e)};
}

std::optional<std::pair<char32_t, std::int64_t>> findWithIndex(Pred p, const ShortText& t) {
  std::int64_t i = 0;
  for (std::size_t o = 0, n = t.size(); o < n; ++i) {
    auto [c, w] = decodeAt(t, o);
    if (p(c)) return std::pair{c, i};
    o += w;
  }
  return std::nullopt;
}

// An empty text gives true, since the walk stops at 0, which is its size.
bool all(Pred p, const ShortText& t) { return forward(p, t) == t.size(); }

ShortText dropAround(Pred p, const ShortText& t) {
  const std::size_t s = forward(p, t);
  // Past this line some character fails p, so the backward walk has to stop after it.
  if (s == t.size()) return ShortText();
  const std::size_t e = backward(p, t);
  // Reached only if p answers differently for the same character in the two walks.
  if (e == 0 || e <= s) raise("dropAround: the impossible happened");
  return slice(t, s, e - s);
}

// Keeps the accepted prefix, skips the first rejected run, then re-encodes what p accepts of the
// rest. Dropping '-' from "ab--c-d" gives s1 = 2 and s2 = 4, a block of 2 + 3 bytes, and a final
// size of 4.
ShortText filter(Pred p, const ShortText& t) {
  const std::size_t n = t.size();
  const std::size_t s1 = forward(p, t);
  if (s1 == n) return t;
  std::size_t o = s1 + decodeAt(t, s1).second;
  std::size_t s2 = n;
  while (o < n) {
    auto [c, w] = decodeAt(t, o);
    if (p(c)) {
      s2 = o;
      break;
    }
    o += w;
  }
  // Nothing after the first rejected character is kept, so the prefix is the whole answer.
  if (s2 == n) return slice(t, 0, s1);
  // Allocated once at an upper bound; the count shrinks to the bytes written.
  Block* b = allocBlock(s1 + (n - s2));
  std::memcpy(b->bytes(), t.data(), s1);
  std::uint8_t* q = b->bytes() + s1;
  for (o = s2; o < n;) {
    auto [c, w] = decodeAt(t, o);
    // p has already accepted the character at s2, so it is not asked about it again.
    if (o == s2 || p(c)) q = encode(static_cast<std::uint32_t>(c), q);
    o += w;
  }
  b->size = static_cast<std::uint64_t>(q - b->bytes());
  return ShortText::adopt(b);
}

// The offset returned is where the next piece starts, just past the separator; absent marks the
// last piece. "a,b" gives "a" with 2, then "b" with none. After a trailing separator the next call
// gives an empty last piece.
std::pair<ShortText, std::optional<std::size_t>> splitPiece(Pred p, const ShortText& t, std::size_t start) {
  for (std::size_t o = start, n = t.size(); o < n;) {
    auto [c, w] = decodeAt(t, o);
    if (p(c)) return {slice(t, start, o - start), o + w};
    o += w;
  }
  return {slice(t, start, t.size() - start), std::nullopt};
}

}  // namespace detail

ShortText intersperse(char32_t c, const ShortText& t) {
  if (t.size() == 0) return ShortText();
  const std::uint64_t k = packlet_length(t.data(), t.size());
  // This comes before c is checked, so an out-of-range c raises only when t has two or more
  // characters.
  if (k == 1) return t;
  if ((static_cast<std::uint32_t>(c) & 0xFFF800u) == 0xD800u) c = U'\uFFFD';
  if (static_cast<std::uint32_t>(c) > 0x10FFFF) detail::raise("intersperse: code point out of range");
  const std::size_t w = detail::width(static_cast<std::uint32_t>(c));
  // One separator fits between each two characters: "abc" with a two-byte c needs 3 + 2 * 2 = 7
  // bytes.
  detail::Block* b = detail::allocBlock(t.size() + (k - 1) * w);
  std::uint8_t* q = b->bytes();
  for (std::size_t o = 0, n = t.size(); o < n;) {
    auto [d, v] = detail::decodeAt(t, o);
    if (o != 0) q = detail::encode(static_cast<std::uint32_t>(c), q);
    q = detail::encode(static_cast<std::uint32_t>(d), q);
    o += v;
  }
  return ShortText::adopt(b);
}

ShortText intercalate(const ShortText& s, const std::vector<ShortText>& ts) {
  if (ts.empty()) return ShortText();
  if (ts.size() == 1) return ts.front();
  if (s.size() == 0) return concat(ts);
  std::vector<ShortText> parts;
  parts.reserve(2 * ts.size() - 1);
  for (std::size_t i = 0; i < ts.size(); ++i) {
    if (i != 0) parts.push_back(s);
    parts.push_back(ts[i]);
  }
  return concat(parts);
}

ShortText reverse(const ShortText& t) {
  const std::size_t n = t.size();
  if (n == 0) return ShortText();
  if (packlet_length(t.data(), n) == 1) return t;
  detail::Block* b = detail::allocBlock(n);
  for (std::size_t o = 0; o < n;) {
    auto [c, w] = detail::decodeAt(t, o);
    detail::encode(static_cast<std::uint32_t>(c), b->bytes() + (n - o - w));
    o += w;
  }
  return ShortText::adopt(b);
}

}  // namespace packlet
