/*
 * Builds, joins, splits and hashes immutable byte strings over reference-counted buffers, and
 * finishes the growing builder and the chunked lazy form. A strict string is a pointer and a
 * length beside an owner handle that keeps the bytes alive, so a result can reuse a buffer instead
 * of copying it. Fresh contents go through create, whose callback must fill the whole requested
 * size. The builder fills a private buffer and gives it up on completion, which leaves the builder
 * empty. Several lazy operations go through one strict string, while the lazy cons works on the
 * chunk list.
 */
#include "base/bytestring.hpp"

#include <stdexcept>

#include "base/exception.hpp"

namespace base {

namespace {
[[noreturn]] void raise(const char* op, const std::string& what) {
  throw ErrorCall(std::string("Data.ByteString.") + op + ": " + what);
}
}  // namespace

// The bytes start uninitialised, so all n must be written before they are read.
std::shared_ptr<Word8[]> ByteString::allocate(std::size_t n) { return std::make_shared_for_overwrite<Word8[]>(n); }

ByteString ByteString::copyOf(const void* p, std::size_t n) {
  // Returning here keeps memcpy away from a null p, which it does not accept even for zero bytes.
  if (n == 0) return {};
  return create(n, [&](Word8* out) { std::memcpy(out, p, n); });
}

ByteString ByteString::adopt(std::string&& s) {
  if (s.empty()) return {};
  auto holder = std::make_shared<std::string>(std::move(s));
  // Taken after the move into the holder: a short string keeps its characters inside the object
  // itself, so a pointer read from s earlier would dangle.
  const auto* p = reinterpret_cast<const Word8*>(holder->data());
  const std::size_t n = holder->size();
  return ByteString(std::shared_ptr<const void>(std::move(holder)), p, n);
}

ByteString ByteString::adopt(std::vector<Word8>&& v) {
  if (v.empty()) return {};
  auto holder = std::make_shared<std::vector<Word8>>(std::move(v));
  const Word8* p = holder->data();
  const std::size_t n = holder->size();
  return ByteString(std::shared_ptr<const void>(std::move(holder)), p, n);
}

ByteString ByteString::packChars(std::u32string_view s) {
  return create(s.size(), [&](Word8* out) {
    // Keeps the low 8 bits of each code point: U+0141 becomes 0x41.
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<Word8>(s[i]);
  });
}

Word8 ByteString::index(std::size_t i) const {
  if (i >= len_) raise("index", "index too large: " + std::to_string(i) + ", length = " + std::to_string(len_));
  return ptr_[i];
}
Word8 ByteString::head() const {
  if (len_ == 0) raise("head", "empty ByteString");
  return ptr_[0];
}
Word8 ByteString::last() const {
  if (len_ == 0) raise("last", "empty ByteString");
  return ptr_[len_ - 1];
}
ByteString ByteString::tail() const {
  if (len_ == 0) raise("tail", "empty ByteString");
  return slice_(1, len_ - 1);
}
ByteString ByteString::init() const {
  if (len_ == 0) raise("init", "empty ByteString");
  return slice_(0, len_ - 1);
}

// n separators give n + 1 pieces, so "a,b," splits at ',' into "a", "b" and "". Empty input gives
// no pieces at all, not one empty piece.
std::vector<ByteString> ByteString::split(Word8 sep) const {
  std::vector<ByteString> out;
  if (len_ == 0) return out;
  std::size_t start = 0;
  while (true) {
    const void* q = std::memchr(ptr_ + start, sep, len_ - start);
    if (!q) break;
    const auto at = static_cast<std::size_t>(static_cast<const Word8*>(q) - ptr_);
    out.push_back(slice_(start, at - start));
    start = at + 1;
  }
  // After a trailing separator start equals len_, and this adds the final empty piece.
  out.push_back(slice_(start, len_ - start));
  return out;
}

// The in-place join needs both tests, since separate allocations may also happen to touch. Slices
// [0,3) and [3,5) of one buffer become one slice of length 5 under the same owner.
ByteString ByteString::append(const ByteString& o) const {
  if (len_ == 0) return o;
  if (o.len_ == 0) return *this;
  // Adjacent slices of one buffer join without copying.
  if (ptr_ + len_ == o.ptr_ && sharesBufferWith(o)) return ByteString(owner_, ptr_, len_ + o.len_);
  return create(len_ + o.len_, [&](Word8* out) {
    std::memcpy(out, ptr_, len_);
    std::memcpy(out + len_, o.ptr_, o.len_);
  });
}

ByteString ByteString::cons(Word8 b) const {
  return create(len_ + 1, [&](Word8* out) {
    out[0] = b;
    if (len_) std::memcpy(out + 1, ptr_, len_);
  });
}

ByteString ByteString::snoc(Word8 b) const {
  return create(len_ + 1, [&](Word8* out) {
    if (len_) std::memcpy(out, ptr_, len_);
    out[len_] = b;
  });
}

ByteString ByteString::reverse() const {
  return create(len_, [&](Word8* out) { std::reverse_copy(begin(), end(), out); });
}

// The first pass sizes the result and counts the non-empty parts; a lone one is returned as it is,
// without copying its bytes.
ByteString ByteString::concat(std::span<const ByteString> parts) {
  std::size_t total = 0;
  const ByteString* only = nullptr;
  std::size_t nonEmpty = 0;
  for (const auto& p : parts) {
    total += p.len_;
    if (p.len_) {
      only = &p;
      ++nonEmpty;
    }
  }
  if (nonEmpty == 0) return {};
  if (nonEmpty == 1) return *only;
  return create(total, [&](Word8* out) {
    for (const auto& p : parts) {
      if (p.len_) std::memcpy(out, p.ptr_, p.len_);
      out += p.len_;
    }
  });
}

ByteString ByteString::intercalate(const ByteString& sep, std::span<const ByteString> parts) {
  // Must precede the subtraction below, which would wrap for zero parts.
  if (parts.empty()) return {};
  std::size_t total = sep.len_ * (parts.size() - 1);
  for (const auto& p : parts) total += p.len_;
  if (total == 0) return {};
  return create(total, [&](Word8* out) {
    bool first = true;
    for (const auto& p : parts) {
      // Empty parts still get their separators: a 2-byte separator with parts of 3, 0 and 1 bytes
      // gives 2 * 2 + 4 = 8 bytes.
      if (!first && sep.len_) {
        std::memcpy(out, sep.ptr_, sep.len_);
        out += sep.len_;
      }
      first = false;
      if (p.len_) std::memcpy(out, p.ptr_, p.len_);
      out += p.len_;
    }
  });
}

// Values differ from bytewise FNV-1a, because the length enters the seed and whole words are
// mixed. They also depend on the machine's byte order, as words are loaded natively. For 13 bytes,
// one word is mixed and then five single bytes.
std::size_t hashBytes(const void* p, std::size_t n) noexcept {
  // FNV-1a, 64 bits, 8 bytes per step for the bulk.
  const auto* s = static_cast<const unsigned char*>(p);
  std::uint64_t h = 0xcbf29ce484222325ull ^ n;
  constexpr std::uint64_t prime = 0x100000001b3ull;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    // Copying allows s + i to be unaligned.
    std::memcpy(&w, s + i, 8);
    h = (h ^ w) * prime;
    // Multiplication carries differences only upwards, so this folds high bits back into the low
    // ones.
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ s[i]) * prime;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

Word8 ShortByteString::index(std::size_t i) const {
  if (i >= s_.size())
    throw ErrorCall("Data.ByteString.Short.index: error in array index; " + std::to_string(i) + " not in range [0.." +
                    std::to_string(s_.size()) + ")");
  return data()[i];
}

// Here need is the total capacity, not the extra room: from 64, a need of 200 doubles to 128, then
// 256. Near the top of the range it takes need itself, as doubling would wrap. Members change only
// after the allocation succeeds, so a throw leaves the builder intact.
void ByteStringBuilder::grow_(std::size_t need) {
  const std::size_t len = size();
  const std::size_t oldCap = static_cast<std::size_t>(end_ - buf_.get());
  std::size_t cap = oldCap < 64 ? 64 : oldCap;
  while (cap < need) cap = cap > (SIZE_MAX / 2) ? need : cap * 2;
  auto nb = std::make_shared_for_overwrite<Word8[]>(cap);
  if (len) std::memcpy(nb.get(), buf_.get(), len);
  buf_ = std::move(nb);
  cur_ = buf_.get() + len;
  end_ = buf_.get() + cap;
}

// Size and capacity are read before the members are cleared. With a capacity of 8192, 4000 bytes
// are copied compactly (4192 unused), while 4096 bytes keep the buffer.
ByteString ByteStringBuilder::toByteString() {
  const std::size_t n = size();
  const std::size_t cap = static_cast<std::size_t>(end_ - buf_.get());
  cur_ = end_ = nullptr;
  auto buf = std::move(buf_);
  if (n == 0) return {};
  // More than half unused (and more than a page): keep a compact copy instead.
  if (n < cap / 2 && cap - n > 4096) return ByteString::create(n, [&](Word8* out) { std::memcpy(out, buf.get(), n); });
  // Read in its own statement, because the move in the next call empties buf.
  const Word8* p = buf.get();
  return ByteString::fromOwned(std::shared_ptr<const void>(std::move(buf)), p, n);
}

}  // namespace base

namespace base {

// A chunkSize of 0 selects the default, which also keeps the loop advancing. Ten bytes in chunks
// of 4 start at offsets 0, 4 and 8.
LazyByteString LazyByteString::fromString(std::string_view s, std::size_t chunkSize) {
  if (chunkSize == 0) chunkSize = defaultChunkSize;
  const ByteString whole(s);
  std::vector<ByteString> chunks;
  chunks.reserve(whole.size() / chunkSize + 1);
  for (std::size_t off = 0; off < whole.size(); off += chunkSize) chunks.push_back(whole.slice(off, chunkSize));
  return fromChunks(chunks);
}

LazyByteString ByteStringBuilder::toLazyByteString() { return LazyByteString::fromStrict(toByteString()); }

ByteString ByteString::singleton(Word8 b) {
  return create(1, [b](Word8* p) { *p = b; });
}
ByteString ByteString::replicate(std::size_t n, Word8 b) {
  return create(n, [&](Word8* p) { std::memset(p, b, n); });
}

LazyByteString LazyByteString::pack(std::span<const Word8> bytes) { return fromStrict(ByteString(bytes)); }
std::vector<Word8> LazyByteString::unpack() const { return toStrict().unpack(); }
std::string LazyByteString::toString() const { return toStrict().toString(); }
// Puts a one-byte chunk in front of the existing chunks, so repeated calls build up many tiny
// chunks.
LazyByteString LazyByteString::cons(Word8 b) const {
  return unsafeFromChunks(Chunks::cons(ByteString::singleton(b), chunks_));
}

// The precedence is ignored, since a string literal needs no parentheses.
void Show<LazyByteString>::showsPrec(int, const LazyByteString& b, std::string& out) {
  showStringLiteral(b.toStrict().unpackChars(), out);
}
LazyByteString Semigroup<LazyByteString>::sappend(const LazyByteString& x, const LazyByteString& y) {
  return x.append(y);
}

}  // namespace base
