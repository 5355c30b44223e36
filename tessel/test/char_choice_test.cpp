// Alternatives of one-character parsers fuse into a single test; the fused parser must behave
// exactly as the plain alternation does, alone and inside repetitions, labels and sequences.
#include <gtest/gtest.h>

#include <functional>

#include "support.hpp"

using namespace tessel_test;

namespace {

using CharP = Parser<char32_t>;

// The same parser behind an alternation with a message-less failure: no longer a one-character
// parser, so alternations over it take the general path.
template <class A>
Parser<A> plain(const Parser<A>& p) {
  return parserPlus(p, parserZero<In, Unit, Identity, A>());
}

// build calls its argument on each leaf, so one description yields both forms: the identity leaves
// the leaves free to fuse, and plain keeps them apart.
struct Alternation {
  const char* name;
  std::function<CharP(std::function<CharP(const CharP&)>)> build;  // the grammar, with each leaf passed through
};

// Runs every input through both forms of every grammar and compares the results as describe
// renders them, first bare and then inside each combinator.
TEST(CharChoice, SameAsThePlainAlternation) {
  const std::vector<Alternation> cases = {
      {"letter|_", [](auto w) { return parserPlus(w(letter()), w(char_(U'_'))); }},
      {"(alphaNum|oneOf)|char",
       [](auto w) { return parserPlus(parserPlus(w(alphaNum()), w(oneOf(U"_'"))), w(char_(U'!'))); }},
      {"char|(digit|satisfy)",
       [](auto w) {
         // Newline and tab are accepted here, so "\n" and "\tq" are consumed by this grammar
         // rather than refused.
         return parserPlus(w(char_(U'x')),
                           parserPlus(w(digit()), w(satisfy([](char32_t c) { return c == U'\n' || c == U'\t'; }))));
       }},
      {"choice",
       [](auto w) {
         // The branches overlap, so order and fall-through both matter: 'a' is refused by upper,
         // '-' and noneOf and is taken by hexDigit, while a newline is refused by all four.
         return choice({w(upper()), w(char_(U'-')), w(noneOf(U"abc\n")), w(hexDigit())});
       }},
      {"unlabelled", [](auto w) { return parserPlus(w(anyChar()), w(oneOf(U"ab"))); }},
      {"satisfy pair", [](auto w) { return parserPlus(w(satisfy([](char32_t c) { return c == U'q'; })), w(space())); }},
  };
  const auto id = [](const CharP& p) { return p; };
  // The empty string makes every leaf fail at the end of input; U+00E9 and U+0661 bring in code
  // points beyond ASCII.
  const std::vector<std::u32string> inputs = {U"",       U"a",   U"_",   U"9z",     U"!",       U"\n",  U"\tq",
                                              U"x1",     U"abc", U"A-f", U"ABCx y", U"__a9'!?", U" ",   U"q q",
                                              U"\u00e9", U"-",   U"z",   U"Fg",     U"\u0661x", U"''1", U"a\nb"};
  for (const auto& c : cases) {
    const CharP fused = c.build(id);
    const CharP general = c.build([](const CharP& p) { return plain(p); });
    for (const auto& in : inputs) {
      // Names the grammar and the input in a failed check, which the loops would otherwise hide.
      const std::string where = std::string(c.name) + " on " + u8(in);
      EXPECT_EQ(describe(runOn(fused, in)), describe(runOn(general, in))) << where;
      EXPECT_EQ(describe(runOn(many(fused), in)), describe(runOn(many(general), in))) << where;
      EXPECT_EQ(describe(runOn(many1(fused), in)), describe(runOn(many1(general), in))) << where;
      EXPECT_EQ(describe(runOn(skipMany(fused), in)), describe(runOn(skipMany(general), in))) << where;
      EXPECT_EQ(describe(runOn(label(fused, U"thing"), in)), describe(runOn(label(general, U"thing"), in))) << where;
      // On "!" the optional 'a' succeeds without consuming, so whatever error it leaves must
      // combine with the next parser's in the same way on both sides.
      EXPECT_EQ(describe(runOn(apRight(optional(char_(U'a')), fused), in)),
                describe(runOn(apRight(optional(char_(U'a')), general), in)))
          << where;
      // Extends an alternation that is already built. The new leaf goes through plain on the
      // general side too, so that nothing there can fuse.
      EXPECT_EQ(describe(runOn(parserPlus(fused, char_(U'\u00e9')), in)),
                describe(runOn(parserPlus(general, plain(char_(U'\u00e9'))), in)))
          << where;
      // Requiring eof turns leftover input into a failure, which also brings the error from the
      // last, failed round of many into the comparison.
      EXPECT_EQ(describe(runOn(apLeft(many(fused), eof<In, Unit, Identity>()), in)),
                describe(runOn(apLeft(many(general), eof<In, Unit, Identity>()), in)))
          << where;
    }
  }
}

// Mapped one-character parsers (operators as values) fuse too; the map runs on the chosen one.
TEST(CharChoice, MappedAlternativesSameAsThePlainAlternation) {
  using Q = Parser<int>;
  using W = std::function<Q(const Q&)>;
  // The map is applied before w, so w wraps whole mapped alternatives. '+' gives 1, '-' gives 2, a
  // digit gives ten times its value, and '*', '/' and '%' give 7; many on "9+%*x" therefore yields
  // 90, 1, 7, 7 and stops at x.
  const auto build = [](const W& w) {
    return choice({w(replaceWith(1, char_(U'+'))), w(replaceWith(2, char_(U'-'))),
                   w(fmap([](char32_t c) { return static_cast<int>(c - U'0') * 10; }, digit())),
                   w(fmap([](char32_t) { return 7; }, parserPlus(char_(U'*'), oneOf(U"/%"))))});
  };
  const Q fused = build([](const Q& q) { return q; });
  const Q general = build([](const Q& q) { return plain(q); });
  // The same two operators joined by parserPlus directly, without choice and without the other
  // mapped alternatives.
  const Q opPair = parserPlus(replaceWith(1, char_(U'+')), replaceWith(2, char_(U'-')));
  const Q opPairGeneral = parserPlus(plain(replaceWith(1, char_(U'+'))), plain(replaceWith(2, char_(U'-'))));
  for (const std::u32string in : {U"", U"+", U"-1", U"9+%*x", U"x", U"/", U"--", U"\n", U"12-3*4/5%6=", U"é"}) {
    EXPECT_EQ(describe(runOn(fused, in)), describe(runOn(general, in))) << u8(in);
    EXPECT_EQ(describe(runOn(many(fused), in)), describe(runOn(many(general), in))) << u8(in);
    EXPECT_EQ(describe(runOn(label(many1(fused), U"ops"), in)), describe(runOn(label(many1(general), U"ops"), in)))
        << u8(in);
    EXPECT_EQ(describe(runOn(opPair, in)), describe(runOn(opPairGeneral, in))) << u8(in);
    // On "12-3*4/5%6=" the digits 1 and 2 are consumed before opPair sees '-' and gives 2; on "x"
    // nothing is consumed before opPair fails.
    EXPECT_EQ(describe(runOn(apRight(many(digit()), opPair), in)),
              describe(runOn(apRight(many(digit()), opPairGeneral), in)))
        << u8(in);
  }
}

// A position whose line and column the fused failure must keep, away from the start.
TEST(CharChoice, FailureKeepsThePosition) {
  const CharP fused = parserPlus(digit(), char_(U'.'));
  const CharP general = parserPlus(plain(digit()), plain(char_(U'.')));
  const SourcePos start = newPos(U"src", 7, 3);
  // The first two inputs fail at the start position itself; "1.2x" has three characters accepted
  // before x stops the repetition.
  for (const std::u32string in : {U"", U"x", U"1.2x"}) {
    EXPECT_EQ(describe(runOn(many1(fused), in, start)), describe(runOn(many1(general), in, start))) << u8(in);
  }
}

}  // namespace
