// UUID views: fields, bytes, and the text and byte forms.
#include <cstring>

#include "base/unicode.hpp"
#include "base/utf8.hpp"

#include "idmint/internal.hpp"

namespace idmint {

// The casts drop the bits above each field, so no masks are needed. A hi of 0x0001020304050607
// gives 0x00010203, 0x0405 and 0x0607, and lo is cut into eight bytes, highest first.
UnpackedUUID unpack(const UUID& u) noexcept {
  const std::uint64_t h = u.hi, l = u.lo;
  return UnpackedUUID{
      static_cast<std::uint32_t>(h >> 32), static_cast<std::uint16_t>(h >> 16), static_cast<std::uint16_t>(h),
      static_cast<std::uint8_t>(l >> 56),  static_cast<std::uint8_t>(l >> 48),  static_cast<std::uint8_t>(l >> 40),
      static_cast<std::uint8_t>(l >> 32),  static_cast<std::uint8_t>(l >> 24),  static_cast<std::uint8_t>(l >> 16),
      static_cast<std::uint8_t>(l >> 8),   static_cast<std::uint8_t>(l)};
}

// Inverse of unpack. Fields are widened to 64 bits before the shift, because a promoted int cannot
// be shifted by 32 or more. The last field of each word needs no shift and so no widening.
UUID pack(const UnpackedUUID& r) noexcept {
  const std::uint64_t h = (std::uint64_t{r.time_low} << 32) | (std::uint64_t{r.time_mid} << 16) | r.time_hi_and_version;
  const std::uint64_t l = (std::uint64_t{r.clock_seq_hi_res} << 56) | (std::uint64_t{r.clock_seq_low} << 48) |
                          (std::uint64_t{r.node_0} << 40) | (std::uint64_t{r.node_1} << 32) |
                          (std::uint64_t{r.node_2} << 24) | (std::uint64_t{r.node_3} << 16) |
                          (std::uint64_t{r.node_4} << 8) | r.node_5;
  return {h, l};
}

// Gives big-endian order on every host: i = 0 takes the top byte with a shift of 56, and i = 7 the
// lowest with a shift of 0.
std::array<std::uint8_t, 16> toList(const UUID& u) noexcept {
  std::array<std::uint8_t, 16> b{};
  for (int i = 0; i < 8; ++i) {
    b[i] = static_cast<std::uint8_t>(u.hi >> (56 - 8 * i));
    b[8 + i] = static_cast<std::uint8_t>(u.lo >> (56 - 8 * i));
  }
  return b;
}

// Reads exactly 16 bytes and has no length to check, so the caller must own that many. Each round
// pushes the earlier bytes up by eight bits, leaving b[0] on top of h and b[8] on top of l.
UUID fromBytes(const std::uint8_t* b) noexcept {
  std::uint64_t h = 0, l = 0;
  for (int i = 0; i < 8; ++i) {
    h = (h << 8) | b[i];
    l = (l << 8) | b[8 + i];
  }
  return {h, l};
}

UUID buildFromBytes(std::uint8_t v, const std::array<std::uint8_t, 16>& b) noexcept {
  std::array<std::uint8_t, 16> c = b;
  // Only the low four bits of v survive: 0x14 << 4 is 0x140, and the mask leaves 0x40, so nothing
  // reaches byte 5. With b[6] = 0xFF and version 4 the byte becomes 0x4F.
  c[6] = static_cast<std::uint8_t>(((v << 4) & 0xFF) | (b[6] & 0x0F));
  // Forces the top two bits to binary 10, the RFC 4122 variant: 0xFF becomes 0xBF and 0x00 becomes
  // 0x80.
  c[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  return fromBytes(c.data());
}

UUID buildFromBytes(std::uint8_t v, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
                    std::uint8_t b5, std::uint8_t b6, std::uint8_t b7, std::uint8_t b8, std::uint8_t b9,
                    std::uint8_t b10, std::uint8_t b11, std::uint8_t b12, std::uint8_t b13, std::uint8_t b14,
                    std::uint8_t b15) noexcept {
  return buildFromBytes(
      v, std::array<std::uint8_t, 16>{b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15});
}

// Sets the same bits as buildFromBytes, but on 32-bit words: the version goes to bits 12 to 15 of
// w1, the variant to the top two bits of w2. Here v is not masked, so 0x14 gives 0x14000, whose
// extra bit 16 is the lowest bit of byte 5.
UUID buildFromWords(std::uint8_t v, std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) noexcept {
  return fromWords(w0, (w1 & 0xFFFF0FFFu) | (std::uint32_t{v} << 12), (w2 & 0x3FFFFFFFu) | 0x80000000u, w3);
}

// ---- text -----------------------------------------------------------------------------------
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// Fills from the last digit backwards, so leading zeros are kept and bits above the requested
// nibbles are dropped. No terminator is written.
void hexWord(std::uint32_t w, int nibbles, char* out) noexcept {
  for (int k = nibbles - 1; k >= 0; --k, w >>= 4) out[k] = kDigits[w & 0xF];
}

// The value of a hexadecimal digit, or -1.
constexpr int digit(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  // Setting this bit folds A-F onto a-f. Bytes of 0x80 and above keep their top bit and so stay
  // outside the range.
  c |= 0x20;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Offset of the first digit of each byte in the 36-character form. The steps of three, such as 6
// to 9, jump over the hyphens at 8, 13, 18 and 23.
constexpr int kPairs[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

}  // namespace

// Writes exactly 36 characters and no terminator, so out must have room for 36. The last group has
// 12 digits and is written as 4 and 8, since hexWord takes at most 32 bits.
void toASCIIBuffer(const UUID& u, char* out) noexcept {
  out[8] = out[13] = out[18] = out[23] = '-';
  hexWord(static_cast<std::uint32_t>(u.hi >> 32), 8, out);
  hexWord(static_cast<std::uint32_t>(u.hi >> 16) & 0xFFFF, 4, out + 9);
  hexWord(static_cast<std::uint32_t>(u.hi) & 0xFFFF, 4, out + 14);
  hexWord(static_cast<std::uint32_t>(u.lo >> 48), 4, out + 19);
  hexWord(static_cast<std::uint32_t>(u.lo >> 32) & 0xFFFF, 4, out + 24);
  hexWord(static_cast<std::uint32_t>(u.lo), 8, out + 28);
}

std::optional<UUID> fromASCIIBuffer(const char* p, std::size_t n) noexcept {
  // The length is tested first, so a shorter or empty input is never indexed.
  if (n != 36 || p[8] != '-' || p[13] != '-' || p[18] != '-' || p[23] != '-') return std::nullopt;
  std::uint8_t b[16];
  for (int i = 0; i < 16; ++i) {
    const int x = digit(static_cast<unsigned char>(p[kPairs[i]]));
    const int y = digit(static_cast<unsigned char>(p[kPairs[i] + 1]));
    // A bad digit is -1, which has all bits set, so the OR is negative if either digit is bad. Two
    // good digits give 0 to 15.
    if ((x | y) < 0) return std::nullopt;
    b[i] = static_cast<std::uint8_t>(16 * x + y);
  }
  return fromBytes(b);
}

std::u32string toString(const UUID& u) {
  char buf[36];
  toASCIIBuffer(u, buf);
  return std::u32string(buf, buf + 36);
}

std::optional<UUID> fromString(std::u32string_view s) {
  // Must come before the copy, which fills exactly the 36 places of buf.
  if (s.size() != 36) return std::nullopt;
  char buf[36];
  for (std::size_t i = 0; i < 36; ++i) {
    // Anything outside ASCII is neither a digit nor a hyphen.
    if (s[i] > 0x7F) return std::nullopt;
    buf[i] = static_cast<char>(s[i]);
  }
  return fromASCIIBuffer(buf, 36);
}

// Skips hyphens, reads two digits and returns the accumulator moved up by one byte, together with
// the remaining text. The digits must be adjacent, so a hyphen between them fails. The product
// wraps at 32 bits: 0x12345678 followed by 9a gives 0x3456789A.
std::optional<std::pair<std::uint32_t, std::u32string_view>> hexByte(std::uint32_t acc, std::u32string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == U'-') ++i;
  // i never passes the size, so the subtraction cannot wrap.
  if (s.size() - i < 2) return std::nullopt;
  // The range check precedes the cast, which would otherwise cut U+0161 down to 0x61 and read it
  // as the digit a.
  const auto value = [](char32_t c) { return c > 0x7F ? -1 : digit(static_cast<unsigned char>(c)); };
  const int x = value(s[i]), y = value(s[i + 1]);
  if ((x | y) < 0) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(acc * 256u + static_cast<std::uint32_t>(16 * x + y)), s.substr(i + 2)};
}

// Runs four byte steps from zero, so the eight digits fill the 32 bits with the first pair on top.
// Hyphens after the last digit are not skipped and stay in the rest.
std::optional<std::pair<std::uint32_t, std::u32string_view>> hexWord(std::u32string_view s) {
  std::pair<std::uint32_t, std::u32string_view> step{0, s};
  for (int k = 0; k < 4; ++k) {
    auto next = hexByte(step.first, step.second);
    if (!next) return std::nullopt;
    step = *next;
  }
  return step;
}

std::string toUtf8(const UUID& u) {
  std::string out(36, '\0');
  toASCIIBuffer(u, out.data());
  return out;
}

std::optional<UUID> fromString(std::string_view s) {
  // A non-ASCII character is neither a digit nor a hyphen, and its bytes are neither either.
  return fromASCIIBuffer(s.data(), s.size());
}

// Same steps as the char32_t overload. Bytes of 0x80 and above need no check of their own, since
// digit gives -1 for them.
std::optional<std::pair<std::uint32_t, std::string_view>> hexByte(std::uint32_t acc, std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == '-') ++i;
  if (s.size() - i < 2) return std::nullopt;
  const int x = digit(static_cast<unsigned char>(s[i])), y = digit(static_cast<unsigned char>(s[i + 1]));
  if ((x | y) < 0) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(acc * 256u + static_cast<std::uint32_t>(16 * x + y)), s.substr(i + 2)};
}

// The returned rest is a view into the caller's characters and is valid only as long as they are.
std::optional<std::pair<std::uint32_t, std::string_view>> hexWord(std::string_view s) {
  std::pair<std::uint32_t, std::string_view> step{0, s};
  for (int k = 0; k < 4; ++k) {
    auto next = hexByte(step.first, step.second);
    if (!next) return std::nullopt;
    step = *next;
  }
  return step;
}

// The text form is pure ASCII and therefore valid UTF-8, so the buffer can be adopted without
// conversion.
base::Text toText(const UUID& u) {
  std::string buf(36, '\0');
  toASCIIBuffer(u, buf.data());
  return base::Text::adoptUtf8(std::move(buf));
}

std::optional<UUID> fromText(const base::Text& t) {
  const std::string_view v = t.utf8();
  return fromASCIIBuffer(v.data(), v.size());
}

base::ByteString toASCIIBytes(const UUID& u) {
  return base::ByteString::create(36, [&u](std::uint8_t* p) { toASCIIBuffer(u, reinterpret_cast<char*>(p)); });
}

std::optional<UUID> fromASCIIBytes(const base::ByteString& b) {
  return fromASCIIBuffer(reinterpret_cast<const char*>(b.data()), b.size());
}

base::LazyByteString toLazyASCIIBytes(const UUID& u) { return base::LazyByteString::fromStrict(toASCIIBytes(u)); }

std::optional<UUID> fromLazyASCIIBytes(const base::LazyByteString& b) {
  char buf[36];
  std::size_t n = 0;
  for (const base::ByteString& c : b.toChunks()) {
    // n never passes 36, so 36 - n cannot wrap. A chunk that would overrun buf ends the read at
    // once, which also stops endless input as soon as the total would exceed 36.
    if (c.size() > 36 - n) return std::nullopt;
    std::memcpy(buf + n, c.data(), c.size());
    n += c.size();
  }
  // Only the first n bytes of buf are set. fromASCIIBuffer refuses every other length than 36
  // before it looks at them.
  return fromASCIIBuffer(buf, n);
}

base::LazyByteString toByteString(const UUID& u) {
  const auto b = toList(u);
  return base::LazyByteString::fromStrict(base::ByteString(std::span<const std::uint8_t>(b)));
}

std::optional<UUID> fromByteString(const base::LazyByteString& b) {
  std::uint8_t buf[16];
  std::size_t n = 0;
  for (const base::ByteString& c : b.toChunks()) {
    // The same bound as in fromLazyASCIIBytes, here for 16 bytes.
    if (c.size() > 16 - n) return std::nullopt;
    std::memcpy(buf + n, c.data(), c.size());
    n += c.size();
  }
  // fromBytes reads 16 bytes without asking, so a short total has to be refused here.
  if (n != 16) return std::nullopt;
  return fromBytes(buf);
}

// Gives one result or none. The precedence is ignored because the text form reads the same at
// every level.
std::vector<std::pair<UUID, std::u32string>> readsPrec(int, std::u32string_view s) {
  std::size_t i = 0;
  while (i < s.size() && base::isSpace(s[i])) ++i;
  std::vector<std::pair<UUID, std::u32string>> out;
  // substr clips at the end of s, so a short remainder yields a short text that fromString
  // refuses. On success text.size() is 36.
  const std::u32string_view text = s.substr(i, 36);
  if (auto u = fromString(text)) out.emplace_back(*u, std::u32string(s.substr(i + text.size())));
  return out;
}

std::vector<std::pair<UUID, std::string_view>> readsPrec(int, std::string_view s) {
  const char* const end = s.data() + s.size();
  std::size_t i = 0;
  // A white space character may take several bytes in UTF-8, so i advances by the decoded length.
  // Invalid bytes end the skipping and are left for fromASCIIBuffer to refuse.
  while (i < s.size()) {
    const base::Utf8Decoded c = base::decodeUtf8Char(s.data() + i, end);
    if (!c.valid || !base::isSpace(c.codePoint)) break;
    i += c.length;
  }
  std::vector<std::pair<UUID, std::string_view>> out;
  // Fewer than 36 bytes are fewer than 36 characters; 36 bytes that are not all ASCII hold a
  // character outside ASCII among the first 36, which no reading has.
  const std::string_view text = s.substr(i, 36);
  if (auto u = fromASCIIBuffer(text.data(), text.size())) out.emplace_back(*u, s.substr(i + 36));
  return out;
}

}  // namespace idmint

std::optional<idmint::UUID> base::Read<idmint::UUID>::readPrec(base::ReadInput& in, int) {
  // The next 36 bytes of the text, not its tokens: the text form does not lex as one token.
  const std::size_t at = in.peek().begin;
  const std::string_view t = in.text();
  if (t.size() - at < 36) return std::nullopt;
  auto u = idmint::fromASCIIBuffer(t.data() + at, 36);
  // Moves past the 36 bytes only when they formed a UUID.
  if (u) in.reset(at + 36);
  return u;
}

// Specialised so that a UUID bypasses the generic path that accepts extra parentheses. A failed
// read puts the input back to the mark, so another reader can try from the same place.
template <>
std::optional<idmint::UUID> base::readPrec<idmint::UUID>(base::ReadInput& in, int d) {
  const std::size_t m = in.mark();
  if (auto r = base::Read<idmint::UUID>::readPrec(in, d)) return r;
  in.reset(m);
  return std::nullopt;
}

// Fields are read as 64-bit integers and then cut to their widths, so an oversized number wraps
// instead of failing: node_0 = 266 is read as 10.
std::optional<idmint::UnpackedUUID> base::Read<idmint::UnpackedUUID>::readPrec(base::ReadInput& in, int d) {
  using W = std::int64_t;
  auto r = base::readRecord<W, W, W, W, W, W, W, W, W, W, W>(
      in, d, "UnpackedUUID",
      {"time_low", "time_mid", "time_hi_and_version", "clock_seq_hi_res", "clock_seq_low", "node_0", "node_1", "node_2",
       "node_3", "node_4", "node_5"});
  if (!r) return std::nullopt;
  // The names skip from c to e because d is already the precedence parameter.
  const auto& [a, b, c, e, f, n0, n1, n2, n3, n4, n5] = *r;
  const auto u8 = [](W x) { return static_cast<std::uint8_t>(x); };
  return idmint::UnpackedUUID{static_cast<std::uint32_t>(a),
                              static_cast<std::uint16_t>(b),
                              static_cast<std::uint16_t>(c),
                              u8(e),
                              u8(f),
                              u8(n0),
                              u8(n1),
                              u8(n2),
                              u8(n3),
                              u8(n4),
                              u8(n5)};
}

// Adds no parentheses at any precedence, matching the reader, which refuses them.
void base::Show<idmint::UUID>::showsPrec(int, const idmint::UUID& u, std::string& out) {
  char buf[36];
  idmint::toASCIIBuffer(u, buf);
  out.append(buf, 36);
}

void base::Show<idmint::UnpackedUUID>::showsPrec(int d, const idmint::UnpackedUUID& r, std::string& out) {
  // Level 11 is that of a function argument, where Haskell's derived Show puts a record in
  // parentheses.
  if (d >= 11) out += '(';
  out += "UnpackedUUID {time_low = " + std::to_string(r.time_low);
  out += ", time_mid = " + std::to_string(r.time_mid);
  out += ", time_hi_and_version = " + std::to_string(r.time_hi_and_version);
  // std::to_string promotes the 8-bit fields to int, so they come out as decimal numbers and not
  // as characters.
  out += ", clock_seq_hi_res = " + std::to_string(r.clock_seq_hi_res);
  out += ", clock_seq_low = " + std::to_string(r.clock_seq_low);
  out += ", node_0 = " + std::to_string(r.node_0);
  out += ", node_1 = " + std::to_string(r.node_1);
  out += ", node_2 = " + std::to_string(r.node_2);
  out += ", node_3 = " + std::to_string(r.node_3);
  out += ", node_4 = " + std::to_string(r.node_4);
  out += ", node_5 = " + std::to_string(r.node_5);
  out += '}';
  if (d >= 11) out += ')';
}
