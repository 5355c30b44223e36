// Text building (TextBuilder) against the std::string appends a user would otherwise write, on the
// same characters; plus UTF-8 validation, code-point walking, and ByteString building and slicing
// against std::string / std::vector. Each pair reports bytes per second; compare the pair's rates.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytestring.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace {

// n code points: mostly ASCII, with 2-, 3- and 4-byte characters mixed in (about 1 in 8).
std::u32string sampleChars(std::size_t n) {
  std::u32string s;
  s.reserve(n);
  const char32_t others[] = {U'\u00e9', U'\u20ac', U'\u4e2d', U'\U0001F600'};
  // Every eighth character comes from the table, cycling through it: i = 7 takes entry 0, 15 entry
  // 1, 31 entry 3, and 39 entry 0 again. So 32 code points encode to 28 + 2 + 3 + 3 + 4 = 40
  // bytes, and 1 << 20 of them to 1310720. The input is the same on every run.
  for (std::size_t i = 0; i < n; ++i)
    s.push_back(i % 8 == 7 ? others[(i / 8) % 4] : static_cast<char32_t>('a' + i % 26));
  return s;
}

// ---- code point by code point ----

void BM_StdString_AppendCodePoints(benchmark::State& state) {
  const auto chars = sampleChars(static_cast<std::size_t>(state.range(0)));
  // The argument counts code points, not bytes, so the encoded size is taken from the result. It
  // is the same in each iteration, which lets the value left by the last one stand for all of them
  // below.
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Starts empty and without a reserve, so growing the buffer is part of what is timed.
    std::string s;
    for (char32_t c : chars) base::appendUtf8(s, c);
    bytes = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
// At 12 code points the text is only 13 bytes (11 ASCII and one 2-byte character), so fixed costs
// per string weigh most there; the larger sizes show the cost per character.
BENCHMARK(BM_StdString_AppendCodePoints)->Arg(12)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_TextBuilder_AppendCodePoints(benchmark::State& state) {
  const auto chars = sampleChars(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    base::TextBuilder b;
    for (char32_t c : chars) b.push_back(c);
    // Finishing the builder belongs inside the loop: the std::string row also ends each iteration
    // with a usable string.
    const base::Text t = b.toText();
    bytes = t.lengthBytes();
    benchmark::DoNotOptimize(t.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TextBuilder_AppendCodePoints)->Arg(12)->Arg(64)->Arg(4096)->Arg(1 << 20);

// ---- ASCII characters (the common case of a printer) ----

void BM_StdString_PushBackAscii(benchmark::State& state) {
  // Every character is ASCII, one byte each, so n serves as both the character count and the byte
  // count.
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_StdString_PushBackAscii)->Arg(4096)->Arg(1 << 20);

void BM_TextBuilder_PushBackAscii(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    base::TextBuilder b;
    // The cast matters: push_back is given a code point here, as in the mixed row, not a byte.
    for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<char32_t>('a' + i % 26));
    const base::Text t = b.toText();
    benchmark::DoNotOptimize(t.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_TextBuilder_PushBackAscii)->Arg(4096)->Arg(1 << 20);

// ---- appending pieces (words of a document) ----

std::vector<std::string> samplePieces(std::size_t n) {
  std::vector<std::string> v;
  // Seven code points are set aside per piece. Piece i starts at i * 7 and is at most 7 long, so
  // even the last one stays inside the sample.
  const auto chars = sampleChars(n * 7);
  // Lengths cycle through 1 to 7 code points. For i = 9 the piece is characters 63 to 65: one
  // 4-byte character, then 'm' and 'n', 6 bytes in all.
  for (std::size_t i = 0; i < n; ++i) v.push_back(base::toUtf8(std::u32string_view(chars).substr(i * 7, 1 + i % 7)));
  return v;
}

void BM_StdString_AppendPieces(benchmark::State& state) {
  const auto pieces = samplePieces(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s;
    for (const auto& p : pieces) s.append(p);
    bytes = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StdString_AppendPieces)->Arg(1024)->Arg(1 << 17);

void BM_TextBuilder_AppendPieces(benchmark::State& state) {
  std::vector<base::Text> pieces;
  // The pieces become Text before timing starts, so the loop measures appending alone and not the
  // conversion from UTF-8.
  for (const auto& p : samplePieces(static_cast<std::size_t>(state.range(0))))
    pieces.push_back(base::Text::fromUtf8(p));
  std::size_t bytes = 0;
  for (auto _ : state) {
    base::TextBuilder b;
    for (const auto& p : pieces) b.append(p);
    const base::Text t = b.toText();
    bytes = t.lengthBytes();
    benchmark::DoNotOptimize(t.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TextBuilder_AppendPieces)->Arg(1024)->Arg(1 << 17);

// ---- taking in outside UTF-8: a copy (std::string) against validate + count + copy (Text) ----

void BM_StdString_CopyUtf8(benchmark::State& state) {
  // Encoded once, outside the loop. Throughput uses u.size(), as the argument counts code points
  // and the encoded text is longer.
  const std::string u = base::toUtf8(sampleChars(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    std::string s(u);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * u.size()));
}
BENCHMARK(BM_StdString_CopyUtf8)->Arg(1 << 20);

void BM_Text_FromUtf8(benchmark::State& state) {
  const std::string u = base::toUtf8(sampleChars(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    const base::Text t = base::Text::fromUtf8(u);
    benchmark::DoNotOptimize(t.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * u.size()));
}
BENCHMARK(BM_Text_FromUtf8)->Arg(1 << 20);

void BM_Utf8_ValidateAscii(benchmark::State& state) {
  // Here the argument is a byte count, and with nothing but 'x' the validator meets no multi-byte
  // sequence.
  const std::string u(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(base::isValidUtf8(u));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * u.size()));
}
BENCHMARK(BM_Utf8_ValidateAscii)->Arg(1 << 20);

// ---- walking code points: Text iteration against a std::u32string ----

void BM_U32String_Walk(benchmark::State& state) {
  const auto chars = sampleChars(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The sum only keeps the walk from being optimized away. It passes 2^32 at 1 << 20 characters
    // and wraps, which is well defined for an unsigned type.
    std::uint32_t sum = 0;
    for (char32_t c : chars) sum += c;
    benchmark::DoNotOptimize(sum);
  }
  // Items rather than bytes: a code point takes 4 bytes in the u32string but 1.25 on average in
  // UTF-8, so byte rates would not compare like with like.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * chars.size()));
}
BENCHMARK(BM_U32String_Walk)->Arg(1 << 20);

void BM_Text_Walk(benchmark::State& state) {
  const base::Text t = base::Text::pack(sampleChars(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (char32_t c : t) sum += c;
    benchmark::DoNotOptimize(sum);
  }
  // The length is asked for after the loop, so obtaining it is not timed.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.length()));
}
BENCHMARK(BM_Text_Walk)->Arg(1 << 20);

// ---- bytes: ByteStringBuilder against std::vector<uint8_t>, slicing against std::string ----

void BM_StdVector_PushBackBytes(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::vector<std::uint8_t> v;
    // The cast keeps the low 8 bits, so the values repeat every 256: i = 300 stores 44.
    for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(i));
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_StdVector_PushBackBytes)->Arg(1 << 20);

void BM_ByteStringBuilder_Word8(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    base::ByteStringBuilder b;
    for (std::size_t i = 0; i < n; ++i) b.word8(static_cast<std::uint8_t>(i));
    // As with TextBuilder, producing the finished value is timed along with the appends.
    const base::ByteString s = b.toByteString();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ByteStringBuilder_Word8)->Arg(1 << 20);

void BM_StdString_Substr(benchmark::State& state) {
  const std::string s(4096, 'x');
  std::size_t i = 0;
  for (auto _ : state) {
    // The start stays below 2048, so the piece ends by byte 3071 of 4096 and is always a full 1024
    // bytes; past the end, substr would return a shorter one. The moving start keeps the call from
    // being the same each time.
    std::string piece = s.substr(i % 2048, 1024);
    benchmark::DoNotOptimize(piece.data());
    ++i;
  }
}
// This row and the slice row set no byte count; with equal piece sizes, their times per iteration
// compare directly.
BENCHMARK(BM_StdString_Substr);

void BM_ByteString_Slice(benchmark::State& state) {
  const base::ByteString s = base::ByteString::replicate(4096, 'x');
  std::size_t i = 0;
  for (auto _ : state) {
    // Same offsets and length as the substr row; keep the two in step or the pair stops being
    // comparable.
    base::ByteString piece = s.slice(i % 2048, 1024);
    benchmark::DoNotOptimize(piece.data());
    ++i;
  }
}
BENCHMARK(BM_ByteString_Slice);

}  // namespace
