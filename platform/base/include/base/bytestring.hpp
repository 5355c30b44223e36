#pragma once
// Byte strings.
//
// ByteString: an immutable byte sequence over a shared buffer. Copies share the buffer (one
// reference count), and every slice (take, drop, splitAt, slice, uncons, ...) is O(1) and points
// into the same buffer: a slice's data() lies inside its parent's. A ByteString keeps its whole
// buffer alive; `copy` makes a compact one.
//
// LazyByteString: a list of non-empty strict chunks produced on demand, over base::LazyList.
// ShortByteString: a small unshared byte array with value semantics (small-buffer optimised).
// ByteStringBuilder: a growing buffer that hands its bytes over as a ByteString without copying.
//
// Misuse (head of an empty string, an index out of range) raises base::ErrorCall with the text
// "Data.ByteString.<op>: ..." of the byte-string module.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "base/export.hpp"

#include "base/lazy_list.hpp"
#include "base/monoid.hpp"
#include "base/show.hpp"

namespace base {

using Word8 = std::uint8_t;
class LazyByteString;

/// Strict bytes: one shared immutable buffer, so copies and slices are O(1).
class FAMILY_EXPORT ByteString {
 public:
  using value_type = Word8;
  using size_type = std::size_t;
  using const_iterator = const Word8*;
  using iterator = const_iterator;

  ByteString() noexcept = default;
  // Copies of other byte containers.
  explicit ByteString(std::string_view s) : ByteString(copyOf(s.data(), s.size())) {}
  explicit ByteString(std::span<const Word8> s) : ByteString(copyOf(s.data(), s.size())) {}
  ByteString(std::initializer_list<Word8> s) : ByteString(copyOf(s.begin(), s.size())) {}
  explicit ByteString(const char* s) : ByteString(std::string_view(s)) {}

  // A new buffer of n bytes written by fill(Word8* out) (called once; the bytes are not zeroed
  // first, fill must write them all).
  template <class Fill>
  static ByteString create(std::size_t n, Fill&& fill) {
    if (n == 0) return {};
    auto buf = allocate(n);
    std::forward<Fill>(fill)(buf.get());
    Word8* p = buf.get();
    return ByteString(std::shared_ptr<const void>(std::move(buf)), p, n);
  }
  // As create, but fill returns how many of the n bytes it wrote (at most n); the result is
  // that prefix (O(1), no copy).
  template <class Fill>
  static ByteString createUpTo(std::size_t n, Fill&& fill) {
    if (n == 0) return {};
    auto buf = allocate(n);
    const std::size_t used = std::forward<Fill>(fill)(buf.get());
    if (used == 0) return {};
    Word8* p = buf.get();
    return ByteString(std::shared_ptr<const void>(std::move(buf)), p, std::min(used, n));
  }
  // A view of bytes owned by `owner` (kept alive as long as any slice lives); no copy.
  static ByteString fromOwned(std::shared_ptr<const void> owner, const Word8* p, std::size_t n) {
    if (n == 0) return {};
    return ByteString(std::move(owner), p, n);
  }
  // Takes the bytes of a string or vector without copying them (the container moves into the
  // shared buffer).
  static ByteString adopt(std::string&& s);
  static ByteString adopt(std::vector<Word8>&& v);

  static ByteString empty() noexcept { return {}; }
  static ByteString singleton(Word8 b);
  static ByteString replicate(std::size_t n, Word8 b);
  static ByteString pack(std::span<const Word8> bytes) { return ByteString(bytes); }
  static ByteString fromString(std::string_view s) { return ByteString(s); }
  // Latin-1: each character's low 8 bits (Char8 packing).
  static ByteString packChars(std::u32string_view s);

  // ---- observation ----
  std::size_t length() const noexcept { return len_; }
  std::size_t size() const noexcept { return len_; }
  bool null() const noexcept { return len_ == 0; }
  bool isEmpty() const noexcept { return len_ == 0; }
  const Word8* data() const noexcept { return ptr_; }
  const_iterator begin() const noexcept { return ptr_; }
  const_iterator end() const noexcept { return ptr_ + len_; }
  std::string_view view() const noexcept { return {reinterpret_cast<const char*>(ptr_), len_}; }
  std::span<const Word8> span() const noexcept { return {ptr_, len_}; }
  // The handle that keeps the buffer alive (shared by every slice).
  const std::shared_ptr<const void>& owner() const noexcept { return owner_; }
  // True when both share the same underlying buffer.
  bool sharesBufferWith(const ByteString& o) const noexcept {
    return owner_ && !owner_.owner_before(o.owner_) && !o.owner_.owner_before(owner_);
  }

  Word8 unsafeIndex(std::size_t i) const noexcept { return ptr_[i]; }
  Word8 operator[](std::size_t i) const noexcept { return ptr_[i]; }
  // Raises on an index out of range.
  Word8 index(std::size_t i) const;
  std::optional<Word8> indexMaybe(std::size_t i) const noexcept {
    if (i >= len_) return std::nullopt;
    return ptr_[i];
  }
  Word8 head() const;
  Word8 last() const;
  ByteString tail() const;
  ByteString init() const;
  Word8 unsafeHead() const noexcept { return ptr_[0]; }
  ByteString unsafeTail() const noexcept { return slice_(1, len_ - 1); }

  std::optional<std::pair<Word8, ByteString>> uncons() const {
    if (len_ == 0) return std::nullopt;
    return std::pair<Word8, ByteString>{ptr_[0], slice_(1, len_ - 1)};
  }
  std::optional<std::pair<ByteString, Word8>> unsnoc() const {
    if (len_ == 0) return std::nullopt;
    return std::pair<ByteString, Word8>{slice_(0, len_ - 1), ptr_[len_ - 1]};
  }

  // ---- O(1) slicing (clamped: take 10 of 3 bytes gives the 3) ----
  ByteString take(std::size_t n) const noexcept { return n >= len_ ? *this : slice_(0, n); }
  ByteString drop(std::size_t n) const noexcept { return n >= len_ ? ByteString() : slice_(n, len_ - n); }
  ByteString takeEnd(std::size_t n) const noexcept { return n >= len_ ? *this : drop(len_ - n); }
  ByteString dropEnd(std::size_t n) const noexcept { return n >= len_ ? ByteString() : slice_(0, len_ - n); }
  std::pair<ByteString, ByteString> splitAt(std::size_t n) const noexcept { return {take(n), drop(n)}; }
  // The bytes [offset, offset + count) clamped to the string.
  ByteString slice(std::size_t offset, std::size_t count) const noexcept {
    if (offset >= len_) return {};
    return slice_(offset, std::min(count, len_ - offset));
  }

  template <class Pred>
  ByteString takeWhile(Pred&& p) const {
    std::size_t i = 0;
    while (i < len_ && p(ptr_[i])) ++i;
    return take(i);
  }
  template <class Pred>
  ByteString dropWhile(Pred&& p) const {
    std::size_t i = 0;
    while (i < len_ && p(ptr_[i])) ++i;
    return drop(i);
  }
  template <class Pred>
  std::pair<ByteString, ByteString> span(Pred&& p) const {
    std::size_t i = 0;
    while (i < len_ && p(ptr_[i])) ++i;
    return splitAt(i);
  }
  template <class Pred>
  std::pair<ByteString, ByteString> break_(Pred&& p) const {
    std::size_t i = 0;
    while (i < len_ && !p(ptr_[i])) ++i;
    return splitAt(i);
  }

  // ---- searching ----
  std::optional<std::size_t> elemIndex(Word8 b) const noexcept {
    if (len_ == 0) return std::nullopt;
    const void* q = std::memchr(ptr_, b, len_);
    if (!q) return std::nullopt;
    return static_cast<std::size_t>(static_cast<const Word8*>(q) - ptr_);
  }
  bool elem(Word8 b) const noexcept { return elemIndex(b).has_value(); }
  template <class Pred>
  std::optional<std::size_t> findIndex(Pred&& p) const {
    for (std::size_t i = 0; i < len_; ++i)
      if (p(ptr_[i])) return i;
    return std::nullopt;
  }
  std::size_t count(Word8 b) const noexcept { return static_cast<std::size_t>(std::count(begin(), end(), b)); }
  bool isPrefixOf(const ByteString& o) const noexcept {
    return len_ <= o.len_ && (len_ == 0 || std::memcmp(ptr_, o.ptr_, len_) == 0);
  }
  bool isSuffixOf(const ByteString& o) const noexcept {
    return len_ <= o.len_ && (len_ == 0 || std::memcmp(ptr_, o.ptr_ + o.len_ - len_, len_) == 0);
  }
  bool isInfixOf(const ByteString& o) const noexcept {
    return len_ == 0 || o.view().find(view()) != std::string_view::npos;
  }
  // (before the first occurrence of pattern, the rest from it); (whole, empty) when absent.
  // An empty pattern gives (empty, whole).
  std::pair<ByteString, ByteString> breakSubstring(const ByteString& pattern) const {
    const std::size_t at = view().find(pattern.view());
    if (at == std::string_view::npos) return {*this, ByteString()};
    return splitAt(at);
  }
  std::optional<ByteString> stripPrefix(const ByteString& prefix) const {
    if (!prefix.isPrefixOf(*this)) return std::nullopt;
    return drop(prefix.len_);
  }
  std::optional<ByteString> stripSuffix(const ByteString& suffix) const {
    if (!suffix.isSuffixOf(*this)) return std::nullopt;
    return dropEnd(suffix.len_);
  }
  // The pieces between occurrences of the byte (split 'a' "aXaXaXa" == ["","X","X","X",""];
  // split of the empty string is []). The pieces share the buffer.
  std::vector<ByteString> split(Word8 sep) const;

  // ---- building new strings ----
  ByteString append(const ByteString& o) const;
  ByteString cons(Word8 b) const;
  ByteString snoc(Word8 b) const;
  ByteString reverse() const;
  template <class F>
  ByteString map(F&& f) const {
    return create(len_, [&](Word8* out) {
      for (std::size_t i = 0; i < len_; ++i) out[i] = static_cast<Word8>(f(ptr_[i]));
    });
  }
  // A compact copy that owns only its own bytes.
  ByteString copy() const { return copyOf(ptr_, len_); }
  static ByteString concat(std::span<const ByteString> parts);
  static ByteString intercalate(const ByteString& sep, std::span<const ByteString> parts);

  // ---- conversion ----
  std::vector<Word8> unpack() const { return {begin(), end()}; }
  std::string toString() const { return std::string(view()); }
  // Latin-1: each byte as the character of the same number.
  std::u32string unpackChars() const { return {begin(), end()}; }

  friend bool operator==(const ByteString& a, const ByteString& b) noexcept {
    return a.len_ == b.len_ && (a.ptr_ == b.ptr_ || a.len_ == 0 || std::memcmp(a.ptr_, b.ptr_, a.len_) == 0);
  }
  // Lexicographic over unsigned bytes.
  friend std::strong_ordering operator<=>(const ByteString& a, const ByteString& b) noexcept {
    const std::size_t n = std::min(a.len_, b.len_);
    const int c = n == 0 ? 0 : std::memcmp(a.ptr_, b.ptr_, n);
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.len_ <=> b.len_;
  }
  friend ByteString operator+(const ByteString& a, const ByteString& b) { return a.append(b); }

 private:
  ByteString(std::shared_ptr<const void> owner, const Word8* p, std::size_t n) noexcept
      : owner_(std::move(owner)), ptr_(p), len_(n) {}
  ByteString slice_(std::size_t off, std::size_t n) const noexcept {
    if (n == 0) return {};
    return ByteString(owner_, ptr_ + off, n);
  }
  static std::shared_ptr<Word8[]> allocate(std::size_t n);
  static ByteString copyOf(const void* p, std::size_t n);

  std::shared_ptr<const void> owner_;
  const Word8* ptr_ = nullptr;
  std::size_t len_ = 0;
};

/// FNV-1a style hash of the bytes (used by std::hash).
FAMILY_EXPORT std::size_t hashBytes(const void* p, std::size_t n) noexcept;

// ---------------------------------------------------------------------------------------------
// ShortByteString: small, unshared, value semantics. Up to 15 bytes are held inline.
class FAMILY_EXPORT ShortByteString {
 public:
  ShortByteString() = default;
  explicit ShortByteString(std::string_view s) : s_(s) {}
  explicit ShortByteString(std::span<const Word8> s) : s_(reinterpret_cast<const char*>(s.data()), s.size()) {}
  ShortByteString(std::initializer_list<Word8> s) : s_(reinterpret_cast<const char*>(s.begin()), s.size()) {}

  static ShortByteString toShort(const ByteString& b) { return ShortByteString(b.view()); }
  ByteString fromShort() const { return ByteString(std::string_view(s_)); }
  static ShortByteString pack(std::span<const Word8> s) { return ShortByteString(s); }
  std::vector<Word8> unpack() const { return {begin(), end()}; }

  std::size_t length() const noexcept { return s_.size(); }
  std::size_t size() const noexcept { return s_.size(); }
  bool null() const noexcept { return s_.empty(); }
  const Word8* data() const noexcept { return reinterpret_cast<const Word8*>(s_.data()); }
  const Word8* begin() const noexcept { return data(); }
  const Word8* end() const noexcept { return data() + s_.size(); }
  Word8 index(std::size_t i) const;
  Word8 unsafeIndex(std::size_t i) const noexcept { return data()[i]; }
  Word8 operator[](std::size_t i) const noexcept { return data()[i]; }
  std::string_view view() const noexcept { return s_; }

  friend bool operator==(const ShortByteString& a, const ShortByteString& b) noexcept { return a.s_ == b.s_; }
  friend std::strong_ordering operator<=>(const ShortByteString& a, const ShortByteString& b) noexcept {
    // std::string compares chars with char_traits<char>, which orders as unsigned char.
    const int c = a.s_.compare(b.s_);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }
  friend ShortByteString operator+(const ShortByteString& a, const ShortByteString& b) {
    ShortByteString r;
    r.s_.reserve(a.s_.size() + b.s_.size());
    r.s_ = a.s_;
    r.s_ += b.s_;
    return r;
  }

 private:
  std::string s_;
};

// ---------------------------------------------------------------------------------------------
// Chunked sequences: the common core of LazyByteString and LazyText.
// The bytes of a chunk (found by argument-dependent lookup for each chunk type).
inline std::string_view chunkBytes(const ByteString& b) noexcept { return b.view(); }

namespace detail {

/// A LazyList of non-empty strict chunks (Chunk: ByteString or Text, which share the interface
/// length/take/drop/uncons/null/concat). Derived is the public type.
template <class Chunk, class Derived>
class Chunked {
 public:
  using Chunks = LazyList<Chunk>;
  using Element = std::decay_t<decltype(std::declval<const Chunk&>().uncons()->first)>;

  Chunked() noexcept = default;

  // ---- construction ----
  // Empty chunks are dropped (lazily: the chunks are still produced only on demand).
  static Derived fromChunks(Chunks cs) {
    return unsafeFromChunks(cs.filter([](const Chunk& c) { return !c.null(); }));
  }
  static Derived fromChunks(const std::vector<Chunk>& cs) {
    Chunks acc;
    for (auto i = cs.size(); i > 0; --i)
      if (!cs[i - 1].null()) acc = Chunks::cons(cs[i - 1], std::move(acc));
    return unsafeFromChunks(std::move(acc));
  }
  // Chunks that are known to be non-empty (not checked).
  static Derived unsafeFromChunks(Chunks cs) noexcept {
    Derived d;
    static_cast<Chunked&>(d).chunks_ = std::move(cs);
    return d;
  }
  static Derived fromStrict(const Chunk& c) { return unsafeFromChunks(c.null() ? Chunks() : Chunks::singleton(c)); }
  // Chunks produced on demand: f(seed) gives std::optional<std::pair<Chunk, S>>; nothing ends.
  template <class F, class S>
  static Derived unfoldrChunks(F f, S seed) {
    return fromChunks(Chunks::unfoldr(std::move(f), std::move(seed)));
  }
  // `c : rest` with the rest produced on demand (c may be empty).
  static Derived consChunk(const Chunk& c, Lazy<Derived> rest) {
    auto tail = typename Chunks::LazyTail([rest = std::move(rest)] { return rest.force().chunks_; });
    if (c.null()) return unsafeFromChunks(tail.force());
    return unsafeFromChunks(Chunks::cons(c, std::move(tail)));
  }

  // ---- observation ----
  const Chunks& toChunks() const noexcept { return chunks_; }
  bool null() const noexcept { return chunks_.isNil(); }
  bool isEmpty() const noexcept { return chunks_.isNil(); }
  // Forces every chunk.
  std::size_t length() const {
    return chunks_.foldl([](std::size_t n, const Chunk& c) { return n + c.length(); }, std::size_t{0});
  }
  std::size_t chunkCount() const { return chunks_.length(); }
  // The whole as one strict value (forces every chunk).
  Chunk toStrict() const {
    if (chunks_.isNil()) return Chunk();
    const std::vector<Chunk> v = chunks_.toVector();
    return Chunk::concat(v);
  }
  template <class Acc, class F>
  Acc foldlChunks(F f, Acc z) const {
    return chunks_.foldl(std::move(f), std::move(z));
  }

  // The first element and the rest. Forces the first chunk, and the second too when the first
  // holds one element (a LazyList value is an evaluated cell, so the rest must know whether it
  // is empty).
  std::optional<std::pair<Element, Derived>> uncons() const {
    if (chunks_.isNil()) return std::nullopt;
    const Chunk& first = chunks_.head();
    auto u = first.uncons();
    if (u->second.null()) return std::pair<Element, Derived>{u->first, unsafeFromChunks(chunks_.tail())};
    return std::pair<Element, Derived>{u->first,
                                       unsafeFromChunks(Chunks::cons(std::move(u->second), chunks_.tailLazy()))};
  }

  // The first n elements (lazy: chunks are produced as the result is walked).
  Derived take(std::size_t n) const { return unsafeFromChunks(takeImpl(chunks_, n)); }
  // Without the first n elements (forces the chunks up to there).
  Derived drop(std::size_t n) const {
    const Chunks* p = &chunks_;
    while (n > 0 && !p->isNil()) {
      const Chunk& c = p->head();
      if (c.length() > n) return unsafeFromChunks(Chunks::cons(c.drop(n), p->tailLazy()));
      n -= c.length();
      p = &p->tail();
    }
    return unsafeFromChunks(*p);
  }
  std::pair<Derived, Derived> splitAt(std::size_t n) const { return {take(n), drop(n)}; }

  // Lazy concatenation.
  Derived append(const Derived& o) const {
    if (chunks_.isNil()) return o;
    return unsafeFromChunks(chunks_.append(static_cast<const Chunked&>(o).chunks_));
  }
  friend Derived operator+(const Derived& a, const Derived& b) { return a.append(b); }

  // Equality and order of the contents, whatever the chunk boundaries (walks as far as needed).
  friend bool operator==(const Derived& a, const Derived& b) { return compareImpl(a.chunks_, b.chunks_) == 0; }
  friend std::strong_ordering operator<=>(const Derived& a, const Derived& b) {
    const int c = compareImpl(a.chunks_, b.chunks_);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }

 protected:
  Chunks chunks_;

 private:
  static Chunks takeImpl(const Chunks& cs, std::size_t n) {
    if (n == 0 || cs.isNil()) return Chunks();
    const Chunk& c = cs.head();
    if (c.length() >= n) return Chunks::singleton(c.take(n));
    return Chunks::cons(
        c, typename Chunks::LazyTail([t = cs.tailLazy(), m = n - c.length()] { return takeImpl(t.force(), m); }));
  }
  static int compareImpl(const Chunks& a, const Chunks& b) {
    const Chunks* p = &a;
    const Chunks* q = &b;
    std::string_view x, y;  // the unconsumed parts of the current chunks
    if (!p->isNil()) x = chunkBytes(p->head());
    if (!q->isNil()) y = chunkBytes(q->head());
    while (true) {
      if (x.empty() && !p->isNil()) {
        p = &p->tail();
        if (!p->isNil()) x = chunkBytes(p->head());
      }
      if (y.empty() && !q->isNil()) {
        q = &q->tail();
        if (!q->isNil()) y = chunkBytes(q->head());
      }
      if (x.empty() || y.empty()) return x.empty() ? (y.empty() ? 0 : -1) : 1;
      const std::size_t n = std::min(x.size(), y.size());
      if (const int c = std::memcmp(x.data(), y.data(), n); c != 0) return c < 0 ? -1 : 1;
      x.remove_prefix(n);
      y.remove_prefix(n);
    }
  }
};

}  // namespace detail

/// LazyByteString: non-empty strict chunks produced on demand.
class FAMILY_EXPORT LazyByteString : public detail::Chunked<ByteString, LazyByteString> {
 public:
  LazyByteString() noexcept = default;
  // The bytes of s in chunks of at most chunkSize bytes (one copy of s, then O(1) slices).
  static LazyByteString fromString(std::string_view s, std::size_t chunkSize = defaultChunkSize);
  // Compiled in the library, as the rest of this class's own members: an inline body here would
  // make every file that includes the header build the chunk list's machinery.
  static LazyByteString pack(std::span<const Word8> bytes);
  std::vector<Word8> unpack() const;
  std::string toString() const;
  LazyByteString cons(Word8 b) const;

  static constexpr std::size_t defaultChunkSize = 32 * 1024 - 16;
};

// ---------------------------------------------------------------------------------------------
// ByteStringBuilder: appends in amortised O(1); toByteString hands the buffer over (no copy,
// unless more than half of it would be unused).
class FAMILY_EXPORT ByteStringBuilder {
 public:
  ByteStringBuilder() = default;
  explicit ByteStringBuilder(std::size_t initialCapacity) { reserve(initialCapacity); }
  ByteStringBuilder(ByteStringBuilder&& o) noexcept
      : buf_(std::move(o.buf_)), cur_(std::exchange(o.cur_, nullptr)), end_(std::exchange(o.end_, nullptr)) {}
  ByteStringBuilder& operator=(ByteStringBuilder&& o) noexcept {
    buf_ = std::move(o.buf_);
    cur_ = std::exchange(o.cur_, nullptr);
    end_ = std::exchange(o.end_, nullptr);
    return *this;
  }
  ByteStringBuilder(const ByteStringBuilder&) = delete;
  ByteStringBuilder& operator=(const ByteStringBuilder&) = delete;

  std::size_t size() const noexcept { return static_cast<std::size_t>(cur_ - buf_.get()); }
  void reserve(std::size_t n) {
    if (n > static_cast<std::size_t>(end_ - buf_.get())) grow_(n);
  }
  ByteStringBuilder& word8(Word8 b) {
    if (cur_ == end_) [[unlikely]]
      grow_(size() + 1);
    *cur_++ = b;
    return *this;
  }
  ByteStringBuilder& append(const void* p, std::size_t n) {
    if (n == 0) return *this;
    if (static_cast<std::size_t>(end_ - cur_) < n) grow_(size() + n);
    std::memcpy(cur_, p, n);
    cur_ += n;
    return *this;
  }
  ByteStringBuilder& append(const ByteString& b) { return append(b.data(), b.size()); }
  ByteStringBuilder& append(std::string_view s) { return append(s.data(), s.size()); }
  ByteStringBuilder& append(std::span<const Word8> s) { return append(s.data(), s.size()); }
  // Little- and big-endian fixed-width words.
  template <class W>
  ByteStringBuilder& wordLE(W w) {
    Word8 tmp[sizeof(W)];
    for (std::size_t i = 0; i < sizeof(W); ++i) tmp[i] = static_cast<Word8>(w >> (8 * i));
    return append(tmp, sizeof(W));
  }
  template <class W>
  ByteStringBuilder& wordBE(W w) {
    Word8 tmp[sizeof(W)];
    for (std::size_t i = 0; i < sizeof(W); ++i) tmp[i] = static_cast<Word8>(w >> (8 * (sizeof(W) - 1 - i)));
    return append(tmp, sizeof(W));
  }
  // n bytes of room at the end, to be written and then committed with `advance`.
  Word8* ensure(std::size_t n) {
    if (static_cast<std::size_t>(end_ - cur_) < n) grow_(size() + n);
    return cur_;
  }
  void advance(std::size_t n) noexcept { cur_ += n; }

  // The bytes so far; the builder is left empty.
  ByteString toByteString();
  LazyByteString toLazyByteString();

 private:
  void grow_(std::size_t need);
  std::shared_ptr<Word8[]> buf_;
  Word8* cur_ = nullptr;
  Word8* end_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Instances: shown as the string of the bytes' Latin-1 characters ("\"abc\""); `<>` is append.
template <>
struct Show<ByteString> {
  static void showsPrec(int, const ByteString& b, std::string& out) { showStringLiteral(b.unpackChars(), out); }
};
template <>
struct Show<LazyByteString> {
  FAMILY_EXPORT static void showsPrec(int, const LazyByteString& b, std::string& out);
};
template <>
struct Show<ShortByteString> {
  static void showsPrec(int, const ShortByteString& b, std::string& out) {
    showStringLiteral(std::u32string(b.begin(), b.end()), out);
  }
};

template <>
struct Semigroup<ByteString> : SemigroupDefaults<ByteString> {
  static ByteString sappend(const ByteString& x, const ByteString& y) { return x.append(y); }
  template <class Seq>
  static ByteString sconcat(const Seq& xs) {
    const std::vector<ByteString> v(std::begin(xs), std::end(xs));
    if (v.empty()) detail::raiseErrorCall("sconcat: empty structure");
    return ByteString::concat(v);
  }
};
template <>
struct Monoid<ByteString> : MonoidDefaults<ByteString> {
  static ByteString mempty() noexcept { return {}; }
  template <class Seq>
  static ByteString mconcat(const Seq& xs) {
    const std::vector<ByteString> v(std::begin(xs), std::end(xs));
    return ByteString::concat(v);
  }
};
template <>
struct Semigroup<LazyByteString> : SemigroupDefaults<LazyByteString> {
  FAMILY_EXPORT static LazyByteString sappend(const LazyByteString& x, const LazyByteString& y);
};
template <>
struct Monoid<LazyByteString> : MonoidDefaults<LazyByteString> {
  static LazyByteString mempty() noexcept { return {}; }
};
template <>
struct Semigroup<ShortByteString> : SemigroupDefaults<ShortByteString> {
  static ShortByteString sappend(const ShortByteString& x, const ShortByteString& y) { return x + y; }
};
template <>
struct Monoid<ShortByteString> : MonoidDefaults<ShortByteString> {
  static ShortByteString mempty() { return {}; }
};

}  // namespace base

template <>
struct std::hash<base::ByteString> {
  std::size_t operator()(const base::ByteString& b) const noexcept { return base::hashBytes(b.data(), b.size()); }
};
template <>
struct std::hash<base::ShortByteString> {
  std::size_t operator()(const base::ShortByteString& b) const noexcept { return base::hashBytes(b.data(), b.size()); }
};
