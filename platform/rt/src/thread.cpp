// Thread records, forking, masking, throwTo and the capability count.
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "base/own_thread.hpp"
#include "rt/detail/block.hpp"
#include "thread_state.hpp"

namespace rt {
namespace detail {

namespace {

// GCC says a sanitizer is on through these macros, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RT_SANITIZED 1
#endif
#endif

// What the main thread and bound threads get, so that recursive code that runs on the main thread
// runs on an rt thread too (256 KiB held a recursion of about 4,000 small frames, 8 MiB about
// 130,000). Only touched pages are resident: ten thousand threads cost the same 8 KiB of memory
// each as with 256 KiB, and 80 GiB of address space.
constexpr std::size_t kStackSize = 8 * 1024 * 1024;
constexpr std::size_t kBoundStackSize = kStackSize;

thread_local ThreadState* tlSelf = nullptr;

ThreadState* newState() {
  static std::atomic<std::uint64_t> counter{0};
  auto* t = new ThreadState;
  t->number = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  countRunning();
  return t;
}

struct Live {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
};
Live& live() {
  static Live* l = new Live;  // threads still ending at exit use it: never destroyed
  return *l;
}

// Ends a thread rt did not start, when it exits.
struct ForeignGuard {
  ThreadState* t = nullptr;
  ~ForeignGuard() {
    if (t) {
      finish(*t);
      // The main thread ends here only at exit, when no blocked thread is to be woken.
      countStopped(::getpid() == static_cast<pid_t>(syscall(SYS_gettid)));
      tlSelf = nullptr;
      release(t);
    }
  }
};

std::vector<int> allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int i = 0; i < CPU_SETSIZE; ++i)
      if (CPU_ISSET(i, &set)) cpus.push_back(i);
  return cpus;
}

std::atomic<int>& capabilityCount() {
  static std::atomic<int> n{[] {
    auto k = static_cast<int>(allowedCpus().size());
    return k > 0 ? k : 1;
  }()};
  return n;
}

enum class Handler { Default, Raw };

struct Start {
  ThreadState* state;
  Task task;
  Handler handler;
  bool keep = false;  // the OS thread may wait for the next spawn once this one has ended
  int cpu = -1;       // where a pinned thread runs
  // What a new thread inherits from its creator, set again when an idle thread takes the spawn.
  sigset_t signals{};
  std::fenv_t fenv{};
};

void report(const SomeException& e) {
  if (fromException<ThreadKilled>(e) || e.exactly<BlockedIndefinitelyOnMVar>() || e.exactly<BlockedIndefinitelyOnSTM>())
    return;
  std::string text = program_invocation_short_name;
  text += ": ";
  text += e.displayException();
  text += '\n';
  [[maybe_unused]] auto n = ::write(2, text.data(), text.size());
}

// An OS thread whose rt thread has ended waits a while for the next spawn instead of exiting, so
// that a spawn hands its task over instead of creating a thread (a clone, a kernel stack, the
// first touch of a user stack, and on exit the release of that stack, which flushes the address
// space on every CPU the process runs on), which is most of a spawn's cost. A pinned thread waits
// for a spawn pinned to its own CPU; bound threads, and free threads made by a pinned thread (they
// inherited its affinity), are never kept.
//
// Enough for the threads of a traversal of a thousand elements; the sanitizers keep much more per
// thread, so fewer wait there.
#if defined(RT_SANITIZED)
constexpr int kIdleMax = 64;
#else
constexpr int kIdleMax = 1024;
#endif
constexpr auto kIdleLinger = std::chrono::seconds(2);

struct IdleThread {
  std::atomic<std::uint32_t> handed{0};
  Start* start = nullptr;
  IdleThread* next = nullptr;
};
struct IdleThreads {
  std::mutex m;
  // The waiting threads of each kind, the latest to end first (its stack is still in cache):
  // free threads at 0, threads pinned to CPU c at c + 1.
  std::vector<IdleThread*> tops;
  int count = 0;
};
std::size_t idleKind(int cpu) noexcept { return static_cast<std::size_t>(cpu + 1); }
IdleThreads* idleList = nullptr;
IdleThreads& idleThreads() {
  [[maybe_unused]] static bool made = [] {
    idleList = new IdleThreads;  // idle threads still wait in it at exit: never destroyed
    // A child of fork has none of the waiting threads: the list is held across the fork and
    // emptied in the child.
    pthread_atfork([] { idleList->m.lock(); }, [] { idleList->m.unlock(); },
                   [] {
                     for (IdleThread*& top : idleList->tops) top = nullptr;
                     idleList->count = 0;
                     idleList->m.unlock();
                   });
    return true;
  }();
  return *idleList;
}

// A thread waiting for a spawn that runs free (cpu -1) or pinned to `cpu`, if any.
IdleThread* takeIdle(int cpu) noexcept {
  IdleThreads& idle = idleThreads();
  std::lock_guard<std::mutex> g(idle.m);
  if (idleKind(cpu) >= idle.tops.size()) return nullptr;
  IdleThread*& top = idle.tops[idleKind(cpu)];
  IdleThread* t = top;
  if (t) {
    top = t->next;
    --idle.count;
  }
  return t;
}

// Waits for a spawn of the same kind (free, or pinned to `cpu`) to hand over its task; null when
// none came in time or enough threads wait.
Start* awaitSpawn(int cpu) {
  IdleThreads& idle = idleThreads();
  IdleThread me;
  {
    std::lock_guard<std::mutex> g(idle.m);
    if (idle.count >= kIdleMax) return nullptr;
    if (idleKind(cpu) >= idle.tops.size()) {
      try {
        idle.tops.resize(idleKind(cpu) + 1, nullptr);
      } catch (const std::bad_alloc&) {
        return nullptr;  // the thread just exits
      }
    }
    IdleThread*& top = idle.tops[idleKind(cpu)];
    me.next = top;
    top = &me;
    ++idle.count;
  }
  auto deadline = std::chrono::steady_clock::now() + kIdleLinger;
  bool listed = true;
  for (;;) {
    if (me.handed.load(std::memory_order_acquire)) return me.start;
    timespec* rel = nullptr;
    timespec ts;
    if (listed) {
      auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) {
        std::lock_guard<std::mutex> g(idle.m);
        for (IdleThread** p = &idle.tops[idleKind(cpu)]; *p; p = &(*p)->next)
          if (*p == &me) {
            *p = me.next;
            --idle.count;
            return nullptr;
          }
        listed = false;  // taken by a spawn: its task is on the way
        continue;
      }
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      rel = &ts;
    }
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&me.handed), FUTEX_WAIT_PRIVATE, 0, rel, nullptr, 0);
  }
}

// Runs one rt thread on the calling OS thread.
void runThread(Start* start) {
  ThreadState* me = start->state;
  tlSelf = me;
  if (start->cpu >= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(start->cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
  }
  try {
    start->task();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    if (start->handler == Handler::Default) report(SomeException::current());
  }
  // The closure's captures go before the thread counts as ended, so that handles it held are
  // released first.
  try {
    delete start;
  } catch (...) {
  }
  finish(*me);
  countStopped(false);
  tlSelf = nullptr;
  release(me);
  Live& l = live();
  std::lock_guard<std::mutex> g(l.m);
  --l.count;
  l.cv.notify_all();
}

void* threadMain(void* arg) {
  accountCallingThread();
  Start* start = static_cast<Start*>(arg);
  for (;;) {
    const bool keep = start->keep;
    const int cpu = start->cpu;
    runThread(start);
    if (!keep || !(start = awaitSpawn(cpu))) return nullptr;
    pthread_sigmask(SIG_SETMASK, &start->signals, nullptr);
    std::fesetenv(&start->fenv);
  }
}

ThreadId spawn(Task f, Handler handler, int cap, bool pinned, bool bound) {
  ThreadState& parent = self();
  ThreadState* t = newState();
  t->mask.store(parent.mask.load(std::memory_order_relaxed), std::memory_order_relaxed);
  if (pinned) {
    int n = getNumCapabilities();
    t->capability = ((cap % n) + n) % n;
    t->pinned = true;
  }
  ThreadId id(t);  // the record outlives the thread while the caller holds the id
  auto* start = new Start{t, std::move(f), handler};
  if (pinned) {
    // The creator's CPUs, which a new thread would inherit.
    auto cpus = allowedCpus();
    if (!cpus.empty()) start->cpu = cpus[static_cast<std::size_t>(t->capability) % cpus.size()];
  }
  start->keep = !bound && (pinned ? start->cpu >= 0 : !parent.pinned);
  if (start->keep) {
    if (IdleThread* idle = takeIdle(start->cpu)) {
      {
        std::lock_guard<std::mutex> g(live().m);
        ++live().count;
      }
      pthread_sigmask(SIG_SETMASK, nullptr, &start->signals);
      std::fegetenv(&start->fenv);
      idle->start = start;
      idle->handed.store(1, std::memory_order_release);
      // idle may already run the task (its record is on its stack): a late wake-up is harmless
      syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&idle->handed), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
      return id;
    }
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bound ? kBoundStackSize : kStackSize);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  {
    std::lock_guard<std::mutex> g(live().m);
    ++live().count;
  }
  pthread_t th;
  int rc = base::ownThread(&th, &attr, &threadMain, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    {
      std::lock_guard<std::mutex> g(live().m);
      --live().count;
    }
    start->task = Task();
    delete start;
    finish(*t);
    countStopped(false);
    release(t);  // the thread's own reference
    base::throwErrno(bound ? "forkOS" : "forkIO", std::nullopt, rc);
  }
  return id;
}

}  // namespace

void retain(ThreadState* t) noexcept { t->refs.fetch_add(1, std::memory_order_relaxed); }
void release(ThreadState* t) noexcept {
  if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete t;
}
std::uint64_t threadNumber(const ThreadState* t) noexcept { return t->number; }

ThreadState& self() {
  if (tlSelf) [[likely]]
    return *tlSelf;
  static thread_local ForeignGuard guard;
  accountCallingThread();
  ThreadState* t = newState();
  guard.t = t;
  tlSelf = t;
  return *t;
}

ThreadState* selfIfAny() noexcept { return tlSelf; }

int liveThreads() noexcept {
  std::lock_guard<std::mutex> g(live().m);
  return live().count;
}

void awaitLiveThreadsAtMost(int n) {
  Live& l = live();
  std::unique_lock<std::mutex> g(l.m);
  l.cv.wait(g, [&] { return l.count <= n; });
}

MaskingState setMaskingState(MaskingState s) {
  ThreadState& me = self();
  auto old = static_cast<MaskingState>(me.mask.load(std::memory_order_relaxed));
  me.mask.store(static_cast<int>(s), std::memory_order_relaxed);
  if (s == MaskingState::Unmasked && old != MaskingState::Unmasked) {
    // Unmasking is an interruption point; the exception leaves in the old state's scope.
    try {
      deliverPending(false);
    } catch (...) {
      me.mask.store(static_cast<int>(old), std::memory_order_relaxed);
      throw;
    }
  }
  return old;
}

MaskScope::~MaskScope() noexcept(false) {
  ThreadState& me = self();
  auto now = static_cast<MaskingState>(me.mask.load(std::memory_order_relaxed));
  me.mask.store(static_cast<int>(old_), std::memory_order_relaxed);
  // Leaving a masked region unmasked delivers what waited, unless an exception is already on its
  // way out.
  if (old_ == MaskingState::Unmasked && now != MaskingState::Unmasked && std::uncaught_exceptions() == 0)
    deliverPending(false);
}

}  // namespace detail

ThreadId myThreadId() { return ThreadId(&detail::self()); }

MaskingState getMaskingState() noexcept {
  return static_cast<MaskingState>(detail::self().mask.load(std::memory_order_relaxed));
}

void interruptionPoint() { detail::deliverPending(false); }

void throwTo(const ThreadId& target, const SomeException& e) {
  using namespace detail;
  ThreadState& me = self();
  ThreadState& t = *target.state();
  if (&t == &me) e.rethrow();
  {
    // A target blocked on a cell where the exception may be raised, with nothing pending before
    // it: its wait is withdrawn here, so it can do nothing but raise the exception when it runs,
    // and the thrower need not wait for that.
    std::lock_guard<std::mutex> g(t.lock);
    if (t.finished) return;
    const auto m = static_cast<MaskingState>(t.mask.load(std::memory_order_relaxed));
    if (t.pending.empty() && t.blockedOn && (m == MaskingState::Unmasked || m == MaskingState::MaskedInterruptible)) {
      auto quick = std::make_unique<PendingThrow>(e);
      quick->owned = true;
      // The target, woken with Raised, waits for this lock before it looks for the exception.
      if (t.blockedOn->withdraw(t)) {
        t.pending.push_back(quick.get());
        quick.release();
        t.hasPending.store(true);
        return;
      }
    }
  }
  PendingThrow p(e);
  {
    std::lock_guard<std::mutex> g(t.lock);
    if (t.finished) return;
    t.pending.push_back(&p);
    t.hasPending.store(true);
  }
  wake(t);
  for (;;) {
    int r = park(p.waiter);
    if (r == Completed) return;
    {
      std::lock_guard<std::mutex> g(t.lock);
      if (p.waiter.state.load(std::memory_order_acquire) != Waiting) return;
      for (auto it = t.pending.begin(); it != t.pending.end(); ++it)
        if (*it == &p) {
          t.pending.erase(it);
          break;
        }
      t.hasPending.store(!t.pending.empty());
    }
    deliverPending(true);
    // Not raised after all (cannot happen: only this thread takes its own exceptions); wait again.
    std::lock_guard<std::mutex> g(t.lock);
    if (t.finished) return;
    t.pending.push_back(&p);
    t.hasPending.store(true);
  }
}

void killThread(const ThreadId& t) { throwTo(t, ThreadKilled()); }

ThreadId forkIO(detail::Task f) { return detail::spawn(std::move(f), detail::Handler::Default, 0, false, false); }
ThreadId rawForkIO(detail::Task f) { return detail::spawn(std::move(f), detail::Handler::Raw, 0, false, false); }
ThreadId forkOn(int cap, detail::Task f) {
  return detail::spawn(std::move(f), detail::Handler::Default, cap, true, false);
}
ThreadId rawForkOn(int cap, detail::Task f) {
  return detail::spawn(std::move(f), detail::Handler::Raw, cap, true, false);
}
ThreadId forkOS(detail::Task f) { return detail::spawn(std::move(f), detail::Handler::Default, 0, false, true); }
ThreadId forkIOWithUnmask(std::function<void(Restore)> f) {
  return forkIO([f = std::move(f)] { f(Restore(MaskingState::Unmasked)); });
}
ThreadId forkOnWithUnmask(int cap, std::function<void(Restore)> f) {
  return forkOn(cap, [f = std::move(f)] { f(Restore(MaskingState::Unmasked)); });
}
ThreadId forkOSWithUnmask(std::function<void(Restore)> f) {
  return forkOS([f = std::move(f)] { f(Restore(MaskingState::Unmasked)); });
}

void threadDelay(std::int64_t us) {
  if (us <= 0) {
    interruptionPoint();
    return;
  }
  auto deadline = detail::deadlineAfter(us);
  detail::Waiter w;  // never published: only an exception or the deadline ends the wait
  for (;;) {
    int r = detail::park(w, deadline);
    if (r == detail::TimedOut) return;
    detail::deliverPending(true);
  }
}

void yield() { sched_yield(); }

int getNumCapabilities() noexcept { return detail::capabilityCount().load(std::memory_order_relaxed); }
void setNumCapabilities(int n) {
  if (n < 1) base::error("setNumCapabilities: Capability count (" + std::to_string(n) + ") must be positive");
  detail::capabilityCount().store(n, std::memory_order_relaxed);
}
std::pair<int, bool> threadCapability(const ThreadId& t) { return {t.state()->capability, t.state()->pinned}; }

}  // namespace rt

void base::Show<rt::ThreadId>::showsPrec(int d, const rt::ThreadId& t, std::string& out) {
  if (d >= 11) out += '(';
  out += "ThreadId ";
  out += std::to_string(t.number());
  if (d >= 11) out += ')';
}
