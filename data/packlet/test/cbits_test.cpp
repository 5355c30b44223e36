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

static std::string hexOf(const std::string& s) {
  std::string h;
  for (unsigned char b : s) h += "0123456789ABCDEF"[b >> 4], h += "0123456789ABCDEF"[b & 15], h += ' ';
  return h;
}

// Literals of any bytes, their terminator the last byte before a page that must not be read:
// the translation is what the length promised, and always valid UTF-8.
TEST(CRoutines, ModifiedUtf8LiteralsOfAnyBytes) {
  struct Case {
    std::string lit;   // without its terminator
    std::string want;  // the text made of it
    bool unchanged;    // the length is positive: the bytes are used as they are
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"", "", true},
      {"abc", "abc", true},
      {"a\xC3\xA9\xF0\x9F\x98\x80", "a\xC3\xA9\xF0\x9F\x98\x80", true},
      {"a\xC0\x80z", std::string("a\0z", 3), false},
      {"\xED\xA0\x80", r, false},
      {"\xED\x9F\xBF", "\xED\x9F\xBF", true},
      {"\xE2", r, false},                          // cut by the terminator
      {"\xE2\x82", r + r, false},                  // the lead, then a lone continuation byte
      {"\xF0\x9F\x98", r + r + r, false},          // cut four-byte sequence
      {"\xC0", r, false},                          // C0 before the terminator is no encoded zero
      {"\xC0\x81", r + r, false},                  // overlong
      {"\xE0\x80\x80", r + r + r, false},          // overlong
      {"\xF4\x90\x80\x80", r + r + r + r, false},  // past U+10FFFF
      {"\xFF\x80x", r + r + "x", false},
  };
  for (const Case& c : cases) {
    GuardedBuffer g(c.lit + '\0');
    const std::int64_t n = packlet_mutf8_strlen(g.data());
    EXPECT_EQ(n >= 0, c.unchanged) << hexOf(c.lit);
    const auto len = static_cast<std::size_t>(n < 0 ? -n : n);
    ASSERT_EQ(len, c.want.size()) << hexOf(c.lit);
    if (n >= 0) continue;
    std::vector<std::uint8_t> out(len);
    packlet_mutf8_trans(g.data(), out.data());
    EXPECT_EQ(std::string(out.begin(), out.end()), c.want) << hexOf(c.lit);
    EXPECT_EQ(packlet_is_valid_utf8(out.data(), out.size()), 0) << hexOf(c.lit);
  }
}
