// A decoded value is handed on by moving it: the combinators that run a decoder apart (label,
// isolate, lookAhead, alternatives) and the run functions never copy it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"

namespace {
using namespace binary;

// Runs one-byte decoders through different combinators, in one call and by pushing a chunk, and
// uses this shared counter to check that the result was not copied.
int copies = 0;
struct Counted {
  std::uint8_t v = 0;
  explicit Counted(std::uint8_t x) : v(x) {}
  Counted(const Counted& o) : v(o.v) { ++copies; }
  // Has to be declared: the copy constructor above suppresses the implicit move, and moves would
  // then fall back to copying and be counted.
  Counted(Counted&&) noexcept = default;
  Counted& operator=(const Counted& o) {
    v = o.v;
    ++copies;
    return *this;
  }
  Counted& operator=(Counted&&) noexcept = default;
};

Get<Counted> one() {
  return fmap([](std::uint8_t v) { return Counted(v); }, getWord8());
}

TEST(DecodedValues, MovedThroughCombinatorsAndRuns) {
  struct Case {
    std::string what;
    Get<Counted> g;
  };
  const std::vector<Case> cases = {
      {"plain", one()},
      {"label", label("x", one())},
      {"nested labels", label("outer", label("inner", one()))},
      {"isolate", isolate(1, one())},
      {"lookAhead", lookAhead(one())},
      {"alternative, left", alt(one(), fail<Counted>("no"))},
      {"alternative, right", alt(fail<Counted>("no"), one())},
  };
  for (const auto& c : cases) {
    copies = 0;
    EXPECT_EQ(runGet(c.g, lazyOf({{7}})).v, 7) << c.what;
    EXPECT_EQ(copies, 0) << c.what << ", one call";
    // Reset again so that the check below counts the incremental run alone.
    copies = 0;
    Decoder<Counted> d = pushChunk(runGetIncremental(c.g), bs({7}));
    // The single byte must complete the decoder with no end-of-input signal; otherwise std::get
    // below would throw.
    ASSERT_TRUE(d.isDone()) << c.what;
    EXPECT_EQ(std::get<Done<Counted>>(d.v).value.v, 7) << c.what;
    EXPECT_EQ(copies, 0) << c.what << ", incremental";
  }
}

}  // namespace
