#pragma once
// A driver for machines that would otherwise nest one call per step (continuations calling
// continuations): each step does a bounded amount of work and says what comes next, and a single
// loop runs them, so the stack stays flat however long the run. The common step, running a node
// with a context, is passed as two shared handles; any other step is an object of its own.
#include <memory>

#include "base/export.hpp"

namespace adjunctions::detail {

struct Next;

/// A step other than running a node.
struct FAMILY_EXPORT Step {
  Step() = default;
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
  virtual ~Step();
  virtual Next go() = 0;
};

/// A computation of a machine, run with a context whose type it knows.
struct FAMILY_EXPORT Runnable {
  Runnable() = default;
  Runnable(const Runnable&) = delete;
  Runnable& operator=(const Runnable&) = delete;
  virtual ~Runnable();
  /// The next step after running this (`self`) with ctx; `out` receives the machine's result.
  virtual Next run(const std::shared_ptr<const Runnable>& self, const std::shared_ptr<const void>& ctx,
                   void* out) const = 0;
};

/// What a machine does next: run `node` with `ctx`, or take `step`; neither when it has finished.
struct Next {
  std::shared_ptr<const Runnable> node;
  std::shared_ptr<const void> ctx;
  std::unique_ptr<Step> step;
};

/// Runs `first` and everything after it, in one loop.
FAMILY_EXPORT void runSteps(Next first, void* out);

}  // namespace adjunctions::detail
