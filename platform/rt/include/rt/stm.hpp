#pragma once
// Software transactional memory: TVar<T>, composable STM<A> values and atomically.
//
// Example:
//   auto tv = rt::newTVarIO(0);
//   rt::atomically([&] { rt::writeTVar(tv, rt::readTVar(tv) + 1); });
//   rt::STM<int> get([tv] { return rt::readTVar(tv); });   // a transaction as a value
//   int n = rt::atomically(get);
//
// Inside a transaction (the body of atomically, or an STM value run there) readTVar/writeTVar go
// through the transaction's logs; `retry()` abandons the attempt and sleeps until a TVar it read
// changes; `orElse(a, b)` runs b when a retries (a's writes undone); `throwSTM` raises, discarding
// the writes; `catchSTM` handles an exception of its action with the action's writes undone.
// Every read is validated against a global version clock, so no transaction ever sees an
// inconsistent state; commit locks the written TVars, validates the reads and publishes.
// atomically inside a transaction raises "Control.Concurrent.STM.atomically was nested".
//
// Blocked indefinitely: when a TVar handle goes away and, for a thread waiting in retry, every
// TVar it waits on has no more handles than waiting threads, it is woken with
// BlockedIndefinitelyOnSTM (see docs/ARCHITECTURE.md for what this misses).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/alternative.hpp"
#include "base/export.hpp"
#include "base/monad.hpp"
#include "rt/detail/storable.hpp"
#include "rt/detail/word.hpp"
#include "rt/exception.hpp"
#include "rt/thread.hpp"

namespace rt {

namespace detail {

struct StmWaitEntry;

class FAMILY_EXPORT TVarCore {
 public:
  explicit TVarCore(std::shared_ptr<const void> v) noexcept : value(std::move(v)), inlined(false) {}
  explicit TVarCore(std::uint64_t w) noexcept : word(w), inlined(true) {}
  void retainHandle() noexcept {
    handles.fetch_add(1, std::memory_order_relaxed);
    life.fetch_add(1, std::memory_order_relaxed);
  }
  void releaseHandle() noexcept;
  void retainLife() noexcept { life.fetch_add(1, std::memory_order_relaxed); }
  void releaseLife() noexcept {
    if (life.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // The version times two, plus one while a commit holds the TVar. A reader takes no lock: it
  // copies the value between two loads of the stamp and keeps the copy when both agree.
  std::atomic<std::uint64_t> stamp{0};
  std::atomic<std::uint64_t> word{0};  // the value, when inlined
  std::mutex valueLock;                // guards value
  std::shared_ptr<const void> value;   // the value otherwise; replaced only while stamp is held
  std::mutex lock;                     // guards waiters
  StmWaitEntry* waiters = nullptr;
  const bool inlined;           // small trivially copyable values live in word: no allocation a write
  std::atomic<int> handles{1};  // user handles
  std::atomic<int> life{1};     // handles and transaction logs
  std::atomic<int> waiting{0};  // threads waiting in retry on it
};

/// Reads tv in the current transaction: copy(value, out) runs on the value seen.
FAMILY_EXPORT void stmRead(TVarCore* tv, void* out, void (*copy)(const void* value, void* out));
/// The same for an inlined value.
FAMILY_EXPORT std::uint64_t stmReadWord(TVarCore* tv);
template <class T>
void copyValueTo(const void* value, void* out) {
  static_cast<std::optional<T>*>(out)->emplace(*static_cast<const T*>(value));
}
/// Writes tv in the current transaction.
FAMILY_EXPORT void stmWrite(TVarCore* tv, std::shared_ptr<const void> v);
FAMILY_EXPORT void stmWriteWord(TVarCore* tv, std::uint64_t w);
/// The committed value, outside any transaction.
FAMILY_EXPORT std::shared_ptr<const void> stmReadCommitted(TVarCore* tv);
/// Runs body(ctx) as one transaction, again until it commits.
FAMILY_EXPORT void atomicallyRun(void (*body)(void*), void* ctx);
/// Nested scopes for orElse and catchSTM: a mark, and undoing the writes made since it.
FAMILY_EXPORT std::size_t stmMark();
FAMILY_EXPORT void stmUndo(std::size_t mark) noexcept;
FAMILY_EXPORT void stmLeave(std::size_t mark) noexcept;
/// The internal signal of retry (never seen outside the runtime).
struct RetrySignal {};
/// The internal signal that a transaction saw a conflict and starts again.
struct RestartSignal {};

}  // namespace detail

template <class T>
class TVar {
 public:
  explicit TVar(T v) : c_(make(std::move(v))) {}
  TVar(const TVar& o) noexcept : c_(o.c_) { c_->retainHandle(); }
  TVar(TVar&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
  TVar& operator=(TVar o) noexcept {
    std::swap(c_, o.c_);
    return *this;
  }
  ~TVar() {
    if (c_) c_->releaseHandle();
  }
  detail::TVarCore* core() const noexcept { return c_; }
  friend bool operator==(const TVar& a, const TVar& b) noexcept { return a.c_ == b.c_; }

 private:
  static detail::TVarCore* make(T v) {
    if constexpr (detail::inlinedValue<T>)
      return new detail::TVarCore(detail::toWord(v));
    else
      return new detail::TVarCore(std::make_shared<const T>(std::move(v)));
  }
  detail::TVarCore* c_;
};

/// A transaction as a value: run it with atomically, or inside another transaction by calling it.
template <class A>
class STM {
 public:
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, STM> && std::is_invocable_r_v<A, std::decay_t<F>&>) STM(F&& f)
      : fn_(std::make_shared<const std::function<A()>>(std::forward<F>(f))) {}
  /// Runs inside the current transaction.
  A operator()() const { return (*fn_)(); }

 private:
  std::shared_ptr<const std::function<A()>> fn_;
};

struct STMF {
  template <class A>
  using apply = STM<A>;
};

template <class T>
TVar<std::decay_t<T>> newTVar(T&& v) {
  return TVar<std::decay_t<T>>(std::forward<T>(v));
}
template <class T>
TVar<std::decay_t<T>> newTVarIO(T&& v) {
  return TVar<std::decay_t<T>>(std::forward<T>(v));
}
/// Inside a transaction.
template <class T>
T readTVar(const TVar<T>& tv) {
  if constexpr (detail::inlinedValue<T>) return detail::fromWord<T>(detail::stmReadWord(tv.core()));
  std::optional<T> out;
  detail::stmRead(tv.core(), &out, &detail::copyValueTo<T>);
  return std::move(*out);
}
/// Inside a transaction; v is a T, or converts to one implicitly and not lossily (see
/// detail::StorableAs).
template <class T, class U = T>
requires detail::StorableAs<U, T>
void writeTVar(const TVar<T>& tv, U&& v) {
  if constexpr (detail::inlinedValue<T>)
    detail::stmWriteWord(tv.core(), detail::toWord(T(std::forward<U>(v))));
  else
    detail::stmWrite(tv.core(), std::make_shared<const T>(std::forward<U>(v)));
}
/// The committed value, without a transaction.
template <class T>
T readTVarIO(const TVar<T>& tv) {
  if constexpr (detail::inlinedValue<T>) return detail::fromWord<T>(tv.core()->word.load(std::memory_order_acquire));
  return *static_cast<const T*>(detail::stmReadCommitted(tv.core()).get());
}
template <class T, class F>
void modifyTVar(const TVar<T>& tv, F&& f) {
  writeTVar(tv, T(f(readTVar(tv))));
}
template <class T>
T swapTVar(const TVar<T>& tv, T v) {
  T old = readTVar(tv);
  writeTVar(tv, std::move(v));
  return old;
}

/// Abandons the transaction until a TVar it read changes.
[[noreturn]] FAMILY_EXPORT void retry();
/// `check b`: retry unless b.
inline void check(bool b) {
  if (!b) retry();
}
/// Raises e inside a transaction.
template <class E>
[[noreturn]] void throwSTM(const E& e) {
  throwIO(e);
}

/// Runs f() as one transaction and returns its result.
template <class F>
auto atomically(F&& f) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    detail::atomicallyRun([](void* c) { (*static_cast<std::remove_reference_t<F>*>(c))(); }, &f);
  } else {
    struct Ctx {
      std::remove_reference_t<F>* f;
      std::optional<R> out;
    } ctx{&f, std::nullopt};
    detail::atomicallyRun(
        [](void* c) {
          auto* x = static_cast<Ctx*>(c);
          x->out.emplace((*x->f)());
        },
        &ctx);
    return std::move(*ctx.out);
  }
}
template <class A>
A atomically(const STM<A>& s) {
  return atomically([&]() -> A { return s(); });
}

/// `orElse a b`: a(); when it retries, its writes are undone and b() runs instead.
template <class F, class G>
auto orElse(F&& a, G&& b) -> std::invoke_result_t<F&> {
  std::size_t mark = detail::stmMark();
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      a();
      detail::stmLeave(mark);
      return;
    } else {
      auto r = a();
      detail::stmLeave(mark);
      return r;
    }
  } catch (const detail::RetrySignal&) {
    detail::stmUndo(mark);
  } catch (...) {
    detail::stmLeave(mark);
    throw;
  }
  return b();
}

/// `catchSTM a h`: a(); an exception it raises that fromException<E> recognises undoes a's writes
/// and goes to h(E).
template <class E = SomeException, class F, class H>
auto catchSTM(F&& a, H&& h) -> std::invoke_result_t<F&> {
  std::size_t mark = detail::stmMark();
  std::optional<E> caught;
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      a();
      detail::stmLeave(mark);
      return;
    } else {
      auto r = a();
      detail::stmLeave(mark);
      return r;
    }
  } catch (const detail::RetrySignal&) {
    detail::stmLeave(mark);
    throw;
  } catch (const detail::RestartSignal&) {
    detail::stmLeave(mark);
    throw;
  } catch (const base::detail::GiveUp&) {
    detail::stmLeave(mark);
    throw;
  } catch (...) {
    caught = fromException<E>(SomeException::current());
    if (!caught) {
      detail::stmLeave(mark);
      throw;
    }
  }
  detail::stmUndo(mark);
  return h(std::move(*caught));
}

}  // namespace rt

template <class A>
struct base::TagTraits<rt::STM<A>> {
  using tag = rt::STMF;
  using elem = A;
};

namespace base {

template <>
struct Functor<rt::STMF> : FunctorDefaults<rt::STMF> {
  template <class Fn, class A>
  static rt::STM<Result<Fn&, const A&>> fmap(Fn&& f, const rt::STM<A>& x) {
    return [f = std::decay_t<Fn>(std::forward<Fn>(f)), x]() mutable { return f(x()); };
  }
};
template <>
struct Applicative<rt::STMF> : ApplicativeDefaults<rt::STMF> {
  template <class X>
  static rt::STM<std::decay_t<X>> pure(X&& x) {
    return [x = std::decay_t<X>(std::forward<X>(x))] { return x; };
  }
  template <class Fn, class A, class B>
  static rt::STM<std::invoke_result_t<Fn&, const A&, const B&>> liftA2(Fn f, const rt::STM<A>& a, const rt::STM<B>& b) {
    return [f = std::move(f), a, b]() mutable {
      A x = a();
      return f(x, b());
    };
  }
};
template <>
struct Monad<rt::STMF> : MonadDefaults<rt::STMF> {
  template <class A, class K>
  static Result<K&, const A&> bind(const rt::STM<A>& m, K k) {
    using MB = Result<K&, const A&>;
    return MB([m, k = std::move(k)]() mutable { return k(m())(); });
  }
};
/// empty is retry, <|> is orElse.
template <>
struct Alternative<rt::STMF> : AlternativeDefaults<rt::STMF> {
  template <class A>
  static rt::STM<A> empty() {
    return []() -> A { rt::retry(); };
  }
  template <class FA>
  static FA alt(const FA& x, const FA& y) {
    return [x, y] { return rt::orElse(x, y); };
  }
};

}  // namespace base
