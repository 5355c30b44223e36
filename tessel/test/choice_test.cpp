// Parsers that know which characters they can start on let alternatives and repetitions skip
// what cannot start, putting a prebuilt error in its place. Every grammar here must behave
// exactly as the same grammar built from leaves that hide what they know, which runs every
// alternative and every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support.hpp"

using namespace tessel_test;

namespace {

// Passes a leaf through unchanged, or behind a node that runs it and knows nothing.
struct Leaf {
  bool hide;
  template <class A>
  Parser<A> operator()(const Parser<A>& p) const {
    if (!hide) return p;
    return detail::make<In, Unit, Identity, A>(
        [n = p.nodePtr()](detail::Frame<In, Unit>& f, std::optional<A>& out) { return n->run(f, out); },
        p.node().stable);
  }
};

using G = Parser<int>;

template <class A>
G count1(const Parser<A>& p) {
  return replaceWith(1, p);
}

struct Grammar {
  const char* name;
  std::function<G(const Leaf&)> build;
  std::vector<std::u32string> inputs;
};

G json(const Leaf& w) {
  auto ws = skipMany(w(satisfy([](char32_t c) { return c == U' ' || c == U'\n'; })));
  auto lex = [ws](auto p) { return apLeft(p, ws); };
  auto sym = [&](char32_t c) { return lex(w(char_(c))); };
  auto str = lex(between(w(char_(U'"')), w(char_(U'"')), skipMany(w(noneOf(U"\"\\")))));
  auto num = lex(apRight(optional(w(char_(U'-'))),
                         apRight(skipMany1(w(digit())), optional(apRight(w(char_(U'.')), skipMany1(w(digit())))))));
  auto lit = lex(choice({count1(w(string(U"true"))), count1(w(string(U"false"))), count1(w(string(U"null")))}));
  auto colon = sym(U':');
  auto comma = sym(U',');
  auto open = sym(U'{');
  auto close = sym(U'}');
  auto lb = sym(U'[');
  auto rb = sym(U']');
  return fix<int>([=](const G& value) {
    auto sum = [](std::vector<int>&& xs) {
      int n = 0;
      for (int x : xs) n += x;
      return n;
    };
    auto member = apRight(str, apRight(colon, value));
    auto object = fmap(sum, between(open, close, sepBy(member, comma)));
    auto array = fmap(sum, between(lb, rb, sepBy(value, comma)));
    return label(choice({object, array, count1(str), count1(num), lit}), U"value");
  });
}

G arith(const Leaf& w) {
  using Op = std::function<int(int, int)>;
  auto number = fmap([](std::u32string&& ds) { return static_cast<int>(ds.size()); }, many1(w(digit())));
  auto addop =
      parserPlus(w(replaceWith(Op(std::plus<int>()), char_(U'+'))), w(replaceWith(Op(std::minus<int>()), char_(U'-'))));
  auto powop = w(replaceWith(Op([](int a, int b) { return a * 10 + b; }), char_(U'^')));
  return fix<int>([=](const G& expr) {
    auto factor = parserPlus(number, between(w(char_(U'(')), w(char_(U')')), expr));
    auto power = chainr1(factor, powop);
    return chainl1(power, addop);
  });
}

const std::vector<Grammar>& grammars() {
  static const std::vector<Grammar> all = {
      {"json", json, {U"",         U"{}",         U"[1, 2.5, -3]", U"{\"a\": [true, false, null], \"b\": {}}",
                      U"[tru]",    U"[1,]",       U"{\"a\" 1}",    U"[\u03bb]",
                      U"nul",      U"  ",         U"[1 2]",        U"{\"x\": -}",
                      U"[\"\\\"]", U"[[[[]]]",    U"\u00e9",       U"[ 1 ,\n 2 ] ",
                      U"[fals ]",  U"{\"a\" :x}", U"[1 ,]",        U"[null\n"}},
      {"arith",
       arith,
       {U"", U"1+2", U"(1+22)^3-4", U"1^(2^3)", U"(", U"1+", U"1^", U"+1", U"12)", U"(1\u03bb", U"9x", U"1^2^3+4-5",
        U"1-^2"}},
      {"labels and try",
       [](const Leaf& w) {
         return choice({count1(label(w(string(U"let")), U"keyword")), count1(try_(w(string(U"lex")))),
                        count1(labels(w(letter()), {U"letter", U"name start"})), count1(labels(w(char_(U'_')), {})),
                        replaceWith(9, w(char_(U'\u03bb')))});
       },
       {U"", U"let", U"lex", U"lem", U"l", U"x", U"_", U"\u03bb", U"\u03bc", U"9", U"\u00e9"}},
      {"unknown alternatives between known ones",
       [](const Leaf& w) {
         return choice({count1(w(char_(U'a'))), replaceWith(2, notFollowedBy(w(char_(U'b')))), count1(w(oneOf(U"bc"))),
                        replaceWith(3, eof<In, Unit, Identity>()), parserReturn(4)});
       },
       {U"", U"a", U"b", U"c", U"d", U"\u03bb"}},
      {"nested choices and plus",
       [](const Leaf& w) {
         auto inner = choice({count1(w(char_(U'x'))), count1(apRight(w(char_(U'y')), w(char_(U'z'))))});
         auto other = parserPlus(count1(w(string(U"if"))), count1(many1(w(digit()))));
         return parserPlus(choice({inner, other, count1(lookAhead(w(char_(U'q'))))}),
                           replaceWith(7, apRight(w(char_(U'\u03bb')), w(anyChar()))));
       },
       {U"", U"x", U"yz", U"yq", U"if", U"i", U"123", U"q", U"\u03bb", U"\u03bbx", U"\u03bc", U"-"}},
      {"sequences",
       [](const Leaf& w) {
         auto a = w(char_(U'a'));
         auto b = w(char_(U'b'));
         auto seqs = choice({
             count1(sepBy1(a, w(char_(U',')))),
             count1(endBy1(b, w(char_(U';')))),
             count1(skipMany1(w(char_(U'c')))),
             count1(bind(w(char_(U'd')), [w](char32_t) { return w(char_(U'e')); })),
             count1(liftA2([](char32_t, char32_t) { return 0; }, w(char_(U'f')), w(char_(U'g')))),
             count1(manyTill(w(anyChar()), w(char_(U'.')))),
         });
         return apLeft(seqs, many(w(char_(U' '))));
       },
       {U"", U"a,a", U"a,", U"b;b;", U"b", U"ccc", U"de", U"dx", U"fg", U"f", U"xy.", U"xy", U" "}},
      {"repetitions that skip",
       [](const Leaf& w) {
         auto item = parserPlus(w(char_(U'a')), w(char_(U'\u03bb')));
         auto word = apRight(w(char_(U'<')), apLeft(many(item), w(char_(U'>'))));
         return fmap([](std::vector<std::u32string>&& xs) { return static_cast<int>(xs.size()); },
                     many(apLeft(word, skipMany(w(space())))));
       },
       {U"", U"<>", U"<a\u03bb> <a>", U"<a", U"<b>", U"<>x", U"< >"}},
      {"chain whose operator is partly computed",
       [](const Leaf& w) {
         // One operator is a constant kept by the alternation, the other is made per match:
         // the chain must still run the second rather than stop at it.
         using Op = std::function<int(int, int)>;
         auto op =
             parserPlus(w(replaceWith(Op(std::plus<int>()), char_(U'+'))),
                        w(fmap([](char32_t) { return Op([](int a, int b) { return a * 10 + b; }); }, char_(U'*'))));
         return chainl1(fmap([](std::u32string&& ds) { return static_cast<int>(ds.size()); }, many1(w(digit()))), op);
       },
       {U"", U"1", U"1+22*3", U"1*", U"1+", U"1*x", U"12-3", U"*1", U"1+2*3+4\u03bb"}},
      {"left chains over operands that succeed empty or leave several errors",
       [](const Leaf& w) {
         // The error an operand leaves must reach the chain's end merged with the missing
         // operator's, however many parts it already has.
         using Op = std::function<int(int, int)>;
         auto op = parserPlus(w(replaceWith(Op(std::plus<int>()), char_(U'+'))),
                              w(replaceWith(Op(std::minus<int>()), char_(U'-'))));
         auto size = [](std::u32string&& ds) { return static_cast<int>(ds.size()); };
         auto mayBeEmpty = fmap(size, many(w(digit())));
         auto trailing =
             apLeft(apLeft(apLeft(fmap(size, many1(w(digit()))), optional(w(char_(U'.')))), optional(w(char_(U',')))),
                    optional(w(char_(U';'))));
         return parserPlus(apRight(w(char_(U'#')), chainl1(mayBeEmpty, op)), chainl1(trailing, op));
       },
       {U"", U"#", U"#+", U"#1+", U"#++2-", U"#1-x", U"1", U"1.", U"1.,;", U"1+2.,", U"1;+2;x", U"1+\u03bb", U"+"}},
      {"maps over runs",
       [](const Leaf& w) {
         // The value depends on every character of a run, so a wrong run shows.
         const auto text = [](std::u32string&& s) {
           unsigned h = static_cast<unsigned>(s.size());
           for (char32_t c : s) h = h * 31u + static_cast<unsigned>(c);
           return static_cast<int>(h % 100000u);
         };
         auto digits = fmap(text, many1(w(digit())));
         auto spaced = fmap(text, many1(w(satisfy([](char32_t c) { return c == U'a' || c == U'\t' || c == U'\n'; }))));
         auto greek = fmap(text, many1(w(satisfy([](char32_t c) { return c == U'b' || c >= U'\u03bb'; }))));
         auto upper = fmap(text, many1(w(fmap([](char32_t c) { return static_cast<char32_t>(c - 32); },
                                              satisfy([](char32_t c) { return c == U'x' || c == U'y'; })))));
         using Op = std::function<int(int, int)>;
         return chainl1(choice({digits, spaced, greek, upper}), w(replaceWith(Op(std::plus<int>()), char_(U'+'))));
       },
       {U"", U"1", U"123+xy", U"1234+a\ta\n+b\u03bb", U"a\n\na+", U"\u03bc\u03bb+xy", U"xyx+12345678901234567+1", U"+",
        U"12\u00e9", U"a\t\tb", U"\u03bb+", U"z"}},
      {"the first alternative to run comes after skipped ones",
       [](const Leaf& w) {
         // On most characters the alternative that runs first has static errors in front of it,
         // which it must take in front of its own when it fails or succeeds empty: failing
         // empty, consumed, under try_, succeeding empty by a look ahead, and one that moves
         // the position before failing.
         auto moved = replaceWith(6, apRight(setPosition<In, Unit, Identity>(newPos(U"", 5, 5)), w(char_(U'm'))));
         return choice({count1(w(char_(U'a'))), count1(w(string(U"bd"))), count1(try_(w(string(U"be")))),
                        replaceWith(3, lookAhead(w(char_(U'c')))), count1(many1(w(digit()))),
                        replaceWith(5, w(string(U"xy"))), moved, count1(w(char_(U'z')))});
       },
       {U"", U"a", U"bd", U"be", U"bx", U"b", U"c", U"cx", U"12", U"x", U"xy", U"xz", U"m", U"z", U"q", U"\u03bb"}},
      {"an alternative that moves the position and succeeds empty after skipped ones",
       [](const Leaf& w) {
         // The errors skipped in front of it stand where the choice started.
         return choice({count1(w(char_(U'a'))), count1(w(string(U"bd"))),
                        replaceWith(7, setPosition<In, Unit, Identity>(newPos(U"", 5, 5)))});
       },
       {U"", U"a", U"b", U"bd", U"q"}},
      {"sequences led by optional steps",
       [](const Leaf& w) {
         // Where none of the leading optional steps can start, the sequence fails at once with
         // their failures in front of the next step's; an optional step that moves the position
         // leaves the sequence unknown.
         auto sign = optional(w(oneOf(U"+-")));
         auto signed_ = count1(apRight(sign, apRight(optional(w(char_(U'~'))), skipMany1(w(digit())))));
         auto prefixed = replaceWith(2, apLeft(apRight(optional(w(string(U"ab"))), w(char_(U'c'))), many(w(letter()))));
         auto moved = replaceWith(
             3, apRight(optional(apRight(setPosition<In, Unit, Identity>(newPos(U"", 5, 5)), w(char_(U'q')))),
                        w(char_(U'r'))));
         auto tailEmpty = replaceWith(4, apRight(optional(w(char_(U'x'))), optional(w(char_(U'y')))));
         return choice({signed_, prefixed, moved, count1(w(string(U"true"))), tailEmpty});
       },
       {U"",  U"-",  U"+~", U"-~1", U"~",    U"12", U"+x", U"ab", U"abc", U"c",      U"ac",
        U"q", U"qr", U"r",  U"t",   U"true", U"x",  U"xy", U"y",  U"z",   U"\u03bb", U"-\u03bb"}},
      {"plus with each side skipped",
       [](const Leaf& w) {
         // A left side that is never known, a right side that moves the position without
         // consuming, and sides that are both known.
         const Leaf hidden{true};
         auto unknownA = count1(hidden(char_(U'a')));
         auto knownCd = count1(w(string(U"cd")));
         auto moved = replaceWith(5, apRight(setPosition<In, Unit, Identity>(newPos(U"", 5, 5)), w(char_(U'e'))));
         auto nums = count1(many1(w(digit())));
         return parserPlus(parserPlus(unknownA, knownCd),
                           parserPlus(parserPlus(nums, moved), parserPlus(knownCd, count1(w(string(U"fg"))))));
       },
       {U"", U"a", U"cd", U"c", U"x", U"12", U"e", U"5e", U"fg", U"f", U"\u03bb", U"ca"}},
  };
  return all;
}

TEST(Choice, SameAsTheGrammarThatRunsEverything) {
  const Leaf known{false}, hidden{true};
  const SourcePos away = newPos(U"f", 4, 9);
  for (const auto& g : grammars()) {
    const G fast = g.build(known);
    const G plain = g.build(hidden);
    for (const auto& in : g.inputs) {
      const std::string where = std::string(g.name) + " on " + u8(in);
      EXPECT_EQ(describe(runOn(fast, in)), describe(runOn(plain, in))) << where;
      EXPECT_EQ(describe(runOn(fast, in, away)), describe(runOn(plain, in, away))) << where;
      const G whole = apLeft(fast, eof<In, Unit, Identity>());
      const G wholePlain = apLeft(plain, eof<In, Unit, Identity>());
      EXPECT_EQ(describe(runOn(whole, in)), describe(runOn(wholePlain, in))) << where;
      // Behind try_ and in front of an alternative that takes any character.
      const auto retry = [&](const G& p, const Leaf& w) { return parserPlus(try_(p), replaceWith(-1, w(anyChar()))); };
      EXPECT_EQ(describe(runOn(retry(fast, known), in)), describe(runOn(retry(plain, hidden), in))) << where;
    }
  }
}

// A grammar with a step that moves the position without consuming: the error of the step
// before it stays where that step failed.
TEST(Choice, ErrorBeforeAPositionMoveStaysWhereItWas) {
  const G moved = replaceWith(0, setPosition<In, Unit, Identity>(newPos(U"", 5, 5)));
  const G g =
      fix<int>([&](const G& self) { return parserPlus(apRight(char_(U'('), apRight(many(digit()), self)), moved); });
  const auto o = runOn(g, U"(12");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(at(o.error), "1:4");
  EXPECT_EQ(msgs(o.error), "E:digit|S:|E:\"(\"|S:");

  const auto o2 = runOn(apLeft(many(digit()), setPosition<In, Unit, Identity>(newPos(U"", 5, 5))), U"12x");
  ASSERT_TRUE(o2.ok);
  EXPECT_EQ(at(o2.error), "1:3");
  EXPECT_EQ(msgs(o2.error), "E:digit|S:\"x\"");
}

// A long run through skipped alternatives and repetitions keeps a flat stack.
TEST(Choice, LongInputRunsInALoop) {
  const std::u32string in = [] {
    std::u32string s;
    for (int i = 0; i < 200000; ++i) s += U"<a> ";
    return s;
  }();
  const auto all = grammars();
  const auto it = std::find_if(all.begin(), all.end(),
                               [](const Grammar& g) { return std::string(g.name) == "repetitions that skip"; });
  ASSERT_NE(it, all.end());
  const G g = it->build(Leaf{false});
  const auto o = runOn(g, in);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(*o.value, 200000);
}

}  // namespace

// A sequence led by optional steps that leave the state alone says where it can start, and on
// every character it excludes it fails at once with the error it declares.
TEST(Choice, SequenceLedByOptionalStepsDeclaresItsStart) {
  const auto seq = apRight(optional(oneOf(U"+-")), apRight(optional(char_(U'.')), many1(digit())));
  const auto& fi = seq.node().first;
  ASSERT_TRUE(fi);
  for (char32_t c : {U'x', U' ', U'\0'}) {
    const bool atEnd = c == U'\0';
    ASSERT_TRUE(fi->excludes(atEnd, c));
    const std::u32string in = atEnd ? U"" : std::u32string{c};
    const SourcePos start = newPos(U"src", 3, 7);
    detail::ErrPool pool;
    detail::Frame<In, Unit> f(State<In, Unit>{In(in), start, unit}, &pool);
    std::optional<std::u32string> out;
    EXPECT_EQ(seq.node().run(f, out), detail::Tag::EErr);
    EXPECT_EQ(f.st.statePos, start);
    EXPECT_EQ(msgs(f.built()), msgs(detail::buildError(pool.chars(start, fi->parts, atEnd, c))));
  }
  for (char32_t c : {U'+', U'-', U'.', U'7'}) EXPECT_FALSE(fi->excludes(false, c));
}
