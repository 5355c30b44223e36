// Parking, waking and the delivery of asynchronous exceptions.
#include <linux/futex.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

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

int park(Waiter& w, std::optional<Clock::time_point> deadline) {
  ThreadState& me = *w.thread;
  ParkedFlag flag(me);
  for (;;) {
    std::uint32_t seen = me.wakeSeq.load();
    int s = w.state.load(std::memory_order_acquire);
    if (s != Waiting) return s;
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

void complete(Waiter& w, int state) noexcept {
  ThreadState* t = w.thread;
  retain(t);
  w.state.store(state, std::memory_order_release);
  wake(*t);
  release(t);
}

void setBlockedOn(Blockable* b) noexcept {
  ThreadState& me = self();
  std::lock_guard<std::mutex> g(me.lock);
  me.blockedOn = b;
}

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
    int efd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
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
