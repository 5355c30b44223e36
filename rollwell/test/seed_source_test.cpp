/*
 * Checks where seed words come from and what generator they lead to. Files of known bytes show how
 * bytes become words and how words are mixed into the default state; the system source gives
 * random words, so there the checks are on shape, index and carry. The clock conversion is tested
 * on fixed times. The last test forks a child whose source cannot be opened and reads its warnings
 * through a pipe.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include "rollwell/zez.hpp"
#include "rollwell/zez/seed_source.hpp"

#include "support.hpp"

using namespace rollwell;
using rollwell_test::wordsOf;

namespace {
class TempFile {
 public:
  explicit TempFile(std::size_t bytes) {
    // The process id keeps parallel runs apart, and the byte count keeps two files of one test
    // apart. Two live objects of the same size would share a path.
    path_ = (std::filesystem::temp_directory_path() /
             ("rollwell_seed_" + std::to_string(::getpid()) + "_" + std::to_string(bytes)))
                .string();
    std::ofstream out(path_, std::ios::binary);
    // Byte i is i * 7 + 1 modulo 256, so the file starts 01 08 0F 16.
    for (std::size_t i = 0; i < bytes; ++i) out.put(static_cast<char>(i * 7 + 1));
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
}  // namespace

TEST(SeedSource, ShortReadsDropThePartialWord) {
  // 1023 = 255 * 4 + 3, so the last three bytes form no word.
  TempFile f(1023);
  const auto words = acquireSeedSystemFrom<std::uint32_t>(f.path(), 256);
  ASSERT_EQ(words.size(), 255u);
  EXPECT_EQ(words[0], 0x160F0801u);  // bytes 01 08 0F 16, little-endian
  Gen g = initialize(words);
  // There is one word fewer than there are slots, so slot 255 starts over at word 0.
  EXPECT_EQ(g.words()[255], defaultSeed()[255] ^ words[0]);
  EXPECT_EQ(g.indexWord(), 255u);

  TempFile empty(0);
  EXPECT_TRUE(acquireSeedSystemFrom<std::uint32_t>(empty.path(), 256).empty());
  // Without any words the default state stays as it is.
  EXPECT_EQ(wordsOf(initialize(acquireSeedSystemFrom<std::uint32_t>(empty.path(), 256))), wordsOf(create()));

  EXPECT_THROW(acquireSeedSystemFrom<std::uint32_t>("/nonexistent/rollwell", 4), base::IOError);
}

TEST(SeedSource, SystemSeedHasTheDefaultIndexAndCarry) {
  const Seed s = createSystemSeed();
  ASSERT_EQ(fromSeed(s).size(), 258u);
  EXPECT_EQ(fromSeed(s)[ioff], 255u);
  EXPECT_EQ(fromSeed(s)[coff], 362436u);
  Gen g = createSystemRandom();
  EXPECT_EQ(g.size(), 258u);
  EXPECT_NE(wordsOf(g), fromSeed(s));  // two reads of the source
  const std::uint32_t x = withSystemRandom([](Gen& h) { return mwcStep(h); });
  (void)x;
}

TEST(SeedSource, ClockWordsInLowestTerms) {
  struct Case {
    // w0 is the numerator of c / p in lowest terms: 6000 / 4000 = 3 / 2 gives 3. With p = 0 the
    // divisor is gcd(7, 0) = 7, giving 1.
    std::uint64_t c, p;
    std::int64_t s, ns;
    // w1 and w2 are the low and high halves of N, the numerator of the time in seconds in lowest
    // terms.
    std::uint32_t w0, w1, w2;
  };
  // 2 * 10^19 + 1 nanoseconds past the epoch: the numerator passes 2^64 and wraps.
  constexpr std::uint64_t wrapped = 0x158E460913D00001ull;  // (2 * 10^19 + 1) mod 2^64
  const Case cases[] = {
      {6000, 4000, 0x123456789LL, 0, 3, 0x23456789u, 0x1u},  // ns = 0: N = s
      {7, 0, 1, 500000000, 1, 3, 0},                         // 1.5 s = 3/2
      {1, 1, 20000000000LL, 1, 1, static_cast<std::uint32_t>(wrapped), static_cast<std::uint32_t>(wrapped >> 32)},
  };
  for (const Case& c : cases) {
    const auto w = detail::clockWords(c.c, c.p, c.s, c.ns);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], c.w0);
    EXPECT_EQ(w[1], c.w1);
    EXPECT_EQ(w[2], c.w2);
  }
  EXPECT_EQ(acquireSeedTime().size(), 3u);
}

// The warning is process-wide state, so it is watched in a child process of its own.
TEST(SeedSource, FallbackWarnsOnceOnStandardError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    // A failed expectation in the child would be lost with it, so the exit code reports: 2 for a
    // wrong word count, 3 for an exception.
    int code = 0;
    try {
      const auto a = detail::systemSeedWordsFrom("/nonexistent/rollwell-source");
      const auto b = detail::systemSeedWordsFrom("/nonexistent/rollwell-source");
      if (a.size() != 3 || b.size() != 3) code = 2;
    } catch (...) {
      code = 3;
    }
    // _exit flushes no stdio buffers. It is used so that the child never returns into the test
    // runner.
    std::fflush(stderr);
    ::_exit(code);
  }
  ::close(fds[1]);
  std::string err;
  char buf[256];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // End of file arrives once the child is gone, because the parent has closed its own write end.
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    // The order matters: a negative timeout would make poll wait without limit.
    if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
    const ssize_t got = ::read(fds[0], buf, sizeof buf);
    if (got <= 0) break;
    err.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(err,
            "Warning: Couldn't use randomness source /dev/urandom\n"
            "Warning: using system clock for seed instead (quality will be lower)\n");
}
