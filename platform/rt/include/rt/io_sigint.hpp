#pragma once
// Ctrl-C as an asynchronous exception.
//
// Example:
//   {
//     rt::SigintBridge bridge(rt::myThreadId());   // SIGINT now raises UserInterrupt here,
//     // ... the work to interrupt                 // delivered at the next interruption point
//   }                                              // the previous SIGINT handler is back
//
// The signal handler only writes a byte to a pipe; a watcher thread reads it and calls throwTo,
// so nothing but write(2) runs in signal context. Several SIGINTs that arrive before the watcher
// wakes become one throw. Bridges nest: each one restores the handler (and the bridge) that was in
// force when it was made, so they are to be ended in the reverse order of their making.
#include <memory>

#include "base/export.hpp"
#include "rt/exception.hpp"
#include "rt/thread.hpp"

namespace rt {

/// While it lives, SIGINT raises `e` in thread `target` instead of its previous handling.
class FAMILY_EXPORT SigintBridge {
 public:
  /// Installs the bridge; raises IOError (operation "installSigintBridge") when the pipe or the
  /// handler cannot be set up.
  explicit SigintBridge(ThreadId target, SomeException e = toException(UserInterrupt()));
  SigintBridge(SigintBridge&&) noexcept;
  SigintBridge& operator=(SigintBridge&&) noexcept;
  ~SigintBridge();
  /// Restores the previous SIGINT handler and ends the watcher (once; later calls do nothing).
  void uninstall() noexcept;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

/// `SigintBridge(target, e)`.
[[nodiscard]] FAMILY_EXPORT SigintBridge installSigintBridge(ThreadId target,
                                                             SomeException e = toException(UserInterrupt()));

}  // namespace rt
