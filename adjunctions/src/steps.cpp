#include "adjunctions/detail/steps.hpp"

namespace adjunctions::detail {

Step::~Step() = default;

void runSteps(std::unique_ptr<Step> first) {
  // Each step is freed as soon as its successor exists.
  for (std::unique_ptr<Step> s = std::move(first); s;) s = s->go();
}

}  // namespace adjunctions::detail
