#include "base/standard_fds.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {

struct Reservation {
  std::mutex turn;
  int standIns[3] = {-1, -1, -1};
  int count = 0;
};

// This thread's reservations now open, and whether its fork took the turn.
constinit thread_local int depth = 0;
constinit thread_local bool forkTookTurn = false;

Reservation& reservation();

void beforeFork() {
  if (depth > 0) return;  // this thread holds the turn already
  reservation().turn.lock();
  forkTookTurn = true;
}

void afterFork() {
  if (!forkTookTurn) return;
  forkTookTurn = false;
  reservation().turn.unlock();
}

// Never destroyed: threads may still make descriptors while the program exits.
Reservation& reservation() {
  static Reservation* r = [] {
    auto* made = new Reservation;
    pthread_atfork(beforeFork, afterFork, afterFork);
    return made;
  }();
  return *r;
}

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

bool isStandIn(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_PATH) != 0;
}

}  // namespace

extern "C" void base_reserve_standard_fds(void) {
  if (depth++ > 0) return;
  Reservation& r = reservation();
  r.turn.lock();
  if (!isClosed(0) && !isClosed(1) && !isClosed(2)) return;
  // Each stand-in takes the lowest free number, so they fill the closed standard numbers until
  // one lands above 2, which is not needed.
  while (r.count < 3) {
    const int standIn = ::open("/", O_PATH | O_CLOEXEC);
    if (standIn < 0) break;
    if (standIn > 2) {
      ::close(standIn);
      break;
    }
    r.standIns[r.count++] = standIn;
  }
}

extern "C" void base_release_standard_fds(void) {
  if (--depth > 0) return;
  const int saved = errno;
  Reservation& r = reservation();
  for (int i = 0; i < r.count; ++i)
    if (isStandIn(r.standIns[i])) ::close(r.standIns[i]);
  r.count = 0;
  r.turn.unlock();
  errno = saved;
}

extern "C" int base_above_standard_fd(int fd) {
  if (fd < 0 || fd > 2) return fd;
  // The copy keeps the close-on-exec flag: a pipe made to be inherited must stay inheritable.
  const int fdFlags = ::fcntl(fd, F_GETFD);
  const int copy = ::fcntl(fd, fdFlags >= 0 && (fdFlags & FD_CLOEXEC) == 0 ? F_DUPFD : F_DUPFD_CLOEXEC, 3);
  const int err = errno;
  ::close(fd);
  errno = err;
  return copy;
}

extern "C" int base_own_pipe2(int fds[2], int flags) {
  base::StandardFdsReserved reserved;
  int made[2];
  if (::pipe2(made, flags) < 0) return -1;
  fds[0] = base_above_standard_fd(made[0]);
  fds[1] = base_above_standard_fd(made[1]);
  if (fds[0] >= 0 && fds[1] >= 0) return 0;
  const int err = errno;
  if (fds[0] >= 0) ::close(fds[0]);
  if (fds[1] >= 0) ::close(fds[1]);
  errno = err;
  return -1;
}

namespace {

// The turn without stand-ins, so that a closed number stays closed for the call to find. A thread
// in a reservation of its own holds the turn already (and finds a stand-in as it would nothing).
template <class F>
int inATurn(F f) {
  if (depth > 0) return f();
  std::lock_guard<std::mutex> g(reservation().turn);
  return f();
}

}  // namespace

namespace base {

int copyStandardFd(int fd) noexcept {
  return inATurn([fd] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); });
}

int closeStandardFd(int fd) noexcept {
  return inATurn([fd] { return ::close(fd); });
}

}  // namespace base
