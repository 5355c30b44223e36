// Encoding and decoding next to cereal's portable binary archive and a raw byte-swapping loop.
// Bytes processed are the encoded sizes, so the GB/s figures compare like with like. cereal
// writes into one reused buffer and reads the bytes in place (cereal_buffers.hpp).
#include <benchmark/benchmark.h>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <cstring>
#include <istream>
#include <map>
#include <ostream>
#include <random>
#include <string>

#include "base/utf8.hpp"
#include "binary/binary.hpp"
#include "cereal_buffers.hpp"

namespace {

// A mixed row of a wide integer, a narrow one, a flag and a string.
struct Record {
  std::int64_t id;
  std::int32_t x;
  bool flag;
  std::u32string name;
  // cereal calls this one template both for writing and for reading, so the argument order is its
  // wire order in both directions.
  template <class Archive>
  void serialize(Archive& ar) {
    ar(id, x, flag, name);
  }
  bool operator==(const Record&) const = default;
};
// Lists the same fields in the same order as serialize; a field added to the struct has to be
// added in both places.
BASE_GENERIC_PRODUCT(Record, "Record", id, x, flag, name)

// n random 64-bit integers; the same values for every size's prefix.
const std::vector<std::int64_t>& ints(std::size_t n) {
  // One cached vector per size. std::map never moves its nodes, so references handed out earlier
  // stay valid when another size is added.
  static std::map<std::size_t, std::vector<std::int64_t>> made;
  // fresh is true only on the first request for n; later calls find the filled vector and skip the
  // generator.
  auto [at, fresh] = made.try_emplace(n);
  if (fresh) {
    // Seeding anew for each size is what makes ints(1000) equal to the first 1,000 values of
    // ints(10000).
    std::mt19937_64 g(1);
    at->second.resize(n);
    for (auto& x : at->second) x = static_cast<std::int64_t>(g());
  }
  return at->second;
}
// The default set of a million values, 8 MB of payload.
const std::vector<std::int64_t>& ints() { return ints(1000000); }
const base::ByteString& blob() {
  static const base::ByteString b = base::ByteString::create(16 << 20, [](std::uint8_t* p) {
    // Only the low byte is kept: 0, 131, 6, 137 and so on. As 131 is odd, all 256 byte values
    // occur before the pattern repeats.
    for (std::size_t i = 0; i < (16u << 20); ++i) p[i] = static_cast<std::uint8_t>(i * 131);
  });
  return b;
}
const std::vector<std::u32string>& strings() {
  static const std::vector<std::u32string> v = [] {
    std::vector<std::u32string> out;
    // Lengths go from 6 to 17 code points in a cycle of 12. For i = 13 the string is "name-nn":
    // two copies of the letter at offset 13.
    for (int i = 0; i < 100000; ++i)
      out.push_back(U"name-" + std::u32string(1 + i % 12, U'a' + static_cast<char32_t>(i % 26)));
    return out;
  }();
  return v;
}
// UTF-8 text as users hold it: n names, one in four with non-ASCII characters.
const std::vector<std::string>& utf8Strings(std::size_t n) {
  // Cached by size in the same way as the integers, so building the strings stays out of later
  // calls.
  static std::map<std::size_t, std::vector<std::string>> made;
  auto [at, fresh] = made.try_emplace(n);
  if (fresh) {
    for (std::size_t i = 0; i < n; ++i) {
      // Every fourth string starts with a prefix of 6 code points in 9 bytes; the others start
      // with 5 ASCII bytes.
      std::string s = i % 4 == 3 ? "n\xC3\xA4me-\xE2\x82\xAC" : "name-";
      s.append(1 + i % 12, static_cast<char>('a' + i % 26));
      at->second.push_back(std::move(s));
    }
  }
  return at->second;
}
// Strings of 20 code points with one in four outside ASCII (Greek, two bytes each), so that
// nearly every string holds some: the shape where a one-byte fast path alone does not help.
const std::vector<std::string>& mixedUtf8Strings(std::size_t n) {
  static std::map<std::size_t, std::vector<std::string>> made;
  auto [at, fresh] = made.try_emplace(n);
  if (fresh) {
    // A fixed seed per size, so a shorter list is a prefix of a longer one. Each code point is
    // ASCII with a chance of 3 in 4, so only about 0.3% of the strings (0.75^20) have none outside
    // it.
    std::mt19937 g(3);
    for (std::size_t i = 0; i < n; ++i) {
      std::u32string s;
      for (int k = 0; k < 20; ++k)
        s += g() % 4 ? static_cast<char32_t>(U'a' + g() % 26) : static_cast<char32_t>(0x3B1 + g() % 24);
      // Stored as UTF-8 bytes; 20 code points come to about 25 bytes on average.
      at->second.push_back(base::toUtf8(s));
    }
  }
  return at->second;
}
const std::vector<Record>& records() {
  static const std::vector<Record> v = [] {
    std::vector<Record> out;
    // For i = 5 this gives id 35, x -5, flag false and "record-" with six x's. That is the record
    // the single-record rows use.
    for (int i = 0; i < 100000; ++i)
      out.push_back({i * 7, -i, i % 2 == 0, U"record-" + std::u32string(1 + i % 9, U'x')});
    return out;
  }();
  return v;
}

// The encoded bytes cut into chunks of `size`.
base::LazyByteString chunked(const base::LazyByteString& all, std::size_t size) {
  // Flattening first makes the cuts fall at exact multiples of size, whatever chunks the encoder
  // produced.
  base::ByteString flat = all.toStrict();
  std::vector<base::ByteString> cs;
  // size must not be 0, or the loop would never advance; decodeOurs handles 0 itself before
  // calling here. An empty encoding yields no chunks.
  for (std::size_t at = 0; at < flat.size(); at += size) cs.push_back(flat.slice(at, size));
  return binary::lazyFromChunks(cs);
}

// Both encoders run one round before the timed ones, so neither pays for first touching the
// memory it keeps writing into (cereal's buffer; the block ours keeps for the thread's next
// encode): at 10^7 elements that first round costs either of them 20 times a later one.
template <class T>
void encodeOurs(benchmark::State& st, const T& value) {
  benchmark::DoNotOptimize(binary::encode(value).length());
  std::size_t n = 0;
  for (auto _ : st) {
    auto out = binary::encode(value);
    n = 0;
    // Adding up the chunk sizes visits the whole output and also gives the byte count for the
    // rate. The sum starts from 0 each round, so n ends as the size of one encoding.
    for (const auto& c : out.toChunks()) n += c.size();
    benchmark::DoNotOptimize(n);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
}
// Every byte in one contiguous buffer, as a caller that wants them so writes it.
template <class T>
void encodeStrictOurs(benchmark::State& st, const T& value) {
  // The untimed first round flattens as well, so that it touches the same memory as the timed
  // ones.
  benchmark::DoNotOptimize(binary::encode(value).toStrict().size());
  std::size_t n = 0;
  for (auto _ : st) {
    // The time includes joining the chunks into one buffer, which encodeOurs leaves out.
    const base::ByteString out = binary::encode(value).toStrict();
    n = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
}
// Times decoding alone: the value is encoded and cut up before the loop. A chunk of 0 means the
// whole encoding in a single chunk, any other value the chunk size in bytes.
template <class T>
void decodeOurs(benchmark::State& st, const T& value, std::size_t chunk) {
  auto enc = binary::encode(value);
  auto input = chunk == 0 ? binary::lazyFromChunks({enc.toStrict()}) : chunked(enc, chunk);
  const std::size_t n = enc.length();
  for (auto _ : st) {
    // A new value is built and destroyed in each round, so allocation and release are part of the
    // time, as they are in decodeCereal.
    T back = binary::decode<T>(input);
    benchmark::DoNotOptimize(back);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
}
template <class T>
void encodeCereal(benchmark::State& st, const T& value) {
  // The buffer and the stream live through all rounds; only the archive is made anew.
  binary_bench::ReusedOutput buf;
  std::ostream os(&buf);
  auto round = [&] {
    // The reset has to come before the archive is constructed, because the portable archive's
    // constructor already writes a byte-order mark. Without the reset each round would append to
    // the last and n would keep growing.
    buf.reset();
    cereal::PortableBinaryOutputArchive ar(os);
    ar(value);
  };
  round();
  std::size_t n = 0;
  for (auto _ : st) {
    round();
    n = buf.bytes().size();
    benchmark::DoNotOptimize(buf.bytes().data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
}
template <class T>
void decodeCereal(benchmark::State& st, const T& value) {
  // Encodes once, untimed. The inner block ends the archive and its stream before the bytes are
  // copied out.
  binary_bench::ReusedOutput out;
  {
    std::ostream os(&out);
    cereal::PortableBinaryOutputArchive ar(os);
    ar(value);
  }
  // MemoryInput points into this string instead of copying it, so it has to outlive the loop and
  // stay unchanged.
  const std::string bytes = out.bytes();
  for (auto _ : st) {
    // A new buffer, stream and archive per round start reading at the first byte again, where the
    // archive expects its byte-order mark.
    binary_bench::MemoryInput in(bytes);
    std::istream is(&in);
    cereal::PortableBinaryInputArchive ar(is);
    T back;
    ar(back);
    benchmark::DoNotOptimize(back);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * bytes.size()));
}

// ---- integers ----
void BM_Ints_Encode_Ours(benchmark::State& st) { encodeOurs(st, ints()); }
// Same values as the row above, with the cost of one contiguous result added.
void BM_Ints_EncodeStrict_Ours(benchmark::State& st) { encodeStrictOurs(st, ints()); }
// The 0 asks decodeOurs for a single chunk.
void BM_Ints_Decode_Ours_OneChunk(benchmark::State& st) { decodeOurs(st, ints(), 0); }
// The 8,000,008 encoded bytes become 1,954 chunks. The count and each element take 8 bytes and
// 4096 is a multiple of 8, so no integer is split across two chunks.
void BM_Ints_Decode_Ours_4KiB(benchmark::State& st) { decodeOurs(st, ints(), 4096); }
void BM_Ints_Encode_Cereal(benchmark::State& st) { encodeCereal(st, ints()); }
void BM_Ints_Decode_Cereal(benchmark::State& st) { decodeCereal(st, ints()); }
// The same by count of elements (argument).
std::size_t countOf(const benchmark::State& st) { return static_cast<std::size_t>(st.range(0)); }
void BM_IntsN_Encode_Ours(benchmark::State& st) { encodeOurs(st, ints(countOf(st))); }
void BM_IntsN_Encode_Cereal(benchmark::State& st) { encodeCereal(st, ints(countOf(st))); }
// Single chunk at every size, so the size sweep does not mix in the cost of crossing chunks.
void BM_IntsN_Decode_Ours(benchmark::State& st) { decodeOurs(st, ints(countOf(st)), 0); }
void BM_IntsN_Decode_Cereal(benchmark::State& st) { decodeCereal(st, ints(countOf(st))); }
// The decoder's own run (runGet of the instance's decoder), which decode skips when the value
// lies whole in the first chunk: what a decoder a user composes pays per run.
void BM_Utf8StringsN_Decode_Ours(benchmark::State& st) { decodeOurs(st, utf8Strings(countOf(st)), 0); }
void BM_Utf8StringsN_Decode_Cereal(benchmark::State& st) { decodeCereal(st, utf8Strings(countOf(st))); }
// The mixed strings are measured in both directions, the names of utf8Strings only in decoding.
void BM_Utf8MixedN_Encode_Ours(benchmark::State& st) { encodeOurs(st, mixedUtf8Strings(countOf(st))); }
void BM_Utf8MixedN_Encode_Cereal(benchmark::State& st) { encodeCereal(st, mixedUtf8Strings(countOf(st))); }
void BM_Utf8MixedN_Decode_Ours(benchmark::State& st) { decodeOurs(st, mixedUtf8Strings(countOf(st)), 0); }
void BM_Utf8MixedN_Decode_Cereal(benchmark::State& st) { decodeCereal(st, mixedUtf8Strings(countOf(st))); }
// Same input as BM_IntsN_Decode_Ours, but through runGet, so the difference between the two rows
// is what decode saves by its shortcut.
void BM_IntsN_RunGet_Ours(benchmark::State& st) {
  auto enc = binary::encode(ints(countOf(st)));
  const auto input = binary::lazyFromChunks({enc.toStrict()});
  for (auto _ : st) {
    auto back = binary::runGet(binary::get<std::vector<std::int64_t>>(), input);
    benchmark::DoNotOptimize(back);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * enc.length()));
}
// A floor for the integer encoders: an 8-byte count and then 8 bytes per element, all
// byte-swapped, which on a little-endian machine gives big-endian output.
void BM_Ints_Encode_Raw(benchmark::State& st) {
  const auto& v = ints();
  // Allocated once outside the loop, so the rounds measure swapping and storing only.
  std::vector<std::uint8_t> out(8 + v.size() * 8);
  for (auto _ : st) {
    std::uint64_t n = __builtin_bswap64(v.size());
    std::memcpy(out.data(), &n, 8);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::uint64_t w = __builtin_bswap64(static_cast<std::uint64_t>(v[i]));
      // memcpy puts the word into the byte buffer without an aliasing or alignment problem;
      // element i lies at 8 + 8 * i, after the count.
      std::memcpy(out.data() + 8 + 8 * i, &w, 8);
    }
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * out.size()));
}
void BM_Ints_Decode_Raw(benchmark::State& st) {
  // Reads the library's own encoding, so this loop depends on its layout: a big-endian 64-bit
  // count followed by the elements. A change of that format has to be followed here.
  const auto enc = binary::encode(ints()).toStrict();
  for (auto _ : st) {
    std::uint64_t n;
    std::memcpy(&n, enc.data(), 8);
    n = __builtin_bswap64(n);
    // Allocated in each round, as the other decoders also build a new vector each time.
    std::vector<std::int64_t> back(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t w;
      std::memcpy(&w, enc.data() + 8 + 8 * i, 8);
      back[i] = static_cast<std::int64_t>(__builtin_bswap64(w));
    }
    benchmark::DoNotOptimize(back.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * enc.size()));
}

// ---- 16 MiB of bytes ----
void BM_Bytes_Encode_Ours(benchmark::State& st) { encodeOurs(st, blob()); }
void BM_Bytes_Decode_Ours_OneChunk(benchmark::State& st) { decodeOurs(st, blob(), 0); }
// Here the 16 MiB come in at least 4,096 pieces that have to be put together into one value.
void BM_Bytes_Decode_Ours_4KiB(benchmark::State& st) { decodeOurs(st, blob(), 4096); }
// The same bytes as a std::vector, a type cereal handles through its vector header. Converted
// once, outside any timing loop after the first call.
const std::vector<std::uint8_t>& blobVector() {
  static const std::vector<std::uint8_t> v = blob().unpack();
  return v;
}
void BM_Bytes_Encode_Cereal(benchmark::State& st) { encodeCereal(st, blobVector()); }
void BM_Bytes_Decode_Cereal(benchmark::State& st) { decodeCereal(st, blobVector()); }
// The floor for the byte rows: allocate, zero-fill and copy. The first 8 bytes stand in for a
// length header and stay zero, but they count towards the bytes processed.
void BM_Bytes_Copy_Raw(benchmark::State& st) {
  const auto& b = blob();
  for (auto _ : st) {
    std::vector<std::uint8_t> out(8 + b.size());
    std::memcpy(out.data() + 8, b.data(), b.size());
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * (b.size() + 8)));
}

// ---- short strings ----
void BM_Strings_Encode_Ours(benchmark::State& st) { encodeOurs(st, strings()); }
void BM_Strings_Decode_Ours_OneChunk(benchmark::State& st) { decodeOurs(st, strings(), 0); }
// Many small values over many chunks, against one large value in the blob rows.
void BM_Strings_Decode_Ours_4KiB(benchmark::State& st) { decodeOurs(st, strings(), 4096); }
void BM_Strings_Encode_Cereal(benchmark::State& st) { encodeCereal(st, strings()); }
void BM_Strings_Decode_Cereal(benchmark::State& st) { decodeCereal(st, strings()); }

// ---- records ----
void BM_Records_Encode_Ours(benchmark::State& st) { encodeOurs(st, records()); }
void BM_Records_Decode_Ours_OneChunk(benchmark::State& st) { decodeOurs(st, records(), 0); }
void BM_Records_Decode_Ours_4KiB(benchmark::State& st) { decodeOurs(st, records(), 4096); }
void BM_Records_Encode_Cereal(benchmark::State& st) { encodeCereal(st, records()); }
// One record alone: the fixed cost of a run.
void BM_Record_Encode_Ours(benchmark::State& st) { encodeOurs(st, records()[5]); }
// The round builds a new archive each time, so its constructor weighs far more here than in the
// row with 100,000 records.
void BM_Record_Encode_Cereal(benchmark::State& st) { encodeCereal(st, records()[5]); }
void BM_Records_Decode_Cereal(benchmark::State& st) { decodeCereal(st, records()); }

}  // namespace

// Rows that are to be compared share a time unit.
BENCHMARK(BM_Ints_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ints_EncodeStrict_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ints_Encode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ints_Encode_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ints_Decode_Ours_OneChunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ints_Decode_Ours_4KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ints_Decode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ints_Decode_Raw)->Unit(benchmark::kMillisecond);
// From 8 KB up to 80 MB of payload, to show how the rate changes once the data no longer fits in
// the caches.
BENCHMARK(BM_IntsN_Encode_Ours)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntsN_Encode_Cereal)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntsN_Decode_Ours)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
// Stops at 100,000 elements, unlike the decode rows beside it.
BENCHMARK(BM_IntsN_RunGet_Ours)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntsN_Decode_Cereal)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8StringsN_Decode_Ours)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8StringsN_Decode_Cereal)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8MixedN_Encode_Ours)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8MixedN_Encode_Cereal)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8MixedN_Decode_Ours)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8MixedN_Decode_Cereal)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bytes_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bytes_Encode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bytes_Copy_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bytes_Decode_Ours_OneChunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bytes_Decode_Ours_4KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bytes_Decode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings_Encode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings_Decode_Ours_OneChunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings_Decode_Ours_4KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings_Decode_Cereal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records_Encode_Cereal)->Unit(benchmark::kMillisecond);
// Nanoseconds, as a single record is encoded per iteration.
BENCHMARK(BM_Record_Encode_Ours)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Record_Encode_Cereal)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Records_Decode_Ours_OneChunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records_Decode_Ours_4KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records_Decode_Cereal)->Unit(benchmark::kMillisecond);
