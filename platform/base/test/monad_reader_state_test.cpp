/*
 * Checks that reader and state can be derived from the primitive operations alone. The two
 * specializations supply ask, get and put over Identity and inherit the rest from their Defaults
 * bases, so the tests that call reader and state exercise the inherited versions.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/identity.hpp"
#include "base/monad_reader.hpp"
#include "base/monad_state.hpp"
#include "base/trans/reader.hpp"
#include "base/trans/state.hpp"

namespace {

// The kernel's reader and state transformers over Identity, given only the required slots: the
// defaulted `reader` and `state` go through them.
using RF = base::ReaderTF<int, base::IdentityF>;
using SF = base::StateTF<int, base::IdentityF>;

}  // namespace

// A specialization of a base template must sit in a namespace enclosing base, so the anonymous
// namespace is closed here and reopened below.
template <>
struct base::MonadReader<RF> : base::MonadReaderDefaults<RF> {
  using env_type = int;
  static base::ReaderT<int, base::IdentityF, int> ask() { return base::ask<base::IdentityF, int>(); }
};
template <>
struct base::MonadState<SF> : base::MonadStateDefaults<SF> {
  using state_type = int;
  static auto get() { return base::get<SF, int>(); }
  static auto put(int s) { return base::put<SF, int>(s); }
};

namespace {

static_assert(base::IsMonadReader<RF>);
static_assert(base::IsMonadState<SF>);

TEST(MonadReader, ReaderThroughAsk) {
  auto r = base::MonadReader<RF>::reader([](int e) { return std::to_string(e * 2); });
  EXPECT_EQ(r.runReaderT(21).runIdentity, "42");
}

TEST(MonadState, StateThroughGetAndPut) {
  // The function returns result first and next state second, so starting from 4 gives "4" and
  // leaves 5.
  auto s = base::MonadState<SF>::state([](int n) { return std::make_pair(std::to_string(n), n + 1); });
  auto out = s.runStateT(4).runIdentity;
  EXPECT_EQ(out.first, "4");
  EXPECT_EQ(out.second, 5);
}

}  // namespace
