#include "bigdigits/conversion.hpp"

#include <gmp.h>

#include "base/utf8.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace bigdigits {
namespace {

// Inputs shorter than this are accumulated digit by digit; work arrays at most this long
// are accumulated directly.
constexpr std::size_t kDirect = 40;

// Decimal digits that always fit one 64-bit limb: 10^19 < 2^64.
constexpr std::size_t kWordDigits = 19;

// Accumulates digit values one by one in base 10.
template <class Values>
base::Integer accumulate(std::size_t count, Values valueAt) {
  mpz_class acc;
  for (std::size_t i = 0; i < count; ++i) {
    mpz_mul_ui(acc.get_mpz_t(), acc.get_mpz_t(), 10);
    const long v = valueAt(i);
    if (v >= 0)
      mpz_add_ui(acc.get_mpz_t(), acc.get_mpz_t(), static_cast<unsigned long>(v));
    else
      mpz_sub_ui(acc.get_mpz_t(), acc.get_mpz_t(), static_cast<unsigned long>(-v));
  }
  return base::Integer(std::move(acc));
}

// Reads the first n slots as the digits of a number in base 10^e, most significant first.
// While there are many, neighbours are combined in place (an odd count keeps the most
// significant alone) and the base squared, so each pass multiplies operands of one size.
// Consumed slots are emptied so the array holds no spent value.
//
// The base is kept as 5^e and a shift by e bits: 10^e has e trailing zero bits, close to a
// third of its size, which the multiplications then skip. Direct accumulation is kept for
// few elements of a one-word base only: once the elements are multi-limb numbers,
// accumulating even a few dozen of them one by one costs far more than pairing on down to
// one (the value is the same either way).
base::Integer combine(std::vector<mpz_class>& a, std::size_t n, unsigned long e) {
  mpz_class five;
  mpz_ui_pow_ui(five.get_mpz_t(), 5, e);
  auto wordBase = [&] { return e <= 19; };
  while (n > kDirect || (n > 1 && !wordBase())) {
    const std::size_t s = n & 1;
    std::size_t out = s;
    for (std::size_t i = s; i + 1 < n; i += 2, ++out) {
      mpz_class high = std::move(a[i]);
      mpz_class low = std::move(a[i + 1]);
      mpz_class sum;
      mpz_realloc2(sum.get_mpz_t(), mpz_sizeinbase(high.get_mpz_t(), 2) + mpz_sizeinbase(five.get_mpz_t(), 2) + e + 2);
      mpz_mul(sum.get_mpz_t(), high.get_mpz_t(), five.get_mpz_t());
      mpz_mul_2exp(sum.get_mpz_t(), sum.get_mpz_t(), e);
      mpz_add(sum.get_mpz_t(), sum.get_mpz_t(), low.get_mpz_t());
      a[out] = std::move(sum);
    }
    n = (n + 1) >> 1;
    if (n > 1) {
      mpz_mul(five.get_mpz_t(), five.get_mpz_t(), five.get_mpz_t());
      e *= 2;
    }
  }
  mpz_class b = five;
  mpz_mul_2exp(b.get_mpz_t(), b.get_mpz_t(), e);
  mpz_class acc;
  for (std::size_t i = 0; i < n; ++i) {
    mpz_mul(acc.get_mpz_t(), acc.get_mpz_t(), b.get_mpz_t());
    mpz_add(acc.get_mpz_t(), acc.get_mpz_t(), a[i].get_mpz_t());
  }
  return base::Integer(std::move(acc));
}

template <class Char>
bool allDigits(const Char* p, std::size_t n) {
  return std::all_of(p, p + n, [](Char c) { return c >= Char('0') && c <= Char('9'); });
}

// All-digit input: GMP's own base conversion (chunked words for short inputs, divide and
// conquer over powers of ten for long ones) on the digit values. The value is the one the
// digit pairs would give; only the order of the multiplications differs.
template <class Char>
base::Integer fromPlainDigits(const Char* p, std::size_t n) {
  while (n > 0 && *p == Char('0')) {
    ++p;
    --n;
  }
  if (n == 0) return base::Integer();
  constexpr std::size_t kOnStack = 4096;
  unsigned char onStack[kOnStack];
  std::unique_ptr<unsigned char[]> onHeap;
  unsigned char* values = onStack;
  if (n > kOnStack) {
    onHeap.reset(new unsigned char[n]);
    values = onHeap.get();
  }
  for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<unsigned char>(p[i] - Char('0'));
  // 10^19 < 2^64, so every 19 digits need at most one limb; GMP asks for one more.
  const auto limbs = static_cast<mp_size_t>((n + kWordDigits - 1) / kWordDigits + 1);
  mpz_class out;
  mp_limb_t* rp = mpz_limbs_write(out.get_mpz_t(), limbs);
  mp_size_t size = mpn_set_str(rp, values, n, 10);
  while (size > 0 && rp[size - 1] == 0) --size;
  mpz_limbs_finish(out.get_mpz_t(), size);
  return base::Integer(std::move(out));
}

// Any characters, in pairs (high * 10 + low) in base 100; an odd count leaves the first alone.
template <class Char>
base::Integer fromPairs(const Char* p, std::size_t n) {
  auto value = [p](std::size_t i) { return static_cast<long>(p[i]) - 48; };
  const std::size_t slots = (n + 1) >> 1;
  std::vector<mpz_class> a(slots);
  std::size_t i = 0, slot = 0;
  if (n & 1) {
    mpz_set_si(a[slot++].get_mpz_t(), value(i++));
  }
  for (; slot < slots; i += 2, ++slot) mpz_set_si(a[slot].get_mpz_t(), value(i) * 10 + value(i + 1));
  return combine(a, slots, 2);
}

template <class Char>
base::Integer fromCharacters(const Char* p, std::size_t n) {
  if (n < kDirect) return accumulate(n, [p](std::size_t i) { return static_cast<long>(p[i]) - 48; });
  if (allDigits(p, n)) return fromPlainDigits(p, n);
  return fromPairs(p, n);
}

// Decodes one code point of well-formed UTF-8; the leading byte tells the length.
char32_t decodeAt(const unsigned char* p, std::size_t& i) {
  const unsigned char c = p[i];
  if (c < 0x80) {
    ++i;
    return c;
  }
  if (c < 0xE0) {
    const char32_t v = (char32_t(c & 0x1F) << 6) | (p[i + 1] & 0x3F);
    i += 2;
    return v;
  }
  if (c < 0xF0) {
    const char32_t v = (char32_t(c & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
    i += 3;
    return v;
  }
  const char32_t v = (char32_t(c & 0x07) << 18) | (char32_t(p[i + 1] & 0x3F) << 12) | (char32_t(p[i + 2] & 0x3F) << 6) |
                     (p[i + 3] & 0x3F);
  i += 4;
  return v;
}

}  // namespace

base::Integer byteStringToInteger(const base::ByteString& digits) {
  return fromCharacters(digits.data(), digits.size());
}

base::Integer stringToInteger(std::u32string_view digits) { return fromCharacters(digits.data(), digits.size()); }

base::Integer stringToIntegerWithLen(std::u32string_view digits, std::int64_t) {
  return fromCharacters(digits.data(), digits.size());
}

base::Integer stringToInteger(std::string_view digits) {
  const auto* p = reinterpret_cast<const unsigned char*>(digits.data());
  const std::size_t n = digits.size();
  // Digits, and any ASCII byte, are their own code points; only text with other characters
  // needs the decoder. Plain digits are told first, so that they cost one scan.
  if (n >= kDirect && allDigits(p, n)) return fromPlainDigits(p, n);
  unsigned char high = 0;
  for (std::size_t i = 0; i < n; ++i) high |= p[i];
  if (high < 0x80) return n < kDirect ? fromCharacters(p, n) : fromPairs(p, n);
  const std::u32string cps = base::fromUtf8(digits);
  return fromCharacters(cps.data(), cps.size());
}

base::Integer stringToIntegerWithLen(std::string_view digits, std::int64_t) { return stringToInteger(digits); }

base::Integer textToInteger(const base::Text& digits) {
  const auto* p = reinterpret_cast<const unsigned char*>(digits.data());
  const std::size_t bytes = digits.lengthBytes();
  if (bytes < kDirect) {
    std::size_t i = 0;
    mpz_class acc;
    while (i < bytes) {
      const long v = static_cast<long>(decodeAt(p, i)) - 48;
      acc = acc * 10 + v;
    }
    return base::Integer(std::move(acc));
  }
  if (allDigits(p, bytes)) return fromPlainDigits(p, bytes);
  // One element per code point in base 10; the passes do the pairing.
  std::vector<mpz_class> a;
  a.reserve(digits.length());
  for (std::size_t i = 0; i < bytes;) a.emplace_back(static_cast<long>(decodeAt(p, i)) - 48);
  return combine(a, a.size(), 1);
}

base::Integer fromChar(char32_t c) { return base::Integer(static_cast<long>(c) - 48); }

}  // namespace bigdigits
