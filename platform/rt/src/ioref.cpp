// The IORef slot: a pointer whose low bit locks it for the few instructions of a take or a swap.
#include "rt/ioref.hpp"

#include <sched.h>

namespace rt::detail {

namespace {
inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
}  // namespace

void backOff(int attempt) noexcept {
  if (attempt > 8) {
    sched_yield();
    return;
  }
  static thread_local std::uint32_t seed =
      0x9e3779b9u ^ static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&seed));
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  for (std::uint32_t i = seed % (16u << attempt); i > 0; --i) cpuRelax();
}

// Waits reading, not writing: a waiter that keeps the line in shared state lets the holder's
// unlock through, where repeated read-modify-writes would pull the line away from it.
std::uintptr_t RefSlot::lock() noexcept {
  for (int spins = 0;; ++spins) {
    std::uintptr_t v = p_.load(std::memory_order_relaxed);
    if ((v & 1) == 0 && p_.compare_exchange_weak(v, v | 1, std::memory_order_acquire, std::memory_order_relaxed))
      return v;
    if (spins > 64)
      sched_yield();
    else
      cpuRelax();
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
  // Already replaced: fail without taking the lock from the update that won.
  if ((p_.load(std::memory_order_relaxed) & ~std::uintptr_t{1}) != reinterpret_cast<std::uintptr_t>(expected))
    return false;
  std::uintptr_t v = lock();
  if (reinterpret_cast<Box*>(v) != expected) {
    p_.store(v, std::memory_order_release);
    return false;
  }
  p_.store(reinterpret_cast<std::uintptr_t>(b), std::memory_order_release);
  return true;
}

}  // namespace rt::detail
