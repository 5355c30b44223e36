#pragma once
// ShortText: an immutable UTF-8 text held as one pointer to a reference-counted block.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "base/hashable.hpp"
#include "base/is_list.hpp"
#include "base/lazy_list.hpp"
#include "base/monoid.hpp"
#include "base/read.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "packlet/detail/block.hpp"

namespace packlet {

/// Valid UTF-8 (no overlong forms, surrogates or cut sequences), one pointer wide. Copies share
/// the block; an operation that returns its argument returns the same block.
class FAMILY_EXPORT ShortText {
 public:
  /// The empty text (a shared block; no allocation).
  ShortText() noexcept : b_(detail::emptyBlock()) {}
  ShortText(const ShortText& o) noexcept : b_(o.b_) { detail::retain(b_); }
  ShortText(ShortText&& o) noexcept : b_(std::exchange(o.b_, detail::emptyBlock())) {}
  ShortText& operator=(ShortText o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~ShortText() { detail::release(b_); }

  /// The UTF-8 bytes and their count.
  const std::uint8_t* data() const noexcept { return b_->bytes(); }
  std::size_t size() const noexcept { return static_cast<std::size_t>(b_->size); }
  std::string_view view() const noexcept { return {reinterpret_cast<const char*>(data()), size()}; }

  /// Takes over a block counted once for this value.
  static ShortText adopt(detail::Block* b) noexcept { return ShortText(b); }
  /// A copy of the bytes, not checked.
  static ShortText copyUnchecked(const void* p, std::size_t n);

  friend bool operator==(const ShortText& a, const ShortText& b) noexcept {
    return a.b_ == b.b_ || (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0);
  }
  friend std::strong_ordering operator<=>(const ShortText& a, const ShortText& b) noexcept {
    const std::size_t m = a.size() < b.size() ? a.size() : b.size();
    if (m > 0 && a.b_ != b.b_) {
      const int c = std::memcmp(a.data(), b.data(), m);
      if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.size() <=> b.size();
  }

 private:
  explicit ShortText(detail::Block* b) noexcept : b_(b) {}
  detail::Block* b_;
};

static_assert(sizeof(ShortText) == 8);

// ---- conversions ----------------------------------------------------------------------------
/// Surrogates become U+FFFD.
FAMILY_EXPORT ShortText fromString(std::u32string_view s);
/// UTF-8, decoded as base::fromUtf8 decodes it: each ill-formed part becomes one U+FFFD. Valid
/// input is copied as it stands.
FAMILY_EXPORT ShortText fromString(std::string_view utf8);
/// The code points in order.
FAMILY_EXPORT std::u32string toString(const ShortText& t);
/// The text as UTF-8 (a copy of its bytes).
inline std::string toUtf8(const ShortText& t) { return std::string(t.view()); }
/// The block a whole packed text made by toText stands for (no copy); otherwise a copy of the
/// text's bytes (a packed text may be a slice of a larger buffer).
FAMILY_EXPORT ShortText fromText(const base::Text& t);
/// A packed text over the same block (no copy; counts the code points once).
FAMILY_EXPORT base::Text toText(const ShortText& t);
/// Absent unless the bytes are valid UTF-8. A short byte string owns its bytes, so they are copied.
FAMILY_EXPORT std::optional<ShortText> fromShortByteString(const base::ShortByteString& s);
FAMILY_EXPORT std::optional<ShortText> fromByteString(const base::ByteString& s);
/// Unchecked forms: a value that breaks the invariant is outside every other operation.
FAMILY_EXPORT ShortText fromShortByteStringUnsafe(const base::ShortByteString& s);
FAMILY_EXPORT ShortText fromByteStringUnsafe(const base::ByteString& s);
/// The bytes, copied (a short byte string owns its bytes).
FAMILY_EXPORT base::ShortByteString toShortByteString(const ShortText& t);
FAMILY_EXPORT base::ByteString toByteString(const ShortText& t);

// ---- queries --------------------------------------------------------------------------------
/// The empty text.
inline ShortText empty() noexcept { return ShortText(); }
/// No bytes.
inline bool null(const ShortText& t) noexcept { return t.size() == 0; }
/// Number of code points (one pass; not cached).
FAMILY_EXPORT std::int64_t length(const ShortText& t) noexcept;
FAMILY_EXPORT bool isAscii(const ShortText& t) noexcept;
FAMILY_EXPORT bool isValidUtf8(const ShortText& t) noexcept;

// ---- building -------------------------------------------------------------------------------
/// One code point; a surrogate gives the shared U+FFFD text.
FAMILY_EXPORT ShortText singleton(char32_t c);
FAMILY_EXPORT ShortText cons(char32_t c, const ShortText& t);
FAMILY_EXPORT ShortText snoc(const ShortText& t, char32_t c);
FAMILY_EXPORT ShortText append(const ShortText& a, const ShortText& b);
FAMILY_EXPORT ShortText concat(const std::vector<ShortText>& ts);
/// n copies of t; n <= 0 gives empty. Raises base::ErrorCall when the size does not fit.
FAMILY_EXPORT ShortText replicate(std::int64_t n, const ShortText& t);
/// A zero-terminated ASCII constant, trusted.
FAMILY_EXPORT ShortText fromLitAsciiAddr(const char* s);
/// A zero-terminated modified-UTF-8 constant: C0 80 becomes 00, encoded surrogates U+FFFD.
FAMILY_EXPORT ShortText fromLitMUtf8Addr(const char* s);
/// The same as fromString.
inline ShortText fromStringLit(std::u32string_view s) { return fromString(s); }
inline ShortText fromStringLit(std::string_view utf8) { return fromString(utf8); }

// ---- positions ------------------------------------------------------------------------------
/// The first i code points and the rest; i <= 0 gives (empty, t).
FAMILY_EXPORT std::pair<ShortText, ShortText> splitAt(std::int64_t i, const ShortText& t);
/// The last i code points split off: (all but them, them).
FAMILY_EXPORT std::pair<ShortText, ShortText> splitAtEnd(std::int64_t i, const ShortText& t);
FAMILY_EXPORT std::optional<char32_t> indexMaybe(const ShortText& t, std::int64_t i);
FAMILY_EXPORT std::optional<char32_t> indexEndMaybe(const ShortText& t, std::int64_t i);
FAMILY_EXPORT std::optional<std::pair<char32_t, ShortText>> uncons(const ShortText& t);
FAMILY_EXPORT std::optional<std::pair<ShortText, char32_t>> unsnoc(const ShortText& t);
/// The bytes [o, o + l) of t, cut at its end (an offset past the end gives empty). The offset
/// must lie on a character boundary; a negative offset raises "invalid offset", a negative
/// length "invalid length".
FAMILY_EXPORT ShortText slice(const ShortText& t, std::int64_t o, std::int64_t l);
FAMILY_EXPORT bool isPrefixOf(const ShortText& p, const ShortText& t) noexcept;
FAMILY_EXPORT bool isSuffixOf(const ShortText& s, const ShortText& t) noexcept;
FAMILY_EXPORT std::optional<ShortText> stripPrefix(const ShortText& p, const ShortText& t);
FAMILY_EXPORT std::optional<ShortText> stripSuffix(const ShortText& s, const ShortText& t);

// ---- scans, transformations and folds --------------------------------------------------------
namespace detail {
// A caller's predicate, erased for the compiled walks.
struct Pred {
  const void* ctx;
  bool (*call)(const void*, char32_t);
  bool operator()(char32_t c) const { return call(ctx, c); }
};
template <class P>
Pred pred(const P& p) noexcept {
  return Pred{&p, [](const void* c, char32_t x) { return static_cast<bool>((*static_cast<const P*>(c))(x)); }};
}
FAMILY_EXPORT std::pair<ShortText, ShortText> span(Pred p, const ShortText& t);
FAMILY_EXPORT std::pair<ShortText, ShortText> spanEnd(Pred p, const ShortText& t);
FAMILY_EXPORT std::optional<std::pair<char32_t, std::int64_t>> findWithIndex(Pred p, const ShortText& t);
FAMILY_EXPORT bool all(Pred p, const ShortText& t);
FAMILY_EXPORT ShortText dropAround(Pred p, const ShortText& t);
FAMILY_EXPORT ShortText filter(Pred p, const ShortText& t);
/// The piece from byte `start` up to the next separator, and where the walk goes on (none at the end).
FAMILY_EXPORT std::pair<ShortText, std::optional<std::size_t>> splitPiece(Pred p, const ShortText& t,
                                                                          std::size_t start);
/// The code point at byte `ofs` and its encoded width.
inline std::pair<char32_t, std::size_t> decodeAt(const ShortText& t, std::size_t ofs) noexcept {
  const std::uint8_t b = t.data()[ofs];
  const std::size_t w = b < 0x80 ? 1 : (b >> 4) == 0xE ? 3 : (b >> 4) == 0xF ? 4 : 2;
  std::uint32_t c = w == 1 ? b : w == 2 ? (b & 0x1Fu) : w == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (std::size_t k = 1; k < w; ++k) c = (c << 6) | (t.data()[ofs + k] & 0x3Fu);
  return {static_cast<char32_t>(c), w};
}
}  // namespace detail

/// The longest prefix whose characters satisfy p, and the rest.
template <class P>
std::pair<ShortText, ShortText> span(const P& p, const ShortText& t) {
  return detail::span(detail::pred(p), t);
}
/// The rest, and the longest suffix whose characters satisfy p.
template <class P>
std::pair<ShortText, ShortText> spanEnd(const P& p, const ShortText& t) {
  return detail::spanEnd(detail::pred(p), t);
}
/// The first character satisfying p.
template <class P>
std::optional<char32_t> find(const P& p, const ShortText& t) {
  if (auto r = detail::findWithIndex(detail::pred(p), t)) return r->first;
  return std::nullopt;
}
/// The position, in characters, of the first character satisfying p.
template <class P>
std::optional<std::int64_t> findIndex(const P& p, const ShortText& t) {
  if (auto r = detail::findWithIndex(detail::pred(p), t)) return r->second;
  return std::nullopt;
}
/// Every character satisfies p (true for the empty text).
template <class P>
bool all(const P& p, const ShortText& t) {
  return detail::all(detail::pred(p), t);
}
/// t without its longest prefix and suffix of characters satisfying p. Raises
/// "dropAround: the impossible happened" when p answers differently for one character.
template <class P>
ShortText dropAround(const P& p, const ShortText& t) {
  return detail::dropAround(detail::pred(p), t);
}
/// The characters satisfying p, in order.
template <class P>
ShortText filter(const P& p, const ShortText& t) {
  return detail::filter(detail::pred(p), t);
}
/// The pieces between the characters satisfying p, produced as the consumer takes them.
template <class P>
base::LazyList<ShortText> split(P p, const ShortText& t) {
  struct State {
    ShortText text;
    std::optional<std::size_t> at;
  };
  return base::LazyList<ShortText>::unfoldr(
      [p = std::move(p)](const State& s) -> std::optional<std::pair<ShortText, State>> {
        if (!s.at) return std::nullopt;
        auto [piece, next] = detail::splitPiece(detail::pred(p), s.text, *s.at);
        return std::pair{std::move(piece), State{s.text, next}};
      },
      State{t, std::size_t{0}});
}
/// c between every two characters of t (a surrogate c as U+FFFD).
FAMILY_EXPORT ShortText intersperse(char32_t c, const ShortText& t);
/// The texts with s between every two.
FAMILY_EXPORT ShortText intercalate(const ShortText& s, const std::vector<ShortText>& ts);
/// The characters in reverse order.
FAMILY_EXPORT ShortText reverse(const ShortText& t);

/// f(...f(f(z, c1), c2)..., cn), applied as it goes.
template <class F, class A>
A foldlPrime(F f, A z, const ShortText& t) {
  for (std::size_t o = 0, n = t.size(); o < n;) {
    auto [c, w] = detail::decodeAt(t, o);
    z = f(std::move(z), c);
    o += w;
  }
  return z;
}
/// The same value as foldlPrime.
template <class F, class A>
A foldl(F f, A z, const ShortText& t) {
  return foldlPrime(std::move(f), std::move(z), t);
}
/// The fold from the first character; raises "foldl1: empty ShortText".
template <class F>
char32_t foldl1Prime(F f, const ShortText& t) {
  if (t.size() == 0) detail::raise("foldl1: empty ShortText");
  auto [c, w] = detail::decodeAt(t, 0);
  char32_t a = c;
  for (std::size_t o = w, n = t.size(); o < n;) {
    auto [d, v] = detail::decodeAt(t, o);
    a = f(a, d);
    o += v;
  }
  return a;
}
template <class F>
char32_t foldl1(F f, const ShortText& t) {
  return foldl1Prime(std::move(f), t);
}
namespace detail {
// foldr over the bytes [0, end).
template <class F, class B>
B foldrUpTo(F& f, B z, const ShortText& t, std::size_t end) {
  for (std::size_t e = end; e > 0;) {
    std::size_t s = e - 1;
    while (s > 0 && (t.data()[s] & 0xC0) == 0x80) --s;
    z = f(decodeAt(t, s).first, std::move(z));
    e = s;
  }
  return z;
}
}  // namespace detail
/// f(c1, f(c2, ...f(cn, z)...)), applied from the last character back.
template <class F, class B>
B foldr(F f, B z, const ShortText& t) {
  return detail::foldrUpTo(f, std::move(z), t, t.size());
}
/// As foldr with the last character as start; raises "foldr1: empty ShortText".
template <class F>
char32_t foldr1(F f, const ShortText& t) {
  if (t.size() == 0) detail::raise("foldr1: empty ShortText");
  std::size_t s = t.size() - 1;
  while (s > 0 && (t.data()[s] & 0xC0) == 0x80) --s;
  return detail::foldrUpTo(f, detail::decodeAt(t, s).first, t, s);
}

}  // namespace packlet

template <>
struct base::Show<packlet::ShortText> {
  static void showsPrec(int d, const packlet::ShortText& t, std::string& out) {
    base::Show<std::u32string>::showsPrec(d, packlet::toString(t), out);
  }
};

template <>
struct base::Read<packlet::ShortText> {
  /// A string literal, as character strings read; a surrogate in it becomes U+FFFD.
  static std::optional<packlet::ShortText> readPrec(base::ReadInput& in, int d) {
    auto s = base::Read<std::u32string>::readPrec(in, d);
    if (!s) return std::nullopt;
    return packlet::fromString(*s);
  }
};

/// Concatenation: `<>` is append; sconcat and stimes as for short byte strings.
template <>
struct base::Semigroup<packlet::ShortText> : base::SemigroupDefaults<packlet::ShortText> {
  static packlet::ShortText sappend(const packlet::ShortText& a, const packlet::ShortText& b) {
    return packlet::append(a, b);
  }
};

/// The empty text; mconcat is concat (one buffer for all).
template <>
struct base::Monoid<packlet::ShortText> : base::MonoidDefaults<packlet::ShortText> {
  static packlet::ShortText mempty() noexcept { return packlet::empty(); }
  template <class Seq>
  static packlet::ShortText mconcat(const Seq& ts) {
    return packlet::concat(std::vector<packlet::ShortText>(std::begin(ts), std::end(ts)));
  }
};

/// Lists of characters: fromString, the count ignored, and toString.
template <>
struct base::IsList<packlet::ShortText> : base::IsListDefaults<packlet::ShortText> {
  using Item = char32_t;
  using List = std::u32string;
  static packlet::ShortText fromList(const List& s) { return packlet::fromString(s); }
  static List toList(const packlet::ShortText& t) { return packlet::toString(t); }
};

template <>
struct base::Hashable<packlet::ShortText> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const packlet::ShortText& t) {
    return base::Hashable<std::string_view>::hashWithSalt(salt, t.view());
  }
};

template <>
struct std::hash<packlet::ShortText> {
  std::size_t operator()(const packlet::ShortText& t) const noexcept { return base::hashBytes(t.data(), t.size()); }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace packlet {
using base::operator<<;
}
