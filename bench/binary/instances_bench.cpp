// The big-number, string and ordered-map instances next to cereal's portable binary archive.
// Big numbers go through cereal as a sign and their magnitude bytes, which is what a cereal user
// would store. Bytes processed are our encoded sizes for both, so the rates compare the same work.
#include <benchmark/benchmark.h>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/types/map.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <istream>
#include <ostream>
#include <random>

#include "binary/binary.hpp"
#include "cereal_buffers.hpp"

namespace {

// An Integer for cereal: sign, then the magnitude bytes, least significant first.
struct BigInt {
  // The wrapped value. cereal finds save and load on this struct, so the number type itself needs
  // no cereal code.
  base::Integer v;
  // Writing and reading differ here, hence a save and load pair in place of one serialize. Both
  // must handle the sign first and the magnitude second.
  template <class Archive>
  void save(Archive& ar) const {
    const mpz_class& m = v.mpz();
    // Bits rounded up to whole bytes: 255 has 8 bits and needs 1 byte, 256 has 9 and needs 2. For
    // zero GMP reports one digit, so the buffer has 1 byte.
    std::vector<std::uint8_t> mag((mpz_sizeinbase(m.get_mpz_t(), 2) + 7) / 8);
    std::size_t count = 0;
    // The arguments ask for one-byte words, least significant first, with no unused bits. The
    // export ignores the sign, and count receives the number of bytes written.
    mpz_export(mag.data(), &count, -1, 1, 0, 0, m.get_mpz_t());
    // Zero exports no bytes at all, so its magnitude becomes empty here.
    mag.resize(count);
    // The sign is -1, 0 or 1. As an example, -256 is stored as -1 with the bytes 0 and 1.
    ar(static_cast<std::int8_t>(mpz_sgn(m.get_mpz_t())), mag);
  }
  template <class Archive>
  void load(Archive& ar) {
    std::int8_t sign = 0;
    std::vector<std::uint8_t> mag;
    ar(sign, mag);
    mpz_class m;
    // An empty magnitude stands for zero, which a new mpz_class already holds. The word order and
    // size must match those in save.
    if (!mag.empty()) mpz_import(m.get_mpz_t(), mag.size(), -1, 1, 0, 0, mag.data());
    // The import always gives a non-negative number, so the sign is put back here.
    if (sign < 0) m = -m;
    v = base::Integer(std::move(m));
  }
};

// Number of elements in every data set below, the map included.
constexpr int kCount = 100000;

// big selects both the seed and the range, so the two sets are independent and the same in every
// run.
std::vector<base::Integer> integers(bool big) {
  std::mt19937_64 g(big ? 2 : 1);
  std::vector<base::Integer> out;
  for (int i = 0; i < kCount; ++i) {
    if (big) {
      // Around 2^64: one or two 64-bit limbs, either sign.
      base::Integer x = (base::Integer(g()) << 1) + base::Integer(g() & 1);
      // Doubling a 64-bit value and adding one bit gives a number below 2^65, so about half of
      // them need a second limb. Even positions are negated.
      out.push_back(i % 2 ? x : base::Integer(0) - x);
    } else {
      // Keeps the low 32 bits as a signed number, so these lie between -2^31 and 2^31 - 1.
      out.push_back(base::Integer(static_cast<std::int32_t>(g())));
    }
  }
  return out;
}
// Each data set is built on first use and kept, so all rows of a group work on the same values.
const std::vector<base::Integer>& smallIntegers() {
  static const auto v = integers(false);
  return v;
}
const std::vector<base::Integer>& bigIntegers() {
  static const auto v = integers(true);
  return v;
}
// Wraps each number without changing value or order, so both libraries encode the same sequence.
std::vector<BigInt> forCereal(const std::vector<base::Integer>& xs) {
  std::vector<BigInt> out;
  for (const auto& x : xs) out.push_back({x});
  return out;
}
const std::vector<BigInt>& smallForCereal() {
  static const auto v = forCereal(smallIntegers());
  return v;
}
const std::vector<BigInt>& bigForCereal() {
  static const auto v = forCereal(bigIntegers());
  return v;
}

// Strings of 20 code points, one in four of them outside ASCII.
const std::vector<std::u32string>& strings20() {
  static const std::vector<std::u32string> v = [] {
    std::mt19937 g(3);
    std::vector<std::u32string> out;
    for (int i = 0; i < kCount; ++i) {
      std::u32string s;
      for (int k = 0; k < 20; ++k)
        s += g() % 4 ? static_cast<char32_t>(U'a' + g() % 26) : static_cast<char32_t>(0x3B1 + g() % 24);
      out.push_back(std::move(s));
    }
    return out;
  }();
  return v;
}

const std::map<std::int64_t, std::int64_t>& intMap() {
  static const std::map<std::int64_t, std::int64_t> m = [] {
    std::mt19937_64 g(4);
    std::map<std::int64_t, std::int64_t> out;
    // Tests the size rather than counting rounds, because emplace drops a pair whose key is
    // already present.
    while (out.size() < static_cast<std::size_t>(kCount))
      out.emplace(static_cast<std::int64_t>(g()), static_cast<std::int64_t>(g()));
    return out;
  }();
  return m;
}

// Encodes once more only to learn the length. It is called after the timed loops, so it adds
// nothing to the results.
template <class T>
std::size_t ourSize(const T& value) {
  return binary::encode(value).length();
}

template <class T>
void encodeOurs(benchmark::State& st, const T& value) {
  for (auto _ : st) {
    auto out = binary::encode(value);
    std::size_t n = 0;
    // Visits every chunk, so the whole output is consumed within the timed round.
    for (const auto& c : out.toChunks()) n += c.size();
    benchmark::DoNotOptimize(n);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * ourSize(value)));
}
template <class T>
void decodeOurs(benchmark::State& st, const T& value) {
  // Flattened into one chunk before timing, so these rows never measure a value that crosses a
  // chunk boundary.
  const auto input = binary::lazyFromChunks({binary::encode(value).toStrict()});
  for (auto _ : st) {
    T back = binary::decode<T>(input);
    benchmark::DoNotOptimize(back);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * ourSize(value)));
}
// C is the form cereal stores and T the form our encoder takes. They differ for the big numbers,
// where ours serves only to compute the byte count.
template <class C, class T>
void encodeCereal(benchmark::State& st, const C& value, const T& ours) {
  binary_bench::ReusedOutput buf;
  std::ostream os(&buf);
  for (auto _ : st) {
    // Must come before the archive is made, as its constructor already writes to the stream;
    // otherwise the output of all rounds would pile up.
    buf.reset();
    {
      cereal::PortableBinaryOutputArchive ar(os);
      ar(value);
    }
    benchmark::DoNotOptimize(buf.bytes().data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * ourSize(ours)));
}
template <class C, class T>
void decodeCereal(benchmark::State& st, const C& value, const T& ours) {
  binary_bench::ReusedOutput out;
  {
    std::ostream os(&out);
    cereal::PortableBinaryOutputArchive ar(os);
    ar(value);
  }
  // The reader works in place on this string, so it has to stay alive and unchanged during the
  // loop.
  const std::string bytes = out.bytes();
  for (auto _ : st) {
    binary_bench::MemoryInput in(bytes);
    std::istream is(&in);
    cereal::PortableBinaryInputArchive ar(is);
    // Built from empty in each round; for BigInt every element goes through load, including the
    // import into a GMP number.
    C back;
    ar(back);
    benchmark::DoNotOptimize(back);
  }
  // Using our size for cereal as well makes the ratio of two rates equal to the inverse ratio of
  // their times.
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * ourSize(ours)));
}

void BM_SmallIntegers_Encode_Ours(benchmark::State& st) { encodeOurs(st, smallIntegers()); }
// Passes the wrapped copies to encode and the plain numbers for the size.
void BM_SmallIntegers_Encode_Cereal(benchmark::State& st) { encodeCereal(st, smallForCereal(), smallIntegers()); }
void BM_SmallIntegers_Decode_Ours(benchmark::State& st) { decodeOurs(st, smallIntegers()); }
void BM_SmallIntegers_Decode_Cereal(benchmark::State& st) { decodeCereal(st, smallForCereal(), smallIntegers()); }
void BM_BigIntegers_Encode_Ours(benchmark::State& st) { encodeOurs(st, bigIntegers()); }
void BM_BigIntegers_Encode_Cereal(benchmark::State& st) { encodeCereal(st, bigForCereal(), bigIntegers()); }
void BM_BigIntegers_Decode_Ours(benchmark::State& st) { decodeOurs(st, bigIntegers()); }
void BM_BigIntegers_Decode_Cereal(benchmark::State& st) { decodeCereal(st, bigForCereal(), bigIntegers()); }
void BM_Strings20_Encode_Ours(benchmark::State& st) { encodeOurs(st, strings20()); }
// cereal stores u32string directly, so the same list serves as both arguments.
void BM_Strings20_Encode_Cereal(benchmark::State& st) { encodeCereal(st, strings20(), strings20()); }
void BM_Strings20_Decode_Ours(benchmark::State& st) { decodeOurs(st, strings20()); }
void BM_Strings20_Decode_Cereal(benchmark::State& st) { decodeCereal(st, strings20(), strings20()); }
void BM_IntMap_Encode_Ours(benchmark::State& st) { encodeOurs(st, intMap()); }
void BM_IntMap_Encode_Cereal(benchmark::State& st) { encodeCereal(st, intMap(), intMap()); }
void BM_IntMap_Decode_Ours(benchmark::State& st) { decodeOurs(st, intMap()); }
// Decoding has to rebuild the tree, with one node allocated per entry.
void BM_IntMap_Decode_Cereal(benchmark::State& st) { decodeCereal(st, intMap(), intMap()); }

}  // namespace

// Each iteration handles a whole set of 100,000 elements, hence milliseconds throughout.
BENCHMARK(BM_SmallIntegers_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallIntegers_Encode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallIntegers_Decode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallIntegers_Decode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigIntegers_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigIntegers_Encode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigIntegers_Decode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigIntegers_Decode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings20_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings20_Encode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings20_Decode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings20_Decode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntMap_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntMap_Encode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntMap_Decode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntMap_Decode_Cereal)->Unit(benchmark::kMillisecond);
