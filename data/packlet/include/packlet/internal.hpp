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
#include "base/hashable.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "packlet/detail/block.hpp"

namespace packlet {

/// Valid UTF-8 (no overlong forms, surrogates or cut sequences), one pointer wide. Copies share
/// the block; an operation that returns its argument returns the same block.
class ShortText {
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
ShortText fromString(std::u32string_view s);
/// The code points in order.
std::u32string toString(const ShortText& t);
/// A copy of the text's bytes (a packed text may be a slice of a larger buffer).
ShortText fromText(const base::Text& t);
/// A packed text over the same block (no copy; counts the code points once).
base::Text toText(const ShortText& t);
/// Absent unless the bytes are valid UTF-8. A short byte string owns its bytes, so they are copied.
std::optional<ShortText> fromShortByteString(const base::ShortByteString& s);
std::optional<ShortText> fromByteString(const base::ByteString& s);
/// Unchecked forms: a value that breaks the invariant is outside every other operation.
ShortText fromShortByteStringUnsafe(const base::ShortByteString& s);
ShortText fromByteStringUnsafe(const base::ByteString& s);
/// The bytes, copied (a short byte string owns its bytes).
base::ShortByteString toShortByteString(const ShortText& t);
base::ByteString toByteString(const ShortText& t);

// ---- queries --------------------------------------------------------------------------------
/// The empty text.
inline ShortText empty() noexcept { return ShortText(); }
/// No bytes.
inline bool null(const ShortText& t) noexcept { return t.size() == 0; }
/// Number of code points (one pass; not cached).
std::int64_t length(const ShortText& t) noexcept;
bool isAscii(const ShortText& t) noexcept;
bool isValidUtf8(const ShortText& t) noexcept;

// ---- building -------------------------------------------------------------------------------
/// One code point; a surrogate gives the shared U+FFFD text.
ShortText singleton(char32_t c);
ShortText cons(char32_t c, const ShortText& t);
ShortText snoc(const ShortText& t, char32_t c);
ShortText append(const ShortText& a, const ShortText& b);
ShortText concat(const std::vector<ShortText>& ts);
/// n copies of t; n <= 0 gives empty. Raises base::ErrorCall when the size does not fit.
ShortText replicate(std::int64_t n, const ShortText& t);
/// A zero-terminated ASCII constant, trusted.
ShortText fromLitAsciiAddr(const char* s);
/// A zero-terminated modified-UTF-8 constant: C0 80 becomes 00, encoded surrogates U+FFFD.
ShortText fromLitMUtf8Addr(const char* s);
/// The same as fromString.
inline ShortText fromStringLit(std::u32string_view s) { return fromString(s); }

// ---- positions ------------------------------------------------------------------------------
/// The first i code points and the rest; i <= 0 gives (empty, t).
std::pair<ShortText, ShortText> splitAt(std::int64_t i, const ShortText& t);
/// The last i code points split off: (all but them, them).
std::pair<ShortText, ShortText> splitAtEnd(std::int64_t i, const ShortText& t);
std::optional<char32_t> indexMaybe(const ShortText& t, std::int64_t i);
std::optional<char32_t> indexEndMaybe(const ShortText& t, std::int64_t i);
std::optional<std::pair<char32_t, ShortText>> uncons(const ShortText& t);
std::optional<std::pair<ShortText, char32_t>> unsnoc(const ShortText& t);
bool isPrefixOf(const ShortText& p, const ShortText& t) noexcept;
bool isSuffixOf(const ShortText& s, const ShortText& t) noexcept;
std::optional<ShortText> stripPrefix(const ShortText& p, const ShortText& t);
std::optional<ShortText> stripSuffix(const ShortText& s, const ShortText& t);

}  // namespace packlet

template <>
struct base::Show<packlet::ShortText> {
  static void showsPrec(int d, const packlet::ShortText& t, std::string& out) {
    base::Show<std::u32string>::showsPrec(d, packlet::toString(t), out);
  }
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
