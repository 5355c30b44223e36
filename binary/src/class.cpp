#include "binary/instances/standard.hpp"

#include <gmp.h>
#include <cmath>
#include <cstring>

namespace binary {

namespace detail {
void negativeCount() { base::error("Data.Binary.getElements: negative count"); }
internal::Decoder failNegativeCount(ByteString i) {
  return internal::Fail{std::move(i), "Data.Binary.getElements: negative count"};
}
}  // namespace detail

Put putInt(std::int64_t n) { return putInt64be(n); }
Get<std::int64_t> getInt() { return getInt64be(); }

// ---- truth values, orderings ---------------------------------------------------------------------
namespace {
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
  auto shared = std::make_shared<const std::vector<bool>>(xs);
  return Put(append(builder::putInt64be(static_cast<std::int64_t>(shared->size())),
                    builder::bulk(shared->size(), 1, [shared](std::uint8_t* p, std::uint8_t* end, std::size_t from) {
                      const std::size_t stop = std::min(shared->size(), from + static_cast<std::size_t>(end - p));
                      for (std::size_t i = from; i < stop; ++i) *p++ = (*shared)[i] ? 1 : 0;
                      return std::pair<std::uint8_t*, std::size_t>{p, stop};
                    })));
}

Get<base::Ordering> Binary<base::Ordering>::get() {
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
    const std::uint32_t lead = b0 < 0xE0 ? (b0 ^ 0xC0u) : b0 < 0xF0 ? (b0 ^ 0xE0u) : (b0 ^ 0xF0u);
    struct Step {
      static Get<char32_t> more(std::uint32_t v, int left) {
        if (left == 0) {
          if (v > 0x10FFFF) return internal::fail<char32_t>("Not a valid Unicode code point!");
          return Get<char32_t>::pure(static_cast<char32_t>(v));
        }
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
Get<ByteString> Binary<ByteString>::get() {
  return internal::bind(getInt(), [](std::int64_t n) { return getByteString(n); });
}
Put Binary<LazyByteString>::put(const LazyByteString& s) {
  std::int64_t n = 0;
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

Builder integerBuilder(const mpz_class& m) {
  if (mpz_fits_slong_p(m.get_mpz_t())) {
    const long v = mpz_get_si(m.get_mpz_t());
    if (v >= kInt32Min && v <= kInt32Max) {
      return append(builder::singleton(0), builder::putInt32be(static_cast<std::int32_t>(v)));
    }
  }
  const int sign = mpz_sgn(m.get_mpz_t());
  std::size_t count = 0;
  const std::size_t bytes = (mpz_sizeinbase(m.get_mpz_t(), 2) + 7) / 8;
  std::vector<std::uint8_t> mag(bytes);
  mpz_export(mag.data(), &count, -1, 1, 0, 0, m.get_mpz_t());
  mag.resize(count);
  std::uint8_t head[2] = {1, static_cast<std::uint8_t>(sign > 0 ? 1 : 0xFF)};
  return append(append(Builder::fromBytes(head, 2), builder::putInt64be(static_cast<std::int64_t>(count))),
                builder::fromByteString(ByteString::adopt(std::move(mag))));
}

mpz_class integerFromMagnitude(const ByteString& b, bool negative) {
  mpz_class m;
  if (!b.null()) mpz_import(m.get_mpz_t(), b.size(), -1, 1, 0, 0, b.data());
  if (negative) m = -m;
  return m;
}

Get<mpz_class> integerReader() {
  return internal::bind(getWord8(), [](std::uint8_t tag) -> Get<mpz_class> {
    if (tag == 0) return internal::fmap([](std::int32_t v) { return mpz_class(static_cast<long>(v)); }, getInt32be());
    return internal::bind(getWord8(), [](std::uint8_t sign) {
      return internal::bind(getInt(), [sign](std::int64_t n) -> Get<mpz_class> {
        // A negative count can never be satisfied: it is the end of input at once.
        if (n < 0)
          return Get<mpz_class>([](ByteString i, const internal::Success<mpz_class>&) {
            return internal::Decoder(internal::Fail{std::move(i), internal::notEnoughBytes()});
          });
        return internal::fmap([sign](const ByteString& b) { return integerFromMagnitude(b, sign != 1); },
                              getByteString(n));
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
template <class F>
std::pair<std::int64_t, std::int64_t> decompose(F x) {
  constexpr int digits = std::numeric_limits<F>::digits;
  if (std::isnan(x)) return {-(std::int64_t{3} << (digits - 2)), std::numeric_limits<F>::max_exponent - digits + 1};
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
  const double d = mpz_get_d_2exp(&exp2, m.get_mpz_t());
  // e comes from the input: bound it before adding, so the sum cannot overflow.
  const std::int64_t total =
      std::clamp<std::int64_t>(std::clamp<std::int64_t>(e, -100000, 100000) + exp2, -100000, 100000);
  return static_cast<F>(std::ldexp(static_cast<long double>(d), static_cast<int>(total)));
}
template <class F>
Put putFloating(F x) {
  auto [m, e] = decompose(x);
  return Put(append(integerBuilder(mpz_class(static_cast<long>(m))), builder::putInt64be(e)));
}
template <class F>
Get<F> getFloating() {
  return internal::liftA2([](const mpz_class& m, std::int64_t e) { return compose<F>(m, e); }, integerReader(),
                          getInt());
}
}  // namespace

Put Binary<double>::put(double d) { return putFloating(d); }
Get<double> Binary<double>::get() { return getFloating<double>(); }
Put Binary<float>::put(float f) { return putFloating(f); }
Get<float> Binary<float>::get() { return getFloating<float>(); }

}  // namespace binary
