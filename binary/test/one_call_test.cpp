// The one-call operations: encode, decode and files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "instance_support.hpp"

namespace {
using namespace binary;

TEST(OneCall, DecodeReportsPositions) {
  EXPECT_TRUE(bytesOf(encode(base::Unit{})).empty());
  EXPECT_EQ(decode<base::Unit>(LazyByteString()), base::Unit{});
  EXPECT_EQ(decode<std::uint16_t>(lazyOf({{1, 2, 3}})), 0x0102);
  auto r = decodeOrFail<std::uint16_t>(lazyOf({{1, 2, 3}}));
  EXPECT_EQ(std::get<0>(r.right()).unpack(), Bytes{3});
  try {
    decode<std::pair<std::uint8_t, std::uint32_t>>(lazyOf({{1, 2}}));
    FAIL();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Binary.Get.runGet at position 1: not enough bytes");
  }
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("binary_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(Files, EncodeAndDecode) {
  const std::vector<std::u32string> value = {U"a", U"\x20AC"};
  encodeFile(path("v.bin"), value);
  EXPECT_EQ(decodeFile<std::vector<std::u32string>>(path("v.bin")), value);
  // Overwriting a longer file leaves only the new bytes.
  encodeFile(path("v.bin"), std::uint8_t{7});
  EXPECT_EQ(std::filesystem::file_size(path("v.bin")), 1u);
  // Trailing bytes are ignored.
  { std::ofstream(path("t.bin"), std::ios::binary) << std::string("\x01\x02\x03", 3); }
  auto r = decodeFileOrFail<std::uint16_t>(path("t.bin"));
  ASSERT_TRUE(r.isRight());
  EXPECT_EQ(r.right(), 0x0102);
}

TEST_F(Files, FailuresAndMissingFiles) {
  { std::ofstream(path("empty.bin"), std::ios::binary); }
  auto r = decodeFileOrFail<std::int64_t>(path("empty.bin"));
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(r.left().first, 0);
  EXPECT_EQ(r.left().second, "not enough bytes");
  try {
    decodeFile<std::int64_t>(path("empty.bin"));
    FAIL();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "not enough bytes");
  }
  EXPECT_THROW(decodeFile<std::int64_t>(path("missing.bin")), base::IOError);
  EXPECT_THROW(decodeFileOrFail<std::int64_t>(path("missing.bin")), base::IOError);
  EXPECT_THROW(encodeFile(path("no/such/dir.bin"), 1), base::IOError);
}

TEST(OneCall, LongListsInConstantStack) {
  std::vector<std::int64_t> xs(10000000);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<std::int64_t>(i) * 3 - 7;
  LazyByteString bytes = encode(xs);
  EXPECT_EQ(bytes.length(), 8 + 8 * xs.size());
  EXPECT_EQ(decode<std::vector<std::int64_t>>(bytes), xs);
  // From small chunks, one element through the slow path at every boundary.
  std::vector<std::int64_t> ys(xs.begin(), xs.begin() + 200000);
  Bytes flat = bytesOf(encode(ys));
  std::vector<Bytes> chunks;
  for (std::size_t at = 0; at < flat.size(); at += 4093) {
    chunks.emplace_back(flat.begin() + static_cast<std::ptrdiff_t>(at),
                        flat.begin() + static_cast<std::ptrdiff_t>(std::min(flat.size(), at + 4093)));
  }
  EXPECT_EQ(decode<std::vector<std::int64_t>>(lazyOf(chunks)), ys);
  // A list of records goes element by element through the generic path.
  std::vector<std::optional<std::u32string>> opts(100000, std::optional<std::u32string>(U"ab"));
  EXPECT_EQ(decode<std::vector<std::optional<std::u32string>>>(encode(opts)), opts);
}

}  // namespace
