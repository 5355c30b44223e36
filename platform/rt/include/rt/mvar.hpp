#pragma once
// MVar<T>: a synchronised cell that is empty or holds one value.
//
// Example:
//   auto m = rt::newEmptyMVar<int>();
//   rt::forkIO([m] { rt::putMVar(m, 42); });
//   int x = rt::takeMVar(m);
//
// take waits while empty, put while full; both are interruption points. Waiting takers are served
// first come, first served; a put wakes every waiting readMVar at once (they read the value without
// emptying the cell) and hands the value to the first waiting taker, if any. Copies of an MVar are
// the same cell (equality is identity).
//
// Blocked indefinitely: when a handle goes away and the handles left are no more than the threads
// blocked on the cell, nobody else can ever fill or empty it: its waiters are woken with
// BlockedIndefinitelyOnMVar. Each blocked thread is assumed to hold one handle. A thread that
// blocks on a cell with no other handle (`newEmptyMVar<int>().take()`) is woken so once every
// other thread rt knows is blocked too and no thread rt cannot account for lives (see
// docs/ARCHITECTURE.md for what this misses).
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "base/export.hpp"
#include "rt/detail/block.hpp"
#include "rt/detail/storable.hpp"
#include "rt/thread.hpp"

namespace rt {

namespace detail {

/// The type-independent cell: state, queues and waits. Values move through `void*` slots: a
/// std::optional<T>* to receive, a T* to give.
class FAMILY_EXPORT MVarCore : public Blockable {
 public:
  MVarCore(const MVarCore&) = delete;
  MVarCore& operator=(const MVarCore&) = delete;

  FAMILY_EXPORT void retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  FAMILY_EXPORT void release() noexcept;

  void take(void* dst);
  bool tryTake(void* dst);
  void read(void* dst);
  bool tryRead(void* dst);
  void put(void* src);
  bool tryPut(void* src);
  bool isEmpty();

  void reportBlocked(ThreadState& t) noexcept override;
  bool withdraw(ThreadState& t) noexcept override;
  bool unreachable() const noexcept override;

 protected:
  MVarCore() noexcept = default;
  explicit MVarCore(bool full) noexcept : full_(full) {}
  virtual ~MVarCore();
  virtual void moveIn(void* src) = 0;                 // value = move(*src)
  virtual void moveOut(void* dst) = 0;                // *dst = move(value); value gone
  virtual void copyOut(void* dst) = 0;                // *dst = value
  virtual void moveAcross(void* src, void* dst) = 0;  // *dst = move(*src)
  virtual void copyAcross(void* src, void* dst) = 0;  // *dst = *src

 private:
  enum Kind { Take, Read, Put };
  void wait(Waiter& w);
  void giveToWaiters(void* src);  // lock held, cell empty: put src to readers and the first taker
  void refillFromPutter();        // lock held, value just taken
  void push(Waiter*& head, Waiter& w) noexcept;
  void unlink(Waiter*& head, Waiter& w) noexcept;
  void reportAllLocked() noexcept;
  bool completeWaiterOf(ThreadState& t, int how) noexcept;

  std::atomic<int> refs_{1};
  std::atomic<int> waiters_{0};
  std::mutex lock_;
  bool full_ = false;
  Waiter* takers_ = nullptr;  // takers and readers, in arrival order (circular, head first)
  Waiter* putters_ = nullptr;
};

template <class T>
class MVarCell final : public MVarCore {
 public:
  MVarCell() = default;
  explicit MVarCell(T v) : MVarCore(true), value_(std::move(v)) {}

 protected:
  void moveIn(void* src) override { value_.emplace(std::move(*static_cast<T*>(src))); }
  void moveOut(void* dst) override {
    static_cast<std::optional<T>*>(dst)->emplace(std::move(*value_));
    value_.reset();
  }
  void copyOut(void* dst) override { static_cast<std::optional<T>*>(dst)->emplace(*value_); }
  void moveAcross(void* src, void* dst) override {
    static_cast<std::optional<T>*>(dst)->emplace(std::move(*static_cast<T*>(src)));
  }
  void copyAcross(void* src, void* dst) override {
    static_cast<std::optional<T>*>(dst)->emplace(*static_cast<T*>(src));
  }

 private:
  std::optional<T> value_;
};

}  // namespace detail

template <class T>
class MVar {
 public:
  /// An empty cell.
  MVar() : c_(new detail::MVarCell<T>()) {}
  /// A full cell.
  explicit MVar(T v) : c_(new detail::MVarCell<T>(std::move(v))) {}
  MVar(const MVar& o) noexcept : c_(o.c_) { c_->retain(); }
  MVar(MVar&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
  MVar& operator=(MVar o) noexcept {
    std::swap(c_, o.c_);
    return *this;
  }
  ~MVar() {
    if (c_) c_->release();
  }

  T take() const {
    std::optional<T> out;
    c_->take(&out);
    return std::move(*out);
  }
  std::optional<T> tryTake() const {
    std::optional<T> out;
    c_->tryTake(&out);
    return out;
  }
  T read() const {
    std::optional<T> out;
    c_->read(&out);
    return std::move(*out);
  }
  std::optional<T> tryRead() const {
    std::optional<T> out;
    c_->tryRead(&out);
    return out;
  }
  void put(T v) const { c_->put(&v); }
  bool tryPut(T v) const { return c_->tryPut(&v); }
  bool isEmpty() const { return c_->isEmpty(); }

  friend bool operator==(const MVar& a, const MVar& b) noexcept { return a.c_ == b.c_; }

 private:
  detail::MVarCore* c_;
};

template <class T>
MVar<T> newEmptyMVar() {
  return MVar<T>();
}
template <class T>
MVar<std::decay_t<T>> newMVar(T&& v) {
  return MVar<std::decay_t<T>>(std::forward<T>(v));
}
template <class T>
T takeMVar(const MVar<T>& m) {
  return m.take();
}
template <class T>
T readMVar(const MVar<T>& m) {
  return m.read();
}
/// v is a T, or converts to one implicitly and not lossily (see detail::StorableAs).
template <class T, class U = T>
requires detail::StorableAs<U, T>
void putMVar(const MVar<T>& m, U&& v) { m.put(T(std::forward<U>(v))); }
template <class T>
std::optional<T> tryTakeMVar(const MVar<T>& m) {
  return m.tryTake();
}
template <class T>
std::optional<T> tryReadMVar(const MVar<T>& m) {
  return m.tryRead();
}
/// v as for putMVar.
template <class T, class U = T>
requires detail::StorableAs<U, T>
bool tryPutMVar(const MVar<T>& m, U&& v) { return m.tryPut(T(std::forward<U>(v))); }
template <class T>
bool isEmptyMVar(const MVar<T>& m) {
  return m.isEmpty();
}

/// `modifyMVar_ m f`: takes the value, puts f(value) back; when f raises, the old value goes back.
/// Asynchronous exceptions are masked except inside f.
template <class T, class F>
void modifyMVar_(const MVar<T>& m, F&& f) {
  mask([&](Restore restore) {
    T a = m.take();
    std::optional<T> b;
    try {
      b.emplace(restore([&] { return T(f(std::as_const(a))); }));
    } catch (...) {
      m.put(std::move(a));
      throw;
    }
    m.put(std::move(*b));
  });
}
/// `modifyMVar m f`: f returns the pair (new value, result).
template <class T, class F>
auto modifyMVar(const MVar<T>& m, F&& f) {
  using Pair = std::invoke_result_t<F&, const T&>;
  return mask([&](Restore restore) {
    T a = m.take();
    std::optional<Pair> r;
    try {
      r.emplace(restore([&] { return f(std::as_const(a)); }));
    } catch (...) {
      m.put(std::move(a));
      throw;
    }
    m.put(T(std::move(r->first)));
    return std::move(r->second);
  });
}
/// `withMVar m f`: f(value) with the value taken meanwhile, and put back afterwards.
template <class T, class F>
auto withMVar(const MVar<T>& m, F&& f) -> std::invoke_result_t<F&, const T&> {
  using R = std::invoke_result_t<F&, const T&>;
  return mask([&](Restore restore) -> R {
    T a = m.take();
    if constexpr (std::is_void_v<R>) {
      try {
        restore([&] { f(std::as_const(a)); });
      } catch (...) {
        m.put(std::move(a));
        throw;
      }
      m.put(std::move(a));
    } else {
      std::optional<R> r;
      try {
        r.emplace(restore([&] { return f(std::as_const(a)); }));
      } catch (...) {
        m.put(std::move(a));
        throw;
      }
      m.put(std::move(a));
      return std::move(*r);
    }
  });
}
/// `swapMVar m x`: puts x, returns the old value.
template <class T>
T swapMVar(const MVar<T>& m, T x) {
  return mask_([&] {
    T old = m.take();
    m.put(std::move(x));
    return old;
  });
}

/// Test hook: ends the wait of t, when it is blocked on a cell or in a transaction, with the
/// blocked-indefinitely report of that wait. Returns whether t was blocked.
FAMILY_EXPORT bool debugReportBlocked(const ThreadId& t);

}  // namespace rt
