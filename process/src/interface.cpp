// The public operations: creation by name, waiting and polling under the two locks, cleanup,
// the run-to-completion forms and capture.
#include "process/interface.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "base/standard_fds.hpp"
#include "process/spawn.h"
#include "rt/io_wait.hpp"

namespace process {

// Starts child processes and sees them through to their end: creating, waiting, polling,
// terminating, and running a command with its output collected. The creating calls build a
// CreateProcess record, pass it to createProcess_ with their own name for error messages, and work
// on the ProcessHandle that comes back. That handle has two locks: waitpidLock lets one thread at
// a time reap the child, while phandle guards the state, which goes from OpenHandle to
// ClosedHandle with the exit code. The call that makes this change also ends a Ctrl-C delegation.
// Capturing calls feed stdin while forked readers drain the output, and reap last.
CreateProcess proc(std::u32string path, std::vector<std::u32string> args) {
  return CreateProcess(RawCommand{std::move(path), std::move(args)});
}

CreateProcess shell(std::u32string command) { return CreateProcess(ShellCommand{std::move(command)}); }

namespace {

bool isStandard(const rt::Handle& h) { return h == rt::stdin_() || h == rt::stdout_() || h == rt::stderr_(); }

// Closes only a handle given as UseHandle. The child has its own copy of the descriptor by now,
// and one kept open here would, for a pipe's write end, keep the reader from ever seeing the end.
void closePassed(const StdStream& s) {
  if (auto* u = std::get_if<UseHandle>(&s); u && !isStandard(u->handle)) rt::hClose(u->handle);
}

ProcessHandle handleOnly(const std::string& fun, const CreateProcess& record) {
  return std::get<3>(createProcess_(fun, record));
}

std::tuple<rt::Handle, rt::Handle, rt::Handle, ProcessHandle> allPiped(const std::string& fun, CreateProcess record) {
  record.std_in = record.std_out = record.std_err = CreatePipe{};
  auto [in, out, err, ph] = createProcess_(fun, record);
  return {*in, *out, *err, ph};
}

// Closes the descriptor when the wait ends, however it ends.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Blocks until the child has ended; an asynchronous exception ends the wait and leaves the child
// unreaped. The end is watched through a pidfd, so the thread waits in the runtime's
// interruptible poll; the reap itself then returns at once.
std::int32_t waitInterruptibly(pid_t pid) {
  Fd pidfd{base::ownFd([pid] { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); })};
  // Without a pidfd this wait is skipped and the reaping call below does the blocking itself.
  if (pidfd.fd >= 0) rt::waitFd(pidfd.fd, POLLIN);
  std::int32_t code = 0;
  while (::waitForProcess(pid, &code) < 0) {
    // EINTR means a signal cut the call short with the child still unreaped: a pending
    // asynchronous exception gets its chance at interruptionPoint, then the loop tries again.
    if (errno != EINTR) base::throwErrno("waitForProcess");
    rt::interruptionPoint();
  }
  return code;
}

}  // namespace

CreatedProcess createProcess(const CreateProcess& record) {
  auto r = createProcess_("createProcess", record);
  // Reached only when creation succeeded; if createProcess_ throws, the passed handles are not
  // closed here and remain the caller's.
  closePassed(record.std_in);
  closePassed(record.std_out);
  closePassed(record.std_err);
  return r;
}

ProcessHandle spawnProcess(std::u32string path, std::vector<std::u32string> args) {
  return handleOnly("spawnProcess", proc(std::move(path), std::move(args)));
}
ProcessHandle spawnCommand(std::u32string command) { return handleOnly("spawnCommand", shell(std::move(command))); }
ProcessHandle runCommand(std::u32string command) { return handleOnly("runCommand", shell(std::move(command))); }

ProcessHandle runProcess(std::u32string path, std::vector<std::u32string> args, std::optional<std::u32string> cwd,
                         std::optional<Environment> env, std::optional<rt::Handle> in, std::optional<rt::Handle> out,
                         std::optional<rt::Handle> err) {
  auto record = proc(std::move(path), std::move(args));
  record.cwd = std::move(cwd);
  record.env = std::move(env);
  auto stream = [](const std::optional<rt::Handle>& h) -> StdStream {
    if (h) return UseHandle{*h};
    return Inherit{};
  };
  record.std_in = stream(in);
  record.std_out = stream(out);
  record.std_err = stream(err);
  // The record is kept past this call because it still names the handles to close, and they are
  // closed only once the child exists.
  auto ph = handleOnly("runProcess", record);
  closePassed(record.std_in);
  closePassed(record.std_out);
  closePassed(record.std_err);
  return ph;
}

std::tuple<rt::Handle, rt::Handle, rt::Handle, ProcessHandle> runInteractiveCommand(std::u32string command) {
  return allPiped("runInteractiveCommand", shell(std::move(command)));
}

std::tuple<rt::Handle, rt::Handle, rt::Handle, ProcessHandle> runInteractiveProcess(std::u32string path,
                                                                                    std::vector<std::u32string> args,
                                                                                    std::optional<std::u32string> cwd,
                                                                                    std::optional<Environment> env) {
  auto record = proc(std::move(path), std::move(args));
  record.cwd = std::move(cwd);
  record.env = std::move(env);
  return allPiped("runInteractiveProcess", std::move(record));
}

// Blocks until the child has ended and returns its code; a handle already closed gives the stored
// code at once. Asynchronous exceptions are masked except inside restore, so the lock taken here
// is put back on each way out, by return or by throw. A second waiter stops at waitpidLock and
// then finds ClosedHandle.
rt::ExitCode waitForProcess(const ProcessHandle& h) {
  return rt::mask([&](rt::Restore restore) {
    h.waitpidLock.take();
    try {
      rt::ExitCode code = restore([&] {
        // Works on a copy instead of holding the state during the long wait, so that getPid and
        // terminateProcess can use the handle meanwhile.
        const ProcessHandleState state = h.phandle.read();
        if (auto* c = std::get_if<ClosedHandle>(&state)) return c->code;
        if (std::holds_alternative<OpenExtHandle>(state)) return rt::ExitFailure(-1);
        const rt::ExitCode e(waitInterruptibly(std::get<OpenHandle>(state).phdlProcessHandle));
        // The state is looked at again because it was not held during the wait. Only the caller
        // that turns OpenHandle into ClosedHandle gets closedHere as true, which keeps the
        // delegation from being ended twice.
        auto [result, closedHere] = modifyProcessHandle(h, [&](ProcessHandleState& s) {
          if (auto* c = std::get_if<ClosedHandle>(&s)) return std::pair(s, std::pair(c->code, false));
          if (std::holds_alternative<OpenExtHandle>(s))
            throw base::userError("waitForProcess(OpenExtHandle): this cannot happen");
          return std::pair(ProcessHandleState(ClosedHandle{e}), std::pair(e, true));
        });
        // May throw UserInterrupt when the child died of Ctrl-C. The code is already stored by
        // then, so a later call returns it, say -2, without throwing.
        if (closedHere && h.mb_delegate_ctlc) endDelegateControlC(result);
        return result;
      });
      h.waitpidLock.put(base::unit);
      return code;
    } catch (...) {
      h.waitpidLock.put(base::unit);
      throw;
    }
  });
}

// Asks without waiting for the child. An empty result means either that the child has not ended or
// that another thread holds waitpidLock, for instance in waitForProcess, so it is no proof that
// the child still runs.
std::optional<rt::ExitCode> getProcessExitCode(const ProcessHandle& h) {
  std::optional<rt::ExitCode> result;
  bool closedHere = false;
  const bool polled = rt::mask([&](rt::Restore restore) {
    if (!h.waitpidLock.tryTake()) return false;
    try {
      restore([&] {
        std::tie(result, closedHere) = modifyProcessHandle(h, [](ProcessHandleState& s) {
          using R = std::pair<std::optional<rt::ExitCode>, bool>;
          if (auto* c = std::get_if<ClosedHandle>(&s)) return std::pair(s, R(c->code, false));
          const pid_t pid = phdlProcessHandle(s);
          std::int32_t raw = 0;
          int rc;
          while ((rc = ::getProcessExitCode(pid, &raw)) < 0) {
            if (errno != EINTR) base::throwErrno("getProcessExitCode");
          }
          if (rc == 0) return std::pair(s, R(std::nullopt, false));
          const rt::ExitCode e(raw);
          return std::pair(ProcessHandleState(ClosedHandle{e}), R(e, true));
        });
      });
    } catch (...) {
      h.waitpidLock.put(base::unit);
      throw;
    }
    h.waitpidLock.put(base::unit);
    return true;
  });
  // Done after the lock is back, since this may throw UserInterrupt. This caller then gets no
  // code, but the handle keeps it for the next one.
  if (polled && result && closedHere && h.mb_delegate_ctlc) endDelegateControlC(*result);
  return result;
}

void terminateProcess(const ProcessHandle& h) {
  withProcessHandle(h, [](const ProcessHandleState& s) {
    if (std::holds_alternative<OpenExtHandle>(s))
      base::error("terminateProcess with OpenExtHandle should not happen on POSIX.");
    if (auto* o = std::get_if<OpenHandle>(&s)) ::terminateProcess(o->phdlProcessHandle);
  });
}

std::optional<pid_t> getPid(const ProcessHandle& h) {
  const ProcessHandleState s = h.phandle.read();
  if (auto* o = std::get_if<OpenHandle>(&s)) return o->phdlProcessHandle;
  return std::nullopt;
}

pid_t getCurrentPid() { return ::getpid(); }

void cleanupProcess(const CreatedProcess& created) {
  const auto& in = std::get<0>(created);
  const auto& out = std::get<1>(created);
  const auto& err = std::get<2>(created);
  const ProcessHandle& ph = std::get<3>(created);
  terminateProcess(ph);
  // Closing may still flush input to a child that is gone; the broken pipe this gives is expected
  // and must not stop the remaining steps.
  if (in) ignoreSigPipe([&] { rt::hClose(*in); });
  if (out) rt::hClose(*out);
  if (err) rt::hClose(*err);
  // Ended here at once and not at the reaping, which may come much later. The quiet handle
  // therefore has its delegation flag off, or waitForProcess would end the delegation a second
  // time; it shares both locks with ph, so other waiters still see the result.
  if (ph.mb_delegate_ctlc) stopDelegateControlC();
  // SIGTERM need not end the child: it is reaped whenever it ends, by a thread of its own.
  ProcessHandle quiet{ph.phandle, false, ph.waitpidLock};
  rt::forkIO([quiet] { waitForProcess(quiet); });
}

// Never returns: readCreate relies on this, since past these calls it would hand back the output
// of a failed command. With fun callCommand, command false, no arguments and code 1, the text is
// "callCommand: false (exit 1)".
void failedProcessError(const std::string& fun, std::u32string_view command, const std::vector<std::u32string>& args,
                        int code) {
  std::string where = fun + ": " + base::toUtf8(command);
  for (const auto& a : args) {
    where.push_back(' ');
    base::showStringLiteral(a, where);
  }
  where += " (exit " + std::to_string(code) + ")";
  throw base::IOError(base::IOErrorType::OtherError, std::move(where), "");
}

namespace {

void runToEnd(const std::string& fun, CreateProcess record, std::u32string_view command,
              const std::vector<std::u32string>& args) {
  // Makes this process ignore SIGINT and SIGQUIT while the child runs, so Ctrl-C is the child's to
  // handle; waitForProcess ends that.
  record.delegate_ctlc = true;
  const CreatedProcess created = createProcess_(fun, record);
  rt::ExitCode code = rt::ExitSuccess();
  try {
    code = waitForProcess(std::get<3>(created));
  } catch (...) {
    cleanupProcess(created);
    throw;
  }
  if (!code.isSuccess()) failedProcessError(fun, command, args, code.code());
}

rt::ExitCode systemLike(const std::string& fun, CreateProcess record) {
  record.delegate_ctlc = true;
  return waitForProcess(std::get<3>(createProcess_(fun, record)));
}

}  // namespace

void callProcess(std::u32string path, std::vector<std::u32string> args) {
  // The path and arguments are copied into the record, not moved, because runToEnd still needs
  // them for the error text.
  runToEnd("callProcess", proc(path, args), path, args);
}

void callCommand(std::u32string command) { runToEnd("callCommand", shell(command), command, {}); }

rt::ExitCode rawSystem(std::u32string path, std::vector<std::u32string> args) {
  return systemLike("rawSystem", proc(std::move(path), std::move(args)));
}

rt::ExitCode system(std::u32string command) {
  if (command.empty()) throw base::IOError(base::IOErrorType::InvalidArgument, "system", "null command");
  return systemLike("system", shell(std::move(command)));
}

// ---- capture ----

namespace {

// A bigger pipe means fewer wakeups of the feeder, the readers and the child per byte; where the
// system refuses, the pipe keeps its size.
int widenPipe(int fd) {
  ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  return fd;
}

// Huge pages for a large buffer: one fault per 2 MiB instead of per 4 KiB, which is most of what
// taking in a big output costs where faults are dear. Only the whole huge pages inside count.
void adviseHugePages(void* p, std::size_t n) {
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  if (n < 2 * huge) return;
  // Rounds the start up and the end down to 2 MiB. With p at 3 MiB and n of 6 MiB, from is 4 MiB
  // and to is 8 MiB, so two huge pages are advised and the ragged ends are left alone.
  const auto from = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(huge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Where a drained pipe's bytes gather: one anonymous mapping that grows by mremap, which moves
// page tables rather than bytes, so nothing is copied or faulted in twice until the one copy
// into the result.
class Gathered {
 public:
  Gathered() = default;
  // The destructor unmaps base_, so a copy would unmap the same memory twice.
  Gathered(const Gathered&) = delete;
  Gathered& operator=(const Gathered&) = delete;
  ~Gathered() {
    if (base_ != nullptr) ::munmap(base_, cap_);
  }
  // Valid until the next grow, which may move the mapping.
  char* room() { return base_ + used_; }
  std::size_t roomSize() const { return cap_ - used_; }
  void took(std::size_t n) { used_ += n; }
  // Makes room for more, doubling what is mapped.
  void grow(const char* fun, const std::string& name) {
    // 64 KiB at first, then 128 KiB, 256 KiB and so on, so that few calls are needed: the fifth
    // reaches 1 MiB.
    const std::size_t cap = cap_ == 0 ? std::size_t{64} << 10 : cap_ * 2;
    void* p = base_ == nullptr ? ::mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                               : ::mremap(base_, cap_, cap, MREMAP_MAYMOVE);
    // On failure base_ and cap_ still describe the old mapping, which mremap leaves in place, so
    // the destructor frees it.
    if (p == MAP_FAILED) base::throwErrno(fun, name);
    base_ = static_cast<char*>(p);
    cap_ = cap;
    adviseHugePages(base_, cap_);
  }
  std::string take() const {
    std::string out;
    out.reserve(used_);
    // The advice must come between reserve and append: the memory exists by then, and append is
    // what touches its pages and faults them in.
    adviseHugePages(out.data(), used_);
    out.append(base_, used_);
    return out;
  }

 private:
  char* base_ = nullptr;
  std::size_t cap_ = 0, used_ = 0;
};

// Reads the pipe to its end straight from the descriptor (the handle's own reads come 8 KiB at a
// time), waiting only in the runtime's interruptible wait and holding no handle lock, so that
// killing the reader frees everything.
std::string drain(const rt::Handle& h) {
  const int fd = widenPipe(*rt::hGetFdBlocking(h, "hGetContents"));
  // Non-blocking reads make an empty pipe give EAGAIN instead of holding the thread in the kernel,
  // away from the runtime's interruptible wait. The child's end of the pipe keeps its own mode, as
  // the two ends have separate flags.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) base::throwErrno("hGetContents", h.name());
  Gathered got;
  for (;;) {
    // Grows only when full, and so never calls read with a length of 0, whose result of 0 would
    // pass for the end of the pipe.
    if (got.roomSize() == 0) got.grow("hGetContents", h.name());
    const ssize_t n = ::read(fd, got.room(), got.roomSize());
    if (n > 0) {
      got.took(static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      rt::waitFd(fd, POLLIN);
    } else if (errno != EINTR) {
      base::throwErrno("hGetContents", h.name());
    }
  }
  return got.take();
}

struct Captured {
  rt::ExitCode code = rt::ExitSuccess();
  std::string out, err;
};

// Feeds the input while forked readers drain stdout (and stderr when `withErr`), then reaps.
Captured capture(const std::string& fun, CreateProcess record, bool withErr,
                 const std::function<void(const rt::Handle&)>& write) {
  record.std_in = record.std_out = CreatePipe{};
  if (withErr) record.std_err = CreatePipe{};
  const CreatedProcess created = createProcess_(fun, record);
  const auto& in = std::get<0>(created);
  const auto& out = std::get<1>(created);
  const auto& err = std::get<2>(created);
  const ProcessHandle& ph = std::get<3>(created);
  Captured c;
  try {
    if (!in) base::error(fun + ": Failed to get a stdin handle.");
    if (!out) base::error(fun + ": Failed to get a stdout handle.");
    if (withErr && !err) base::error(fun + ": Failed to get a stderr handle.");
    // Shared with the reader threads, so the string a reader writes to lives on even if an
    // exception leaves this frame early.
    auto outText = std::make_shared<std::string>();
    auto errText = std::make_shared<std::string>();
    auto feed = [&] {
      // Two separate filters: when the write fails because the child stopped reading, the close
      // must still happen. A child such as head that ends early is thus no error here.
      ignoreSigPipe([&] { write(*in); });
      ignoreSigPipe([&] { rt::hClose(*in); });
    };
    // The readers start before any input is written. Otherwise a child that fills its output pipe
    // would stop reading, the write would stall on a full stdin pipe, and both sides would wait
    // for ever.
    withForkWait([h = *out, outText] { *outText = drain(h); },
                 [&](const std::function<void()>& waitOut) {
                   if (!withErr) {
                     feed();
                     waitOut();
                     rt::hClose(*out);
                     return;
                   }
                   withForkWait([h = *err, errText] { *errText = drain(h); },
                                [&](const std::function<void()>& waitErr) {
                                  // The feed also closes stdin, which must come before waitOut: a
                                  // child that reads to the end of its input, like sort, ends its
                                  // output only after that.
                                  feed();
                                  waitOut();
                                  waitErr();
                                  rt::hClose(*out);
                                  rt::hClose(*err);
                                });
                 });
    c.code = waitForProcess(ph);
    c.out = std::move(*outText);
    c.err = std::move(*errText);
  } catch (...) {
    cleanupProcess(created);
    throw;
  }
  return c;
}

std::string readCreate(const CreateProcess& record, const std::function<void(const rt::Handle&)>& write) {
  Captured c = capture("readCreateProcess", record, false, write);
  if (!c.code.isSuccess()) {
    if (auto* s = std::get_if<ShellCommand>(&record.cmdspec))
      failedProcessError("readCreateProcess", s->command, {}, c.code.code());
    const auto& r = std::get<RawCommand>(record.cmdspec);
    failedProcessError("readCreateProcess", r.program, r.args, c.code.code());
  }
  return std::move(c.out);
}

// The returned function holds only a view, so the text must outlive it; here it runs within the
// same call that was given the input.
std::function<void(const rt::Handle&)> textWriter(std::u32string_view input) {
  return [input](const rt::Handle& h) {
    if (!input.empty()) rt::hPutStr(h, input);
  };
}
// Blocks SIGPIPE for this thread while the feed runs, so a vanished reader shows as EPIPE; a
// SIGPIPE that the feed raised is taken back, one that was pending before stays pending.
class SigPipeBlocked {
 public:
  SigPipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigPipeBlocked() {
    // Must come before the old mask returns, or the pending SIGPIPE would be delivered then and,
    // by default, end the process. The zero timeout takes the signal if it is there and does not
    // wait; only EINTR repeats the call.
    if (raised_ && !wasPending_) {
      const struct timespec zero = {0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void raised() { raised_ = true; }
  SigPipeBlocked(const SigPipeBlocked&) = delete;
  SigPipeBlocked& operator=(const SigPipeBlocked&) = delete;

 private:
  sigset_t pipe_, old_;
  bool wasPending_ = false, raised_ = false;
};

// Writes the bytes straight to the descriptor, as much as the pipe takes per call, waiting in
// the runtime's interruptible wait only when it is full (the handle's own writes wait before
// every PIPE_BUF bytes).
void feedBytes(const rt::Handle& h, std::string_view input) {
  const std::optional<int> got = rt::hGetFdBlocking(h, "hPutBuf");
  if (!got) {
    rt::hPutBuf(h, input.data(), input.size());
    return;
  }
  const int fd = widenPipe(*got);
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) base::throwErrno("hPutBuf", h.name());
  SigPipeBlocked blocked;
  const char* p = input.data();
  std::size_t left = input.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n >= 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      rt::waitFd(fd, POLLOUT);
    } else if (errno != EINTR) {
      // Kept before other calls can change errno. With EPIPE the write has also raised a SIGPIPE,
      // now pending, which the destructor takes back as the throw leaves this scope.
      const int err = errno;
      if (err == EPIPE) blocked.raised();
      base::throwErrno("hPutBuf", h.name(), err);
    }
  }
}

std::function<void(const rt::Handle&)> byteWriter(std::string_view input) {
  return [input](const rt::Handle& h) {
    if (!input.empty()) feedBytes(h, input);
  };
}

}  // namespace

std::u32string readCreateProcess(const CreateProcess& record, std::u32string_view input) {
  return rt::decodeCString(readCreate(record, textWriter(input)));
}
std::string readCreateProcess(const CreateProcess& record, std::string_view input) {
  return readCreate(record, byteWriter(input));
}
std::u32string readProcess(std::u32string path, std::vector<std::u32string> args, std::u32string_view input) {
  return readCreateProcess(proc(std::move(path), std::move(args)), input);
}
std::string readProcess(std::u32string path, std::vector<std::u32string> args, std::string_view input) {
  return readCreateProcess(proc(std::move(path), std::move(args)), input);
}

std::tuple<rt::ExitCode, std::u32string, std::u32string> readCreateProcessWithExitCode(const CreateProcess& record,
                                                                                       std::u32string_view input) {
  // A nonzero code is an ordinary result here and comes back with both texts; exceptions are left
  // for failures to start, feed or read the child.
  Captured c = capture("readCreateProcessWithExitCode", record, true, textWriter(input));
  return {c.code, rt::decodeCString(c.out), rt::decodeCString(c.err)};
}
std::tuple<rt::ExitCode, std::string, std::string> readCreateProcessWithExitCode(const CreateProcess& record,
                                                                                 std::string_view input) {
  Captured c = capture("readCreateProcessWithExitCode", record, true, byteWriter(input));
  return {c.code, std::move(c.out), std::move(c.err)};
}
std::tuple<rt::ExitCode, std::u32string, std::u32string> readProcessWithExitCode(std::u32string path,
                                                                                 std::vector<std::u32string> args,
                                                                                 std::u32string_view input) {
  return readCreateProcessWithExitCode(proc(std::move(path), std::move(args)), input);
}
std::tuple<rt::ExitCode, std::string, std::string> readProcessWithExitCode(std::u32string path,
                                                                           std::vector<std::u32string> args,
                                                                           std::string_view input) {
  return readCreateProcessWithExitCode(proc(std::move(path), std::move(args)), input);
}

}  // namespace process
