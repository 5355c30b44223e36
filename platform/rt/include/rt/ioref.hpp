#pragma once
// IORef<T>: a mutable reference with atomic updates; AtomicCell<I>: an integer cell with atomic
// fetch-and-op. Copies of either are the same cell (equality is identity).
//
// A small trivially copyable value lives in an atomic word, updated by compare-and-swap. Any
// other value is an immutable shared box behind an atomic pointer whose low bit is a
// short lock: taking a reference to the current box and swapping boxes exclude each other, so a
// box is never freed while a reader is taking it (std::atomic<std::shared_ptr> is not used: its
// libstdc++ 12 implementation races under ThreadSanitizer).
#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/export.hpp"
#include "rt/detail/storable.hpp"
#include "rt/detail/word.hpp"

namespace rt {

namespace detail {

/// The pointer-with-lock of an IORef, over reference-counted boxes.
class FAMILY_EXPORT RefSlot {
 public:
  struct Box {
    std::atomic<int> refs{1};
    virtual ~Box() = default;
  };
  explicit RefSlot(Box* b) noexcept : p_(reinterpret_cast<std::uintptr_t>(b)) {}
  ~RefSlot() { drop(reinterpret_cast<Box*>(p_.load(std::memory_order_relaxed))); }
  RefSlot(const RefSlot&) = delete;
  RefSlot& operator=(const RefSlot&) = delete;

  /// The current box, with a reference for the caller.
  Box* acquire() noexcept;
  /// Installs b (whose reference the slot takes) and returns the old box with its reference.
  Box* exchange(Box* b) noexcept;
  /// Installs b when the current box is `expected`; on success the slot takes b's reference and
  /// the caller gets the old box's.
  bool compareExchange(Box* expected, Box* b) noexcept;
  static void drop(Box* b) noexcept {
    if (b && b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
  }

 private:
  std::uintptr_t lock() noexcept;
  std::atomic<std::uintptr_t> p_;
};

/// After a lost compare-and-swap: waits a randomised number of pauses that grows with `attempt`,
/// later yields, so that colliding updates spread out.
FAMILY_EXPORT void backOff(int attempt) noexcept;

template <class T>
struct ValueBox final : RefSlot::Box {
  template <class... A>
  explicit ValueBox(A&&... a) : value(std::forward<A>(a)...) {}
  T value;
};

}  // namespace detail

template <class T>
class IORef {
  using Box = detail::ValueBox<T>;
  struct Held {  // a reference to a box, dropped on scope exit
    Box* b;
    ~Held() { detail::RefSlot::drop(b); }
  };
  static constexpr bool kInlined = detail::inlinedValue<T>;
  using Slot = std::conditional_t<kInlined, std::atomic<std::uint64_t>, detail::RefSlot>;

 public:
  explicit IORef(T v) : slot_(make(std::move(v))) {}

  T read() const {
    if constexpr (kInlined) {
      return detail::fromWord<T>(slot_->load(std::memory_order_acquire));
    } else {
      Held h{static_cast<Box*>(slot_->acquire())};
      return h.b->value;
    }
  }
  void write(T v) const {
    if constexpr (kInlined)
      slot_->store(detail::toWord(v));
    else
      detail::RefSlot::drop(slot_->exchange(new Box(std::move(v))));
  }

  /// `atomicModifyIORefCAS r f`: f(old) gives (new, result); retried (f runs again) when another
  /// update came in between. f must be pure.
  template <class F>
  auto atomicModify(F&& f) const {
    if constexpr (kInlined) {
      std::uint64_t seen = slot_->load(std::memory_order_acquire);
      for (int attempt = 0;; ++attempt) {
        const T old = detail::fromWord<T>(seen);
        auto [next, result] = f(old);
        if (slot_->compare_exchange_strong(seen, detail::toWord(T(std::move(next))))) return result;
        detail::backOff(attempt);
      }
    } else {
      for (int attempt = 0;; ++attempt) {
        Held old{static_cast<Box*>(slot_->acquire())};
        auto [next, result] = f(std::as_const(old.b->value));
        Box* fresh = new Box(std::move(next));
        if (slot_->compareExchange(old.b, fresh)) {
          detail::RefSlot::drop(old.b);  // the slot's reference
          return result;
        }
        delete fresh;
        detail::backOff(attempt);
      }
    }
  }
  /// Non-atomic: read, then write f(old).
  template <class F>
  void modify(F&& f) const {
    write(f(read()));
  }

  friend bool operator==(const IORef& a, const IORef& b) noexcept { return a.slot_ == b.slot_; }

 private:
  static std::shared_ptr<Slot> make(T v) {
    if constexpr (kInlined)
      return std::make_shared<Slot>(detail::toWord(v));
    else {
      auto box = std::make_unique<Box>(std::move(v));
      auto slot = std::make_shared<Slot>(box.get());
      box.release();  // the slot's now
      return slot;
    }
  }
  std::shared_ptr<Slot> slot_;
};

template <class T>
IORef<std::decay_t<T>> newIORef(T&& v) {
  return IORef<std::decay_t<T>>(std::forward<T>(v));
}
template <class T>
T readIORef(const IORef<T>& r) {
  return r.read();
}
/// v is a T, or converts to one implicitly and not lossily (see detail::StorableAs).
template <class T, class U = T>
requires detail::StorableAs<U, T>
void writeIORef(const IORef<T>& r, U&& v) { r.write(T(std::forward<U>(v))); }
template <class T, class F>
void modifyIORef(const IORef<T>& r, F&& f) {
  r.modify(std::forward<F>(f));
}
/// f(old) gives the pair (new, result).
template <class T, class F>
auto atomicModifyIORefCAS(const IORef<T>& r, F&& f) {
  return r.atomicModify(std::forward<F>(f));
}
template <class T, class F>
auto atomicModifyIORef(const IORef<T>& r, F&& f) {
  return r.atomicModify(std::forward<F>(f));
}
/// `atomicWriteIORef`; v as for writeIORef.
template <class T, class U = T>
requires detail::StorableAs<U, T>
void atomicWriteIORef(const IORef<T>& r, U&& v) { r.write(T(std::forward<U>(v))); }

/// A shared integer cell with atomic operations; every operation returns the value before it.
template <class I>
requires std::is_integral_v<I>
class AtomicCell {
 public:
  explicit AtomicCell(I v = 0) : c_(std::make_shared<std::atomic<I>>(v)) {}
  I read() const noexcept { return c_->load(); }
  void write(I v) const noexcept { c_->store(v); }
  I fetchAdd(I d) const noexcept { return c_->fetch_add(d); }
  I fetchSub(I d) const noexcept { return c_->fetch_sub(d); }
  I fetchOr(I m) const noexcept { return c_->fetch_or(m); }
  I fetchAnd(I m) const noexcept { return c_->fetch_and(m); }
  I fetchXor(I m) const noexcept { return c_->fetch_xor(m); }
  /// Stores `desired` when the value is `expected`; returns the value seen.
  I compareAndSwap(I expected, I desired) const noexcept {
    c_->compare_exchange_strong(expected, desired);
    return expected;
  }
  friend bool operator==(const AtomicCell& a, const AtomicCell& b) noexcept { return a.c_ == b.c_; }

 private:
  std::shared_ptr<std::atomic<I>> c_;
};

}  // namespace rt
