#include "packlet/cbits.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/utf8.hpp"

extern "C" int packlet_c_check(void);

namespace {

TEST(CRoutines, CalledFromC) { EXPECT_EQ(packlet_c_check(), 0) << "first failing line of cbits_check.c"; }

// Bytes placed so that the last one sits just before a page that must not be read.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(const std::string& bytes) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    base_ = static_cast<std::uint8_t*>(
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + page_, page_, PROT_NONE);
    data_ = base_ + page_ - bytes.size();
    std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedBuffer() { munmap(base_, 2 * page_); }
  const std::uint8_t* data() const { return data_; }

 private:
  std::size_t page_;
  std::uint8_t* base_;
  std::uint8_t* data_;
};

TEST(CRoutines, AsciiRoutinesStopAtTheEnd) {
  for (std::size_t n = 0; n < 40; ++n) {
    const std::string bytes(n, 'x');
    GuardedBuffer g(bytes);
    EXPECT_EQ(packlet_is_ascii(g.data(), n), 1) << n;
    EXPECT_EQ(packlet_ascii_length(g.data(), n), n) << n;
    if (n > 1) {
      std::string last = bytes;
      last.back() = '\xC3';
      GuardedBuffer h(last);
      EXPECT_EQ(packlet_is_ascii(h.data(), n), 0) << n;
      EXPECT_EQ(packlet_ascii_length(h.data(), n), n - 1) << n;
    }
  }
}

TEST(CRoutines, ValidatorAgreesWithKernel) {
  // Every one- to three-byte input over a set of interesting bytes, and cut sequences.
  const std::vector<std::uint8_t> alphabet = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                              0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
  std::vector<std::uint8_t> buf;
  for (auto a : alphabet)
    for (auto b : alphabet)
      for (auto c : alphabet)
        for (auto d : alphabet) {
          buf = {a, b, c, d};
          const std::string_view s(reinterpret_cast<const char*>(buf.data()), buf.size());
          const bool ours = packlet_is_valid_utf8(buf.data(), buf.size()) == 0;
          ASSERT_EQ(ours, base::isValidUtf8(s))
              << std::hex << int(a) << ' ' << int(b) << ' ' << int(c) << ' ' << int(d);
        }
}

TEST(CRoutines, WalksAgreeFromBothEnds) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const std::uint64_t n = s.size();
  const std::vector<std::uint64_t> cps = {0x61, 0xE9, 0x20AC, 0x1F600, 0x7A};
  ASSERT_EQ(packlet_length(p, n), cps.size());
  for (std::uint64_t i = 0; i < cps.size(); ++i) {
    EXPECT_EQ(packlet_index_cp(p, n, i), cps[i]) << i;
    EXPECT_EQ(packlet_index_cp_rev(p, n, i), cps[cps.size() - 1 - i]) << i;
    const std::uint64_t ofs = packlet_index_ofs(p, n, i);
    EXPECT_EQ(packlet_ofs_cp(p, ofs), cps[i]) << i;
    EXPECT_EQ(packlet_index_ofs_rev(p, n, cps.size() - 1 - i), ofs) << i;
  }
  EXPECT_EQ(packlet_index_ofs(p, n, 5), n);
  EXPECT_EQ(packlet_index_ofs(p, n, 100), n);
  EXPECT_EQ(packlet_index_ofs_rev(p, n, 5), n);
  EXPECT_EQ(packlet_ofs_cp_rev(p, n - 1), 0x1F600u);
}

}  // namespace
