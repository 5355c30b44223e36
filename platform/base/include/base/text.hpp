#pragma once
// Text: immutable Unicode text held as UTF-8.
//
// A Text is always valid UTF-8 (constructors from outside bytes repair ill-formed input with
// U+FFFD, or report it: see decodeUtf8; a surrogate code point becomes U+FFFD). It knows its
// length in code points (O(1)), copies share the buffer, and the code-point operations that keep a
// prefix or a suffix (uncons, take, drop, splitAt, span, ...) are O(1) beyond the walk to the split
// point: the result points into the same buffer. Comparison is by code points, which for UTF-8 is
// byte order.
//
// A new text of at most Text::kInline bytes is held in the Text itself, without a buffer: its
// copies and slices copy those bytes, and data() points into the object, so it changes when the
// text is copied or moved (as std::string's does).
//
// LazyText: a list of non-empty strict chunks produced on demand (base::LazyList<Text>).
// TextBuilder: amortised O(1) appends of code points and texts, producing Text or LazyText.
//
// Misuse (head of an empty text) raises base::ErrorCall with "Data.Text.<op>: empty input".
#include <compare>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "base/export.hpp"

#include "base/bytestring.hpp"
#include "base/utf8.hpp"

namespace base {

namespace detail {
/// Copies n <= 16 bytes with two overlapping moves of a fixed size instead of a call.
inline void copyShort(char* to, const char* from, std::size_t n) noexcept {
  if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    *to = *from;
  }
}
}  // namespace detail

class LazyText;

/// Strict text: valid UTF-8 in a shared buffer, so copies and slices are O(1).
class FAMILY_EXPORT Text {
 public:
  // Bidirectional iteration by code point.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using iterator_concept = std::bidirectional_iterator_tag;
    using value_type = char32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = char32_t;

    const_iterator() = default;
    char32_t operator*() const noexcept {
      std::size_t len;
      return decodeValidUtf8Char(p_, len);
    }
    const_iterator& operator++() noexcept {
      const auto b = static_cast<unsigned char>(*p_);
      p_ += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      return *this;
    }
    const_iterator operator++(int) noexcept {
      auto t = *this;
      ++*this;
      return t;
    }
    const_iterator& operator--() noexcept {
      --p_;
      while (isUtf8Continuation(static_cast<unsigned char>(*p_))) --p_;
      return *this;
    }
    const_iterator operator--(int) noexcept {
      auto t = *this;
      --*this;
      return t;
    }
    friend bool operator==(const_iterator a, const_iterator b) noexcept { return a.p_ == b.p_; }
    // The UTF-8 position.
    const char* ptr() const noexcept { return p_; }

   private:
    friend class Text;
    explicit const_iterator(const char* p) noexcept : p_(p) {}
    const char* p_ = nullptr;
  };
  using iterator = const_iterator;
  using value_type = char32_t;

  /// The most bytes a text holds in itself (a new text this short needs no buffer).
  static constexpr std::size_t kInline = 16;

  Text() noexcept : owner_() {}
  Text(const Text& o) noexcept : bytes_(o.bytes_), len_(o.len_) {
    if (o.isInline_()) {
      std::memcpy(small_, o.small_, kInline);
      ptr_ = small_;
    } else {
      ::new (static_cast<void*>(&owner_)) std::shared_ptr<const void>(o.owner_);
      ptr_ = o.ptr_;
    }
  }
  // A moved-from text is left as it was, holding no reference.
  Text(Text&& o) noexcept : bytes_(o.bytes_), len_(o.len_) {
    if (o.isInline_()) {
      std::memcpy(small_, o.small_, kInline);
      ptr_ = small_;
    } else {
      ::new (static_cast<void*>(&owner_)) std::shared_ptr<const void>(std::move(o.owner_));
      ptr_ = o.ptr_;
    }
  }
  Text& operator=(const Text& o) noexcept { return *this = Text(o); }
  Text& operator=(Text&& o) noexcept {
    if (this == &o) return *this;
    Text t(std::move(o));  // o may live in what this text alone keeps alive
    dropOwner_();
    bytes_ = t.bytes_;
    len_ = t.len_;
    if (t.isInline_()) {
      std::memcpy(small_, t.small_, kInline);
      ptr_ = small_;
    } else {
      ::new (static_cast<void*>(&owner_)) std::shared_ptr<const void>(std::move(t.owner_));
      ptr_ = t.ptr_;
    }
    return *this;
  }
  ~Text() { dropOwner_(); }

  // UTF-8 (ill-formed parts become U+FFFD).
  Text(const char* utf8) : Text(fromUtf8(std::string_view(utf8))) {}  // NOLINT: implicit
  explicit Text(std::string_view utf8) : Text(fromUtf8(utf8)) {}
  explicit Text(const std::string& utf8) : Text(fromUtf8(utf8)) {}
  // Code points (surrogates and values above U+10FFFF become U+FFFD).
  Text(const char32_t* s) : Text(pack(std::u32string_view(s))) {}  // NOLINT: implicit
  explicit Text(std::u32string_view s) : Text(pack(s)) {}
  explicit Text(const std::u32string& s) : Text(pack(s)) {}

  static Text empty() noexcept { return {}; }
  static Text pack(std::u32string_view s);
  static Text singleton(char32_t c);
  // Lenient: ill-formed parts become U+FFFD.
  static Text fromUtf8(std::string_view utf8);
  // Strict: nothing when not well-formed.
  static std::optional<Text> decodeUtf8(std::string_view utf8);
  // Takes over the string's buffer when it is valid UTF-8 (no copy); repairs it otherwise.
  static Text adoptUtf8(std::string&& utf8);
  // Zero-copy from a byte string (shares its buffer) when it is valid UTF-8.
  static std::optional<Text> decodeUtf8(const ByteString& bytes);
  static Text decodeUtf8Lenient(const ByteString& bytes);
  // Bytes known to be valid UTF-8 holding `codePoints` code points, owned by `owner`. No check.
  static Text unsafeFromUtf8(std::shared_ptr<const void> owner, const char* p, std::size_t bytes,
                             std::size_t codePoints) noexcept {
    if (bytes == 0) return {};
    return Text(std::move(owner), p, bytes, codePoints);
  }
  /// Bytes the caller knows to be ASCII. No check; one that fits the text is held in it, made
  /// in place.
  static Text unsafeFromAscii(std::string_view ascii) {
    if (ascii.empty()) return {};
    if (ascii.size() <= kInline) return Text(InlineBytes{}, ascii.data(), ascii.size(), ascii.size());
    return create_(ascii.size(), ascii.size(), [&](char* out) { std::memcpy(out, ascii.data(), ascii.size()); });
  }
  static Text replicate(std::size_t n, const Text& t);
  static Text concat(std::span<const Text> parts);
  static Text intercalate(const Text& sep, std::span<const Text> parts);
  static Text unlines(std::span<const Text> ls);
  static Text unwords(std::span<const Text> ws);

  // ---- observation ----
  std::size_t length() const noexcept { return len_; }  // code points
  std::size_t lengthBytes() const noexcept { return bytes_; }
  bool null() const noexcept { return bytes_ == 0; }
  bool isEmpty() const noexcept { return bytes_ == 0; }
  const char* data() const noexcept { return ptr_; }
  std::string_view utf8() const noexcept { return {ptr_, bytes_}; }
  const_iterator begin() const noexcept { return const_iterator(ptr_); }
  const_iterator end() const noexcept { return const_iterator(ptr_ + bytes_); }
  /// The owner given to unsafeFromUtf8 (empty for the empty text and for a text held in
  /// itself): a library that lent its buffer finds it again through the owner's deleter
  /// (std::get_deleter).
  const std::shared_ptr<const void>& owner() const noexcept {
    static const std::shared_ptr<const void> none;
    return isInline_() ? none : owner_;
  }
  bool sharesBufferWith(const Text& o) const noexcept {
    return !isInline_() && !o.isInline_() && owner_ && !owner_.owner_before(o.owner_) && !o.owner_.owner_before(owner_);
  }

  std::u32string unpack() const;
  std::u32string toString() const { return unpack(); }
  std::string toUtf8() const { return std::string(ptr_, bytes_); }
  // The UTF-8 bytes as a ByteString sharing this text's buffer (a text held in itself is copied).
  ByteString encodeUtf8() const;

  char32_t head() const;
  char32_t last() const;
  Text tail() const;
  Text init() const;
  std::optional<std::pair<char32_t, Text>> uncons() const noexcept {
    if (bytes_ == 0) return std::nullopt;
    std::size_t w;
    const char32_t c = decodeValidUtf8Char(ptr_, w);
    return std::pair<char32_t, Text>{c, sub_(w, bytes_ - w, len_ - 1)};
  }
  std::optional<std::pair<Text, char32_t>> unsnoc() const noexcept {
    if (bytes_ == 0) return std::nullopt;
    const char* q = utf8PreviousChar(ptr_, ptr_ + bytes_);
    std::size_t w;
    const char32_t c = decodeValidUtf8Char(q, w);
    return std::pair<Text, char32_t>{sub_(0, static_cast<std::size_t>(q - ptr_), len_ - 1), c};
  }

  // ---- code-point slicing (clamped); results share the buffer ----
  Text take(std::size_t n) const noexcept;
  Text drop(std::size_t n) const noexcept;
  Text takeEnd(std::size_t n) const noexcept;
  Text dropEnd(std::size_t n) const noexcept;
  std::pair<Text, Text> splitAt(std::size_t n) const noexcept;
  // Byte-offset slicing: [offset, offset + count) of the UTF-8, clamped. Both ends must lie on
  // character boundaries (a parser's positions do; this is not checked). O(1) beyond counting the
  // slice's code points; unsafeSliceBytes takes the count from the caller and is O(1).
  Text sliceBytes(std::size_t offset, std::size_t count) const noexcept;
  Text unsafeSliceBytes(std::size_t offset, std::size_t count, std::size_t codePoints) const noexcept {
    return sub_(offset, count, codePoints);
  }

  template <class Pred>
  std::pair<Text, Text> span(Pred&& p) const {
    const char* s = ptr_;
    const char* e = ptr_ + bytes_;
    std::size_t n = 0;
    while (s < e) {
      std::size_t w;
      if (!p(decodeValidUtf8Char(s, w))) break;
      s += w;
      ++n;
    }
    const auto at = static_cast<std::size_t>(s - ptr_);
    return {sub_(0, at, n), sub_(at, bytes_ - at, len_ - n)};
  }
  template <class Pred>
  std::pair<Text, Text> break_(Pred&& p) const {
    return span([&](char32_t c) { return !p(c); });
  }
  template <class Pred>
  Text takeWhile(Pred&& p) const {
    return span(std::forward<Pred>(p)).first;
  }
  template <class Pred>
  Text dropWhile(Pred&& p) const {
    return span(std::forward<Pred>(p)).second;
  }
  template <class Pred>
  Text dropWhileEnd(Pred&& p) const {
    const char* e = ptr_ + bytes_;
    std::size_t n = 0;
    while (e > ptr_) {
      const char* q = utf8PreviousChar(ptr_, e);
      std::size_t w;
      if (!p(decodeValidUtf8Char(q, w))) break;
      e = q;
      ++n;
    }
    return sub_(0, static_cast<std::size_t>(e - ptr_), len_ - n);
  }
  template <class Pred>
  Text takeWhileEnd(Pred&& p) const {
    const Text front = dropWhileEnd(std::forward<Pred>(p));
    return sub_(front.bytes_, bytes_ - front.bytes_, len_ - front.len_);
  }
  // Without leading and trailing white space (isSpace).
  Text strip() const;
  Text stripStart() const;
  Text stripEnd() const;

  // ---- searching ----
  bool isPrefixOf(const Text& o) const noexcept { return o.utf8().starts_with(utf8()); }
  bool isSuffixOf(const Text& o) const noexcept { return o.utf8().ends_with(utf8()); }
  bool isInfixOf(const Text& o) const noexcept { return o.utf8().find(utf8()) != std::string_view::npos; }
  std::optional<Text> stripPrefix(const Text& prefix) const noexcept;
  std::optional<Text> stripSuffix(const Text& suffix) const noexcept;
  // (before the first occurrence of needle, the rest starting with needle); needle non-empty.
  std::pair<Text, Text> breakOn(const Text& needle) const;
  // The pieces between occurrences of a non-empty separator (splitOn "," "a,,b" == ["a","","b"]).
  std::vector<Text> splitOn(const Text& sep) const;
  std::vector<Text> lines() const;
  std::vector<Text> words() const;
  template <class Pred>
  std::optional<char32_t> find(Pred&& p) const {
    for (char32_t c : *this)
      if (p(c)) return c;
    return std::nullopt;
  }
  template <class Pred>
  bool any(Pred&& p) const {
    return find(std::forward<Pred>(p)).has_value();
  }
  template <class Pred>
  bool all(Pred&& p) const {
    return !find([&](char32_t c) { return !p(c); }).has_value();
  }
  std::size_t count(const Text& needle) const;

  // ---- new texts ----
  Text append(const Text& o) const;
  Text cons(char32_t c) const;
  Text snoc(char32_t c) const;
  Text reverse() const;
  Text toUpper() const;  // simple, code point by code point
  Text toLower() const;
  template <class F>
  Text map(F&& f) const;
  template <class Pred>
  Text filter(Pred&& p) const;
  // A compact copy owning only its own bytes.
  Text copy() const;

  friend bool operator==(const Text& a, const Text& b) noexcept {
    return a.bytes_ == b.bytes_ && (a.ptr_ == b.ptr_ || a.bytes_ == 0 || std::memcmp(a.ptr_, b.ptr_, a.bytes_) == 0);
  }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) noexcept {
    const std::size_t n = std::min(a.bytes_, b.bytes_);
    const int c = n == 0 ? 0 : std::memcmp(a.ptr_, b.ptr_, n);
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.bytes_ <=> b.bytes_;
  }
  friend Text operator+(const Text& a, const Text& b) { return a.append(b); }

 private:
  friend class TextBuilder;
  Text(std::shared_ptr<const void> owner, const char* p, std::size_t bytes, std::size_t len) noexcept
      : owner_(std::move(owner)), ptr_(p), bytes_(bytes), len_(len) {}
  // The bytes [p, p + bytes), at most kInline of them, held in the text itself.
  struct InlineBytes {};
  Text(InlineBytes, const char* p, std::size_t bytes, std::size_t len) noexcept
      : ptr_(small_), bytes_(bytes), len_(len) {
    static_assert(kInline <= 16, "copyShort moves at most 16 bytes");
    detail::copyShort(small_, p, bytes);
  }
  static Text inline_(const char* p, std::size_t bytes, std::size_t len) noexcept {
    return Text(InlineBytes{}, p, bytes, len);
  }
  bool isInline_() const noexcept { return ptr_ == small_; }
  void dropOwner_() noexcept {
    if (!isInline_()) owner_.~shared_ptr();
  }
  Text sub_(std::size_t off, std::size_t bytes, std::size_t len) const noexcept {
    if (bytes == 0) return {};
    if (isInline_()) return inline_(ptr_ + off, bytes, len);
    return Text(owner_, ptr_ + off, bytes, len);
  }
  // A fresh text of `bytes` bytes filled by fill(char*), holding `len` code points.
  template <class Fill>
  static Text create_(std::size_t bytes, std::size_t len, Fill&& fill) {
    if (bytes == 0) return {};
    if (bytes <= kInline) {
      char tmp[kInline];
      fill(tmp);
      return inline_(tmp, bytes, len);
    }
    auto buf = std::make_shared_for_overwrite<char[]>(bytes);
    fill(buf.get());
    const char* p = buf.get();
    return Text(std::shared_ptr<const void>(std::move(buf)), p, bytes, len);
  }

  union {
    std::shared_ptr<const void> owner_;  // while the bytes are elsewhere
    char small_[kInline];                // the bytes, when ptr_ points here
  };
  const char* ptr_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t len_ = 0;
};

// ---------------------------------------------------------------------------------------------
inline std::string_view chunkBytes(const Text& t) noexcept { return t.utf8(); }

/// LazyText: non-empty strict Text chunks produced on demand. length, take, drop and uncons count
/// code points; comparison is by code points across chunk boundaries.
class FAMILY_EXPORT LazyText : public detail::Chunked<Text, LazyText> {
 public:
  LazyText() noexcept = default;
  // Compiled in the library: an inline body here would make every file that includes the
  // header build the chunk list's machinery.
  static LazyText pack(std::u32string_view s);
  std::u32string unpack() const;
  std::string toUtf8() const;
  LazyText cons(char32_t c) const;
};

// ---------------------------------------------------------------------------------------------
// TextBuilder: amortised O(1) appends; toText hands the buffer over without copying (unless more
// than half of it would be unused). A text short enough to be held in a Text is written in the
// builder itself and needs no buffer at all.
class FAMILY_EXPORT TextBuilder {
 public:
  TextBuilder() noexcept = default;
  explicit TextBuilder(std::size_t initialBytes) { reserveBytes(initialBytes); }
  TextBuilder(TextBuilder&& o) noexcept { take_(o); }
  TextBuilder& operator=(TextBuilder&& o) noexcept {
    if (this != &o) take_(o);
    return *this;
  }
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  std::size_t length() const noexcept { return len_; }  // code points
  std::size_t lengthBytes() const noexcept { return static_cast<std::size_t>(cur_ - begin_); }
  void reserveBytes(std::size_t n) {
    if (n > static_cast<std::size_t>(end_ - begin_)) grow_(n);
  }

  TextBuilder& push_back(char32_t c) {
    if (end_ - cur_ < 4) grow_(lengthBytes() + 4);
    if (c < 0x80)
      *cur_++ = static_cast<char>(c);
    else
      cur_ += encodeUtf8Char(c, cur_);
    ++len_;
    return *this;
  }
  TextBuilder& append(char32_t c) { return push_back(c); }
  TextBuilder& append(const Text& t) {
    raw_(t.data(), t.lengthBytes());
    len_ += t.length();
    return *this;
  }
  TextBuilder& append(std::u32string_view s) {
    reserveBytes(lengthBytes() + s.size());
    for (char32_t c : s) push_back(c);
    return *this;
  }
  TextBuilder& append(const char32_t* s) { return append(std::u32string_view(s)); }
  // UTF-8 (ill-formed parts become U+FFFD).
  TextBuilder& appendUtf8(std::string_view s);
  // ASCII only, not checked (the caller knows every byte is < 0x80).
  TextBuilder& appendAscii(std::string_view s) {
    raw_(s.data(), s.size());
    len_ += s.size();
    return *this;
  }
  /// Another builder's text so far (itself included: its bytes are copied before they move).
  TextBuilder& append(const TextBuilder& o) {
    if (&o == this) {
      const std::string copy(utf8());
      raw_(copy.data(), copy.size());
    } else {
      raw_(o.begin_, o.lengthBytes());
    }
    len_ += o.len_;  // raw_ leaves the count alone, so this doubles it for itself
    return *this;
  }
  TextBuilder& operator<<(char32_t c) { return push_back(c); }
  TextBuilder& operator<<(const Text& t) { return append(t); }
  /// The UTF-8 written so far, valid until the next change.
  std::string_view utf8() const noexcept { return {begin_, lengthBytes()}; }

  // The text so far; the builder is left empty.
  Text toText();
  LazyText toLazyText();

 private:
  void raw_(const char* p, std::size_t n) {
    if (n == 0) return;
    if (static_cast<std::size_t>(end_ - cur_) < n) grow_(lengthBytes() + n);
    std::memcpy(cur_, p, n);
    cur_ += n;
  }
  void grow_(std::size_t need);
  // Takes o's text, leaving o empty.
  void take_(TextBuilder& o) noexcept {
    buf_ = std::move(o.buf_);
    len_ = std::exchange(o.len_, 0);
    if (o.begin_ == o.small_) {
      const auto n = static_cast<std::size_t>(o.cur_ - o.small_);
      std::memcpy(small_, o.small_, n);
      begin_ = small_;
      cur_ = small_ + n;
      end_ = small_ + Text::kInline;
    } else {
      begin_ = o.begin_;
      cur_ = o.cur_;
      end_ = o.end_;
    }
    o.begin_ = o.cur_ = o.small_;
    o.end_ = o.small_ + Text::kInline;
  }
  std::shared_ptr<char[]> buf_;  // empty while the text is written in small_
  char* begin_ = small_;
  char* cur_ = small_;
  char* end_ = small_ + Text::kInline;
  std::size_t len_ = 0;
  char small_[Text::kInline];
};

template <class F>
Text Text::map(F&& f) const {
  TextBuilder b(bytes_);
  for (char32_t c : *this) b.push_back(static_cast<char32_t>(f(c)));
  return b.toText();
}
template <class Pred>
Text Text::filter(Pred&& p) const {
  TextBuilder b(bytes_);
  for (char32_t c : *this)
    if (p(c)) b.push_back(c);
  return b.toText();
}

// ---------------------------------------------------------------------------------------------
// Instances: shown like a string ("\"abc\"", with the standard escapes); `<>` is append.
template <>
struct Show<Text> {
  static void showsPrec(int, const Text& t, std::string& out) { showStringLiteralUtf8(t.utf8(), out); }
};
template <>
struct Show<LazyText> {
  FAMILY_EXPORT static void showsPrec(int, const LazyText& t, std::string& out);
};
template <>
struct Semigroup<Text> : SemigroupDefaults<Text> {
  static Text sappend(const Text& x, const Text& y) { return x.append(y); }
  template <class Seq>
  static Text sconcat(const Seq& xs) {
    const std::vector<Text> v(std::begin(xs), std::end(xs));
    if (v.empty()) detail::raiseErrorCall("sconcat: empty structure");
    return Text::concat(v);
  }
};
template <>
struct Monoid<Text> : MonoidDefaults<Text> {
  static Text mempty() noexcept { return {}; }
  template <class Seq>
  static Text mconcat(const Seq& xs) {
    const std::vector<Text> v(std::begin(xs), std::end(xs));
    return Text::concat(v);
  }
};
template <>
struct Semigroup<LazyText> : SemigroupDefaults<LazyText> {
  FAMILY_EXPORT static LazyText sappend(const LazyText& x, const LazyText& y);
};
template <>
struct Monoid<LazyText> : MonoidDefaults<LazyText> {
  static LazyText mempty() noexcept { return {}; }
};

}  // namespace base

template <>
struct std::hash<base::Text> {
  std::size_t operator()(const base::Text& t) const noexcept { return base::hashBytes(t.data(), t.lengthBytes()); }
};
