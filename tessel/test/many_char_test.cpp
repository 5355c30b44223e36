// Repetitions of a one-character parser run in the parser's own loop; they must end exactly as
// the general repetition does: same values (across the loop's internal pieces), positions,
// consumption and carried errors.
#include <gtest/gtest.h>

#include "support.hpp"

using namespace tessel_test;

namespace {

TEST(ManyOfChar, SameAsTheGeneralLoop) {
  const auto dig = digit();
  // The same character parser behind a choice, which has no loop of its own.
  const auto general = parserPlus(dig, parserZero<In, Unit, Identity, char32_t>());
  const auto ws = satisfy([](char32_t c) { return c == U' ' || c == U'\n' || c == U'\t'; });
  const auto wsGeneral = parserPlus(ws, parserZero<In, Unit, Identity, char32_t>());
  std::vector<std::u32string> inputs = {U"",
                                        U"x",
                                        U"1",
                                        U"123x",
                                        U"12\u00e9",
                                        std::u32string(63, U'7'),
                                        std::u32string(64, U'7'),
                                        std::u32string(65, U'7') + U"z",
                                        std::u32string(300, U'4') + U"-"};
  const std::vector<std::u32string> spaceInputs = {U"", U" \t\n  x", std::u32string(130, U'\n') + U"\t\ty", U"a"};
  for (const auto& in : inputs) {
    EXPECT_EQ(describe(runOn(many(dig), in)), describe(runOn(many(general), in))) << u8(in);
    EXPECT_EQ(describe(runOn(many1(dig), in)), describe(runOn(many1(general), in))) << u8(in);
    EXPECT_EQ(describe(runOn(skipMany(dig), in)), describe(runOn(skipMany(general), in))) << u8(in);
    EXPECT_EQ(describe(runOn(label(many(dig), U"digits"), in)), describe(runOn(label(many(general), U"digits"), in)))
        << u8(in);
  }
  for (const auto& in : spaceInputs) {
    EXPECT_EQ(describe(runOn(many(ws), in)), describe(runOn(many(wsGeneral), in))) << u8(in);
    EXPECT_EQ(describe(runOn(skipMany1(ws), in)), describe(runOn(skipMany1(wsGeneral), in))) << u8(in);
  }
}

}  // namespace
