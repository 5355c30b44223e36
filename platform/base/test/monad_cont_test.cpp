#include "base/monad_cont.hpp"

#include <gtest/gtest.h>

#include "base/identity.hpp"

namespace {

using C = base::ContTF<int, base::IdentityF>;

static_assert(base::IsMonadCont<C>);

// An escape finishes callCC with its value; what follows it never runs.
TEST(MonadCont, EscapeSkipsTheRest) {
  bool later = false;
  auto x = base::MonadCont<C>::callCC<int>([&later](auto escape) {
    return base::Monad<C>::bind(escape(5), [&later](int) {
      later = true;
      return base::Monad<C>::return_(0);
    });
  });
  auto done = base::Monad<C>::bind(x, [](int v) { return base::Monad<C>::return_(v * 10); });
  EXPECT_EQ(base::evalContT(done).runIdentity, 50);
  EXPECT_FALSE(later);
}

}  // namespace
