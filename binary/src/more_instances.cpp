/*
 * Encodes and decodes naturals and versions, each put and get pair agreeing on one byte layout. A
 * natural starts with a tag byte that picks a fixed 64-bit form or a counted run of magnitude
 * bytes, and a version is its branch list followed by its tag list.
 */
#include "binary/instances/more.hpp"
// With the common instances declared extern, this file uses the copies instances_*.cpp export
// rather than building hidden ones of its own.
#include "binary/binary.hpp"

#include <gmpxx.h>

namespace binary {

namespace detail {
void ratioZeroDenominator() { throw base::ArithException(base::ArithException::RatioZeroDenominator); }
}  // namespace detail

// ---- Natural -------------------------------------------------------------------------------------
Put Binary<Natural>::put(const Natural& n) {
  const mpz_class& m = n.toInteger().mpz();
  // Zero counts as one bit here, so it takes the short form. 2^64 needs 65 bits and takes the long
  // one: (65 + 7) / 8 = 9 bytes, least significant first, so eight zeros and then a 1.
  if (mpz_sizeinbase(m.get_mpz_t(), 2) <= 64) {
    return Put(append(builder::singleton(0), builder::putWord64be(static_cast<std::uint64_t>(n.toInteger().low64()))));
  }
  std::size_t count = 0;
  std::vector<std::uint8_t> bytes((mpz_sizeinbase(m.get_mpz_t(), 2) + 7) / 8);
  mpz_export(bytes.data(), &count, -1, 1, 0, 0, m.get_mpz_t());
  bytes.resize(count);
  return Put(append(append(builder::singleton(1), builder::putInt64be(static_cast<std::int64_t>(count))),
                    builder::fromByteString(ByteString::adopt(std::move(bytes)))));
}

Get<Natural> Binary<Natural>::get() {
  return internal::bind(getWord8(), [](std::uint8_t tag) -> Get<Natural> {
    if (tag == 0) return internal::fmap([](std::uint64_t w) { return Natural(base::Integer(w)); }, getWord64be());
    return internal::bind(getInt(), [](std::int64_t n) {
      return internal::fmap(
          [](const ByteString& b) {
            mpz_class m;
            // An empty magnitude leaves m at its initial zero. The import arguments mirror those
            // of mpz_export in put, least significant byte first.
            if (!b.null()) mpz_import(m.get_mpz_t(), b.size(), -1, 1, 0, 0, b.data());
            return Natural(base::Integer(std::move(m)));
          },
          detail::getMagnitude(n));
    });
  });
}

// ---- Version -------------------------------------------------------------------------------------
Put Binary<Version>::put(const Version& v) {
  return Put(append(Binary<std::vector<std::int64_t>>::put(v.branch).builder(),
                    Binary<std::vector<std::u32string>>::put(v.tags).builder()));
}
Get<Version> Binary<Version>::get() {
  return internal::liftA2(
      [](std::vector<std::int64_t> b, std::vector<std::u32string> t) {
        return Version{std::move(b), std::move(t)};
      },
      Binary<std::vector<std::int64_t>>::get(), Binary<std::vector<std::u32string>>::get());
}

}  // namespace binary
