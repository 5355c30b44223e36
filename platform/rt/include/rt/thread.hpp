#pragma once
// Threads, their identities and asynchronous exceptions.
//
// Every rt thread is an operating-system thread with an 8 MiB stack, as the main thread has (only
// the pages it touches are resident, so ten thousand fit at once); a thread rt did not start (main
// included) gets an identity when it first asks for one.
//
// Asynchronous exceptions are cooperative: `throwTo` queues the exception and the target raises it
// at its next interruption point — every blocking rt call (cell waits, transactions that retry,
// sleeps, fd waits, throwTo itself) and interruptionPoint(). The masking state decides which points
// deliver:
//   Unmasked               every interruption point
//   MaskedInterruptible    only a call that actually blocks
//   MaskedUninterruptible  none; the exception waits until the thread unmasks
// Forked threads start in their creator's masking state.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "base/export.hpp"
#include "base/hashable.hpp"
#include "base/show.hpp"
#include "rt/exception.hpp"

namespace rt {

namespace detail {
struct ThreadState;
FAMILY_EXPORT void retain(ThreadState* t) noexcept;
FAMILY_EXPORT void release(ThreadState* t) noexcept;
FAMILY_EXPORT std::uint64_t threadNumber(const ThreadState* t) noexcept;

/// A move-only nullary task (closures may hold move-only values).
class Task {
 public:
  Task() noexcept = default;
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, Task> && std::is_invocable_v<std::decay_t<F>&>) Task(F&& f)
      : impl_(new Impl<std::decay_t<F>>(std::forward<F>(f))) {}
  void operator()() { impl_->run(); }
  explicit operator bool() const noexcept { return impl_ != nullptr; }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Impl final : Base {
    explicit Impl(F&& f) : f(std::move(f)) {}
    explicit Impl(const F& f) : f(f) {}
    void run() override { f(); }
    F f;
  };
  std::unique_ptr<Base> impl_;
};
}  // namespace detail

/// A thread's identity. Equality, order and hash follow the thread number (1, 2, ... in order of
/// first use); shown "ThreadId n". Holding one keeps the record, not the thread, alive.
class ThreadId {
 public:
  explicit ThreadId(detail::ThreadState* t) noexcept : t_(t) { detail::retain(t_); }
  ThreadId(const ThreadId& o) noexcept : t_(o.t_) { detail::retain(t_); }
  ThreadId(ThreadId&& o) noexcept : t_(std::exchange(o.t_, nullptr)) {}
  ThreadId& operator=(ThreadId o) noexcept {
    std::swap(t_, o.t_);
    return *this;
  }
  ~ThreadId() {
    if (t_) detail::release(t_);
  }
  /// The thread number, unique in the process.
  std::uint64_t number() const noexcept { return detail::threadNumber(t_); }
  detail::ThreadState* state() const noexcept { return t_; }

  friend bool operator==(const ThreadId& a, const ThreadId& b) noexcept { return a.number() == b.number(); }
  friend auto operator<=>(const ThreadId& a, const ThreadId& b) noexcept { return a.number() <=> b.number(); }

 private:
  detail::ThreadState* t_;
};

/// The calling thread's identity.
FAMILY_EXPORT ThreadId myThreadId();

enum class MaskingState { Unmasked, MaskedInterruptible, MaskedUninterruptible };
FAMILY_EXPORT MaskingState getMaskingState() noexcept;

/// Runs its argument in a fixed masking state (the state to go back to, or Unmasked for the
/// WithUnmask forms), restoring the caller's state afterwards.
class Restore {
 public:
  explicit Restore(MaskingState s) noexcept : state_(s) {}
  template <class F>
  auto operator()(F&& f) const -> std::invoke_result_t<F&>;
  MaskingState state() const noexcept { return state_; }

 private:
  MaskingState state_;
};

namespace detail {
/// Sets the calling thread's masking state; unmasking delivers what is pending.
FAMILY_EXPORT MaskingState setMaskingState(MaskingState s);
/// Sets the state for a scope and puts the old one back (also when unwinding).
class FAMILY_EXPORT MaskScope {
 public:
  explicit MaskScope(MaskingState s) : old_(setMaskingState(s)) {}
  ~MaskScope() noexcept(false);
  MaskScope(const MaskScope&) = delete;
  MaskScope& operator=(const MaskScope&) = delete;

 private:
  MaskingState old_;
};
}  // namespace detail

template <class F>
auto Restore::operator()(F&& f) const -> std::invoke_result_t<F&> {
  detail::MaskScope scope(state_);
  return f();
}

/// `mask f`: f(restore) with asynchronous exceptions masked interruptibly (or kept as they are when
/// already masked); restore runs its argument in the caller's state.
template <class F>
auto mask(F&& f) -> std::invoke_result_t<F&, Restore> {
  MaskingState old = getMaskingState();
  detail::MaskScope scope(old == MaskingState::Unmasked ? MaskingState::MaskedInterruptible : old);
  return f(Restore(old));
}
/// `mask_ f`: f() masked.
template <class F>
auto mask_(F&& f) -> std::invoke_result_t<F&> {
  return mask([&](Restore) { return f(); });
}
/// `uninterruptibleMask f`: f(restore) masked uninterruptibly.
template <class F>
auto uninterruptibleMask(F&& f) -> std::invoke_result_t<F&, Restore> {
  MaskingState old = getMaskingState();
  detail::MaskScope scope(MaskingState::MaskedUninterruptible);
  return f(Restore(old));
}
template <class F>
auto uninterruptibleMask_(F&& f) -> std::invoke_result_t<F&> {
  return uninterruptibleMask([&](Restore) { return f(); });
}
/// Runs f() unmasked.
template <class F>
auto unmask(F&& f) -> std::invoke_result_t<F&> {
  return Restore(MaskingState::Unmasked)(std::forward<F>(f));
}

/// Delivers a pending asynchronous exception when the thread is unmasked. Loops that run for long
/// without blocking call it.
FAMILY_EXPORT void interruptionPoint();

/// `throwTo t e`: raises e in thread t at its next interruption point and returns once it is raised
/// there, or once t, blocked on an MVar where e may be raised, has been taken off that wait and can
/// do nothing but raise e. To the calling thread it raises at once; to a thread that has ended it
/// returns at once. The wait is itself an interruption point.
FAMILY_EXPORT void throwTo(const ThreadId& t, const SomeException& e);
template <class E>
void throwTo(const ThreadId& t, const E& e) {
  throwTo(t, toException(e));
}
/// `throwTo t ThreadKilled`.
FAMILY_EXPORT void killThread(const ThreadId& t);

/// `forkIO`: a new thread running f in the caller's masking state. What escapes f is printed on
/// stderr as "<program>: <text>", except ThreadKilled and the blocked-indefinitely reports.
FAMILY_EXPORT ThreadId forkIO(detail::Task f);
/// As forkIO without the handler: what escapes f ends the thread silently.
FAMILY_EXPORT ThreadId rawForkIO(detail::Task f);
/// forkIO pinned to capability `cap` modulo the capability count.
FAMILY_EXPORT ThreadId forkOn(int cap, detail::Task f);
FAMILY_EXPORT ThreadId rawForkOn(int cap, detail::Task f);
/// A bound thread: an operating-system thread of its own with a full-size stack.
FAMILY_EXPORT ThreadId forkOS(detail::Task f);
/// The WithUnmask forms: f receives a Restore that runs its argument unmasked.
FAMILY_EXPORT ThreadId forkIOWithUnmask(std::function<void(Restore)> f);
FAMILY_EXPORT ThreadId forkOnWithUnmask(int cap, std::function<void(Restore)> f);
FAMILY_EXPORT ThreadId forkOSWithUnmask(std::function<void(Restore)> f);

/// Suspends the calling thread for `us` microseconds (any non-negative count up to 2^63-1; negative
/// counts return at once). An interruption point.
FAMILY_EXPORT void threadDelay(std::int64_t us);
/// Lets other threads run.
FAMILY_EXPORT void yield();

/// The capability count: CPUs available to the process unless set.
FAMILY_EXPORT int getNumCapabilities() noexcept;
/// Sets the capability count (at least 1).
FAMILY_EXPORT void setNumCapabilities(int n);
/// The capability a thread was pinned to by forkOn, and whether it was.
FAMILY_EXPORT std::pair<int, bool> threadCapability(const ThreadId& t);

namespace detail {
/// Whether t is in a blocking rt call (for tests).
FAMILY_EXPORT bool isBlocked(const ThreadId& t);
}  // namespace detail

}  // namespace rt

template <>
struct FAMILY_EXPORT base::Show<rt::ThreadId> {
  static void showsPrec(int d, const rt::ThreadId& t, std::string& out);
};
template <>
struct base::Hashable<rt::ThreadId> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const rt::ThreadId& t) {
    return base::hashWithSalt(salt, t.number());
  }
};
