// Any bytes are digits to the converters (each character its code minus 48, unchecked): every
// entry point must agree with the plain left-to-right definition, whatever the length.
#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "bigdigits/conversion.hpp"

namespace {
// The definition, one digit at a time.
mpz_class horner(std::u32string_view cs) {
  mpz_class n = 0;
  for (char32_t c : cs) n = n * 10 + (static_cast<long>(c) - 48);
  return n;
}
void check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The definition is quadratic; the converters' own speed is the benchmark's business.
  if (size > 20000) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u32string asBytes;
  for (unsigned char b : bytes) asBytes.push_back(b);
  check(bigdigits::byteStringToInteger(base::ByteString::fromString(bytes)).mpz() == horner(asBytes));
  const std::u32string points = base::fromUtf8(bytes);
  const mpz_class want = horner(points);
  check(bigdigits::stringToInteger(points).mpz() == want);
  check(bigdigits::textToInteger(base::Text::fromUtf8(bytes)).mpz() == want);
  check(bigdigits::stringToIntegerWithLen(points, static_cast<std::int64_t>(size) - 3).mpz() == want);
  check(bigdigits::stringToInteger(bytes).mpz() == want);
  check(bigdigits::stringToIntegerWithLen(bytes, static_cast<std::int64_t>(size) + 1).mpz() == want);
  return 0;
}
