#include "base/standard_fds.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "base/own_thread.hpp"

// libc's own entry points under their other exported names, so that the program's calls, once
// they have taken the turn, reach libc and not these definitions again. close stays a
// cancellation point.
extern "C" int __close(int fd);
extern "C" int __dup2(int fd, int fd2) noexcept;

namespace {

struct Reservation {
  std::mutex turn;
  int standIns[3] = {-1, -1, -1};
  int count = 0;
};

// The turns this thread holds (reservations, and the program's calls on a standard number), and
// whether its fork took the turn. Counted before the turn is waited for, so that a signal handler
// run meanwhile on this thread never waits for its own thread. In the static block even where
// libbase is loaded late: a thread's first touch of them must not allocate outside the turn.
[[gnu::tls_model("initial-exec")]] constinit thread_local int depth = 0;
[[gnu::tls_model("initial-exec")]] constinit thread_local bool forkTookTurn = false;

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

// True when this call took the turn, false when this thread held it already.
bool takeTurn() {
  if (depth++ > 0) return false;
  reservation().turn.lock();
  return true;
}

void leaveTurn() {
  if (--depth == 0) reservation().turn.unlock();
}

// The turn without stand-ins, so that a closed number stays closed for the call to find. A thread
// in a reservation of its own holds the turn already (and finds a stand-in as it would nothing).
// Given back on every way out, a cancellation's unwinding included, with errno as the call left it.
struct Turn {
  Turn() { takeTurn(); }
  ~Turn() {
    const int err = errno;
    leaveTurn();
    errno = err;
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
};

template <class F>
int inATurn(F f) {
  const Turn turn;
  return f();
}

// The program's call, in a turn only when it touches a standard number.
template <class F>
int inATurnIf(bool touchesStandard, F call) {
  return touchesStandard ? inATurn(call) : call();
}

bool standard(int fd) { return fd >= 0 && fd <= 2; }

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

bool isStandIn(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_PATH) != 0;
}

}  // namespace

extern "C" void base_reserve_standard_fds(void) {
  if (!takeTurn()) return;
  if (!isClosed(0) && !isClosed(1) && !isClosed(2)) return;
  Reservation& r = reservation();
  // Each stand-in takes the lowest free number, so they fill the closed standard numbers until
  // one lands above 2, which is not needed.
  while (r.count < 3) {
    const int standIn = ::open("/", O_PATH | O_CLOEXEC);
    if (standIn < 0) break;
    if (standIn > 2) {
      __close(standIn);
      break;
    }
    r.standIns[r.count++] = standIn;
  }
}

extern "C" void base_release_standard_fds(void) {
  const int saved = errno;
  if (depth == 1) {
    // The program's own dup2 or close on these numbers waits for the turn (below), so nothing
    // can replace a stand-in between the look and the close.
    Reservation& r = reservation();
    for (int i = 0; i < r.count; ++i)
      if (isStandIn(r.standIns[i])) __close(r.standIns[i]);
    r.count = 0;
  }
  leaveTurn();
  errno = saved;
}

extern "C" int base_above_standard_fd(int fd) {
  if (!standard(fd)) return fd;
  // The copy keeps the close-on-exec flag: a pipe made to be inherited must stay inheritable.
  const int fdFlags = ::fcntl(fd, F_GETFD);
  const int copy = ::fcntl(fd, fdFlags >= 0 && (fdFlags & FD_CLOEXEC) == 0 ? F_DUPFD : F_DUPFD_CLOEXEC, 3);
  const int err = errno;
  __close(fd);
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
  if (fds[0] >= 0) __close(fds[0]);
  if (fds[1] >= 0) __close(fds[1]);
  errno = err;
  return -1;
}

namespace base {

int copyStandardFd(int fd) noexcept {
  return inATurn([fd] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); });
}

int closeStandardFd(int fd) noexcept {
  return inATurn([fd] { return __close(fd); });
}

namespace {

struct ThreadStart {
  void* (*start)(void*);
  void* arg;
};

// The new thread's first calls to the allocator, in a reservation: they find or make its arena
// and cache, where the C library may open a file (the number of CPUs, which bounds the arenas).
// The record's free comes first, then an allocation of the thread's own, kept from being elided.
void* startInReservation(void* record) {
  ThreadStart s;
  {
    const StandardFdsReserved reserved;
    s = *static_cast<ThreadStart*>(record);
    std::free(record);
    void* volatile first = std::malloc(1);
    std::free(first);
  }
  return s.start(s.arg);
}

}  // namespace

int ownThread(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) noexcept {
  (void)reservation();  // made here if not yet, not as the new thread's first allocation
  auto* record = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
  if (record == nullptr) return EAGAIN;
  *record = {start, arg};
  const int rc = pthread_create(thread, attr, &startInReservation, record);
  if (rc != 0) std::free(record);
  return rc;
}

void detail::ownDetachedThread(void* (*run)(void*), void* job) {
  pthread_t thread;
  if (const int rc = ownThread(&thread, nullptr, run, job); rc != 0)
    // The message comes from the C library's catalogue, a file it may open in the program's locale.
    throw [rc] {
      const StandardFdsReserved reserved;
      return std::system_error(rc, std::generic_category(), "ownDetachedThread");
    }();
  pthread_detach(thread);
}

}  // namespace base

// The program's own calls that put a file on a standard number or free one take the turn, so
// that none lands inside a reservation: a stand-in is never closed after the program replaced it,
// and a number the program frees is never filled by a library's descriptor that the program's
// next dup2 would then destroy. Every other number passes straight through; the calls inside libc
// (fclose, freopen, posix_spawn's child) do not come here.

extern "C" FAMILY_EXPORT int close(int fd) {
  return inATurnIf(standard(fd), [fd] { return __close(fd); });
}

extern "C" FAMILY_EXPORT int dup2(int fd, int fd2) noexcept {
  return inATurnIf(standard(fd) || standard(fd2), [=] { return __dup2(fd, fd2); });
}

extern "C" FAMILY_EXPORT int dup3(int fd, int fd2, int flags) noexcept {
  return inATurnIf(standard(fd) || standard(fd2),
                   [=] { return static_cast<int>(::syscall(SYS_dup3, fd, fd2, flags)); });
}

extern "C" FAMILY_EXPORT int close_range(unsigned int first, unsigned int last, int flags) noexcept {
  return inATurnIf(first <= 2 && last >= first,
                   [=] { return static_cast<int>(::syscall(SYS_close_range, first, last, flags)); });
}
