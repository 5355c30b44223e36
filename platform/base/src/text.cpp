/*
 * Builds, slices and joins UTF-8 strings that carry a byte length and a code point count side by
 * side. Functions that take a position in code points first turn it into a byte offset, then pass
 * offset, byte length and count on together, so the count is seldom worked out again and has to be
 * right at every entry point. Incoming bytes are validated or repaired before a text is made from
 * them, and the unchecked decoding further on depends on that. The builder keeps the same pair of
 * lengths while it grows its buffer, then hands the buffer over to the finished text.
 */
#include "base/text.hpp"

#include <stdexcept>

#include "base/exception.hpp"

#include "base/unicode.hpp"

namespace base {

namespace {
// Forms messages such as "Data.Text.head: empty input". It does not return, so callers can go on
// as if the text had content.
[[noreturn]] void emptyInput(const char* op) { throw ErrorCall(std::string("Data.Text.") + op + ": empty input"); }
// Byte offset after n code points of valid UTF-8 [p, p + bytes) (bytes when fewer).
std::size_t skipCodePoints(const char* p, std::size_t bytes, std::size_t n) noexcept {
  std::size_t i = 0;
  while (n > 0 && i < bytes) {
    const auto b = static_cast<unsigned char>(p[i]);
    // The lead byte alone gives the width: 0x41 steps 1, 0xC3 steps 2, 0xE2 steps 3. This holds
    // only while i sits on the start of a code point; a continuation byte would be taken for a
    // two-byte lead.
    i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    --n;
  }
  return i;
}
// Byte offset of the start of the last n code points of [p, p + bytes) (0 when fewer).
std::size_t skipCodePointsBack(const char* p, std::size_t bytes, std::size_t n) noexcept {
  std::size_t i = bytes;
  while (n > 0 && i > 0) {
    // Steps over one byte, then over continuation bytes until a lead byte is reached. For "a€" (4
    // bytes) and n = 1, i goes 4, 3, 2, 1, and 1 is where the euro sign starts.
    --i;
    while (i > 0 && isUtf8Continuation(static_cast<unsigned char>(p[i]))) --i;
    --n;
  }
  return i;
}
}  // namespace

// Makes two passes: the first adds up the encoded widths so that the buffer can be sized once, the
// second writes. utf8Width and encodeUtf8Char must agree on each value, or the writes would not
// fill the buffer exactly.
Text Text::pack(std::u32string_view s) {
  std::size_t bytes = 0;
  for (char32_t c : s) bytes += utf8Width(c);
  return create_(bytes, s.size(), [&](char* out) {
    for (char32_t c : s) {
      if (c < 0x80)
        *out++ = static_cast<char>(c);
      else
        out += encodeUtf8Char(c, out);
    }
  });
}

Text Text::singleton(char32_t c) {
  char buf[4];
  const std::size_t n = encodeUtf8Char(c, buf);
  return create_(n, 1, [&](char* out) { std::memcpy(out, buf, n); });
}

// Valid input is copied unchanged. Otherwise the bytes are repaired first, and count is replaced
// by the repaired string's count, because the one from the failed validation does not describe it.
Text Text::fromUtf8(std::string_view s) {
  std::size_t count = 0;
  if (validateUtf8Count(s, count))
    return create_(s.size(), count, [&](char* out) { std::memcpy(out, s.data(), s.size()); });
  std::string repaired;
  count = repairUtf8(s, repaired);
  return create_(repaired.size(), count, [&](char* out) { std::memcpy(out, repaired.data(), repaired.size()); });
}

// The strict counterpart of fromUtf8: malformed input yields nullopt and nothing is repaired.
std::optional<Text> Text::decodeUtf8(std::string_view s) {
  std::size_t count = 0;
  if (!validateUtf8Count(s, count)) return std::nullopt;
  return create_(s.size(), count, [&](char* out) { std::memcpy(out, s.data(), s.size()); });
}

Text Text::adoptUtf8(std::string&& s) {
  std::size_t count = 0;
  // Nothing has been moved out of s yet, so the repairing path can still read it.
  if (!validateUtf8Count(s, count)) return fromUtf8(s);
  if (s.empty()) return {};
  // Short text is stored inline, which spares the shared holder.
  if (s.size() <= kInline) return inline_(s.data(), s.size(), count);
  // The string moves into its final place before data() is read. A short std::string may keep its
  // characters inside the object itself, so a pointer taken before the move could refer to the old
  // one.
  auto holder = std::make_shared<std::string>(std::move(s));
  const char* p = holder->data();
  const std::size_t n = holder->size();
  // p and n were read beforehand because holder is given away in this call.
  return Text(std::shared_ptr<const void>(std::move(holder)), p, n, count);
}

std::optional<Text> Text::decodeUtf8(const ByteString& bytes) {
  std::size_t count = 0;
  if (!validateUtf8Count(bytes.view(), count)) return std::nullopt;
  if (bytes.null()) return Text();
  // No bytes are copied: the text points into the byte string's memory and takes its owner along
  // to keep that memory alive.
  return Text(bytes.owner(), reinterpret_cast<const char*>(bytes.data()), bytes.size(), count);
}

Text Text::decodeUtf8Lenient(const ByteString& bytes) {
  // The strict decoder goes first because it shares the buffer; only malformed input pays for a
  // repaired copy.
  if (auto t = decodeUtf8(bytes)) return *std::move(t);
  return fromUtf8(bytes.view());
}

ByteString Text::encodeUtf8() const {
  if (isInline_()) return ByteString(utf8());
  // Passes on the same owner and pointer, so text that is not inline is encoded without copying.
  return ByteString::fromOwned(owner_, reinterpret_cast<const Word8*>(ptr_), bytes_);
}

std::u32string Text::unpack() const {
  // Sized from len_, while the loop below stops on bytes. The writes through o are unchecked, so
  // len_ must be the exact number of code points in the buffer.
  std::u32string out(len_, U'\0');
  char32_t* o = out.data();
  const char* p = ptr_;
  const char* e = ptr_ + bytes_;
  while (p < e) {
    std::size_t w;
    *o++ = decodeValidUtf8Char(p, w);
    p += w;
  }
  return out;
}

char32_t Text::head() const {
  if (bytes_ == 0) emptyInput("head");
  return *begin();
}
char32_t Text::last() const {
  if (bytes_ == 0) emptyInput("last");
  return *--end();
}
Text Text::tail() const {
  if (bytes_ == 0) emptyInput("tail");
  // uncons() gives an optional; the check above guarantees that it holds a value here. init()
  // relies on the same thing with unsnoc().
  return uncons()->second;
}
Text Text::init() const {
  if (bytes_ == 0) emptyInput("init");
  return unsnoc()->first;
}

Text Text::take(std::size_t n) const noexcept {
  // Past this test n is less than len_, so the scan cannot run out early and n is the exact count
  // of the result. take(2) of "héllo" scans to byte 3 and yields 3 bytes with 2 code points.
  if (n >= len_) return *this;
  return sub_(0, skipCodePoints(ptr_, bytes_, n), n);
}
Text Text::drop(std::size_t n) const noexcept {
  if (n >= len_) return {};
  const std::size_t at = skipCodePoints(ptr_, bytes_, n);
  return sub_(at, bytes_ - at, len_ - n);
}
Text Text::takeEnd(std::size_t n) const noexcept {
  if (n >= len_) return *this;
  // Scans from the end, so the cost follows n and not the length of the text.
  const std::size_t at = skipCodePointsBack(ptr_, bytes_, n);
  return sub_(at, bytes_ - at, n);
}
Text Text::dropEnd(std::size_t n) const noexcept {
  if (n >= len_) return {};
  return sub_(0, skipCodePointsBack(ptr_, bytes_, n), len_ - n);
}
std::pair<Text, Text> Text::splitAt(std::size_t n) const noexcept {
  if (n >= len_) return {*this, Text()};
  // One scan serves both halves. For "héllo" and n = 2 the offset is 3, giving 3 bytes with 2 code
  // points and 3 bytes with 3 code points.
  const std::size_t at = skipCodePoints(ptr_, bytes_, n);
  return {sub_(0, at, n), sub_(at, bytes_ - at, len_ - n)};
}
// Works in bytes, unlike the functions above. Both ends of the range must fall on code point
// boundaries; the count is taken afresh from the slice.
Text Text::sliceBytes(std::size_t offset, std::size_t count) const noexcept {
  if (offset >= bytes_) return {};
  // Compares against the remaining bytes instead of adding offset and count, a sum that could
  // overflow for a very large count.
  count = std::min(count, bytes_ - offset);
  return sub_(offset, count, countUtf8CodePoints({ptr_ + offset, count}));
}

Text Text::strip() const { return stripStart().stripEnd(); }
Text Text::stripStart() const {
  return dropWhile([](char32_t c) { return isSpace(c); });
}
Text Text::stripEnd() const {
  return dropWhileEnd([](char32_t c) { return isSpace(c); });
}

std::optional<Text> Text::stripPrefix(const Text& prefix) const noexcept {
  if (!prefix.isPrefixOf(*this)) return std::nullopt;
  // Both lengths follow by subtraction, so no code point is scanned again.
  return sub_(prefix.bytes_, bytes_ - prefix.bytes_, len_ - prefix.len_);
}
std::optional<Text> Text::stripSuffix(const Text& suffix) const noexcept {
  if (!suffix.isSuffixOf(*this)) return std::nullopt;
  return sub_(0, bytes_ - suffix.bytes_, len_ - suffix.len_);
}

// Splits before the first match, so the second half still begins with the needle: "a=>b" broken on
// "=>" gives "a" and "=>b". Without a match the whole text comes first and an empty one second.
std::pair<Text, Text> Text::breakOn(const Text& needle) const {
  if (needle.null()) throw ErrorCall("Data.Text.breakOn: empty input");
  // A plain byte search is enough: in UTF-8 a lead byte never looks like a continuation byte, so a
  // valid needle can only match at a code point boundary.
  const std::size_t at = utf8().find(needle.utf8());
  if (at == std::string_view::npos) return {*this, Text()};
  const std::size_t n = countUtf8CodePoints({ptr_, at});
  return {sub_(0, at, n), sub_(at, bytes_ - at, len_ - n)};
}

// Yields one piece more than there are separators, empty pieces included: "a,,b" on "," gives "a",
// "" and "b", and an empty text gives a single empty piece.
std::vector<Text> Text::splitOn(const Text& sep) const {
  if (sep.null()) throw ErrorCall("Data.Text.splitOn: empty delimiter");
  std::vector<Text> out;
  const std::string_view s = utf8();
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find(sep.utf8(), start);
    if (at == std::string_view::npos) break;
    out.push_back(sliceBytes(start, at - start));
    start = at + sep.bytes_;
  }
  // Runs even when the text ends in a separator. Then start equals bytes_ and the last piece is
  // empty.
  out.push_back(start >= bytes_ ? Text() : sliceBytes(start, bytes_ - start));
  return out;
}

// A newline ends a line and does not separate two, so "a\n" gives just "a", "a\n\nb" gives "a", ""
// and "b", and an empty text gives no lines. A carriage return stays in its line.
std::vector<Text> Text::lines() const {
  std::vector<Text> out;
  const std::string_view s = utf8();
  std::size_t start = 0;
  while (start < bytes_) {
    const std::size_t at = s.find('\n', start);
    if (at == std::string_view::npos) {
      out.push_back(sliceBytes(start, bytes_ - start));
      break;
    }
    out.push_back(sliceBytes(start, at - start));
    start = at + 1;
  }
  return out;
}

std::vector<Text> Text::words() const {
  std::vector<Text> out;
  Text rest = *this;
  while (true) {
    // Dropping spaces first means that a run of them makes no empty words. What is left starts
    // with a non-space, so break_ takes at least one character and the loop advances.
    rest = rest.dropWhile([](char32_t c) { return isSpace(c); });
    if (rest.null()) break;
    auto [w, more] = rest.break_([](char32_t c) { return isSpace(c); });
    out.push_back(std::move(w));
    rest = std::move(more);
  }
  return out;
}

std::size_t Text::count(const Text& needle) const {
  // An empty needle would match at the same place for ever, since the search moves on by the
  // needle's length.
  if (needle.null()) throw ErrorCall("Data.Text.count: empty input");
  std::size_t n = 0;
  const std::string_view s = utf8();
  // Resumes after the whole match, so overlaps are not counted: "aa" occurs once in "aaa".
  for (std::size_t at = s.find(needle.utf8()); at != std::string_view::npos;
       at = s.find(needle.utf8(), at + needle.bytes_))
    ++n;
  return n;
}

Text Text::append(const Text& o) const {
  if (bytes_ == 0) return o;
  if (o.bytes_ == 0) return *this;
  // Neighbouring slices of one buffer, such as the two halves from splitAt, are joined by widening
  // the range. Touching addresses alone would not do, because separate allocations can be
  // adjacent; hence the check for a shared buffer.
  if (ptr_ + bytes_ == o.ptr_ && sharesBufferWith(o)) return Text(owner_, ptr_, bytes_ + o.bytes_, len_ + o.len_);
  return create_(bytes_ + o.bytes_, len_ + o.len_, [&](char* out) {
    std::memcpy(out, ptr_, bytes_);
    std::memcpy(out + bytes_, o.ptr_, o.bytes_);
  });
}

// Copies the whole text for each added character, as snoc does. For long runs of additions
// TextBuilder is cheaper.
Text Text::cons(char32_t c) const {
  char buf[4];
  const std::size_t w = encodeUtf8Char(c, buf);
  return create_(bytes_ + w, len_ + 1, [&](char* out) {
    std::memcpy(out, buf, w);
    if (bytes_) std::memcpy(out + w, ptr_, bytes_);
  });
}
Text Text::snoc(char32_t c) const {
  char buf[4];
  const std::size_t w = encodeUtf8Char(c, buf);
  return create_(bytes_ + w, len_ + 1, [&](char* out) {
    if (bytes_) std::memcpy(out, ptr_, bytes_);
    std::memcpy(out + bytes_, buf, w);
  });
}

// Walks back one code point at a time but copies its bytes in forward order, so "aé" becomes "éa"
// and stays valid UTF-8. A combining mark ends up ahead of its base character.
Text Text::reverse() const {
  return create_(bytes_, len_, [&](char* out) {
    const char* e = ptr_ + bytes_;
    while (e > ptr_) {
      const char* q = utf8PreviousChar(ptr_, e);
      const auto w = static_cast<std::size_t>(e - q);
      std::memcpy(out, q, w);
      out += w;
      e = q;
    }
  });
}

Text Text::toUpper() const {
  // The base:: prefix is needed: unqualified, the name would find this member function.
  return map([](char32_t c) { return base::toUpper(c); });
}
Text Text::toLower() const {
  return map([](char32_t c) { return base::toLower(c); });
}

Text Text::copy() const {
  // The result has its own bytes, so holding on to it does not keep a larger source buffer alive.
  return create_(bytes_, len_, [&](char* out) { std::memcpy(out, ptr_, bytes_); });
}

Text Text::replicate(std::size_t n, const Text& t) {
  if (n == 0 || t.null()) return {};
  return create_(n * t.bytes_, n * t.len_, [&](char* out) {
    for (std::size_t i = 0; i < n; ++i, out += t.bytes_) std::memcpy(out, t.ptr_, t.bytes_);
  });
}

Text Text::concat(std::span<const Text> parts) {
  std::size_t bytes = 0, len = 0, nonEmpty = 0;
  const Text* only = nullptr;
  for (const auto& p : parts) {
    bytes += p.bytes_;
    len += p.len_;
    if (p.bytes_) {
      ++nonEmpty;
      // Remembers the latest non-empty part, which is the sole one exactly when nonEmpty ends up
      // as 1. That part is then returned without building a new buffer.
      only = &p;
    }
  }
  if (nonEmpty == 0) return {};
  if (nonEmpty == 1) return *only;
  return create_(bytes, len, [&](char* out) {
    for (const auto& p : parts) {
      if (p.bytes_) std::memcpy(out, p.ptr_, p.bytes_);
      out += p.bytes_;
    }
  });
}

// The separator goes between neighbours even when they are empty: "a", "" and "b" with "," give
// "a,,b".
Text Text::intercalate(const Text& sep, std::span<const Text> parts) {
  if (parts.empty()) return {};
  TextBuilder b;
  bool first = true;
  for (const auto& p : parts) {
    if (!first) b.append(sep);
    first = false;
    b.append(p);
  }
  return b.toText();
}

// Each line gets a newline, the last one too, so lines() gives back the same list as long as no
// item contains a newline itself.
Text Text::unlines(std::span<const Text> ls) {
  TextBuilder b;
  for (const auto& l : ls) {
    b.append(l);
    b.push_back(U'\n');
  }
  return b.toText();
}

Text Text::unwords(std::span<const Text> ws) { return intercalate(Text(" "), ws); }

// ---- TextBuilder ----

void TextBuilder::grow_(std::size_t need) {
  // need is the total capacity wanted, not the extra. Capacity starts at 64 or the old size and
  // doubles: from 64, a need of 200 leads to 256. Where doubling would overflow, need itself is
  // used.
  const std::size_t bytes = lengthBytes();
  const std::size_t oldCap = static_cast<std::size_t>(end_ - begin_);
  std::size_t cap = oldCap < 64 ? 64 : oldCap;
  while (cap < need) cap = cap > (SIZE_MAX / 2) ? need : cap * 2;
  auto nb = std::make_shared_for_overwrite<char[]>(cap);
  // Must come before buf_ is replaced: begin_ may point into the old buffer, which can be freed by
  // that assignment.
  if (bytes) std::memcpy(nb.get(), begin_, bytes);
  buf_ = std::move(nb);
  begin_ = buf_.get();
  cur_ = begin_ + bytes;
  end_ = begin_ + cap;
}

// Keeps len_ in step with the bytes written, because toText() uses it without counting again.
TextBuilder& TextBuilder::appendUtf8(std::string_view s) {
  std::size_t count = 0;
  if (validateUtf8Count(s, count)) {
    raw_(s.data(), s.size());
    len_ += count;
    return *this;
  }
  std::string repaired;
  count = repairUtf8(s, repaired);
  raw_(repaired.data(), repaired.size());
  len_ += count;
  return *this;
}

// Empties the builder and leaves it ready for reuse, with its pointers back on small_.
Text TextBuilder::toText() {
  const std::size_t bytes = lengthBytes();
  const std::size_t cap = static_cast<std::size_t>(end_ - begin_);
  const std::size_t len = std::exchange(len_, 0);
  // Saved before the reset, since the bytes may lie in small_ or in the heap buffer. The local buf
  // keeps the latter alive until the end of the function.
  const char* from = begin_;
  begin_ = cur_ = small_;
  end_ = small_ + Text::kInline;
  auto buf = std::move(buf_);
  if (bytes == 0) return {};
  // small_ is left as it was: it may hold these bytes.
  if (bytes <= Text::kInline) return Text::inline_(from, bytes, len);
  // A buffer less than half full with over 4096 spare bytes is copied into one that fits. 3000
  // bytes in 8192 are copied; 3000 in 4096 keep their buffer.
  if (bytes < cap / 2 && cap - bytes > 4096)
    return Text::create_(bytes, len, [&](char* out) { std::memcpy(out, buf.get(), bytes); });
  // More than kInline bytes cannot fit in small_, so buf holds them. The pointer is read before
  // buf is moved into the owner.
  const char* p = buf.get();
  return Text(std::shared_ptr<const void>(std::move(buf)), p, bytes, len);
}

LazyText LazyText::pack(std::u32string_view s) { return fromStrict(Text::pack(s)); }
std::u32string LazyText::unpack() const {
  std::u32string out;
  // Chunks can be decoded one by one because each is a complete text, so no code point straddles
  // two of them.
  for (const Text& c : chunks_) out += c.unpack();
  return out;
}
std::string LazyText::toUtf8() const {
  std::string out;
  for (const Text& c : chunks_) out += c.utf8();
  return out;
}
// Puts a one-character chunk in front; the existing chunks are neither merged nor rewritten.
LazyText LazyText::cons(char32_t c) const { return unsafeFromChunks(Chunks::cons(Text::singleton(c), chunks_)); }
LazyText TextBuilder::toLazyText() { return LazyText::fromStrict(toText()); }

void Show<LazyText>::showsPrec(int, const LazyText& t, std::string& out) {
  // The chunks are joined first, so the literal is written in one go over the whole text.
  showStringLiteralUtf8(t.toStrict().utf8(), out);
}
LazyText Semigroup<LazyText>::sappend(const LazyText& x, const LazyText& y) { return x.append(y); }

}  // namespace base
