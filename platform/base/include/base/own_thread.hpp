#pragma once
// Threads a library starts for its own use. A thread's first call to the allocator sets up what
// the C library keeps for it, and that can open a file of the system's: once the process has made
// the allocator's first arenas, the next thread to need one reads the number of CPUs from /sys.
// With a standard number closed, that descriptor would take it for a moment (base/standard_fds.h
// says why it must not), and a program's dup2 onto the number then fails with EBUSY or has its
// file closed under it. So a library's thread takes those first steps in a reservation, before
// its own code runs; what it opens later goes through base/standard_fds.hpp as anywhere else.
// Threads the program starts itself are its own, and nothing of this touches them.
//
// Example:
//   #include <cstdio>
//   base::ownDetachedThread([] { std::puts("on a thread of the library's own"); });
#include <pthread.h>

#include <utility>

#include "base/export.hpp"

namespace base {

/// pthread_create(3) for a thread of a library's own: 0, or the error number.
FAMILY_EXPORT int ownThread(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) noexcept;

namespace detail {
/// run(job) on a detached thread of a library's own; std::system_error when none can be made.
FAMILY_EXPORT void ownDetachedThread(void* (*run)(void*), void* job);
}  // namespace detail

/// A detached thread of a library's own that runs f(); std::system_error when none can be made,
/// as from std::thread.
template <class F>
void ownDetachedThread(F f) {
  auto* job = new F(std::move(f));
  try {
    detail::ownDetachedThread(
        [](void* p) -> void* {
          F run(std::move(*static_cast<F*>(p)));
          delete static_cast<F*>(p);
          run();
          return nullptr;
        },
        job);
  } catch (...) {
    delete job;
    throw;
  }
}

}  // namespace base
