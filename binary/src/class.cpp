/*
 * Encodes standard values as bytes and decodes them again: truth values, orderings, characters,
 * byte strings, big integers and floating-point numbers. For characters, integers and floats, get
 * first tries a direct read of the bytes at hand and, if that declines, runs a slower decoder from
 * the same starting point, so both paths must agree on the format. Floats build on the integer
 * form: a mantissa, then an exponent. A change to a writer has to be matched in its direct reader,
 * its slow reader and its size function.
 */
#include "binary/instances/standard.hpp"

#include <gmp.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace binary {

namespace detail {
const HeldElement*& heldElement() noexcept {
  thread_local const HeldElement* held = nullptr;
  return held;
}
void negativeCount() { base::error("Data.Binary.getElements: negative count"); }
internal::Decoder failNegativeCount(ByteString i) {
  return internal::Fail{std::move(i), "Data.Binary.getElements: negative count"};
}
}  // namespace detail

Put putInt(std::int64_t n) { return putInt64be(n); }
Get<std::int64_t> getInt() { return getInt64be(); }

// ---- truth values, orderings ---------------------------------------------------------------------
namespace {
// Reads one tag byte and converts it with make, which runs only for tags below limit and so need
// not check its argument. With limit 2, the byte 2 fails with "Could not map value 2 to Bool".
template <class T>
Get<T> mapTag(const char* typeName, std::uint8_t limit, T (*make)(std::uint8_t)) {
  return internal::bind(getWord8(), [typeName, limit, make](std::uint8_t b) -> Get<T> {
    if (b >= limit)
      return internal::fail<T>("Could not map value " + std::to_string(static_cast<unsigned>(b)) + " to " + typeName);
    return Get<T>::pure(make(b));
  });
}
}  // namespace

Get<bool> Binary<bool>::get() {
  return mapTag<bool>("Bool", 2, [](std::uint8_t b) { return b == 1; });
}

Put Binary<bool>::putList(const std::vector<bool>& xs) {
  // The builder's callback holds this shared copy, so it does not depend on the caller's vector
  // still being alive when the bytes are written.
  auto shared = std::make_shared<const std::vector<bool>>(xs);
  return Put(append(builder::putInt64be(static_cast<std::int64_t>(shared->size())),
                    builder::bulk(shared->size(), 1, [shared](std::uint8_t* p, std::uint8_t* end, std::size_t from) {
                      // Each call fills the room it is given, starting at element from. With 10
                      // elements, from at 6 and room for 3, stop is 9, which is returned as the
                      // place to go on from.
                      const std::size_t stop = std::min(shared->size(), from + static_cast<std::size_t>(end - p));
                      for (std::size_t i = from; i < stop; ++i) *p++ = (*shared)[i] ? 1 : 0;
                      return std::pair<std::uint8_t*, std::size_t>{p, stop};
                    })));
}

Get<base::Ordering> Binary<base::Ordering>::get() {
  // The tags 0, 1 and 2 become the enum values -1, 0 and 1.
  return mapTag<base::Ordering>("Ordering", 3,
                                [](std::uint8_t b) { return static_cast<base::Ordering>(static_cast<int>(b) - 1); });
}

// ---- characters -------------------------------------------------------------------------------------
namespace {
Get<char32_t> charSlow() {
  // One byte at a time, so that an input ending inside a form leaves the bytes read consumed.
  return internal::bind(getWord8(), [](std::uint8_t b0) -> Get<char32_t> {
    if (b0 < 0x80) return Get<char32_t>::pure(static_cast<char32_t>(b0));
    const int extra = b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : 3;
    // The xor clears the length marker and leaves the payload bits: E2 announces two more bytes
    // and leaves 2.
    const std::uint32_t lead = b0 < 0xE0 ? (b0 ^ 0xC0u) : b0 < 0xF0 ? (b0 ^ 0xE0u) : (b0 ^ 0xF0u);
    struct Step {
      static Get<char32_t> more(std::uint32_t v, int left) {
        if (left == 0) {
          // A four-byte form has room for values past 10FFFF, so the range is tested once the last
          // byte is in.
          if (v > 0x10FFFF) return internal::fail<char32_t>("Not a valid Unicode code point!");
          return Get<char32_t>::pure(static_cast<char32_t>(v));
        }
        // Each further byte adds six bits once its 80 marker is cleared. For E2 82 AC, v goes from
        // 2 to 82 to 20AC, all in hexadecimal.
        return internal::bind(getWord8(), [v, left](std::uint8_t b) { return more((v << 6) | (b ^ 0x80u), left - 1); });
      }
    };
    return Step::more(lead, extra);
  });
}
}  // namespace

Get<char32_t> Binary<char32_t>::get() {
  static const Get<char32_t> slow = charSlow();
  return Get<char32_t>([](ByteString i, const internal::Success<char32_t>& ks) -> internal::Decoder {
    const std::uint8_t* p = i.data();
    char32_t c;
    // p is a local cursor. On success its distance from the start is the number of bytes to drop;
    // otherwise i is still whole for the slow decoder.
    if (readDirect(p, i.data() + i.size(), c))
      return internal::callK<char32_t>(ks, i.drop(static_cast<std::size_t>(p - i.data())), c);
    return slow.runCont(std::move(i), ks);
  });
}

Get<std::u32string> Binary<std::u32string>::get() {
  return internal::fmap([](std::vector<char32_t> v) { return std::u32string(v.begin(), v.end()); },
                        Binary<std::vector<char32_t>>::get());
}

// ---- byte strings -------------------------------------------------------------------------------------
Put Binary<ByteString>::put(const ByteString& s) {
  return Put(append(builder::putInt64be(static_cast<std::int64_t>(s.size())), builder::fromByteString(s)));
}
// A negative length decodes as an empty string, because getByteString treats counts of zero and
// below that way.
Get<ByteString> Binary<ByteString>::get() {
  return internal::bind(getInt(), [](std::int64_t n) { return getByteString(n); });
}
Put Binary<LazyByteString>::put(const LazyByteString& s) {
  std::int64_t n = 0;
  // The length goes before the bytes, so the whole string is walked here to add up its chunks.
  for (const auto& c : lazyChunks(s)) n += static_cast<std::int64_t>(c.size());
  return Put(append(builder::putInt64be(n), builder::fromLazyByteString(s)));
}
Get<LazyByteString> Binary<LazyByteString>::get() {
  return internal::bind(getInt(), [](std::int64_t n) { return getLazyByteString(n); });
}
Put Binary<ShortByteString>::put(const ShortByteString& s) {
  return Put(append(builder::putInt64be(static_cast<std::int64_t>(s.size())), builder::fromShortByteString(s)));
}
Get<ShortByteString> Binary<ShortByteString>::get() {
  return internal::bind(getInt(), [](std::int64_t n) {
    return internal::fmap([](const ByteString& b) { return ShortByteString(b.view()); }, getByteString(n));
  });
}

// ---- Integer --------------------------------------------------------------------------------------------
namespace {
constexpr std::int64_t kInt32Min = -2147483648LL;
constexpr std::int64_t kInt32Max = 2147483647LL;

// Values that fit in 32 bits are a 0 tag and four big-endian bytes. Others are a 1 tag, a sign
// byte, an eight-byte count and the magnitude, lowest byte first. 2147483648 is one too large for
// the short form and becomes 01 01, a count of 4, then 00 00 00 80.
Builder integerBuilder(const mpz_class& m) {
  if (mpz_fits_slong_p(m.get_mpz_t())) {
    const long v = mpz_get_si(m.get_mpz_t());
    if (v >= kInt32Min && v <= kInt32Max) {
      return append(builder::singleton(0), builder::putInt32be(static_cast<std::int32_t>(v)));
    }
  }
  const int sign = mpz_sgn(m.get_mpz_t());
  std::size_t count = 0;
  // Bits rounded up to whole bytes. mpz_sizeinbase is exact for base 2, so the buffer has room for
  // what mpz_export writes.
  const std::size_t bytes = (mpz_sizeinbase(m.get_mpz_t(), 2) + 7) / 8;
  std::vector<std::uint8_t> mag(bytes);
  mpz_export(mag.data(), &count, -1, 1, 0, 0, m.get_mpz_t());
  mag.resize(count);
  std::uint8_t head[2] = {1, static_cast<std::uint8_t>(sign > 0 ? 1 : 0xFF)};
  return append(append(Builder::fromBytes(head, 2), builder::putInt64be(static_cast<std::int64_t>(count))),
                builder::fromByteString(ByteString::adopt(std::move(mag))));
}

// The order and word size given to mpz_import must match those given to mpz_export above. An empty
// magnitude leaves m at zero.
mpz_class integerFromMagnitude(const ByteString& b, bool negative) {
  mpz_class m;
  if (!b.null()) mpz_import(m.get_mpz_t(), b.size(), -1, 1, 0, 0, b.data());
  if (negative) m = -m;
  return m;
}

}  // namespace

namespace detail {
namespace {
// The slices gathered so far, newest first: each step adds one link and copies nothing, as a
// continuation may be resumed more than once.
using Gathered = std::shared_ptr<const Piece>;
// Collects left bytes across chunks and passes them, joined, to ks. With left at 5 and chunks of 3
// and 4 bytes, the first leaves 2 to go, and the second supplies 2 and passes 2 on. A negative
// left cannot be met: nothing is kept, and the decoder asks until the input ends, then fails.
internal::Decoder magnitudeFrom(std::int64_t left, Gathered got, ByteString i,
                                const internal::Success<ByteString>& ks) {
  const auto have = static_cast<std::int64_t>(i.size());
  if (left >= 0 && have >= left) {
    const auto n = static_cast<std::size_t>(left);
    std::vector<ByteString> all;
    for (const Piece* p = got.get(); p; p = p->prev.get()) all.push_back(p->bytes);
    std::reverse(all.begin(), all.end());
    all.push_back(i.take(n));
    return internal::callK<ByteString>(ks, i.drop(n), internal::detail::joinChunks(all));
  }
  if (left > 0) {
    // Slices of the input, kept only as it arrives: the count sizes nothing.
    got = std::make_shared<const Piece>(Piece{std::move(i), std::move(got)});
    left -= have;
  }
  return internal::detail::requestInput([left, got, ks](std::optional<ByteString> c) -> internal::Decoder {
    if (!c) return internal::Fail{ByteString(), internal::notEnoughBytes()};
    return magnitudeFrom(left, got, std::move(*c), ks);
  });
}
}  // namespace

Get<ByteString> getMagnitude(std::int64_t n) {
  if (n == 0) return Get<ByteString>::pure(ByteString());
  return Get<ByteString>([n](ByteString i, const internal::Success<ByteString>& ks) {
    return magnitudeFrom(n, nullptr, std::move(i), ks);
  });
}
}  // namespace detail

namespace {
// Any tag but 0 selects the long form and any sign byte but 1 means negative. readFloating applies
// the same rules, so change them together.
Get<mpz_class> integerReader() {
  return internal::bind(getWord8(), [](std::uint8_t tag) -> Get<mpz_class> {
    if (tag == 0) return internal::fmap([](std::int32_t v) { return mpz_class(static_cast<long>(v)); }, getInt32be());
    return internal::bind(getWord8(), [](std::uint8_t sign) {
      return internal::bind(getInt(), [sign](std::int64_t n) {
        return internal::fmap([sign](const ByteString& b) { return integerFromMagnitude(b, sign != 1); },
                              detail::getMagnitude(n));
      });
    });
  });
}
}  // namespace

Put Binary<base::Integer>::put(const base::Integer& n) { return Put(integerBuilder(n.mpz())); }
Get<base::Integer> Binary<base::Integer>::get() {
  static const Get<base::Integer> slow =
      internal::fmap([](mpz_class m) { return base::Integer(std::move(m)); }, integerReader());
  return Get<base::Integer>([](ByteString i, const internal::Success<base::Integer>& ks) -> internal::Decoder {
    const std::uint8_t* p = i.data();
    base::Integer n;
    if (readDirect(p, i.data() + i.size(), n))
      return internal::callK<base::Integer>(ks, i.drop(static_cast<std::size_t>(p - i.data())), std::move(n));
    return slow.runCont(std::move(i), ks);
  });
}

// ---- floating point: an exact (mantissa, exponent) pair ---------------------------------------------
namespace {
// Splits a finite, nonzero x into m and e so that x is m times 2^e, with m as wide as the format.
// For the double 1.0, frexp gives 0.5 and 1, so m is 2^52 and e is 1 - 53 = -52.
template <class F>
std::pair<std::int64_t, std::int64_t> decompose(F x) {
  constexpr int digits = std::numeric_limits<F>::digits;
  if (std::isnan(x)) return {-(std::int64_t{3} << (digits - 2)), std::numeric_limits<F>::max_exponent - digits + 1};
  // For double this is 2^52 with exponent 972, together 2^1024, which is just past the range and
  // overflows to infinity again when read back.
  if (std::isinf(x))
    return {(x < 0 ? -1 : 1) * (std::int64_t{1} << (digits - 1)), std::numeric_limits<F>::max_exponent - digits + 1};
  if (x == 0) return {0, 0};
  int e = 0;
  const F f = std::frexp(x, &e);
  const auto m = static_cast<std::int64_t>(std::ldexp(f, digits));
  return {m, static_cast<std::int64_t>(e) - digits};
}
template <class F>
F compose(const mpz_class& m, std::int64_t e) {
  if (m == 0) return F(0);
  // Exact for mantissas of the format's width; wider ones are rounded once by mpz_get_d_2exp.
  long exp2 = 0;
  // The magnitude of d is at least 0.5 and below 1, with the scale of m moved into exp2, so the
  // exponent to apply is e plus exp2.
  const double d = mpz_get_d_2exp(&exp2, m.get_mpz_t());
  // e comes from the input: bound it before adding, so the sum cannot overflow.
  const std::int64_t total =
      std::clamp<std::int64_t>(std::clamp<std::int64_t>(e, -100000, 100000) + exp2, -100000, 100000);
  return static_cast<F>(std::ldexp(static_cast<long double>(d), static_cast<int>(total)));
}
// The bytes of decompose(x): the mantissa in the Integer form, then the exponent.
template <class F>
std::uint8_t* writeFloating(std::uint8_t* p, F x) noexcept {
  // No bound is passed in: the caller must leave room for floatingSize(x) bytes at p.
  const auto [m, e] = decompose(x);
  // A float takes this branch, as its mantissa stays below 2^24 in magnitude. A nonzero double has
  // one of at least 2^52 and takes the other.
  if (m >= kInt32Min && m <= kInt32Max) {
    p[0] = 0;
    detail::storeBE(p + 1, static_cast<std::int32_t>(m));
    p += 5;
  } else {
    // |m| <= 2^digits, so the magnitude takes at most 8 bytes.
    const std::uint64_t mag = m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
    // For the double 1.0, mag is 53 bits wide, so count is 60 / 8 = 7 and the value takes 10 + 7 +
    // 8 = 25 bytes in all.
    const std::size_t count = (static_cast<std::size_t>(std::bit_width(mag)) + 7) / 8;
    p[0] = 1;
    p[1] = m > 0 ? 1 : 0xFF;
    detail::storeBE(p + 2, static_cast<std::int64_t>(count));
    for (std::size_t k = 0; k < count; ++k) p[10 + k] = static_cast<std::uint8_t>(mag >> (8 * k));
    p += 10 + count;
  }
  detail::storeBE(p, e);
  return p + 8;
}
constexpr std::size_t kFloatRoom = Binary<double>::kMaxDirectSize;
static_assert(Binary<float>::kMaxDirectSize == 5 + 8);
// Exact, as the Integer's is, so a list asks for the same room as its elements put one by one.
template <class F>
std::size_t floatingSize(F x) noexcept {
  // Has to choose the form by the same test as writeFloating, or the size would disagree with the
  // bytes written.
  const auto m = decompose(x).first;
  if (m >= kInt32Min && m <= kInt32Max) return 5 + 8;
  const std::uint64_t mag = m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
  return 10 + (static_cast<std::size_t>(std::bit_width(mag)) + 7) / 8 + 8;
}

// Decodes what compose would from bytes at hand. Mantissas wider than the format are left to
// the decoder, whose rounding differs from a single one.
template <class F>
bool readFloating(const std::uint8_t*& p, const std::uint8_t* end, F& out) noexcept {
  const auto have = static_cast<std::size_t>(end - p);
  // Reading goes through a copy of p, so a false return leaves the caller's position where it was.
  const std::uint8_t* q = p;
  std::uint64_t mag = 0;
  bool negative = false;
  if (have < 5) return false;
  if (q[0] == 0) {
    const std::int32_t v = detail::loadBE<std::int32_t>(q + 1);
    negative = v < 0;
    // Widened to 64 bits before negating, so that -2147483648 gives 2147483648 without overflow.
    mag = negative ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) : static_cast<std::uint64_t>(v);
    q += 5;
  } else {
    if (have < 10) return false;
    const auto n = detail::loadBE<std::int64_t>(q + 2);
    // More than 8 bytes would not fit in mag. Comparing n with have - 10, not n + 10 with have,
    // avoids overflow for a huge count.
    if (n < 0 || n > 8 || static_cast<std::uint64_t>(n) > have - 10) return false;
    for (std::int64_t k = 0; k < n; ++k) mag |= static_cast<std::uint64_t>(q[10 + k]) << (8 * k);
    negative = q[1] != 1;
    q += 10 + n;
  }
  // Nonzero when mag needs more than 53 bits, the width up to which a double holds every integer
  // exactly.
  if (mag >> std::numeric_limits<double>::digits) return false;
  if (end - q < 8) return false;
  const auto e = detail::loadBE<std::int64_t>(q);
  if (mag == 0) {
    out = F(0);
  } else {
    // mag converts exactly, so this rounds once, as compose does; a float below the double
    // range is zero either way.
    const double v = negative ? -static_cast<double>(mag) : static_cast<double>(mag);
    // The clamp makes e fit an int without changing the result: with mag below 2^53, exponents
    // that far out give zero or infinity anyway.
    out = static_cast<F>(std::ldexp(v, static_cast<int>(std::clamp<std::int64_t>(e, -100000, 100000))));
  }
  p = q + 8;
  return true;
}

template <class F>
Put putFloating(F x) {
  std::uint8_t buf[kFloatRoom];
  return Put(Builder::fromBytes(buf, static_cast<std::size_t>(writeFloating(buf, x) - buf)));
}
template <class F>
Get<F> getFloating() {
  // Built once for each F. The mantissa is read before the exponent, the order in which
  // writeFloating puts them.
  static const Get<F> slow =
      internal::liftA2([](const mpz_class& m, std::int64_t e) { return compose<F>(m, e); }, integerReader(), getInt());
  return Get<F>([](ByteString i, const internal::Success<F>& ks) -> internal::Decoder {
    const std::uint8_t* p = i.data();
    F x;
    if (readFloating(p, i.data() + i.size(), x))
      return internal::callK<F>(ks, i.drop(static_cast<std::size_t>(p - i.data())), x);
    return slow.runCont(std::move(i), ks);
  });
}
}  // namespace

Put Binary<double>::put(double d) { return putFloating(d); }
Get<double> Binary<double>::get() { return getFloating<double>(); }
Put Binary<float>::put(float f) { return putFloating(f); }
Get<float> Binary<float>::get() { return getFloating<float>(); }
bool Binary<double>::readDirect(const std::uint8_t*& p, const std::uint8_t* end, double& out) noexcept {
  return readFloating(p, end, out);
}
bool Binary<float>::readDirect(const std::uint8_t*& p, const std::uint8_t* end, float& out) noexcept {
  return readFloating(p, end, out);
}
std::size_t Binary<double>::directSize(double d) noexcept { return floatingSize(d); }
std::size_t Binary<float>::directSize(float f) noexcept { return floatingSize(f); }
std::uint8_t* Binary<double>::writeDirect(std::uint8_t* p, double d) noexcept { return writeFloating(p, d); }
std::uint8_t* Binary<float>::writeDirect(std::uint8_t* p, float f) noexcept { return writeFloating(p, f); }

}  // namespace binary
