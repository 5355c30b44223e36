#pragma once
// Asynchronous actions: an action runs in a thread of its own and leaves its outcome in a one-shot
// transactional slot, read through the handle `Async`. Waits exist as transactions (`...STM`, to
// be composed inside rt::atomically) and as actions; the `Catch` forms return the outcome, the
// others raise the action's exception. Actions are callables; an outcome is
// base::Either<rt::SomeException, A>, where an action without result gives base::Unit.
//
// A result that cannot be copied (std::unique_ptr, say) is handed over once: the first wait that
// gives the success moves the value out, and every later one (a second wait, waitCatch, poll, any
// transaction form) raises base::ErrorCall "async: the result was moved out by an earlier wait"
// (a failure is kept and raised as often as it is read). The actions (wait, waitCatch, poll,
// waitBoth, waitEither, waitAny, ...) choose inside their transaction and move the value out only
// once it has committed; waitEither_, cancel, link and fmap never take it. A transaction form
// (waitSTM, ...) moves it out inside the transaction: a larger transaction that starts again after
// reading it loses the value.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "async/detail/core.hpp"
#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/functor.hpp"
#include "base/hashable.hpp"
#include "base/hkt.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"
#include "rt/exception.hpp"
#include "rt/stm.hpp"
#include "rt/thread.hpp"

namespace async {

/// An action's outcome: failure with an exception, or success with a value.
template <class A>
using Outcome = base::Either<rt::SomeException, A>;

/// The result type of an action f (base::Unit for one without result).
template <class F>
using ResultOf =
    std::conditional_t<std::is_void_v<std::invoke_result_t<F&>>, base::Unit, std::decay_t<std::invoke_result_t<F&>>>;

namespace detail {
/// Where a result that cannot be copied waits for the one wait that takes it.
template <class A>
class MovedOnce {
 public:
  explicit MovedOnce(A v) : value_(std::move(v)) {}
  A take() const {
    std::lock_guard<std::mutex> g(m_);
    if (taken_) gone();
    taken_ = true;
    return std::move(value_);
  }
  /// f(the value), leaving it in place.
  template <class F>
  auto with(F&& f) const -> std::invoke_result_t<F&, const A&> {
    std::lock_guard<std::mutex> g(m_);
    if (taken_) gone();
    return f(std::as_const(value_));
  }

 private:
  [[noreturn]] static void gone() { base::error("async: the result was moved out by an earlier wait"); }
  mutable std::mutex m_;
  mutable bool taken_ = false;
  mutable A value_;
};
/// What a wait reads inside its transaction: the outcome itself, or for a result that cannot be
/// copied, the place it waits in, taken once the transaction has committed.
template <class A>
using Peeked = std::conditional_t<std::is_copy_constructible_v<A>, base::Either<rt::SomeException, A>,
                                  base::Either<rt::SomeException, std::shared_ptr<const MovedOnce<A>>>>;
template <class A>
base::Either<rt::SomeException, A> settle(Peeked<A> p) {
  if constexpr (std::is_copy_constructible_v<A>) {
    return p;
  } else {
    if (p.isLeft()) return base::Left(std::move(p).left());
    return base::Right(p.right()->take());
  }
}
}  // namespace detail

/// The handle of a running (or ended) asynchronous action. Equal, ordered and hashed by its thread
/// only; copies and mappings share the thread and the slot.
template <class A>
class Async {
 public:
  using value_type = A;
  Async(rt::ThreadId tid, rt::STM<Outcome<A>> wait) : tid_(std::move(tid)), wait_(wait), peek_(peekOf(wait)) {}
  /// With `peek`, the outcome read without taking a result that cannot be copied.
  Async(rt::ThreadId tid, rt::STM<Outcome<A>> wait, rt::STM<detail::Peeked<A>> peek)
      : tid_(std::move(tid)), wait_(std::move(wait)), peek_(std::move(peek)) {}
  /// The thread that runs the action.
  const rt::ThreadId& asyncThreadId() const noexcept { return tid_; }
  /// The transaction that yields the outcome, retrying while there is none.
  const rt::STM<Outcome<A>>& _asyncWait() const noexcept { return wait_; }
  /// The same, leaving a result that cannot be copied in place (see detail::Peeked).
  const rt::STM<detail::Peeked<A>>& _asyncPeek() const noexcept { return peek_; }

  friend bool operator==(const Async& a, const Async& b) noexcept { return a.tid_ == b.tid_; }
  friend auto operator<=>(const Async& a, const Async& b) noexcept { return a.tid_ <=> b.tid_; }

 private:
  static rt::STM<detail::Peeked<A>> peekOf(rt::STM<Outcome<A>> w) {
    if constexpr (std::is_copy_constructible_v<A>) {
      return w;
    } else {
      // Each run makes the value anew (a mapping): nothing to leave in place.
      return rt::STM<detail::Peeked<A>>([w]() mutable -> detail::Peeked<A> {
        Outcome<A> o = w();
        if (o.isLeft()) return base::Left(std::move(o).left());
        return base::Right(std::make_shared<const detail::MovedOnce<A>>(std::move(o).right()));
      });
    }
  }
  rt::ThreadId tid_;
  rt::STM<Outcome<A>> wait_;
  rt::STM<detail::Peeked<A>> peek_;
};

/// Orders two handles of any result types by their threads.
template <class A, class B>
base::Ordering compareAsyncs(const Async<A>& a, const Async<B>& b) {
  auto c = a.asyncThreadId() <=> b.asyncThreadId();
  return c < 0 ? base::Ordering::LT : c > 0 ? base::Ordering::GT : base::Ordering::EQ;
}

/// The same thread; each wait maps a success with f on demand, a failure passes unchanged.
template <class F, class A, class B = std::decay_t<std::invoke_result_t<F&, const A&>>>
Async<B> fmap(F f, const Async<A>& h) {
  rt::STM<detail::Peeked<A>> w = h._asyncPeek();
  return Async<B>(h.asyncThreadId(), rt::STM<Outcome<B>>([w, f]() mutable -> Outcome<B> {
                    detail::Peeked<A> o = w();
                    if (o.isLeft()) return base::Left(std::move(o).left());
                    if constexpr (std::is_copy_constructible_v<A>)
                      return base::Right(B(f(o.right())));
                    else
                      return base::Right(o.right()->with([&](const A& a) { return B(f(a)); }));
                  }));
}
/// `x <$ h`: every success becomes x.
template <class B, class A>
Async<B> replaceWith(B x, const Async<A>& h) {
  // Without reading the value: a result already moved out still ends the handle with x.
  rt::STM<detail::Peeked<A>> w = h._asyncPeek();
  return Async<B>(h.asyncThreadId(), rt::STM<Outcome<B>>([w, x]() mutable -> Outcome<B> {
                    detail::Peeked<A> o = w();
                    if (o.isLeft()) return base::Left(std::move(o).left());
                    return base::Right(x);
                  }));
}

/// The tag of Async, for the kernel's interfaces.
struct AsyncF {
  template <class A>
  using apply = Async<A>;
};

}  // namespace async

template <class A>
struct base::TagTraits<async::Async<A>> {
  using tag = async::AsyncF;
  using elem = A;
};
/// Mapping a handle shares its thread; a failure passes through and f is never called on it.
template <>
struct base::Functor<async::AsyncF> : base::FunctorDefaults<async::AsyncF> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const async::Async<A>& h) {
    return async::fmap(std::forward<Fn>(f), h);
  }
  template <class B, class A>
  static async::Async<B> replaceWith(B x, const async::Async<A>& h) {
    return async::replaceWith(std::move(x), h);
  }
};

namespace async {

/// Thrown to cancel an action; travels as an asynchronous exception.
class FAMILY_EXPORT AsyncCancelled : public base::Exception {
 public:
  AsyncCancelled() : base::Exception("AsyncCancelled") {}
  friend bool operator==(const AsyncCancelled&, const AsyncCancelled&) noexcept { return true; }
};

/// Thrown into a linked thread: the linked action's handle and the exception it ended with.
class FAMILY_EXPORT ExceptionInLinkedThread : public base::Exception {
 public:
  ExceptionInLinkedThread(Async<base::Unit> h, rt::SomeException e)
      : base::Exception(text(h, e)), handle(std::move(h)), exception(std::move(e)) {}
  Async<base::Unit> handle;
  rt::SomeException exception;
  /// The text form at precedence d.
  static void showsPrec(int d, const Async<base::Unit>& h, const rt::SomeException& e, std::string& out) {
    base::showParen(out, d > 10, [&] {
      out += "ExceptionInLinkedThread ";
      base::Show<rt::ThreadId>::showsPrec(11, h.asyncThreadId(), out);
      out += ' ';
      e.showsPrec(11, out);
    });
  }

 private:
  static std::string text(const Async<base::Unit>& h, const rt::SomeException& e) {
    std::string s;
    showsPrec(0, h, e, s);
    return s;
  }
};

// ---- spawning

namespace detail {
/// How a result of type A is kept in the slot.
template <class A>
using Kept = std::conditional_t<std::is_copy_constructible_v<A>, A, MovedOnce<A>>;

template <class A>
Async<A> typed(Spawned s) {
  Slot slot = std::move(s.slot);
  rt::STM<Outcome<A>> wait([slot]() -> Outcome<A> {
    RawOutcome r = readSlot(slot);
    if (r.isLeft()) return base::Left(r.left());
    if constexpr (std::is_copy_constructible_v<A>)
      return base::Right(*static_cast<const A*>(r.right().get()));
    else
      return base::Right(static_cast<const MovedOnce<A>*>(r.right().get())->take());
  });
  if constexpr (std::is_copy_constructible_v<A>) {
    return Async<A>(std::move(s.tid), std::move(wait));
  } else {
    rt::STM<Peeked<A>> peek([slot]() -> Peeked<A> {
      RawOutcome r = readSlot(slot);
      if (r.isLeft()) return base::Left(r.left());
      return base::Right(std::static_pointer_cast<const MovedOnce<A>>(r.right()));
    });
    return Async<A>(std::move(s.tid), std::move(wait), std::move(peek));
  }
}
/// f's result, base::Unit for none.
template <class A, class F>
A runAction(F&& f) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    f();
    return A{};
  } else {
    return f();
  }
}
template <class A, class F>
Value runErased(F& f) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    f();
    return std::make_shared<const A>();
  } else {
    return std::make_shared<const Kept<A>>(f());
  }
}
template <class F, class A = ResultOf<F>>
Async<A> spawn(const Fork& fork, F action, rt::MaskingState caller = rt::getMaskingState()) {
  return typed<A>(asyncUsing(
      fork, [f = std::move(action)](rt::Restore) mutable { return runErased<A>(f); }, caller));
}
template <class G, class A = ResultOf<std::invoke_result_t<G&, rt::Restore>>>
Async<A> spawnWithUnmask(const Fork& fork, G g, rt::MaskingState caller = rt::getMaskingState()) {
  return typed<A>(asyncUsing(
      fork,
      [g = std::move(g)](rt::Restore unmask) mutable {
        auto f = g(unmask);
        return runErased<A>(f);
      },
      caller));
}
/// Runs f; one blocked-indefinitely report on a transaction is answered by running f once more.
template <class F>
auto retryIfBlocked(F&& f) -> std::invoke_result_t<F&> {
  return rt::catchException<rt::BlockedIndefinitelyOnSTM>(f, [&](const rt::BlockedIndefinitelyOnSTM&) { return f(); });
}
}  // namespace detail

/// Runs action in a thread started by `fork` (which takes the child's body and returns its thread).
template <class Fork, class F>
auto asyncUsing(Fork fork, F action) {
  return detail::spawn(detail::Fork(std::move(fork)), std::move(action));
}
/// Runs action in a new lightweight thread.
template <class F>
auto async(F action) {
  return detail::spawn(nullptr, std::move(action));
}
/// Runs action in a bound thread.
template <class F>
auto asyncBound(F action) {
  return detail::spawn([](rt::detail::Task t) { return rt::forkOS(std::move(t)); }, std::move(action));
}
/// Runs action in a thread pinned to capability `cap`.
template <class F>
auto asyncOn(int cap, F action) {
  return detail::spawn([cap](rt::detail::Task t) { return rt::rawForkOn(cap, std::move(t)); }, std::move(action));
}
/// As async; g receives the unmask operation and returns the action.
template <class G>
auto asyncWithUnmask(G g) {
  return detail::spawnWithUnmask(nullptr, std::move(g));
}
/// As asyncOn; g receives the unmask operation and returns the action.
template <class G>
auto asyncOnWithUnmask(int cap, G g) {
  return detail::spawnWithUnmask([cap](rt::detail::Task t) { return rt::rawForkOn(cap, std::move(t)); }, std::move(g));
}
/// A thread running f with no handler around it.
template <class F>
rt::ThreadId rawForkIO(F f) {
  return rt::rawForkIO(std::move(f));
}
/// The same pinned to capability `cap`.
template <class F>
rt::ThreadId rawForkOn(int cap, F f) {
  return rt::rawForkOn(cap, std::move(f));
}

// ---- waiting and polling

/// Inside a transaction: the outcome.
template <class A>
Outcome<A> waitCatchSTM(const Async<A>& h) {
  return h._asyncWait()();
}
/// Inside a transaction: the value; a failure is raised.
template <class A>
A waitSTM(const Async<A>& h) {
  Outcome<A> o = waitCatchSTM(h);
  if (o.isLeft()) o.left().rethrow();
  return std::move(o).right();
}
/// Inside a transaction: the outcome when the action has ended; never retries.
template <class A>
std::optional<Outcome<A>> pollSTM(const Async<A>& h) {
  return rt::orElse([&] { return std::optional<Outcome<A>>(waitCatchSTM(h)); },
                    [] { return std::optional<Outcome<A>>(); });
}
namespace detail {
template <class A, class R, class F>
std::pair<Async<A>, R> waitAnyWith(const std::vector<Async<A>>& hs, const char* message, F each) {
  if (hs.empty()) base::error(message);
  // Alternatives without writes, tried in list order: the first handle with an outcome decides.
  for (const Async<A>& h : hs) {
    auto r = rt::orElse([&] { return std::optional<R>(each(h)); }, [] { return std::optional<R>(); });
    if (r) return {h, std::move(*r)};
  }
  rt::retry();
}
}  // namespace detail
/// Inside a transaction: the first handle in list order with an outcome, and that outcome.
template <class A>
std::pair<Async<A>, Outcome<A>> waitAnyCatchSTM(const std::vector<Async<A>>& hs) {
  return detail::waitAnyWith<A, Outcome<A>>(hs, "waitAnyCatchSTM: invalid argument: input list must be non-empty",
                                            [](const Async<A>& h) { return waitCatchSTM(h); });
}
/// Inside a transaction: as waitAnyCatchSTM with the value; a failure is raised.
template <class A>
std::pair<Async<A>, A> waitAnySTM(const std::vector<Async<A>>& hs) {
  return detail::waitAnyWith<A, A>(hs, "waitAnySTM: invalid argument: input list must be non-empty",
                                   [](const Async<A>& h) { return waitSTM(h); });
}
/// Inside a transaction: the left outcome (preferred) or the right one.
template <class A, class B>
base::Either<Outcome<A>, Outcome<B>> waitEitherCatchSTM(const Async<A>& l, const Async<B>& r) {
  using R = base::Either<Outcome<A>, Outcome<B>>;
  return rt::orElse([&] { return R(base::Left(waitCatchSTM(l))); }, [&] { return R(base::Right(waitCatchSTM(r))); });
}
/// Inside a transaction: the left value (preferred) or the right one; a failure is raised.
template <class A, class B>
base::Either<A, B> waitEitherSTM(const Async<A>& l, const Async<B>& r) {
  using R = base::Either<A, B>;
  return rt::orElse([&] { return R(base::Left(waitSTM(l))); }, [&] { return R(base::Right(waitSTM(r))); });
}
/// Inside a transaction: as waitEitherSTM without the value.
template <class A, class B>
void waitEitherSTM_(const Async<A>& l, const Async<B>& r) {
  rt::orElse([&] { (void)waitSTM(l); }, [&] { (void)waitSTM(r); });
}
/// Inside a transaction: both values; a failure of either is raised as soon as it exists.
template <class A, class B>
std::pair<A, B> waitBothSTM(const Async<A>& l, const Async<B>& r) {
  A a = rt::orElse([&] { return waitSTM(l); },
                   [&]() -> A {
                     (void)waitSTM(r);
                     rt::retry();
                   });
  B b = waitSTM(r);
  return {std::move(a), std::move(b)};
}

// The actions below read with _asyncPeek inside their transaction and take a result that cannot
// be copied only once it has committed: a transaction that starts again loses nothing.
namespace detail {
template <class A>
Peeked<A> peekSTM(const Async<A>& h) {
  return h._asyncPeek()();
}
// The same with a failure raised.
template <class A>
Peeked<A> peekValueSTM(const Async<A>& h) {
  Peeked<A> p = peekSTM(h);
  if (p.isLeft()) p.left().rethrow();
  return p;
}
// The value of a success read by peekValueSTM.
template <class A>
A valueOf(Peeked<A> p) {
  return std::move(settle<A>(std::move(p))).right();
}
/// Waits until h has ended, leaving its result in place.
template <class A>
Peeked<A> awaitPeek(const Async<A>& h) {
  return retryIfBlocked([&] { return rt::atomically([&] { return peekSTM(h); }); });
}
/// Waits until l or r has ended (l when both have), leaving the results in place.
template <class A, class B>
base::Either<Peeked<A>, Peeked<B>> awaitPeekEither(const Async<A>& l, const Async<B>& r) {
  using R = base::Either<Peeked<A>, Peeked<B>>;
  return retryIfBlocked([&] {
    return rt::atomically([&] {
      return rt::orElse([&] { return R(base::Left(peekSTM(l))); }, [&] { return R(base::Right(peekSTM(r))); });
    });
  });
}
}  // namespace detail

/// Waits for the outcome.
template <class A>
Outcome<A> waitCatch(const Async<A>& h) {
  return detail::settle<A>(detail::awaitPeek(h));
}
/// Waits for the value; the action's exception is raised here.
template <class A>
A wait(const Async<A>& h) {
  Outcome<A> o = waitCatch(h);
  if (o.isLeft()) o.left().rethrow();
  return std::move(o).right();
}
/// The outcome if the action has ended.
template <class A>
std::optional<Outcome<A>> poll(const Async<A>& h) {
  using P = std::optional<detail::Peeked<A>>;
  P p = rt::atomically([&] { return rt::orElse([&] { return P(detail::peekSTM(h)); }, [] { return P(); }); });
  if (!p) return std::nullopt;
  return detail::settle<A>(std::move(*p));
}
/// Waits for the first handle in list order with an outcome.
template <class A>
std::pair<Async<A>, Outcome<A>> waitAnyCatch(const std::vector<Async<A>>& hs) {
  auto [h, p] = rt::atomically([&] {
    return detail::waitAnyWith<A, detail::Peeked<A>>(hs,
                                                     "waitAnyCatchSTM: invalid argument: input list must be non-empty",
                                                     [](const Async<A>& x) { return detail::peekSTM(x); });
  });
  return {std::move(h), detail::settle<A>(std::move(p))};
}
/// As waitAnyCatch with the value; a failure is raised.
template <class A>
std::pair<Async<A>, A> waitAny(const std::vector<Async<A>>& hs) {
  auto [h, p] = rt::atomically([&] {
    return detail::waitAnyWith<A, detail::Peeked<A>>(hs, "waitAnySTM: invalid argument: input list must be non-empty",
                                                     [](const Async<A>& x) { return detail::peekValueSTM(x); });
  });
  return {std::move(h), detail::valueOf<A>(std::move(p))};
}
/// Waits for either outcome, the left one when both exist.
template <class A, class B>
base::Either<Outcome<A>, Outcome<B>> waitEitherCatch(const Async<A>& l, const Async<B>& r) {
  using R = base::Either<Outcome<A>, Outcome<B>>;
  auto p = detail::awaitPeekEither(l, r);
  if (p.isLeft()) return R(base::Left(detail::settle<A>(std::move(p).left())));
  return R(base::Right(detail::settle<B>(std::move(p).right())));
}
/// Waits for either value; a failure is raised.
template <class A, class B>
base::Either<A, B> waitEither(const Async<A>& l, const Async<B>& r) {
  using P = base::Either<detail::Peeked<A>, detail::Peeked<B>>;
  P p = rt::atomically([&] {
    return rt::orElse([&] { return P(base::Left(detail::peekValueSTM(l))); },
                      [&] { return P(base::Right(detail::peekValueSTM(r))); });
  });
  using R = base::Either<A, B>;
  if (p.isLeft()) return R(base::Left(detail::valueOf<A>(std::move(p).left())));
  return R(base::Right(detail::valueOf<B>(std::move(p).right())));
}
/// As waitEither without the value (which stays for a later wait).
template <class A, class B>
void waitEither_(const Async<A>& l, const Async<B>& r) {
  rt::atomically([&] { rt::orElse([&] { (void)detail::peekValueSTM(l); }, [&] { (void)detail::peekValueSTM(r); }); });
}
/// Waits for both values; a failure of either is raised.
template <class A, class B>
std::pair<A, B> waitBoth(const Async<A>& l, const Async<B>& r) {
  auto p = detail::retryIfBlocked([&] {
    return rt::atomically([&] {
      detail::Peeked<A> a = rt::orElse([&] { return detail::peekValueSTM(l); },
                                       [&]() -> detail::Peeked<A> {
                                         (void)detail::peekValueSTM(r);
                                         rt::retry();
                                       });
      detail::Peeked<B> b = detail::peekValueSTM(r);
      return std::make_pair(std::move(a), std::move(b));
    });
  });
  A a = detail::valueOf<A>(std::move(p.first));
  return {std::move(a), detail::valueOf<B>(std::move(p.second))};
}
using rt::catchAll;
using rt::tryAll;

// ---- cancellation

/// Throws AsyncCancelled to the action's thread and waits until it has stored its outcome.
template <class A>
void cancel(const Async<A>& h) {
  rt::throwTo(h.asyncThreadId(), detail::cancelledException());
  (void)detail::awaitPeek(h);
}
/// As cancel, throwing e.
template <class A, class E>
void cancelWith(const Async<A>& h, const E& e) {
  rt::throwTo(h.asyncThreadId(), rt::toException(e));
  (void)detail::awaitPeek(h);
}
/// cancel, uninterruptibly.
template <class A>
void uninterruptibleCancel(const Async<A>& h) {
  if (rt::getMaskingState() == rt::MaskingState::MaskedUninterruptible) return cancel(h);
  rt::uninterruptibleMask_([&] { cancel(h); });
}
/// Throws AsyncCancelled to every thread, then waits for every outcome.
template <class A>
void cancelMany(const std::vector<Async<A>>& hs) {
  for (const Async<A>& h : hs) rt::throwTo(h.asyncThreadId(), detail::cancelledException());
  for (const Async<A>& h : hs) (void)detail::awaitPeek(h);
}
namespace detail {
template <class A, class W>
auto waitThenCancel(const std::vector<Async<A>>& hs, W w) -> std::invoke_result_t<W&> {
  return rt::mask([&](rt::Restore restore) {
    try {
      auto r = restore(w);
      cancelMany(hs);
      return r;
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      cancelMany(hs);
      throw;
    }
  });
}
template <class A, class B>
std::vector<Async<base::Unit>> both(const Async<A>& l, const Async<B>& r) {
  return {replaceWith(base::Unit{}, l), replaceWith(base::Unit{}, r)};
}
}  // namespace detail
/// waitEither, then both actions cancelled (also when the wait raises).
template <class A, class B>
base::Either<A, B> waitEitherCancel(const Async<A>& l, const Async<B>& r) {
  return detail::waitThenCancel(detail::both(l, r), [&] { return waitEither(l, r); });
}
/// waitEitherCatch, then both actions cancelled.
template <class A, class B>
base::Either<Outcome<A>, Outcome<B>> waitEitherCatchCancel(const Async<A>& l, const Async<B>& r) {
  return detail::waitThenCancel(detail::both(l, r), [&] { return waitEitherCatch(l, r); });
}
/// waitAny, then every action cancelled.
template <class A>
std::pair<Async<A>, A> waitAnyCancel(const std::vector<Async<A>>& hs) {
  return detail::waitThenCancel(hs, [&] { return waitAny(hs); });
}
/// waitAnyCatch, then every action cancelled.
template <class A>
std::pair<Async<A>, Outcome<A>> waitAnyCatchCancel(const std::vector<Async<A>>& hs) {
  return detail::waitThenCancel(hs, [&] { return waitAnyCatch(hs); });
}

// ---- linking

/// Whether e is a wrapped AsyncCancelled.
inline bool isCancel(const rt::SomeException& e) { return detail::isCancel(e); }
/// Starts a thread that runs action again until one run returns without an exception.
template <class F>
rt::ThreadId forkRepeat(F action) {
  return detail::forkRepeat(std::function<void()>([f = std::move(action)]() mutable { (void)f(); }));
}
/// When h fails with an exception that p accepts, the calling thread receives
/// ExceptionInLinkedThread.
template <class P, class A>
void linkOnly(P p, const Async<A>& h) {
  rt::ThreadId me = rt::myThreadId();
  (void)forkRepeat([p, h, me]() mutable {
    detail::Peeked<A> o = detail::awaitPeek(h);
    if (o.isLeft() && p(o.left()))
      rt::throwTo(me, rt::asyncExceptionToException(ExceptionInLinkedThread(replaceWith(base::Unit{}, h), o.left())));
  });
}
/// linkOnly forwarding every failure but a cancellation.
template <class A>
void link(const Async<A>& h) {
  linkOnly([](const rt::SomeException& e) { return !isCancel(e); }, h);
}
/// The first of l and r to end, when it failed with an exception that p accepts, is reported to
/// the other's thread.
template <class P, class A, class B>
void link2Only(P p, const Async<A>& l, const Async<B>& r) {
  (void)forkRepeat([p, l, r]() mutable {
    auto o = detail::awaitPeekEither(l, r);
    if (o.isLeft()) {
      const detail::Peeked<A>& x = o.left();
      if (x.isLeft() && p(x.left()))
        rt::throwTo(r.asyncThreadId(),
                    rt::asyncExceptionToException(ExceptionInLinkedThread(replaceWith(base::Unit{}, l), x.left())));
    } else {
      const detail::Peeked<B>& y = o.right();
      if (y.isLeft() && p(y.left()))
        rt::throwTo(l.asyncThreadId(),
                    rt::asyncExceptionToException(ExceptionInLinkedThread(replaceWith(base::Unit{}, r), y.left())));
    }
  });
}
/// link2Only forwarding every failure but a cancellation.
template <class A, class B>
void link2(const Async<A>& l, const Async<B>& r) {
  link2Only([](const rt::SomeException& e) { return !isCancel(e); }, l, r);
}

// ---- scoped actions

namespace detail {
template <class Spawn, class Body>
auto withAsyncVia(Spawn spawnIt, Body& body) {
  rt::MaskingState caller = rt::getMaskingState();
  return rt::mask([&](rt::Restore restore) {
    auto h = spawnIt(caller);
    using R = std::invoke_result_t<Body&, const decltype(h)&>;
    try {
      if constexpr (std::is_void_v<R>) {
        restore([&] { body(std::as_const(h)); });
        uninterruptibleCancel(h);
      } else {
        R r = restore([&] { return body(std::as_const(h)); });
        uninterruptibleCancel(h);
        return r;
      }
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      uninterruptibleCancel(h);
      throw;
    }
  });
}
}  // namespace detail

/// Runs action in a child started by `fork` for the duration of body(handle); the child is then
/// cancelled and awaited, whether body returned or raised. Returns body's result.
template <class Fork, class F, class Body>
auto withAsyncUsing(Fork fork, F action, Body body) {
  return detail::withAsyncVia(
      [&](rt::MaskingState caller) { return detail::spawn(detail::Fork(std::move(fork)), std::move(action), caller); },
      body);
}
/// withAsyncUsing with a plain lightweight thread.
template <class F, class Body>
auto withAsync(F action, Body body) {
  return detail::withAsyncVia(
      [&](rt::MaskingState caller) { return detail::spawn(nullptr, std::move(action), caller); }, body);
}
/// withAsyncUsing with a bound thread.
template <class F, class Body>
auto withAsyncBound(F action, Body body) {
  return withAsyncUsing([](rt::detail::Task t) { return rt::forkOS(std::move(t)); }, std::move(action),
                        std::move(body));
}
/// withAsyncUsing with a thread pinned to capability `cap`.
template <class F, class Body>
auto withAsyncOn(int cap, F action, Body body) {
  return withAsyncUsing([cap](rt::detail::Task t) { return rt::rawForkOn(cap, std::move(t)); }, std::move(action),
                        std::move(body));
}
/// As withAsync; g receives the unmask operation and returns the action.
template <class G, class Body>
auto withAsyncWithUnmask(G g, Body body) {
  return detail::withAsyncVia(
      [&](rt::MaskingState caller) { return detail::spawnWithUnmask(nullptr, std::move(g), caller); }, body);
}
/// As withAsyncOn; g receives the unmask operation and returns the action.
template <class G, class Body>
auto withAsyncOnWithUnmask(int cap, G g, Body body) {
  return detail::withAsyncVia(
      [&](rt::MaskingState caller) {
        return detail::spawnWithUnmask([cap](rt::detail::Task t) { return rt::rawForkOn(cap, std::move(t)); },
                                       std::move(g), caller);
      },
      body);
}

}  // namespace async

template <>
struct base::Show<async::AsyncCancelled> {
  static void showsPrec(int, const async::AsyncCancelled&, std::string& out) { out += "AsyncCancelled"; }
};
template <>
struct base::Show<async::ExceptionInLinkedThread> {
  static void showsPrec(int d, const async::ExceptionInLinkedThread& e, std::string& out) {
    async::ExceptionInLinkedThread::showsPrec(d, e.handle, e.exception, out);
  }
};
template <>
struct rt::ExceptionTraits<async::AsyncCancelled> : rt::AsyncExceptionTraits<async::AsyncCancelled> {};
template <>
struct rt::ExceptionTraits<async::ExceptionInLinkedThread> : rt::AsyncExceptionTraits<async::ExceptionInLinkedThread> {
};
template <class A>
struct base::Hashable<async::Async<A>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const async::Async<A>& h) {
    return base::hashWithSalt(salt, h.asyncThreadId().number());
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace async {
using base::operator<<;
}
