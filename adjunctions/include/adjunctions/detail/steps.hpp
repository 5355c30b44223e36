#pragma once
// A driver for machines that would otherwise nest one call per step (continuations calling
// continuations): each step does a bounded amount of work and hands back the next one, and a
// single loop runs them, so the stack stays flat however long the run.
#include <memory>

namespace adjunctions::detail {

/// One step of a machine run by `runSteps`.
struct Step {
  Step() = default;
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
  virtual ~Step();
  /// Does this step's work; gives the next step, or null when the machine has finished.
  virtual std::unique_ptr<Step> go() = 0;
};

/// Runs `first` and every step after it, in one loop.
void runSteps(std::unique_ptr<Step> first);

}  // namespace adjunctions::detail
