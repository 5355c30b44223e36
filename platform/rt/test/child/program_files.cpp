// Started with the standard numbers of its first argument closed by the starter ("0", "1" or
// "01"); the second is the number of rounds. Four runtime threads keep making descriptors of their
// own all along (a short-lived thread's first fd wait, a Ctrl-C bridge installed and dropped).
// Meanwhile, round after round, this program puts its own files on those numbers with dup2 (at
// first onto numbers the starter closed, later onto numbers it closed itself), and each time they
// must stay there, held by nothing of the runtime's. At the end stdin_() reads the first file's
// lines and stdout_() writes into the second, which must then hold exactly that text: nothing
// from the writes that failed while 1 was closed, no byte of the runtime's. Exits 0 when all held;
// otherwise 1, with what went wrong on standard error, which stays open.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/standard_fds.hpp"
#include "base/utf8.hpp"
#include "rt/handle.hpp"
#include "rt/io_sigint.hpp"
#include "rt/io_wait.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"

// The sanitizer's pipe, made as the libraries make theirs (closed_streams.cpp says why).
extern "C" int pipe(int fds[2]) { return base_own_pipe2(fds, 0); }

namespace {

constexpr int kMakers = 4;
const std::u32string kLines[] = {U"première ligne", U"second: ☃", U"third"};
const std::u32string kWritten = U"written after the program's dup2: ünïcödé ☃\nand a second line\n";

struct Failures {
  std::string text;
  void add(const std::string& what) {
    if (text.size() < 4096) text += what + "\n";
  }
};

// A file of the program's own, on a number above 2 from the start.
struct ProgramFile {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
};

ProgramFile makeFile(const char* name, const std::string& content) {
  ProgramFile f;
  f.fd = base::ownFd([name] { return ::memfd_create(name, MFD_CLOEXEC); });
  if (f.fd < 0 || ::write(f.fd, content.data(), content.size()) != ssize_t(content.size()) ||
      ::lseek(f.fd, 0, SEEK_SET) != 0)
    std::abort();
  struct stat st;
  if (::fstat(f.fd, &st) != 0) std::abort();
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  return f;
}

bool holds(int fd, const ProgramFile& f) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_dev == f.dev && st.st_ino == f.ino;
}

std::string linkOf(int fd) {
  char buf[256];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
  return n < 0 ? "nothing" : std::string(buf, std::size_t(n));
}

// Every number that holds f now: only the program's own two may. Told by the link's name (each
// file's is its own), not by fstat, which would touch descriptors the runtime closes meanwhile.
std::vector<int> holdersOf(const ProgramFile& f) {
  std::vector<int> found;
  const std::string name = linkOf(f.fd);
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return found;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    if (fd != ::dirfd(d) && linkOf(fd) == name) found.push_back(fd);
  }
  ::closedir(d);
  return found;
}

void expectClosedNumberError(Failures& f, const char* what, const std::function<void()>& op) {
  try {
    op();
    f.add(std::string(what) + " raised nothing while the number was closed");
  } catch (const base::IOError& e) {
    if (e.errnoValue() != EBADF) f.add(std::string(what) + ": " + e.what());
  }
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::vector<int> numbers;
  for (const char* c = argv[1]; *c; ++c) numbers.push_back(*c - '0');
  const int rounds = std::atoi(argv[2]);
  const bool hasIn = numbers.front() == 0, hasOut = numbers.back() == 1;  // "0", "1" or "01"
  Failures f;

  std::string lines;
  for (const auto& l : kLines) lines += base::toUtf8(l) + "\n";
  ProgramFile files[2] = {makeFile("the program's input", lines), makeFile("the program's output", "")};
  // The standard handles are made now, while their numbers are closed.
  if (hasIn) rt::hSetEncoding(rt::stdin_(), rt::utf8);
  if (hasOut) rt::hSetEncoding(rt::stdout_(), rt::utf8);

  std::atomic<bool> stop{false};
  auto stopped = rt::newEmptyMVar<int>();
  std::atomic<int> making{kMakers};
  for (int m = 0; m < kMakers; ++m)
    rt::forkIO([m, &stop, stopped, &making] {
      while (!stop.load()) {
        auto ended = rt::newEmptyMVar<int>();
        rt::forkIO([ended] {
          (void)rt::waitFd(2, POLLOUT, 0);
          ended.put(0);
        });
        ended.take();
        if (m == 0) {  // bridges nest, so one maker has them
          const rt::SigintBridge bridge(rt::myThreadId());
        }
      }
      if (making.fetch_sub(1) == 1) stopped.put(0);
    });

  for (int r = 0; r < rounds && f.text.empty(); ++r) {
    const std::string round = "round " + std::to_string(r) + ": ";
    if (hasIn) expectClosedNumberError(f, "hGetLine", [] { (void)rt::hGetLine(rt::stdin_()); });
    if (hasOut) expectClosedNumberError(f, "hPutStr", [] { rt::hPutStr(rt::stdout_(), U"lost while closed\n"); });
    sleepMs(2);
    for (int n : numbers) ::dup2(files[n].fd, n);
    sleepMs(2);
    for (int n : numbers) {
      if (!holds(n, files[n])) f.add(round + std::to_string(n) + " holds " + linkOf(n) + ", not the program's file");
      const std::vector<int> holders = holdersOf(files[n]);
      for (int h : holders)
        if (h != n && h != files[n].fd) f.add(round + "descriptor " + std::to_string(h) + " holds the program's file");
    }
    if (r + 1 == rounds) break;  // the files stay for the handles
    for (int n : numbers) ::close(n);
    sleepMs(1);
  }

  if (f.text.empty() && hasIn)
    for (const auto& want : kLines) try {
        const std::u32string got = rt::hGetLine(rt::stdin_());
        if (got != want) f.add("stdin_() read \"" + base::toUtf8(got) + "\"");
      } catch (const base::IOError& e) {
        f.add(std::string("stdin_(): ") + e.what());
      }
  if (f.text.empty() && hasOut) try {
      rt::hPutStr(rt::stdout_(), kWritten);
      rt::hFlush(rt::stdout_());
    } catch (const base::IOError& e) {
      f.add(std::string("stdout_(): ") + e.what());
    }
  stop = true;
  stopped.take();
  if (f.text.empty() && hasOut) {
    char buf[4096];
    const ssize_t n = ::pread(files[1].fd, buf, sizeof buf, 0);
    const std::string got = n < 0 ? "" : std::string(buf, std::size_t(n));
    if (got != base::toUtf8(kWritten)) f.add("the file on 1 holds \"" + got + "\"");
  }
  if (!f.text.empty()) std::fputs(f.text.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(f.text.empty() ? 0 : 1);
}
