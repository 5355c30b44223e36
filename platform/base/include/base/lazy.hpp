#pragma once
// Lazy<T>: a shared, memoised, thread-safe deferred value.
//
// Example:
//   base::Lazy<int> x([] { return 6 * 7; });      // nothing runs yet
//   const int& v = x.force();                     // runs the thunk once; *x is the same
//   base::Lazy<int> y = x;                        // cheap: y shares x's cell
//   auto z = base::Lazy<int>::ready(42);          // already evaluated
//   auto w = base::delay([] { return 1; });       // Lazy<int>
//
// Semantics:
//  - the thunk runs at most once, even when several threads demand the value at once: the first
//    runs it, the others wait for its result (they block; no spinning);
//  - a thunk that raises keeps its exception: every later demand raises the same exception again;
//  - a value that demands itself while being computed (on the same thread) raises NonTermination
//    ("<<loop>>") instead of hanging; so does a demand that would close a cycle of threads each
//    waiting for a value another one is computing (x waits for y's thread, which waits for x);
//  - a computation interrupted by an AsyncException is not memoised: the cell goes back to
//    unevaluated and the next demand runs the thunk again;
//  - after evaluation the thunk is destroyed, releasing what it captured;
//  - a value made by `after` names the values it reads first: forcing a chain of such values,
//    each reading the one before, evaluates them in a loop, however long the chain;
//  - a demand nested too deep for the thread's stack (a thunk that forces another that forces
//    another ... by plain `force`) raises ErrorCall "Lazy.force: demands nested too deep for
//    this thread's stack" instead of overflowing it, and is not memoised;
//  - dropping the last handle on a chain of unevaluated values, each holding the next, frees
//    the chain in a loop.
// force() on a moved-from Lazy raises ErrorCall.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>
#include "base/export.hpp"

#include "base/exception.hpp"
#include "base/show.hpp"

namespace base {

template <class T>
class Lazy;
template <class T>
class LazyList;

namespace detail {

/// The type-independent part of a lazy cell: reference count, state machine and the error.
/// The slow paths (evaluation, waiting, cycle detection) are compiled in the library.
class FAMILY_EXPORT LazyCore {
 public:
  enum State : int { Pending = 0, Running = 1, RunningWaited = 2, Done = 3, Failed = 4 };

  LazyCore() noexcept = default;
  explicit LazyCore(State s) noexcept : state_(s) {}
  LazyCore(const LazyCore&) = delete;
  LazyCore& operator=(const LazyCore&) = delete;

  void retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() noexcept {
    // The only holder needs no atomic decrement: nobody else can copy it meanwhile.
    if (refs_.load(std::memory_order_acquire) == 1 || refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) dispose();
  }
  /// True when the caller holds the only reference.
  bool unique() const noexcept { return refs_.load(std::memory_order_acquire) == 1; }
  int state() const noexcept { return state_.load(std::memory_order_acquire); }

  /// Evaluates (or waits for, or re-raises) when the state is not Done. Returns normally only
  /// once the value is stored.
  void forceSlow();

 protected:
  virtual ~LazyCore();
  /// Runs the thunk, stores the value and destroys the thunk. Called once by forceSlow.
  virtual void evaluate() = 0;
  /// Destroys the thunk without running it (after a failure).
  virtual void dropThunk() noexcept = 0;
  /// Keeps the failure (the storage is free: a failed cell holds no value).
  virtual void storeError(std::exception_ptr e) noexcept = 0;
  [[noreturn]] virtual void rethrowError() const = 0;
  virtual void destroy() noexcept { delete this; }
  /// A cell this one's thunk reads first that is not evaluated yet, or null: the loop that
  /// forces a chain evaluates it before this one. Asked only while this cell is unevaluated.
  virtual LazyCore* pendingInput() noexcept { return nullptr; }

 private:
  void finish(State next) noexcept;
  void waitFor(int seen, std::thread::id me);
  // Evaluates this cell (Running, owned by this thread) after the chain of inputs it waits for,
  // in one loop; returns once this cell is evaluated or failed.
  [[gnu::visibility("hidden")]] void evaluateChain(std::thread::id me);
  // Gives the cell back unevaluated and raises the error of a demand too deep for the stack.
  [[noreturn, gnu::cold, gnu::noinline, gnu::visibility("hidden")]] void refuseTooDeep();
  // Frees the cell; a cell freed while another is being freed on this thread waits in a list
  // that the outermost call drains, so a chain of cells holding each other is freed in a loop.
  void dispose() noexcept;

  std::atomic<int> refs_{1};
  std::atomic<int> state_{Pending};
  union {
    std::atomic<std::thread::id> owner_{};
    LazyCore* nextDead_;  // once dead: the next cell in this thread's list to free
  };
};

[[noreturn]] FAMILY_EXPORT void throwEmptyLazy();

/// Work a thread may do instead of blocking on a value another thread is computing: true when it
/// did some (the thread then looks at the value again), false when there is none. The work must
/// catch whatever its demands raise: a demand in it that would wait for a value, or that finds one
/// the thread is computing already, gives the work up by raising, and leaves the values the work
/// was computing unevaluated.
using WaitWork = bool (*)() noexcept;
/// Sets the work waiting threads do (null: none).
FAMILY_EXPORT void setWaitWork(WaitWork w) noexcept;
/// True while this thread does wait work: an operation in it that would block raises `GiveUp`
/// instead (base/exception.hpp), as a demand does.
FAMILY_EXPORT bool lentNow() noexcept;

/// True when the calling frame lies in the last quarter (at most 256 KiB) of its thread's stack:
/// a recursion that cannot be a loop refuses to go deeper there instead of overflowing.
FAMILY_EXPORT bool stackNearlyFull() noexcept;

/// A cell of type T: the storage holds the value once Done, the exception once Failed.
template <class T>
class LazyCell : public LazyCore {
 public:
  using LazyCore::LazyCore;
  const T& value() const noexcept { return *std::launder(reinterpret_cast<const T*>(&storage_)); }
  T& mutableValue() noexcept { return *std::launder(reinterpret_cast<T*>(&storage_)); }

  void storeError(std::exception_ptr e) noexcept override {
    ::new (static_cast<void*>(&storage_)) std::exception_ptr(std::move(e));
  }
  [[noreturn]] void rethrowError() const override {
    std::rethrow_exception(*std::launder(reinterpret_cast<const std::exception_ptr*>(&storage_)));
  }

  template <class... A>
  void construct(A&&... a) {
    ::new (static_cast<void*>(&storage_)) T(std::forward<A>(a)...);
  }
  /// Stores the result of g() (no extra move when g returns T).
  template <class G>
  void constructFrom(G& g) {
    ::new (static_cast<void*>(&storage_)) T(std::invoke(g));
  }

 protected:
  ~LazyCell() override {
    int s = state();
    if (s == Done)
      mutableValue().~T();
    else if (s == Failed)
      std::launder(reinterpret_cast<std::exception_ptr*>(&storage_))->~exception_ptr();
  }

 private:
  static constexpr std::size_t kSize = sizeof(T) > sizeof(std::exception_ptr) ? sizeof(T) : sizeof(std::exception_ptr);
  static constexpr std::size_t kAlign = alignof(T) > alignof(std::exception_ptr) ? alignof(T)
                                                                                 : alignof(std::exception_ptr);
  alignas(kAlign) unsigned char storage_[kSize];
};

/// A cell evaluated from the start. (Not final: LazyList allocates a list cell inside it.)
template <class T>
class ReadyCell : public LazyCell<T> {
 public:
  template <class... A>
  explicit ReadyCell(A&&... a) : LazyCell<T>(LazyCore::Done) {
    this->construct(std::forward<A>(a)...);
  }

 protected:
  void evaluate() override {}
  void dropThunk() noexcept override {}
};

/// A cell with its thunk stored inline (one allocation for cell and closure). (Not final:
/// LazyList allocates a list cell inside it.)
template <class T, class F>
class ThunkCell : public LazyCell<T> {
 public:
  explicit ThunkCell(F f) { ::new (static_cast<void*>(&thunk_)) F(std::move(f)); }
  // The thunk lives while the cell is unevaluated: evaluation ends by dropping it once, whether it
  // stores a value or a failure (an interrupted one keeps it and goes back to Pending).
  ~ThunkCell() override {
    if (this->state() == LazyCore::Pending) fn().~F();
  }

 protected:
  void evaluate() override {
    this->constructFrom(fn());
    dropThunk();
  }
  void dropThunk() noexcept override { fn().~F(); }

 private:
  F& fn() noexcept { return *std::launder(reinterpret_cast<F*>(&thunk_)); }
  alignas(F) unsigned char thunk_[sizeof(F)];
};

/// A thunk cell that names the cells its thunk reads first (kept alive by the thunk itself).
template <class T, class F, std::size_t N>
class AfterCell : public ThunkCell<T, F> {
 public:
  template <class... C>
  explicit AfterCell(F f, C*... inputs) : ThunkCell<T, F>(std::move(f)), inputs_{inputs...} {}

 protected:
  LazyCore* pendingInput() noexcept override {
    for (LazyCore* c : inputs_) {
      if (c == nullptr) continue;
      const int s = c->state();
      if (s != LazyCore::Done && s != LazyCore::Failed) return c;
    }
    return nullptr;
  }

 private:
  LazyCore* inputs_[N];
};

template <class T>
class ChainCell;

}  // namespace detail

/// A deferred value: computed once, on first demand (safely from any thread), and shared by
/// copies.
template <class T>
class Lazy {
  static_assert(!std::is_reference_v<T> && !std::is_void_v<T>, "Lazy<T> holds a value");

 public:
  using value_type = T;

  /// A deferred value computed by f() on first demand. f is any callable returning
  /// something convertible to T; it is copied/moved into the cell.
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Lazy> && std::is_invocable_v<std::decay_t<F>&> &&
           std::is_convertible_v<std::invoke_result_t<std::decay_t<F>&>, T>) Lazy(F&& f)
      : cell_(makeThunkCell(std::forward<F>(f))) {}

  /// f() on first demand, where f reads the values `inputs` (and keeps them alive: it holds
  /// copies). Forcing evaluates the inputs first, so a chain of values each made `after` the one
  /// before is forced in a loop rather than one call deeper per link.
  template <class F, class... U>
  requires(std::is_invocable_v<std::decay_t<F>&>&&
               std::is_convertible_v<std::invoke_result_t<std::decay_t<F>&>, T>) static Lazy
      after(F&& f, const Lazy<U>&... inputs) {
    using Fn = std::decay_t<F>;
    if constexpr (std::is_same_v<std::invoke_result_t<Fn&>, T>) {
      return Lazy(new detail::AfterCell<T, Fn, sizeof...(U)>(Fn(std::forward<F>(f)), inputs.cell_...));
    } else {
      auto g = [fn = Fn(std::forward<F>(f))]() mutable -> T { return std::invoke(fn); };
      return Lazy(new detail::AfterCell<T, decltype(g), sizeof...(U)>(std::move(g), inputs.cell_...));
    }
  }

  /// An already-evaluated value.
  static Lazy ready(T value) { return Lazy(new detail::ReadyCell<T>(std::move(value))); }
  template <class... A>
  static Lazy readyInPlace(A&&... a) {
    return Lazy(new detail::ReadyCell<T>(std::forward<A>(a)...));
  }

  Lazy(const Lazy& o) noexcept : cell_(o.cell_) {
    if (cell_) cell_->retain();
  }
  Lazy(Lazy&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
  Lazy& operator=(const Lazy& o) noexcept {
    Lazy(o).swap(*this);
    return *this;
  }
  Lazy& operator=(Lazy&& o) noexcept {
    Lazy(std::move(o)).swap(*this);
    return *this;
  }
  ~Lazy() {
    if (cell_) cell_->release();
  }
  void swap(Lazy& o) noexcept { std::swap(cell_, o.cell_); }

  /// The value, computing it on first demand (see the header comment for the rules).
  const T& force() const {
    if (cell_ == nullptr) [[unlikely]]
      detail::throwEmptyLazy();
    if (cell_->state() != detail::LazyCore::Done) [[unlikely]]
      cell_->forceSlow();
    return cell_->value();
  }
  const T& operator*() const { return force(); }
  const T* operator->() const { return &force(); }

  /// True once the value or the failure is stored (a demand would not compute).
  bool isEvaluated() const noexcept {
    if (!cell_) return false;
    int s = cell_->state();
    return s == detail::LazyCore::Done || s == detail::LazyCore::Failed;
  }
  /// True when both handles share one cell.
  bool sameCell(const Lazy& o) const noexcept { return cell_ == o.cell_; }
  /// False only for a moved-from Lazy.
  explicit operator bool() const noexcept { return cell_ != nullptr; }

  /// A deferred f(force()) (the Functor map); forcing it forces this.
  template <class F>
  auto map(F f) const -> Lazy<std::invoke_result_t<F&, const T&>> {
    using U = std::invoke_result_t<F&, const T&>;
    return Lazy<U>::after([self = *this, f = std::move(f)]() mutable -> U { return std::invoke(f, self.force()); },
                          *this);
  }

  /// A deferred f(force()). Unlike `map`, successive `thenApply` on unevaluated results join one
  /// list of pending functions, applied in a loop when first demanded: a chain of any length is
  /// forced without recursion. f must be pure (a chain may be evaluated from more than one link).
  Lazy thenApply(std::function<T(const T&)> f) const;

  /// For the destructors of recursive structures: the stored value, mutable, when this handle is
  /// the only one and the value is evaluated; otherwise null. Lets a destructor move a long chain
  /// out before the cell dies, so that chains are freed in a loop, not by recursion.
  T* uniqueValue() noexcept {
    if (cell_ && cell_->unique() && cell_->state() == detail::LazyCore::Done) return &cell_->mutableValue();
    return nullptr;
  }

 private:
  explicit Lazy(detail::LazyCell<T>* c) noexcept : cell_(c) {}

  template <class F>
  static detail::LazyCell<T>* makeThunkCell(F&& f) {
    using Fn = std::decay_t<F>;
    if constexpr (std::is_same_v<std::invoke_result_t<Fn&>, T>) {
      return new detail::ThunkCell<T, Fn>(std::forward<F>(f));
    } else {
      auto g = [fn = Fn(std::forward<F>(f))]() mutable -> T { return std::invoke(fn); };
      return new detail::ThunkCell<T, decltype(g)>(std::move(g));
    }
  }

  friend class detail::ChainCell<T>;
  template <class U>
  friend class Lazy;
  template <class U>
  friend class LazyList;  // wraps the cells it allocates together with its own
  detail::LazyCell<T>* cell_;
};

namespace detail {

/// Drops one holder of p. Freeing a long chain of shared nodes would recurse once per link, so
/// links freed deep in such a recursion are queued and freed by the outermost call in a loop.
/// (Asking `use_count() == 1` and then taking the node apart races with a holder on another
/// thread that has just let go.)
FAMILY_EXPORT void releaseShared(std::shared_ptr<const void> p) noexcept;

/// One pending function of a chain, after the earlier ones; freed in a loop.
template <class T>
struct ChainStep {
  ChainStep(std::function<T(const T&)> fn, std::shared_ptr<const ChainStep> before)
      : f(std::move(fn)), prev(std::move(before)) {}
  ~ChainStep() {
    if (prev) releaseShared(std::move(prev));
  }
  std::function<T(const T&)> f;
  mutable std::shared_ptr<const ChainStep> prev;
};

/// A cell that applies a list of pending functions to a root value, in one loop.
template <class T>
class ChainCell final : public LazyCell<T> {
 public:
  using Step = ChainStep<T>;
  ChainCell(Lazy<T> root, std::shared_ptr<const Step> last) : root_(std::move(root)), last_(std::move(last)) {}

  /// The root and the last step while they are still held (not once evaluation has dropped them).
  static bool pending(const Lazy<T>& x, std::optional<Lazy<T>>& root, std::shared_ptr<const Step>& last) {
    auto* c = dynamic_cast<ChainCell*>(x.cell_);
    if (c == nullptr) return false;
    std::lock_guard<std::mutex> g(c->m_);
    if (!c->last_) return false;
    root = c->root_;
    last = c->last_;
    return true;
  }
  static Lazy<T> wrap(ChainCell* c) { return Lazy<T>(c); }

 protected:
  void evaluate() override {
    std::optional<Lazy<T>> root;
    std::shared_ptr<const Step> last;
    {
      std::lock_guard<std::mutex> g(m_);
      root = root_;
      last = last_;
    }
    std::vector<const Step*> steps;
    for (const Step* p = last.get(); p != nullptr; p = p->prev.get()) steps.push_back(p);
    T v = root->force();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) v = (*it)->f(v);
    this->construct(std::move(v));
    dropThunk();
  }
  void dropThunk() noexcept override {
    std::optional<Lazy<T>> root;
    std::shared_ptr<const Step> last;
    std::lock_guard<std::mutex> g(m_);
    root.swap(root_);
    last.swap(last_);
  }

 private:
  std::mutex m_;
  std::optional<Lazy<T>> root_;
  std::shared_ptr<const Step> last_;
};

}  // namespace detail

template <class T>
Lazy<T> Lazy<T>::thenApply(std::function<T(const T&)> f) const {
  using Cell = detail::ChainCell<T>;
  std::optional<Lazy> root;
  std::shared_ptr<const typename Cell::Step> last;
  if (!isEvaluated() && Cell::pending(*this, root, last))
    return Cell::wrap(
        new Cell(std::move(*root), std::make_shared<const typename Cell::Step>(std::move(f), std::move(last))));
  return Cell::wrap(new Cell(*this, std::make_shared<const typename Cell::Step>(std::move(f), nullptr)));
}

/// Lazy<result of f>.
template <class F>
auto delay(F&& f) -> Lazy<std::invoke_result_t<std::decay_t<F>&>> {
  return Lazy<std::invoke_result_t<std::decay_t<F>&>>(std::forward<F>(f));
}

/// An evaluated Lazy holding value.
template <class T>
Lazy<std::decay_t<T>> ready(T&& value) {
  return Lazy<std::decay_t<T>>::ready(std::forward<T>(value));
}

/// A lazy value shows as its value (demanding it).
template <IsShow T>
struct Show<Lazy<T>> {
  static void showsPrec(int d, const Lazy<T>& x, std::string& out) { Show<T>::showsPrec(d, x.force(), out); }
};

}  // namespace base
