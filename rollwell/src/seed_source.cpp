// Seeding from the system's random source, with the clocks as a fallback.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <numeric>

#include "base/exception.hpp"
#include "base/int128.hpp"
#include "base/standard_fds.hpp"
#include "rollwell/zez.hpp"
#include "rollwell/zez/seed_source.hpp"

namespace rollwell {

namespace detail {

// Returns at most the requested number of bytes. Reaching the end of the source early is no error
// here and only shortens the result, so a caller that needs the full count must check the size.
std::vector<unsigned char> readSourceBytes(const std::string& path, std::size_t bytes) {
  const int fd = base::ownFd([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) base::throwErrno("openBinaryFile", path);
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    // errno is saved first because close may change it. The descriptor still belongs to this
    // function when fdopen fails; after a success fclose closes it along with the stream.
    const int err = errno;
    ::close(fd);
    base::throwErrno("openBinaryFile", path, err);
  }
  std::vector<unsigned char> buf(bytes);
  const std::size_t got = bytes == 0 ? 0 : std::fread(buf.data(), 1, bytes, f);
  // The error flag and errno are both read before fclose, which ends the stream and may overwrite
  // errno.
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) base::throwErrno("hGetBuf", path, err);
  buf.resize(got);
  return buf;
}

// Reduces c / p and the wall time in seconds to lowest terms and keeps the numerators. With c = 6
// and p = 4 the first word is 3; with s = 1 and ns = 500000000 the time is 3/2 and n is 3.
std::vector<std::uint32_t> clockWords(std::uint64_t c, std::uint64_t p, std::int64_t s, std::int64_t ns) {
  // The gcd is 0 only when both values are 0, which the next line must not divide by.
  const std::uint64_t gc = std::gcd(c, p);
  const std::uint64_t cnum = gc == 0 ? 0 : c / gc;
  // 128 bits, because s * 1000000000 leaves the 64-bit range once s passes about 9.2 billion.
  const base::Int128 total = static_cast<base::Int128>(s) * 1000000000 + ns;
  // s * 1000000000 is a multiple of 1000000000, so the gcd of ns alone equals that of the whole
  // total.
  const std::int64_t gn = std::gcd(ns < 0 ? -ns : ns, std::int64_t{1000000000});
  const base::Int128 num = total / gn;
  const auto n = static_cast<std::uint64_t>(static_cast<base::UInt128>(num));
  return {static_cast<std::uint32_t>(cnum), static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n >> 32)};
}

namespace {
std::atomic<bool>& seedCreatetionWarned() {
  static std::atomic<bool> flag{false};
  return flag;
}
}  // namespace

std::vector<std::uint32_t> systemSeedWordsFrom(const std::string& path) {
  try {
    // Only an IOError leads to the clocks; other exceptions reach the caller.
    return acquireSeedSystemFrom<std::uint32_t>(path, 256);
  } catch (const base::IOError&) {
    // exchange returns the old value, so of several threads failing at once just one prints the
    // warning.
    if (!seedCreatetionWarned().exchange(true)) {
      // A failed write of the warning must not stop the fallback.
      std::fputs("Warning: Couldn't use randomness source /dev/urandom\n", stderr);
      std::fputs("Warning: using system clock for seed instead (quality will be lower)\n", stderr);
      std::fflush(stderr);
    }
    return acquireSeedTime();
  }
}

}  // namespace detail

std::vector<std::uint32_t> acquireSeedTime() {
  timespec cpu{}, res{}, now{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) != 0) base::throwErrno("getCPUTime");
  if (clock_getres(CLOCK_PROCESS_CPUTIME_ID, &res) != 0) base::throwErrno("getCPUTime");
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) base::throwErrno("getPOSIXTime");
  const auto ps = [](const timespec& t) {
    // Widened to 64 bits before multiplying; 1 s and 5 ns give 1000000005000 ps.
    return (static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec)) * 1000u;
  };
  return detail::clockWords(ps(cpu), ps(res), now.tv_sec, now.tv_nsec);
}

Seed createSystemSeed() { return toSeed(detail::systemSeedWordsFrom(std::string(randomSourceName))); }

Gen createSystemRandom() { return initialize(detail::systemSeedWordsFrom(std::string(randomSourceName))); }

}  // namespace rollwell
