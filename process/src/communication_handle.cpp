// Pipes whose far end goes to a child by number.
#include "process/communication_handle.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/standard_fds.hpp"
#include "process/interface.hpp"

namespace process {

// Makes pipes with one end held here as a handle and the other left as a bare number for a child,
// and runs a child over two of them. createCommunicationPipe makes the pipe and wraps our end
// through useCommunicationHandle. runCommunicating needs its order: both pipes exist before the
// start, the child's ends are closed here right after it, and the exit code is collected once
// writing and reading are done.
rt::Handle useCommunicationHandle(bool, CommunicationHandle h) {
  const int flags = ::fcntl(h.fd, F_GETFL);
  if (flags < 0) base::throwErrno("useCommunicationHandle");
  rt::IOMode mode = rt::IOMode::ReadMode;
  // Write-only with O_APPEND gives AppendMode; O_RDWR gives ReadWriteMode whether or not O_APPEND
  // is set; read-only keeps the initial ReadMode.
  switch (flags & O_ACCMODE) {
    case O_WRONLY:
      mode = flags & O_APPEND ? rt::IOMode::AppendMode : rt::IOMode::WriteMode;
      break;
    case O_RDWR:
      mode = rt::IOMode::ReadWriteMode;
      break;
    default:
      break;
  }
  rt::FdHandleOptions o;
  o.encoding = std::nullopt;
  o.finaliser = false;
  o.nonBlocking = true;
  return rt::mkFdHandle(h.fd, "<file descriptor: " + std::to_string(h.fd) + ">", mode, o);
}

rt::Handle openCommunicationHandleRead(CommunicationHandle h) { return useCommunicationHandle(true, h); }
rt::Handle openCommunicationHandleWrite(CommunicationHandle h) { return useCommunicationHandle(false, h); }
// Closed directly: a handle would first switch the descriptor to non-blocking mode, and a child
// that inherited it shares that mode, so its blocking reads would start failing with EAGAIN.
void closeCommunicationHandle(CommunicationHandle h) {
  // EINTR counts as closed: on Linux the number is already released, and a retry could close a
  // descriptor another thread has just opened.
  if (::close(h.fd) < 0 && errno != EINTR)
    base::throwErrno("hClose", "<file descriptor: " + std::to_string(h.fd) + ">");
}

std::pair<rt::Handle, CommunicationHandle> createCommunicationPipe(bool swap, bool) {
  int p[2];
  if (base::ownPipe(p, 0) < 0) base::throwErrno("createPipe");
  // p[0] is the read end and p[1] the write end, so swap = true keeps p[1] here and hands out
  // p[0].
  const int ours = swap ? p[1] : p[0];
  const int theirs = swap ? p[0] : p[1];
  const int fl = ::fcntl(ours, F_GETFD);
  // If a child inherited our write end, it would hold its own input open and never read end of
  // file.
  if (fl < 0 || ::fcntl(ours, F_SETFD, fl | FD_CLOEXEC) < 0) {
    // Saved first, because the closes may overwrite errno.
    const int e = errno;
    ::close(p[0]);
    ::close(p[1]);
    base::throwErrno("setFdOption", std::nullopt, e);
  }
  return {useCommunicationHandle(!swap, CommunicationHandle{ours}), CommunicationHandle{theirs}};
}

std::pair<rt::Handle, CommunicationHandle> createWeReadTheyWritePipe() { return createCommunicationPipe(false, false); }

std::pair<CommunicationHandle, rt::Handle> createTheyReadWeWritePipe() {
  auto [ours, theirs] = createCommunicationPipe(true, false);
  // Swapped so that the read end comes first, as in the pipe itself.
  return {theirs, ours};
}

namespace detail {

rt::ExitCode runCommunicating(const std::function<CreateProcess(CommunicationHandle, CommunicationHandle)>& makeRecord,
                              const std::function<void(const rt::Handle&)>& read,
                              const std::function<void(const rt::Handle&)>& write) {
  auto [theirRead, ourWrite] = createTheyReadWeWritePipe();
  const rt::Handle ourW = ourWrite;
  const CommunicationHandle tR = theirRead;
  std::optional<std::pair<rt::Handle, CommunicationHandle>> other;
  // Tells the catch block whether the child's two ends still have to be closed there.
  bool theirsOpen = true;
  try {
    other = createWeReadTheyWritePipe();
    const rt::Handle ourR = other->first;
    const CommunicationHandle tW = other->second;
    return withCreateProcess(makeRecord(tR, tW), [&](const auto&, const auto&, const auto&, const ProcessHandle& ph) {
      // Cleared before the closes, so a raise from them cannot make the catch block close the same
      // numbers again.
      theirsOpen = false;
      // A copy of the write end kept here would stop our reader from ever seeing end of file.
      closeCommunicationHandle(tW);
      closeCommunicationHandle(tR);
      // Reading runs beside the writing; otherwise a child blocked on a full output pipe and a
      // parent blocked on a full input pipe would wait for each other.
      withForkWait([&read, ourR] { read(ourR); },
                   [&](const std::function<void()>& wait) {
                     ignoreSigPipe([&] { write(ourW); });
                     // Ends the child's input, so it must precede wait(): a child that reads to
                     // the end first would otherwise never finish its output.
                     ignoreSigPipe([&] { rt::hClose(ourW); });
                     wait();
                     rt::hClose(ourR);
                   });
      return waitForProcess(ph);
    });
  } catch (...) {
    // Our ends have no finaliser, and the child's ends are still ours until the child started.
    ignoreSigPipe([&] { rt::hClose(ourW); });
    if (other) rt::hClose(other->first);
    // Plain close reports failure by its result, so the exception being handled is the one that
    // goes on.
    if (theirsOpen) {
      ::close(tR.fd);
      if (other) ::close(other->second.fd);
    }
    throw;
  }
}

}  // namespace detail

}  // namespace process
