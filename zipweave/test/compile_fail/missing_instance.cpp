// Must not compile: sets have no Repeat instance. The build stops at the static_assert that names
// the interface (the ctest entry zipweave.missing_instance matches its message).
#include <set>

#include "zipweave/zipweave.hpp"

struct SetF {
  template <class A>
  using apply = std::set<A>;
};

int main() {
  auto r = zipweave::repeat<SetF>(1);
  (void)r;
}
