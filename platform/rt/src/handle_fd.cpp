// The device side of handles: reading and writing descriptors and devices, SIGPIPE-free writes,
// waiting for a descriptor.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "base/standard_fds.hpp"
#include "handle_state.hpp"
#include "rt/detail/block.hpp"
#include "rt/io_wait.hpp"

namespace rt {

short waitFd(int fd, short events, int timeoutMs) {
  if (timeoutMs < 0) return detail::waitFd(fd, events);
  return detail::waitFd(fd, events, detail::Clock::now() + std::chrono::milliseconds(timeoutMs));
}

namespace detail {

namespace {

constexpr std::size_t kReadChunk = 8192;

// A write that cannot raise SIGPIPE: SIGPIPE is blocked in this thread around the call, and a
// SIGPIPE the call made pending is taken back before the old mask returns. A SIGPIPE that was
// already pending before stays pending. This leaves the process's disposition alone, so it is
// safe in a library, and send(MSG_NOSIGNAL) would cover only sockets.
ssize_t writeNoSigpipe(int fd, const char* p, std::size_t n) {
  sigset_t pipeSet, old, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigemptyset(&pending);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  const ssize_t r = ::write(fd, p, n);
  const int err = errno;
  if (r < 0 && err == EPIPE && !wasPending) {
    const struct timespec zero = {0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return r;
}

}  // namespace

void handleError(const HandleState& s, base::IOErrorType t, std::string op, std::string desc) {
  throw base::IOError(t, std::move(op), std::move(desc), s.name, 0, "{handle: " + s.name + "}");
}

void handleErrno(const HandleState& s, std::string op, int err) {
  throw base::errnoToIOError(std::move(op), s.name, err).withHandle("{handle: " + s.name + "}");
}

FdUse::FdUse(const HandleState& s, const char* op) : fd_(s.fd), copy_(s.guarded) {
  if (!copy_) return;
  fd_ = base::copyStandardFd(s.fd);
  if (fd_ < 0) handleErrno(s, op, errno);
}

FdUse::~FdUse() {
  if (copy_) ::close(fd_);
}

void writeDevice(HandleState& s, const char* op, const char* p, std::size_t n, std::size_t& done) {
  if (s.device) {
    s.device->write(p, n);
    done += n;
    return;
  }
  const FdUse use(s, op);
  const int fd = use.fd();
  while (n > 0) {
    // A blocking descriptor is written only once it is ready, and to a pipe no more than it takes
    // at once, so the wait stays the interruptible poll and not the write.
    std::size_t chunk = n;
    if (!s.nonBlocking && !s.isRegular) {
      waitFd(fd, POLLOUT);
      if (s.mayPipe && chunk > PIPE_BUF) chunk = PIPE_BUF;
    }
    const ssize_t w = s.mayPipe ? writeNoSigpipe(fd, p, chunk) : ::write(fd, p, chunk);
    if (w >= 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      done += static_cast<std::size_t>(w);
      continue;
    }
    const int err = errno;
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      waitFd(fd, POLLOUT);
      continue;
    }
    handleErrno(s, op, err);
  }
}

void flushWrite(HandleState& s, const char* op) {
  if (s.wbuf.empty()) return;
  std::size_t done = 0;
  try {
    writeDevice(s, op, s.wbuf.data(), s.wbuf.size(), done);
  } catch (const base::IOError& e) {
    // Nothing will ever read what a vanished reader did not take, nor what was meant for a
    // descriptor that is not open: kept, it would land in whatever the program puts on that
    // number next (a file of its own on a standard number it had closed). Any other failure keeps
    // the bytes not yet written for a later try.
    if (e.errnoValue() == EPIPE || e.errnoValue() == EBADF) done = s.wbuf.size();
    s.wbuf.erase(0, done);
    throw;
  } catch (...) {
    s.wbuf.erase(0, done);  // interrupted: what went out is not sent twice
    throw;
  }
  s.wbuf.clear();
}

std::size_t fillRead(HandleState& s, const char* op, std::size_t& cur) {
  if (s.mode == IOMode::ReadWriteMode) flushWrite(s, op);
  if (s.rpos > 0) {
    s.rbuf.erase(0, s.rpos);
    cur -= s.rpos;
    s.rpos = 0;
  }
  const std::size_t old = s.rbuf.size();
  s.rbuf.resize(old + kReadChunk);
  char* dst = s.rbuf.data() + old;
  std::size_t got = 0;
  try {
    if (s.device) {
      got = s.device->read(dst, kReadChunk);
    } else {
      const FdUse use(s, op);
      const int fd = use.fd();
      for (;;) {
        if (!s.nonBlocking && !s.isRegular) waitFd(fd, POLLIN);
        const ssize_t r = ::read(fd, dst, kReadChunk);
        if (r >= 0) {
          got = static_cast<std::size_t>(r);
          break;
        }
        const int err = errno;
        if (err == EINTR) continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
          waitFd(fd, POLLIN);
          continue;
        }
        handleErrno(s, op, err);
      }
    }
  } catch (...) {
    s.rbuf.resize(old);
    throw;
  }
  s.rbuf.resize(old + got);
  return got;
}

void flushDirect(HandleState& s, bool wait) {
  const char* p = s.wbuf.data();
  std::size_t n = s.wbuf.size();
  const int fd = s.guarded ? base::copyStandardFd(s.fd) : s.fd;
  while (n > 0 && fd >= 0) {
    std::size_t chunk = n;
    if (!s.isRegular) {
      struct pollfd pf = {fd, POLLOUT, 0};
      const int r = ::poll(&pf, 1, wait ? -1 : 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || !(pf.revents & POLLOUT)) break;
      if (s.mayPipe && chunk > PIPE_BUF) chunk = PIPE_BUF;
    }
    const ssize_t w = s.mayPipe ? writeNoSigpipe(fd, p, chunk) : ::write(fd, p, chunk);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  if (s.guarded && fd >= 0) ::close(fd);
  s.wbuf.clear();
}

HandleState::~HandleState() {
  if (status == HandleStatus::Closed) return;
  // The failure of a last write has nobody left to tell.
  try {
    if (!device)
      flushDirect(*this, false);
    else if (!wbuf.empty())  // a device that is only read is never written
      device->write(wbuf.data(), wbuf.size());
  } catch (...) {
  }
  if (!finaliser) return;
  if (device) {
    try {
      device->close();
    } catch (...) {
    }
  } else {
    ::close(fd);
  }
}

}  // namespace detail
}  // namespace rt
