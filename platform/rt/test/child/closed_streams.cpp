// Started with standard input and output closed (the test closes them before it starts this
// program). Round after round, runtime threads make descriptors of their own (each new thread's
// wake-up descriptor on its first fd wait, every 8th round a Ctrl-C bridge's pipe and its watcher)
// while this thread reads standard input and writes standard output as they do. Every one of
// those reads and writes must fail at once, as on a closed descriptor: none may wait, or reach a
// descriptor of the runtime's. Exits 0 when all held; otherwise 1, with what went wrong on
// standard error, which stays open. Argument: the number of rounds.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "base/standard_fds.hpp"
#include "rt/handle.hpp"
#include "rt/io_sigint.hpp"
#include "rt/io_wait.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"

// UndefinedBehaviorSanitizer checks an object it meets for the first time by writing it to a pipe
// of its own, made with pipe(2) and unreserved: with 0 and 1 closed it lands there for a moment,
// and a read of standard input then meets it as the program's own descriptor, which it is. Here
// that pipe is made as the libraries make theirs, so that what 0 and 1 hold stays this program's.
extern "C" int pipe(int fds[2]) { return base_own_pipe2(fds, 0); }

namespace {

constexpr int kThreadsPerRound = 4;

struct Failures {
  std::string text;
  void add(const std::string& what) {
    if (text.size() < 4096) text += what + "\n";
  }
};

// Looked at in a turn of its own, so never while a stand-in holds the number.
bool closed(int fd) {
  const int copy = base::copyStandardFd(fd);
  if (copy >= 0) ::close(copy);
  return copy < 0 && errno == EBADF;
}

// op must raise the I/O error of a closed descriptor, with exactly this text.
void expectClosed(Failures& f, const char* what, const std::function<void()>& op, const char* text) {
  try {
    op();
    f.add(std::string(what) + ": raised nothing");
  } catch (const base::IOError& e) {
    if (e.type() != base::IOErrorType::InvalidArgument || std::string(e.what()) != text)
      f.add(std::string(what) + ": " + e.what());
  }
}

void readAndWrite(Failures& f) {
  if (!f.text.empty()) return;
  expectClosed(
      f, "hGetLine", [] { (void)rt::hGetLine(rt::stdin_()); },
      "<stdin>: hGetLine: invalid argument (Bad file descriptor)");
  expectClosed(
      f, "an 8-byte hPutStr", [] { rt::hPutStr(rt::stdout_(), U"12345678"); },
      "<stdout>: hPutStr: invalid argument (Bad file descriptor)");
  // The failed write kept nothing that a file put on 1 later would receive.
  try {
    rt::hFlush(rt::stdout_());
  } catch (const base::IOError& e) {
    f.add(std::string("hFlush after the failed write: ") + e.what());
  }
}

// One round: kThreadsPerRound new threads make their first fd wait, with a Ctrl-C bridge when
// `bridged`, while `alongside` runs on this thread until they are all done.
void runRound(bool bridged, const std::function<void()>& alongside) {
  std::optional<rt::SigintBridge> bridge;
  if (bridged) bridge.emplace(rt::installSigintBridge(rt::myThreadId()));
  auto done = rt::newEmptyMVar<int>();
  std::atomic<int> running{kThreadsPerRound};
  for (int t = 0; t < kThreadsPerRound; ++t)
    rt::forkIO([done, &running] {
      (void)rt::waitFd(2, POLLOUT, 0);
      if (running.fetch_sub(1) == 1) done.put(0);
    });
  do alongside();
  while (running.load() > 0);
  done.take();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
  Failures f;
  for (int fd : {0, 1})
    if (!closed(fd)) f.add("descriptor " + std::to_string(fd) + " is open at the start");
  for (int r = 0; r < rounds && f.text.empty(); ++r) runRound(r % 8 == 0, [&f] { readAndWrite(f); });
  // Each case once more on its own, and the numbers still closed.
  expectClosed(
      f, "hGetChar", [] { (void)rt::hGetChar(rt::stdin_()); },
      "<stdin>: hGetChar: invalid argument (Bad file descriptor)");
  expectClosed(
      f, "a 2-byte hPutStr", [] { rt::hPutStr(rt::stdout_(), U"ab"); },
      "<stdout>: hPutStr: invalid argument (Bad file descriptor)");
  readAndWrite(f);
  for (int fd : {0, 1})
    if (!closed(fd)) f.add("descriptor " + std::to_string(fd) + " was taken");
  if (!f.text.empty()) std::fputs(f.text.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(f.text.empty() ? 0 : 1);
}
