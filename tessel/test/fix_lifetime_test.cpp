// A recursive grammar made by fix owns its body; its self-references do not. Pieces of the
// grammar run as long as something keeps the body, and fail loudly once nothing does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/exception.hpp"
#include "support.hpp"

using namespace tessel_test;

namespace {

using G = Parser<int>;

// Nested parentheses around a digit; the value is the depth. `pieces` receives the body.
G nestedKeeping(std::vector<G>* pieces) {
  return fix<int>([pieces](const G& self) {
    G body =
        parserPlus(fmap([](int d) { return d + 1; }, between(char_(U'('), char_(U')'), self)), replaceWith(0, digit()));
    if (pieces) pieces->push_back(body);
    return body;
  });
}

TEST(FixLifetime, CopiesKeepTheGrammarRunning) {
  std::optional<G> copy;
  {
    const G g = nestedKeeping(nullptr);
    copy = g;
  }
  const auto o = runOn(*copy, U"(((7)))");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(*o.value, 3);
}

TEST(FixLifetime, ABodyKeptElsewhereStillRuns) {
  std::vector<G> pieces;
  { const G g = nestedKeeping(&pieces); }
  ASSERT_EQ(pieces.size(), 1u);
  const auto o = runOn(pieces[0], U"((1))");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(*o.value, 2);
}

TEST(FixLifetime, APieceRunAfterTheGrammarIsGoneIsAProgramError) {
  std::optional<G> piece;
  {
    const G g = fix<int>([&](const G& self) {
      piece = between(char_(U'('), char_(U')'), self);
      return parserPlus(*piece, replaceWith(0, digit()));
    });
    const auto o = runOn(*piece, U"((5))");
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(*o.value, 0);
  }
  EXPECT_THROW(runOn(*piece, U"((5))"), base::ErrorCall);
  // Not reaching the self-reference is still fine.
  EXPECT_FALSE(runOn(*piece, U"x").ok);
}

// A body may take its self-reference by non-const reference, and may be one that can only be
// moved (its captures own what they hold).
TEST(FixLifetime, TakesBodiesThatOnlyMoveOrTakeTheirSelfByReference) {
  const G byRef = fix<int>([](G& self) {
    return parserPlus(fmap([](int d) { return d + 1; }, apRight(char_(U'('), self)), replaceWith(0, digit()));
  });
  auto zero = std::make_unique<int>(0);
  const G moveOnly = fix<int>([zero = std::move(zero)](const G& self) {
    return parserPlus(fmap([](int d) { return d + 1; }, apRight(char_(U'('), self)), replaceWith(*zero, digit()));
  });
  for (const G* g : {&byRef, &moveOnly}) {
    const auto o = runOn(*g, U"((7");
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(*o.value, 2);
  }
}

// A body that may move the state on an empty success is built twice; the self-reference of
// the first build goes with that build.
TEST(FixLifetime, TheSelfReferenceOfADiscardedBuildIsAProgramError) {
  std::vector<G> selves;
  const G moved = replaceWith(0, setPosition<In, Unit, Identity>(newPos(U"", 9, 9)));
  const G g = fix<int>([&](const G& self) {
    selves.push_back(self);
    return parserPlus(apRight(char_(U'('), self), moved);
  });
  ASSERT_EQ(selves.size(), 2u);
  const auto o = runOn(g, U"((");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.state->statePos.line(), 9);
  EXPECT_TRUE(runOn(selves[1], U"(").ok);
  EXPECT_THROW(runOn(selves[0], U"("), base::ErrorCall);
}

}  // namespace
