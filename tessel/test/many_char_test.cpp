// Repetitions of a one-character parser run in the parser's own loop; they must end exactly as
// the general repetition does: same values (across the loop's internal pieces), positions,
// consumption and carried errors.
#include <gtest/gtest.h>

#include "support.hpp"

using namespace tessel_test;

namespace {

TEST(ManyOfChar, SameAsTheGeneralLoop) {
  const auto dig = digit();
  // The same character parser behind a choice that tries a failing parser first, which has no
  // loop of its own.
  const auto zero = parserZero<In, Unit, Identity, char32_t>();
  const auto general = parserPlus(zero, dig);
  const auto ws = satisfy([](char32_t c) { return c == U' ' || c == U'\n' || c == U'\t'; });
  const auto wsGeneral = parserPlus(zero, ws);
  std::vector<std::u32string> inputs = {U"",
                                        U"x",
                                        U"1",
                                        U"123x",
                                        U"12\u00e9",
                                        std::u32string(63, U'7'),
                                        std::u32string(64, U'7'),
                                        std::u32string(65, U'7') + U"z",
                                        std::u32string(300, U'4') + U"-"};
  // Tabs before and after line breaks, runs ending right after a break or a tab.
  const std::vector<std::u32string> spaceInputs = {U"",       U" \t\n  x",        std::u32string(130, U'\n') + U"\t\ty",
                                                   U"a",      U" \t \t\n \t\t x", U"\t\n\n",
                                                   U"  \n\t", U"\t \t \n  \n   y"};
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
    // From a column off the tab stops, and as a step of a sequence.
    const SourcePos mid = newPos(U"", 3, 6);
    EXPECT_EQ(describe(runOn(skipMany(ws), in, mid)), describe(runOn(skipMany(wsGeneral), in, mid))) << u8(in);
    EXPECT_EQ(describe(runOn(apRight(skipMany(ws), eof()), in, mid)),
              describe(runOn(apRight(skipMany(wsGeneral), eof()), in, mid)))
        << u8(in);
  }
}

// A choice whose first side reads one character by a table loops on that table while it takes
// the next character; the rest of the choice runs step by step.
TEST(ManyOfChar, ChoiceWithACharacterFirstSameAsTheGeneralLoop) {
  const auto zero = parserZero<In, Unit, Identity, char32_t>();
  const auto plain = noneOf(U"\"\\");
  const auto escape = apRight(char_(U'\\'), parserPlus(oneOf(U"\"\\nt"), apRight(char_(U'u'), hexDigit())));
  const auto fast = parserPlus(plain, escape);
  const auto general = parserPlus(parserPlus(zero, plain), escape);
  // Spaces and line feeds by the table, marked letters by the rest: columns through both.
  const auto marked = apRight(char_(U'#'), letter());
  const auto fastLines = parserPlus(oneOf(U" \n\t"), marked);
  const auto generalLines = parserPlus(parserPlus(zero, oneOf(U" \n\t")), marked);
  const std::vector<std::u32string> inputs = {U"",
                                              U"\"",
                                              U"abc\"rest",
                                              U"a\\nb\\\"c\"",
                                              U"two\nlines\tand a tab\\t\n\"",
                                              U"\\u7\\u8x\"",
                                              U"ab\\q",
                                              U"ab\\u",
                                              U"ab\\",
                                              U"caf\u00e9 \u6771\u4eac\U0001F642 x\\t\"",
                                              U"a\tb\t\tc\nd\te\n\"",
                                              U"\t\n\n\"",
                                              U"x\n\t\\n\t\"",
                                              std::u32string(300, U'x') + U"\\n" + std::u32string(70, U'y')};
  const std::vector<std::u32string> lineInputs = {U"#a #b\n\t#c\n  #d1", U"\n\n#\u00e9#\u00e9 \t9", U"1", U" \t #"};
  for (const auto& in : inputs) {
    const SourcePos mid = newPos(U"", 2, 7);
    EXPECT_EQ(describe(runOn(skipMany(fast), in, mid)), describe(runOn(skipMany(general), in, mid))) << u8(in);
    EXPECT_EQ(describe(runOn(many(fast), in)), describe(runOn(many(general), in))) << u8(in);
    EXPECT_EQ(describe(runOn(many1(fast), in)), describe(runOn(many1(general), in))) << u8(in);
    EXPECT_EQ(describe(runOn(skipMany(fast), in)), describe(runOn(skipMany(general), in))) << u8(in);
    EXPECT_EQ(describe(runOn(apLeft(skipMany(fast), char_(U'"')), in)),
              describe(runOn(apLeft(skipMany(general), char_(U'"')), in)))
        << u8(in);
  }
  for (const auto& in : lineInputs) {
    EXPECT_EQ(describe(runOn(many(fastLines), in)), describe(runOn(many(generalLines), in))) << u8(in);
    EXPECT_EQ(describe(runOn(apLeft(skipMany(fastLines), eof()), in)),
              describe(runOn(apLeft(skipMany(generalLines), eof()), in)))
        << u8(in);
  }
}

// Runs over whose characters a test of four at a time can decide (a few characters, a range, all
// but a few): every length around a multiple of four, line breaks and tabs at each place in it,
// ending at a character not taken, at one from 256 up, or at the end.
TEST(ManyOfChar, RunsReadFourAtATimeSameAsTheGeneralLoop) {
  const auto zero = parserZero<In, Unit, Identity, char32_t>();
  const auto escape = apRight(char_(U'\\'), oneOf(U"\\n"));
  struct Run {
    const char* name;
    Parser<char32_t> p;
    std::u32string taken;
  };
  const Run runs[] = {{"two characters", oneOf(U" \r\n\t"), U" \r"},
                      {"two characters and line breaks", oneOf(U" \r\n\t"), U"\n  \n\r\n\n "},
                      {"four characters", oneOf(U"ab \r\n\t"), U"b a\r"},
                      {"a range", digit(), U"0927"},
                      {"all but a few", noneOf(U"\"\\"), U"a\u00e9\u03bb\U0001F642 x"}};
  // Besides others, the characters right next to those taken.
  const std::u32string ends[] = {U"", U"\"", U"z", U"\u03bb", U"\\n\"", U"\\", U"/", U":", U"!", U"c", U"\x1f"};
  for (const auto& r : runs) {
    const auto general = parserPlus(zero, r.p);
    const auto alt = parserPlus(r.p, escape);
    const auto altGeneral = parserPlus(parserPlus(zero, r.p), escape);
    for (std::size_t n = 0; n <= 9; ++n) {
      for (std::size_t at = 0; at <= n; ++at) {
        for (const char32_t mark : {U'\0', U'\n', U'\t'}) {
          if (mark == U'\0' && at != 0) continue;
          for (const auto& end : ends) {
            std::u32string in;
            for (std::size_t i = 0; i < n; ++i) {
              if (mark != U'\0' && i == at) in += mark;
              in += r.taken[i % r.taken.size()];
            }
            if (mark != U'\0' && at == n) in += mark;
            in += end;
            const std::string where = std::string(r.name) + " on " + u8(in);
            const SourcePos mid = newPos(U"", 2, 7);
            EXPECT_EQ(describe(runOn(skipMany(r.p), in, mid)), describe(runOn(skipMany(general), in, mid))) << where;
            EXPECT_EQ(describe(runOn(apLeft(skipMany(r.p), eof()), in)),
                      describe(runOn(apLeft(skipMany(general), eof()), in)))
                << where;
            EXPECT_EQ(describe(runOn(skipMany(alt), in, mid)), describe(runOn(skipMany(altGeneral), in, mid))) << where;
          }
        }
      }
    }
  }
}

}  // namespace
