// Encoded fixed-width lists: the blocks a thread keeps for its next encode, and swaps long
// enough to be stored around the caches.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "support.hpp"

namespace {
using namespace binary;

std::vector<std::int64_t> valuesOf(std::size_t n, std::int64_t seed) {
  std::vector<std::int64_t> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(seed) * 0x0101010101u + i * 0x0102030405060708u);
  return v;
}
Bytes expectedOf(const std::vector<std::int64_t>& v) {
  Bytes out(8 + 8 * v.size());
  auto word = [&out](std::size_t at, std::uint64_t w) {
    for (std::size_t k = 0; k < 8; ++k) out[at + k] = static_cast<std::uint8_t>(w >> (56 - 8 * k));
  };
  word(0, v.size());
  for (std::size_t i = 0; i < v.size(); ++i) word(8 + 8 * i, static_cast<std::uint64_t>(v[i]));
  return out;
}

// Results kept while others are released and their blocks serve later encodes, of sizes that a
// kept block may serve and sizes it may not.
TEST(WrittenBlocks, ResultsStayIntactWhileBlocksAreReused) {
  struct Step {
    std::size_t n;
    bool keep;
  };
  const std::vector<Step> steps = {{10000, false}, {6000, true},   {10000, false}, {5001, false}, {100, true},
                                   {20000, false}, {10001, true},  {4000, false},  {9999, false}, {3, true},
                                   {20000, true},  {12000, false}, {2, false},     {10000, true}};
  std::vector<std::pair<base::LazyByteString, Bytes>> kept;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const auto values = valuesOf(steps[k].n, static_cast<std::int64_t>(k));
    auto out = encode(values);
    Bytes expected = expectedOf(values);
    ASSERT_EQ(bytesOf(out), expected) << "step " << k;
    if (steps[k].keep) kept.emplace_back(std::move(out), std::move(expected));
  }
  for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(bytesOf(kept[k].first), kept[k].second) << "kept " << k;
}

// A result may be released on a thread other than its own, and at any point of a thread's exit;
// the blocks a thread keeps are freed when it ends (the leak checker sees any that are not).
TEST(WrittenBlocks, ReleasedOnOtherThreadsAndAtThreadExit) {
  const auto values = valuesOf(3000, 7);
  const Bytes expected = expectedOf(values);
  std::vector<base::LazyByteString> made;
  std::thread([&] {
    for (int k = 0; k < 4; ++k) made.push_back(encode(values));
  }).join();
  // Released here, then serving this thread's next encodes.
  made.pop_back();
  EXPECT_EQ(bytesOf(encode(values)), expected);
  // Released on a thread that keeps some and then ends.
  std::thread([moved = std::move(made)]() mutable { moved.clear(); }).join();
  // Released after the thread's kept blocks are gone: a value made before them is destroyed after them.
  std::thread([&] {
    thread_local std::optional<base::LazyByteString> lastToGo;
    lastToGo.reset();
    (void)encode(values).length();  // a block kept from here on
    lastToGo = encode(values);
  }).join();
  made.clear();
  for (int k = 0; k < 3; ++k) made.push_back(encode(values));
  for (const auto& m : made) EXPECT_EQ(bytesOf(m), expected);
}

// Long swaps store around the caches where the output's lines line up with the input's; the bytes
// are each value's reversed either way, head and tail included. The length that starts it is
// lowered here so that small data reaches that path.
TEST(WrittenBlocks, StreamedSwapsGiveEachValuesBytesReversed) {
  constexpr std::size_t kFrom = 1024;
  struct Restore {
    ~Restore() { detail::streamSwapsFrom(std::size_t{32} << 20); }
  } restore;
  detail::streamSwapsFrom(kFrom);
  alignas(64) static std::uint8_t src[4096 + 128], dst[4096 + 192];
  for (std::size_t i = 0; i < sizeof src; ++i) src[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  struct Case {
    std::size_t width, srcOffset, dstOffset;
  };
  for (Case c : {Case{8, 0, 0}, Case{8, 24, 24}, Case{8, 8, 16}, Case{2, 6, 6}, Case{4, 60, 60}, Case{1, 3, 3}})
    for (std::size_t bytes : {kFrom - 8, kFrom, kFrom + 8, std::size_t{4096}}) {
      const std::size_t n = bytes / c.width;
      std::memset(dst, 0xAA, sizeof dst);
      const std::uint8_t* from = src + c.srcOffset;
      std::uint8_t* to = dst + 64 + c.dstOffset;
      detail::copyBE(to, from, n, c.width);
      for (std::size_t i = 0; i < n * c.width; ++i)
        ASSERT_EQ(to[i], from[i / c.width * c.width + c.width - 1 - i % c.width])
            << c.width << " " << c.srcOffset << " " << c.dstOffset << " " << n << " " << i;
      EXPECT_EQ(to[n * c.width], 0xAA) << "wrote past the end";
      EXPECT_EQ(to[-1], 0xAA) << "wrote before the start";
    }
}

}  // namespace
