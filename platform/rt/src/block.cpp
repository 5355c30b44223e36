// Parking, waking and the delivery of asynchronous exceptions.
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>

#include "base/own_thread.hpp"
#include "base/standard_fds.hpp"
#include "rt/detail/block.hpp"
#include "thread_state.hpp"

namespace rt::detail {

namespace {

void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen, const timespec* rel) noexcept {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, rel, nullptr, 0);
}
void futexWake(std::atomic<std::uint32_t>& word) noexcept {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool deliverableNow(const ThreadState& me, bool blocked) noexcept {
  if (!me.hasPending.load()) return false;
  auto m = static_cast<MaskingState>(me.mask.load(std::memory_order_relaxed));
  return m == MaskingState::Unmasked || (blocked && m == MaskingState::MaskedInterruptible);
}

// The time left until `deadline`; false when it has passed.
bool remaining(Clock::time_point deadline, timespec& ts) noexcept {
  auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return false;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return true;
}

}  // namespace

std::optional<Clock::time_point> deadlineAfter(std::int64_t us) noexcept {
  using namespace std::chrono;
  auto now = Clock::now();
  auto room = duration_cast<microseconds>(Clock::time_point::max() - now).count();
  if (us >= room) return std::nullopt;
  return now + microseconds(us);
}

void wake(ThreadState& t) noexcept {
  t.wakeSeq.fetch_add(1);
  futexWake(t.wakeSeq);
  if (t.inFdWait.load()) {
    std::uint64_t one = 1;
    // Every waker holds a reference to t, and the fd lives as long as the record.
    [[maybe_unused]] auto n = ::write(t.wakeFd, &one, sizeof one);
  }
}

namespace {
struct ParkedFlag {
  explicit ParkedFlag(ThreadState& t) : t(t) { t.parked.store(true, std::memory_order_relaxed); }
  ~ParkedFlag() { t.parked.store(false, std::memory_order_relaxed); }
  ThreadState& t;
};
}  // namespace

namespace {
// Set in a waiter's state while its thread counts as blocked in a cell wait; whoever takes the
// state off Waiting counts the thread as running again.
constexpr int kCounted = 0x100;
}  // namespace

int park(Waiter& w, std::optional<Clock::time_point> deadline) {
  ThreadState& me = *w.thread;
  ParkedFlag flag(me);
  for (;;) {
    std::uint32_t seen = me.wakeSeq.load();
    int s = w.state.load(std::memory_order_acquire);
    if ((s & ~kCounted) != Waiting) return s;
    if (deliverableNow(me, true)) return Interrupted;
    timespec ts;
    if (deadline) {
      if (!remaining(*deadline, ts)) return TimedOut;
      futexWait(me.wakeSeq, seen, &ts);
    } else {
      futexWait(me.wakeSeq, seen, nullptr);
    }
  }
}

// ---- Threads blocked for ever
//
// `running` counts the threads rt knows (from their record's creation to their end) that are not
// asleep in a cell wait. Every transient error in it is an excess: a thread is counted as running
// again before its wait is taken off Waiting, and counted as blocked only after its state says so.
// A thread that parks on an unreachable cell (no handle beyond the blocked threads') becomes a
// suspect; when `running` falls to 0 with suspects present, nothing rt knows can ever act on any
// cell again, and the detector thread ends the newest suspect's wait with BlockedIndefinitely. One
// at a time: that thread's handler may well wake the others.
//
// That holds only when no thread beyond those rt accounts for exists: a thread rt does not know may
// use the only handle by reference. `accounted` counts the OS threads rt knows of (threads with a
// record, rt's own threads, declared bystanders); before reporting, the detector compares it with
// the process's thread count, and while they differ it looks again later, backing off.

namespace {

struct Suspect {
  ThreadState* thread;
  Blockable* on;
  Suspect* next = nullptr;
  Suspect* prev = nullptr;
  bool listed = false;
};

struct Detector {
  std::atomic<long> running{0};
  std::atomic<long> accounted{0};
  std::atomic<int> suspects{0};
  std::atomic<std::uint32_t> signal{0};
  std::mutex m;  // guards the list and `started`; held while a suspect is reported
  Suspect* newest = nullptr;
  bool started = false;
};
Detector& detector() {
  static Detector* d = new Detector;  // its thread uses it until exit: never destroyed
  return *d;
}

void signalDetector(Detector& d) noexcept {
  if (d.suspects.load() == 0) return;
  d.signal.fetch_add(1);
  futexWake(d.signal);
}

#if defined(__SANITIZE_THREAD__)
#define RT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RT_TSAN 1
#endif
#endif
#ifdef RT_TSAN
constexpr long kToolThreads = 1;  // ThreadSanitizer's background thread
#else
constexpr long kToolThreads = 0;
#endif

// The process's OS threads (-1 when unknown), from /proc/self/stat: field 20, after the command
// name, which may hold spaces and parentheses.
long osThreads() noexcept {
  const int fd = base::ownFd([] { return ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return -1;
  char buf[1024];
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return -1;
  buf[n] = '\0';
  char* p = std::strrchr(buf, ')');
  if (!p) return -1;
  // after ')': field 3 (state) ... field 20 (num_threads)
  for (int field = 2; field < 20; ++field) {
    p = std::strchr(p + 1, ' ');
    if (!p) return -1;
  }
  char* end = nullptr;
  long v = std::strtol(p + 1, &end, 10);
  return end == p + 1 ? -1 : v;
}

// false when a suspect was held back because some thread is not accounted for.
bool scanSuspects(Detector& d) {
  std::lock_guard<std::mutex> g(d.m);
  if (d.running.load() > 0) return true;
  for (Suspect* s = d.newest; s; s = s->next)
    if (s->on->unreachable()) {
      long n = osThreads();
      if (n < 0 || n > d.accounted.load() + kToolThreads) return false;
      s->on->reportBlocked(*s->thread);  // counts it as running: the next scan waits for it
      return true;
    }
  return true;
}

[[noreturn]] void detect(Detector& d) {
  accountCallingThread();
  constexpr long kFirst = 1'000'000, kLast = 1'000'000'000;  // ns
  long backoff = kFirst;
  for (;;) {
    std::uint32_t seen = d.signal.load();
    if (d.suspects.load() > 0 && d.running.load() <= 0 && !scanSuspects(d)) {
      // A thread rt does not know, or one that is ending: look again later.
      timespec ts{static_cast<time_t>(backoff / 1'000'000'000), backoff % 1'000'000'000};
      futexWait(d.signal, seen, &ts);
      backoff = std::min(backoff * 2, kLast);
      continue;
    }
    backoff = kFirst;
    futexWait(d.signal, seen, nullptr);
  }
}

// Lists s; the first suspect starts the detector.
void addSuspect(Detector& d, Suspect& s) {
  [[maybe_unused]] static bool atFork = [] {
    // A child of fork has no detector and none of the other threads.
    pthread_atfork([] { detector().m.lock(); }, [] { detector().m.unlock(); },
                   [] {
                     Detector& c = detector();
                     c.started = false;
                     c.newest = nullptr;
                     c.suspects.store(0);
                     c.m.unlock();
                   });
    return true;
  }();
  std::lock_guard<std::mutex> g(d.m);
  if (!d.started) {
    try {
      base::ownDetachedThread([&d] { detect(d); });
    } catch (const std::system_error&) {
      return;  // no thread to spare: the wait is simply not watched
    }
    d.started = true;
  }
  s.next = d.newest;
  if (d.newest) d.newest->prev = &s;
  d.newest = &s;
  d.suspects.fetch_add(1);
  s.listed = true;
}

void removeSuspect(Detector& d, Suspect& s) noexcept {
  std::lock_guard<std::mutex> g(d.m);
  if (s.prev)
    s.prev->next = s.next;
  else
    d.newest = s.next;
  if (s.next) s.next->prev = s.prev;
  d.suspects.fetch_sub(1);
}

}  // namespace

void countRunning() noexcept { detector().running.fetch_add(1); }

namespace {
struct Accounted {
  bool on = false;
  Accounted() = default;
  Accounted(const Accounted&) = delete;
  Accounted& operator=(const Accounted&) = delete;
  ~Accounted() {
    if (on) detector().accounted.fetch_sub(1);
  }
};
thread_local Accounted tlAccounted;
}  // namespace

void accountCallingThread() noexcept {
  [[maybe_unused]] static bool atFork = [] {
    // A child of fork has only the thread that forked.
    pthread_atfork(nullptr, nullptr, [] { detector().accounted.store(tlAccounted.on ? 1 : 0); });
    return true;
  }();
  if (tlAccounted.on) return;
  tlAccounted.on = true;
  detector().accounted.fetch_add(1);
}

void countStopped(bool quietly) noexcept {
  Detector& d = detector();
  if (d.running.fetch_sub(1) == 1 && !quietly) signalDetector(d);
}

int parkBlocked(Waiter& w, Blockable& b) {
  Detector& d = detector();
  int expected = Waiting;
  if (!w.state.compare_exchange_strong(expected, Waiting | kCounted)) return park(w);  // ended already
  Suspect s{w.thread, &b};
  if (b.unreachable()) addSuspect(d, s);
  countStopped(false);
  int r = park(w);
  // Running again before anything else, so that the count is never short.
  countRunning();
  if (!(w.state.fetch_and(~kCounted) & kCounted)) countStopped(false);  // a waker counted it
  if (s.listed) removeSuspect(d, s);
  return r;
}

void complete(Waiter& w, int state) noexcept {
  ThreadState* t = w.thread;
  retain(t);
  countRunning();
  if (!(w.state.exchange(state, std::memory_order_acq_rel) & kCounted)) countStopped(false);
  wake(*t);
  release(t);
}

bool completeIfWaiting(Waiter& w, int state) noexcept {
  countRunning();
  int expected = w.state.load(std::memory_order_acquire);
  while ((expected & ~kCounted) == Waiting)
    if (w.state.compare_exchange_weak(expected, state, std::memory_order_acq_rel)) {
      if (!(expected & kCounted)) countStopped(false);
      wake(*w.thread);
      return true;
    }
  countStopped(false);
  return false;
}

void setBlockedOn(Blockable* b) noexcept {
  ThreadState& me = self();
  std::lock_guard<std::mutex> g(me.lock);
  me.blockedOn = b;
}

void countAsBystander() noexcept { accountCallingThread(); }

bool interruptible() noexcept { return deliverableNow(self(), true); }

void deliverPending(bool blocked) {
  ThreadState& me = self();
  if (!deliverableNow(me, blocked)) return;
  std::optional<SomeException> e;
  {
    std::lock_guard<std::mutex> g(me.lock);
    if (me.pending.empty()) return;
    PendingThrow* p = me.pending.front();
    me.pending.pop_front();
    me.hasPending.store(!me.pending.empty());
    e.emplace(p->exception);
    if (p->owned)
      delete p;
    else
      complete(p->waiter, Completed);
  }
  e->rethrow();
}

ThreadState::~ThreadState() {
  if (wakeFd >= 0) ::close(wakeFd);
}

void finish(ThreadState& t) noexcept {
  std::deque<PendingThrow*> throwers;
  {
    std::lock_guard<std::mutex> g(t.lock);
    t.finished = true;
    throwers.swap(t.pending);
    t.hasPending.store(false);
  }
  // The wake-up eventfd stays open until the record is freed: a waker that saw the owner in an fd
  // wait may still write to it after the owner has ended.
  for (PendingThrow* p : throwers) {
    if (p->owned)
      delete p;
    else
      complete(p->waiter, Completed);
  }
}

short waitFd(int fd, short events, std::optional<Clock::time_point> deadline) {
  ThreadState& me = self();
  if (me.wakeFd < 0) {
    const int efd = base::ownFd([] { return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); });
    if (efd < 0) base::throwErrno("waitFd");
    me.wakeFd = efd;
  }
  ParkedFlag flag(me);
  for (;;) {
    me.inFdWait.store(true);
    if (deliverableNow(me, true)) {
      me.inFdWait.store(false);
      deliverPending(true);
    }
    int timeout = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      timeout = left <= 0 ? 0 : left > 1000000 ? 1000000 : static_cast<int>(left);
    }
    pollfd fds[2] = {{fd, events, 0}, {me.wakeFd, POLLIN, 0}};
    int r = ::poll(fds, 2, timeout);
    int err = errno;
    me.inFdWait.store(false);
    if (r < 0) {
      if (err == EINTR) continue;
      base::throwErrno("waitFd", std::nullopt, err);
    }
    if (fds[1].revents != 0) {
      std::uint64_t n;
      [[maybe_unused]] auto k = ::read(me.wakeFd, &n, sizeof n);
    }
    if (fds[0].revents != 0) return fds[0].revents;
    if (deadline && Clock::now() >= *deadline) return 0;
  }
}

}  // namespace rt::detail
