#include "adjunctions/detail/steps.hpp"

#include <utility>

namespace adjunctions::detail {

Step::~Step() = default;
Runnable::~Runnable() = default;

void runSteps(Next next, void* out) {
  for (;;) {
    if (next.node) {
      // Held here while it runs: the step it gives may no longer refer to it.
      std::shared_ptr<const Runnable> node = std::move(next.node);
      std::shared_ptr<const void> ctx = std::move(next.ctx);
      next = node->run(node, ctx, out);
    } else if (next.step) {
      std::unique_ptr<Step> step = std::move(next.step);
      next = step->go();
    } else {
      return;
    }
  }
}

}  // namespace adjunctions::detail
