// The line editor on a pseudo-terminal fed random keys: editing, history, Tab completion with
// a list of words and with file names, and reads of single characters. Lines are read until the
// keys run out and the terminal hangs up. The first byte picks the completer and which reads
// are characters.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "promptloop/complete.hpp"
#include "promptloop/console.hpp"

namespace {

using namespace promptloop;

// Whether the thread is blocked in poll: the editor waiting for a key.
bool waitingForKeys(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char buf[32] = {};
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return true;
  const int call = std::atoi(buf);
  return call == SYS_poll || call == SYS_ppoll;
}

// Writes the keys while draining what the editor echoes; once the editor has read them all and
// waits for more (seen a few times in a row, as a key may still be on its way through the
// terminal), hangs up, which ends the editor's read; stops when the reader has ended anyway. Hanging up at a fixed
// point keeps a run repeatable.
void feed(int master, int slave, pid_t reader, const std::atomic<bool>& readerDone, const std::uint8_t* keys,
          std::size_t n) {
  std::size_t off = 0;
  int idle = 0;
  while (!readerDone.load()) {
    pollfd p{master, static_cast<short>(POLLIN | (off < n ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, 1) < 0) break;
    if (p.revents & POLLIN) {
      char buf[4096];
      if (::read(master, buf, sizeof buf) < 0) break;
      idle = 0;
    }
    if (off < n && (p.revents & POLLOUT)) {
      const ssize_t w = ::write(master, keys + off, std::min<std::size_t>(n - off, 64));
      if (w < 0) break;
      off += static_cast<std::size_t>(w);
    }
    if (off == n) {
      int queued = 0;
      if (::ioctl(slave, FIONREAD, &queued) < 0) break;
      idle = queued == 0 && waitingForKeys(reader) ? idle + 1 : 0;
      if (idle >= 3) break;
    }
  }
  ::close(master);
}

}  // namespace

// The terminal library keeps a copy of "sgr0" for each description the line editor loads and
// never frees it: a few bytes a run, not ours to release.
extern "C" const char* __lsan_default_suppressions() { return "leak:_nc_trim_sgr0\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    std::setlocale(LC_ALL, "C.UTF-8");
    ::setenv("TERM", "xterm", 1);
    return true;
  }();
  (void)ready;
  if (size == 0 || size > 4096) return 0;
  const std::uint8_t mode = data[0];
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) std::abort();
  // Raw from the start: keys written before the editor takes the terminal reach it unedited.
  termios t{};
  ::tcgetattr(slave, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave, TCSANOW, &t);
  winsize ws{};
  ws.ws_row = 24;
  // Not narrower: on this harness's terminal, at 30 columns and below, the editor's own
  // redisplay writes through a null row (libedit 3.1, whatever the caller does; a real terminal
  // of 30 columns is fine).
  ws.ws_col = static_cast<unsigned short>(mode & 0x10 ? 132 : 80);
  ::ioctl(slave, TIOCSWINSZ, &ws);
  FILE* in = ::fdopen(slave, "r");
  FILE* out = ::fdopen(::dup(slave), "w");
  ledline::Settings settings;
  if (mode & 1) {
    settings.complete = listCompleter({"alpha", "alphabet", "al", "\xc3\xa9t\xc3\xa9", "beta", "b c", ""});
  } else if (mode & 2) {
    settings.complete = fileCompleter();
  }
  settings.autoAddHistory = (mode & 4) != 0;
  std::atomic<bool> done{false};
  std::thread feeder(feed, master, slave, static_cast<pid_t>(::syscall(SYS_gettid)), std::cref(done), data + 1,
                     size - 1);
  try {
    runLedlineT(ledline::defaultBehavior(in, out), settings, [&](Console& c) {
      for (unsigned i = 0;; ++i) {
        if ((mode & 8) && i % 3 == 2) {
          if (!c.getInputChar("? ")) break;
        } else if (!c.getInputLine(i % 2 ? "\xe2\x86\x92 " : "> ")) {
          break;
        }
      }
    });
  } catch (const base::Exception&) {
    // An Interrupt or a failed read ends the run.
  }
  done = true;
  feeder.join();
  ::fclose(in);
  ::fclose(out);
  return 0;
}
