// Started with standard number argv[1] ("0" or "1") closed by the starter; argv[2] names what a
// runtime thread does that makes the C library open a file of its own, once in the process:
// - "forkIO", "sparks", "detector": start threads (24 that then wait; the spark pool, with 24
//   capabilities; the watcher of blocked threads, as the ninth thread to use the allocator). The
//   allocator gives each new thread an arena of its own up to eight; the first thread after them
//   to need one reads the number of CPUs from a file of the system's.
// - "errorText": make an error of an error number in each language the C library has messages in,
//   whose text it reads from that language's catalogue, opened the first time.
// Made outside a reservation, such a descriptor takes the closed number for a moment. Meanwhile
// this thread closes that number, leaves it free for 10 us and puts its own file back there, round
// after round: a dup2 in the middle of that open fails with EBUSY, and a file put there while the
// descriptor is open is then read and closed by the C library. Exits 0 when every dup2 held and
// the file stayed; otherwise 1, with what went wrong on standard error, which stays open. Built on
// the C library's allocator: the sanitizers' own never opens a file there.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "base/lazy.hpp"
#include "rt/exception.hpp"
#include "rt/mvar.hpp"
#include "rt/spark.hpp"
#include "rt/thread.hpp"

namespace {

struct File {
  int fd = -1;
  struct stat st {};
};

void leaveFree() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(10);
  while (std::chrono::steady_clock::now() < until) {
  }
}

bool holds(int n, const File& f) {
  struct stat st;
  return ::fstat(n, &st) == 0 && st.st_dev == f.st.st_dev && st.st_ino == f.st.st_ino;
}

// The languages of the C library's message catalogues.
std::vector<std::string> messageLanguages() {
  std::vector<std::string> found;
  const std::string root = "/usr/share/locale/";
  if (DIR* d = ::opendir(root.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.' && ::access((root + e->d_name + "/LC_MESSAGES/libc.mo").c_str(), R_OK) == 0)
        found.emplace_back(e->d_name);
    ::closedir(d);
  }
  return found;
}

// What `kind` names, on a runtime thread so that this one is free for its rounds from the start;
// `started` is set once it has all been asked for. Only that thread reads the environment.
void makeTheCLibraryOpen(const std::string& kind, const std::vector<std::string>& languages, rt::MVar<int> gate,
                         std::atomic<bool>& started) {
  if (kind == "errorText") {
    // Another number each time: the C library keeps each text it has looked up, whatever the
    // language.
    int number = 0;
    for (const std::string& language : languages) {
      ::setenv("LANGUAGE", language.c_str(), 1);
      (void)base::errnoToIOError("read", std::nullopt, ++number);
    }
  } else if (kind == "forkIO") {
    for (int i = 0; i < 24; ++i) rt::forkIO([gate] { (void)gate.read(); });
  } else if (kind == "sparks") {
    rt::setNumCapabilities(24);
    rt::spark(base::Lazy<int>([] { return 1; }));
  } else {
    // Six threads that wait on a cell this thread holds, each running before the next starts,
    // then one on a cell only it holds: that wait starts the watcher, the ninth new thread to
    // allocate, after this one, the six and that one.
    auto running = rt::newEmptyMVar<int>();
    for (int i = 0; i < 6; ++i) {
      rt::forkIO([gate, running] {
        running.put(0);
        (void)gate.read();
      });
      running.take();
    }
    rt::forkIO([] {
      try {
        rt::newEmptyMVar<int>().take();
      } catch (const rt::BlockedIndefinitelyOnMVar&) {
      }
    });
  }
  started = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int n = std::atoi(argv[1]);
  const std::string kind = argv[2];
  File file;
  file.fd = ::memfd_create("the program's file", MFD_CLOEXEC);  // on n itself, which is closed
  if (file.fd < 0) return 2;
  if (file.fd <= 2) {
    const int above = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 3);
    ::close(file.fd);
    file.fd = above;
  }
  if (file.fd < 0 || ::fstat(file.fd, &file.st) != 0) return 2;

  // LANGUAGE picks the messages' language in a locale every system has.
  std::vector<std::string> languages;
  if (kind == "errorText") {
    languages = messageLanguages();
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr || languages.empty()) {
      std::fputs("no locale C.UTF-8, or no catalogue of the C library's messages\n", stderr);
      return 2;
    }
  }
  auto gate = rt::newEmptyMVar<int>();
  std::atomic<bool> started{false};
  rt::forkIO([&] { makeTheCLibraryOpen(kind, languages, gate, started); });

  // Rounds until all has been asked for and 20 ms more, at most 5 s in all.
  std::string fault;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool untilSet = false;
  for (long round = 0; fault.empty() && std::chrono::steady_clock::now() < until; ++round) {
    if (!untilSet && started.load()) {
      until = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
      untilSet = true;
    }
    if (round > 0) {
      if (!holds(n, file)) {
        fault = "round " + std::to_string(round) + ": the program's file is gone from " + std::to_string(n);
        break;
      }
      if (::close(n) != 0) {
        fault = "round " + std::to_string(round) + ": close: " + std::strerror(errno);
        break;
      }
      leaveFree();
    }
    if (::dup2(file.fd, n) != n)
      fault = "round " + std::to_string(round) + ": dup2 onto " + std::to_string(n) + ": " + std::strerror(errno);
  }
  if (fault.empty() && !started.load()) fault = "not done within 5 s";
  if (fault.empty() && !holds(n, file)) fault = "at the end the program's file is gone from " + std::to_string(n);
  gate.put(0);
  if (!fault.empty()) std::fprintf(stderr, "%s (%s)\n", fault.c_str(), kind.c_str());
  std::fflush(stderr);
  std::_Exit(fault.empty() ? 0 : 1);
}
