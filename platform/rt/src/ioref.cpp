// The IORef slot: a pointer whose low bit locks it for the few instructions of a take or a swap.
#include "rt/ioref.hpp"

#include <sched.h>

namespace rt::detail {

std::uintptr_t RefSlot::lock() noexcept {
  for (int spins = 0;; ++spins) {
    std::uintptr_t v = p_.fetch_or(1, std::memory_order_acquire);
    if ((v & 1) == 0) return v;
    if (spins > 64) sched_yield();
  }
}

RefSlot::Box* RefSlot::acquire() noexcept {
  std::uintptr_t v = lock();
  Box* b = reinterpret_cast<Box*>(v);
  b->refs.fetch_add(1, std::memory_order_relaxed);
  p_.store(v, std::memory_order_release);
  return b;
}

RefSlot::Box* RefSlot::exchange(Box* b) noexcept {
  std::uintptr_t v = lock();
  p_.store(reinterpret_cast<std::uintptr_t>(b), std::memory_order_release);
  return reinterpret_cast<Box*>(v);
}

bool RefSlot::compareExchange(Box* expected, Box* b) noexcept {
  std::uintptr_t v = lock();
  if (reinterpret_cast<Box*>(v) != expected) {
    p_.store(v, std::memory_order_release);
    return false;
  }
  p_.store(reinterpret_cast<std::uintptr_t>(b), std::memory_order_release);
  return true;
}

}  // namespace rt::detail
