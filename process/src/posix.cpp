// The creation step: the record becomes the spawner's C arguments under the spawn lock.
#include "process/posix.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "base/standard_fds.hpp"
#include "base/unicode.hpp"
#include "process/spawn.h"
#include "rt/io_encoding.hpp"

namespace process {

namespace {

// Every spawner call in the process runs under this lock: the spawner blocks signals for the
// calling thread and relies on one error pipe at a time.
std::mutex& spawnLock() {
  // Never destroyed, so a thread that spawns while statics are being torn down at exit still finds
  // a live mutex.
  static std::mutex* m = new std::mutex;
  return *m;
}

// One per process, as signal actions are. The lock guards the rest; oldInt and oldQuit hold what
// to put back and mean something only while count is above 0.
struct Delegation {
  std::mutex lock;
  long count = 0;
  struct sigaction oldInt {};
  struct sigaction oldQuit {};
};
Delegation& delegation() {
  static Delegation* d = new Delegation;
  return *d;
}

// The pointers lead into the strings, which must outlive the result and not be changed meanwhile;
// the null at the end is how C code finds the length.
std::vector<char*> cArray(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

void withCEnvironment(const Environment& pairs, const std::function<void(char* const*)>& act) {
  std::vector<std::string> strings;
  strings.reserve(pairs.size());
  for (const auto& [name, value] : pairs) strings.push_back(rt::encodeCString(name + U"=" + value));
  auto array = cArray(strings);
  act(array.data());
}

ProcessHandle mkProcessHandle(pid_t pid, bool delegating) {
  return ProcessHandle{rt::MVar<ProcessHandleState>(OpenHandle{pid}), delegating, rt::MVar<base::Unit>(base::unit)};
}

void startDelegateControlC() {
  Delegation& d = delegation();
  std::lock_guard g(d.lock);
  // Only the first start touches the signal actions. A second one would read back SIG_IGN as the
  // old action and save that, and the real old ones would be lost.
  if (d.count > 0) {
    ++d.count;
    return;
  }
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  struct sigaction oldInt {
  }, oldQuit{};
  if (::sigaction(SIGINT, &ign, &oldInt) < 0) base::throwErrno("startDelegateControlC");
  if (::sigaction(SIGQUIT, &ign, &oldQuit) < 0) {
    const int e = errno;
    ::sigaction(SIGINT, &oldInt, nullptr);
    base::throwErrno("startDelegateControlC", std::nullopt, e);
  }
  // Stored only once both calls have succeeded, so a failed start leaves count at 0 and nothing to
  // undo.
  d.oldInt = oldInt;
  d.oldQuit = oldQuit;
  d.count = 1;
}

void stopDelegateControlC() {
  Delegation& d = delegation();
  std::lock_guard g(d.lock);
  if (d.count == 0) return;
  if (d.count > 1) {
    --d.count;
    return;
  }
  if (::sigaction(SIGINT, &d.oldInt, nullptr) < 0) base::throwErrno("stopDelegateControlC");
  if (::sigaction(SIGQUIT, &d.oldQuit, nullptr) < 0) base::throwErrno("stopDelegateControlC");
  // Set last: if a sigaction call throws, count stays 1 and a later stop tries again.
  d.count = 0;
}

void endDelegateControlC(const rt::ExitCode& code) {
  stopDelegateControlC();
  // A code of -2, for SIGINT, raises the interrupt here, after the old actions are back; a child
  // that exits by itself with 130 does not.
  if (code.code() == -SIGINT || code.code() == -SIGQUIT) throw rt::UserInterrupt();
}

ProcRetHandles createProcess_Internal(const std::string& fun, const CreateProcess& record) {
  std::u32string program;
  std::vector<std::u32string> args;
  if (auto* s = std::get_if<ShellCommand>(&record.cmdspec)) {
    program = U"/bin/sh";
    args = {U"-c", s->command};
  } else {
    const auto& r = std::get<RawCommand>(record.cmdspec);
    program = r.program;
    args = r.args;
  }
  return withFilePathException(program, [&]() -> ProcRetHandles {
    std::int32_t slots[3] = {-1, -1, -1};
    const char* failedStep = nullptr;
    std::vector<std::string> envStrings;
    std::vector<char*> envArray;
    if (record.env) {
      for (const auto& [name, value] : *record.env) envStrings.push_back(rt::encodeCString(name + U"=" + value));
      // Built after the last push_back, since a growing vector moves its strings and would leave
      // the pointers dangling.
      envArray = cArray(envStrings);
    }
    std::optional<std::string> cwd;
    if (record.cwd) cwd = rt::encodeCString(*record.cwd);
    std::optional<std::uint32_t> gid = record.child_group, uid = record.child_user;
    std::vector<std::string> argStrings;
    argStrings.reserve(args.size() + 1);
    // This first entry is also the name that the spawner looks up: with no slash in it, it is
    // searched for along PATH.
    argStrings.push_back(rt::encodeCString(program));
    for (const auto& a : args) argStrings.push_back(rt::encodeCString(a));
    auto argv = cArray(argStrings);

    // A code of -1 asks the spawner for a pipe, -2 closes the stream, and other values are
    // descriptors for the child to use.
    const std::int32_t inCode = mbFd(fun, fd_stdin, record.std_in);
    const std::int32_t outCode = mbFd(fun, fd_stdout, record.std_out);
    const std::int32_t errCode = mbFd(fun, fd_stderr, record.std_err);
    const std::int32_t flags = (record.close_fds ? SPAWN_CLOSE_FDS : 0) | (record.create_group ? SPAWN_NEW_GROUP : 0) |
                               (record.new_session ? SPAWN_NEW_SESSION : 0) |
                               (record.delegate_ctlc ? SPAWN_RESET_INT_QUIT : 0);

    // Comes before the spawn, so that Ctrl-C cannot hit this process between the child's start and
    // the ignoring. It follows the conversions above, so an exception in them leaves no delegation
    // behind.
    if (record.delegate_ctlc) startDelegateControlC();
    std::int32_t pid;
    int err;
    {
      std::lock_guard g(spawnLock());
      pid = ::runInteractiveProcess(argv.data(), cwd ? cwd->c_str() : nullptr, record.env ? envArray.data() : nullptr,
                                    inCode, outCode, errCode, &slots[0], &slots[1], &slots[2], gid ? &*gid : nullptr,
                                    uid ? &*uid : nullptr, flags, &failedStep);
      // Read before anything else, such as unlocking or stopDelegateControlC, can change it.
      err = errno;
    }
    if (pid == -1) {
      // No handle exists whose wait would end the delegation, so it is ended here.
      if (record.delegate_ctlc) stopDelegateControlC();
      std::string step = failedStep ? failedStep : "";
      throw base::errnoToIOError(fun + ": " + step, std::nullopt, err);
    }
    // The pipe ends become handles at once, so that a failure below still closes them.
    auto hIn = mbPipe(record.std_in, &slots[0], rt::IOMode::WriteMode);
    auto hOut = mbPipe(record.std_out, &slots[1], rt::IOMode::ReadMode);
    auto hErr = mbPipe(record.std_err, &slots[2], rt::IOMode::ReadMode);
    return ProcRetHandles{std::move(hIn), std::move(hOut), std::move(hErr), mkProcessHandle(pid, record.delegate_ctlc)};
  });
}

void interruptProcessGroupOfInternal(const ProcessHandle& h) {
  withProcessHandle(h, [](const ProcessHandleState& s) {
    auto* o = std::get_if<OpenHandle>(&s);
    if (!o) return;
    // A child with no group of its own is in this process's group, and the signal then reaches
    // this process too.
    const pid_t group = ::getpgid(o->phdlProcessHandle);
    if (group < 0) base::throwErrno("interruptProcessGroupOf");
    if (::killpg(group, SIGINT) < 0) base::throwErrno("interruptProcessGroupOf");
  });
}

std::pair<std::int32_t, std::int32_t> createPipeInternalFd() {
  int p[2];
  if (base::ownPipe(p, 0) < 0) base::throwErrno("createPipe");
  return {p[0], p[1]};
}

std::pair<rt::Handle, rt::Handle> createPipeInternal() {
  auto [r, w] = createPipeInternalFd();
  auto hr = rt::mkFdHandle(r, "fd:" + std::to_string(r), rt::IOMode::ReadMode);
  auto hw = rt::mkFdHandle(w, "fd:" + std::to_string(w), rt::IOMode::WriteMode);
  return {hr, hw};
}

std::u32string translateInternal(std::u32string_view word) {
  if (word.empty()) return U"''";
  auto good = [](char32_t c) {
    using G = base::GeneralCategory;
    switch (base::generalCategory(c)) {
      case G::UppercaseLetter:
      case G::LowercaseLetter:
      case G::TitlecaseLetter:
      case G::ModifierLetter:
      case G::OtherLetter:
      case G::DecimalNumber:
      case G::LetterNumber:
      case G::OtherNumber:
        return true;
      default:
        return c == U'-' || c == U'_' || c == U'.' || c == U',' || c == U'/';
    }
  };
  bool allGood = true;
  for (char32_t c : word) allGood = allGood && good(c);
  if (allGood) return std::u32string(word);
  std::u32string out = U"'";
  for (char32_t c : word) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new one opened: it's becomes 'it'\''s'.
    if (c == U'\'')
      out += U"'\\''";
    else
      out.push_back(c);
  }
  out.push_back(U'\'');
  return out;
}

}  // namespace process
