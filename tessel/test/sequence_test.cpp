// Chains of `*>` and `<*` run as one node over a list of steps, and optional as one node. Every
// grammar here must behave exactly as the same grammar sequenced through bind, which nests one
// step inside the next: outcome, consumption, value, remaining input, position and the full
// message list.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "support.hpp"

using namespace tessel_test;

namespace {

// Sequencing either through the flattening combinators or through bind and return.
struct Seq {
  // True builds with the library's own combinators, false with bind, liftA2 and skipMany. Both
  // branches of each method below must mean the same grammar, since the tests compare them.
  bool flat;
  template <class A, class B>
  Parser<B> right(const Parser<A>& p1, const Parser<B>& p2) const {
    if (flat) return apRight(p1, p2);
    return bind(p1, [p2](A&&) { return p2; });
  }
  template <class A, class B>
  Parser<A> left(const Parser<A>& p1, const Parser<B>& p2) const {
    if (flat) return apLeft(p1, p2);
    // The inner lambda holds a copy of the first value while p2 runs and then returns it, so p2
    // still decides success and consumption but not the result.
    return bind(p1, [p2](A&& a) { return bind(p2, [a](B&&) { return parserReturn(a); }); });
  }
  template <class O, class C, class A>
  Parser<A> around(const Parser<O>& open, const Parser<C>& close, const Parser<A>& p) const {
    if (flat) return between(open, close, p);
    return right(open, left(p, close));
  }
  template <class A>
  Parser<Unit> opt(const Parser<A>& p) const {
    if (flat) return optional(p);
    // The alternative returns unit only when p fails without consuming; a p that has taken input
    // and then fails makes the whole step fail.
    return parserPlus(right(p, parserReturn(unit)), parserReturn(unit));
  }
  template <class A, class B>
  Parser<std::vector<A>> sepBy1(const Parser<A>& p, const Parser<B>& sep) const {
    if (flat) return tessel::sepBy1(p, sep);
    // One item is required, and each separator must be followed by another, so a trailing
    // separator as in "a," fails unless the item can succeed on nothing.
    return liftA2(
        [](A&& x, std::vector<A>&& xs) {
          xs.insert(xs.begin(), std::move(x));
          return std::move(xs);
        },
        p, many(right(sep, p)));
  }
  template <class A>
  Parser<Unit> some(const Parser<A>& p) const {
    if (flat) return skipMany1(p);
    return right(p, skipMany(p));
  }
};

using G = Parser<int>;

template <class A>
G one(const Parser<A>& p) {
  return replaceWith(1, p);
}
// Changes line and column while reading nothing, so a position can no longer be worked out from
// the text consumed.
Parser<Unit> moveTo(Line l, Column c) { return setPosition<In, Unit, Identity>(newPos(U"", l, c)); }

struct SeqGrammar {
  const char* name;
  std::function<G(const Seq&)> build;
  std::vector<std::u32string> inputs;
};

// Reads a quoted string, a colon and a number, or a number in brackets, and gives 1. White space
// is skipped only after a token: in "a" : 12 the string and the colon each take the space behind
// them, while leading white space fails.
G lexemes(const Seq& s) {
  auto ws = skipMany(satisfy([](char32_t c) { return c == U' ' || c == U'\n'; }));
  auto lex = [&](auto p) { return s.left(p, ws); };
  auto sym = [&](char32_t c) { return lex(char_(c)); };
  auto str = lex(s.around(char_(U'"'), char_(U'"'), skipMany(noneOf(U"\"\\"))));
  // Once '.' is taken a digit must follow: on 1.x the inner part has consumed before it fails, so
  // the optional does not fall back to the plain 1.
  auto num = lex(s.right(s.opt(char_(U'-')), s.right(s.some(digit()), s.opt(s.right(char_(U'.'), s.some(digit()))))));
  auto member = s.right(str, s.right(sym(U':'), one(num)));
  return choice({member, s.around(sym(U'['), sym(U']'), one(num))});
}

const std::vector<SeqGrammar>& seqGrammars() {
  static const std::vector<SeqGrammar> all = {
      {"lexemes",
       lexemes,
       {U"", U"\"a\" : 12", U"\"a\":-1.5 ", U"\"a\":", U"\"a\" 1", U"\"a", U"\"a\" : -", U"\"\" :1.x", U"[ 3 ]", U"[3",
        U"[ ]", U"\"\\\"", U"x"}},
      {"steps that move without consuming",
       [](const Seq& s) {
         // An alternative that moves and then fails without consuming leaves its error at the
         // moved position, while the next one starts from the original state. On "z" the first
         // five fail and the last, which needs no input, succeeds with 1 at 6:6.
         return choice({
             s.right(moveTo(3, 3), one(char_(U'a'))),
             s.left(one(char_(U'b')), moveTo(7, 1)),
             s.right(lookAhead(char_(U'c')), s.right(char_(U'c'), one(char_(U'd')))),
             s.right(moveTo(2, 2), s.right(moveTo(4, 4), one(char_(U'e')))),
             s.right(s.opt(char_(U'f')), s.right(moveTo(5, 5), one(char_(U'g')))),
             s.left(s.right(s.opt(char_(U'h')), one(moveTo(6, 6))), s.opt(char_(U'i'))),
         });
       },
       {U"", U"a", U"b", U"cd", U"cx", U"c", U"e", U"fg", U"g", U"f", U"h", U"hi", U"i", U"z"}},
      {"labels, try and a message-less failure",
       [](const Seq& s) {
         // On "abx" the try_ gives back only the 'b', and with 'a' already taken no later
         // alternative is tried. The many(digit()) alternative accepts zero digits and then fails,
         // so "p" gets past it to the last one, while "12" fails there after consuming.
         return choice({
             s.right(label(char_(U'a'), U"A"), one(try_(s.right(char_(U'b'), char_(U'c'))))),
             s.left(one(try_(string(U"xy"))), label(s.opt(char_(U'z')), U"Z")),
             s.right(char_(U'm'), parserZero<In, Unit, Identity, int>()),
             s.right(s.opt(char_(U'n')), parserFail<In, Unit, Identity, int>("stop")),
             s.left(one(many(digit())), unexpected<In, Unit, Identity, Unit>("tail")),
             // Succeeds with a message-less error one character further on than it stops.
             s.left(one(char_(U'p')),
                    parserPlus(try_(s.right(char_(U'q'), parserZero<In, Unit, Identity, Unit>())), parserReturn(unit))),
         });
       },
       {U"", U"abc", U"ab", U"abx", U"a", U"xy", U"xyz", U"x", U"m", U"n", U"q", U"12", U"\u03bb", U"p", U"pq"}},
      {"an optional part failing without messages",
       [](const Seq& s) {
         // The failure stands at a position moved back, behind the one the return leaves.
         auto back = try_(s.right(char_(U'r'), s.right(moveTo(1, 1), parserZero<In, Unit, Identity, Unit>())));
         // Both optional parts give their input back when they fail, so even "r" and "s" end in
         // success with 1 and nothing consumed; the point of comparison is the error carried along
         // with that success.
         return s.left(one(s.opt(back)), s.opt(try_(s.right(char_(U's'), parserZero<In, Unit, Identity, Unit>()))));
       },
       {U"", U"r", U"rs", U"s", U"x"}},
      {"separated lists",
       [](const Seq& s) {
         auto item = choice({replaceWith(1, char_(U'a')), s.left(replaceWith(2, char_(U'b')), moveTo(9, 9)),
                             s.right(lookAhead(char_(U'c')), replaceWith(3, try_(string(U"cd"))))});
         auto list = s.sepBy1(item, s.left(char_(U','), skipMany(char_(U' '))));
         auto sum = [](std::vector<int>&& xs) {
           int n = 0;
           // Item values become decimal digits, so order and count both show: "a, b,a" gives 1,
           // then 12, then 121.
           for (int x : xs) n = n * 10 + x;
           return n;
         };
         // The second list is tried when the first fails without consuming. Its item may match
         // nothing, yet each repetition still consumes a ';', so ";" gives 55 and "x;x;" gives
         // 555.
         return choice({fmap(sum, list), fmap(sum, s.sepBy1(replaceWith(5, s.opt(char_(U'x'))), char_(U';')))});
       },
       {U"", U"a", U"a, b,a", U"a,", U"b", U"b,", U"cd, a", U"c", U"cx", U"a,c", U"x;x;", U";", U"a,,a", U"q"}},
      {"values kept in the middle",
       [](const Seq& s) {
         // Four distinct values tell which step was kept: inner keeps that of b, so "abcd" gives 2
         // * 3 = 6.
         auto a = replaceWith(1, char_(U'a'));
         auto b = replaceWith(2, char_(U'b'));
         auto c = replaceWith(4, char_(U'c'));
         auto d = replaceWith(8, char_(U'd'));
         auto inner = s.left(s.right(a, s.left(b, c)), s.right(s.opt(char_(U' ')), d));
         return fmap([](int x) { return x * 3; },
                     s.right(s.opt(char_(U'-')), s.left(inner, eof<In, Unit, Identity>())));
       },
       {U"", U"abcd", U"-abc d", U"abc", U"abcdx", U"ab", U"-", U"a"}},
      {"symbols followed by white space, strings with escapes and other scripts",
       [](const Seq& s) {
         auto ws = skipMany(oneOf(U" \n\t"));
         auto lex = [&](auto p) { return s.left(p, ws); };
         auto sym = [&](char32_t c) { return lex(char_(c)); };
         auto escape = s.right(char_(U'\\'), oneOf(U"\"\\n"));
         auto str = lex(s.around(char_(U'"'), char_(U'"'), skipMany(parserPlus(noneOf(U"\"\\"), escape))));
         // Constant values over whole sequences, kept by sequences around them.
         auto item = choice({one(str), s.right(sym(U'('), s.left(one(str), sym(U')'))),
                             s.left(one(s.right(sym(U'<'), sym(U'>'))), s.opt(sym(U'!')))});
         return s.right(ws, s.left(item, s.right(s.opt(sym(U';')), eof<In, Unit, Identity>())));
       },
       {U"", U"\"a\"", U" \n\t\"a\\\"b\"  ;", U"( \"\u03bb\u20ac\U0001F642\"\n\t)", U"(\"x\"", U"\"a\\q\"",
        U"\"\t\n\"\t\tx", U"(  \n  ", U"\"", U"\"\u00e9\n", U"< \n>\t! ;", U"<>;x", U"<\t", U"\"a\" \t;\n"}},
      {"unit sequences, and line breaks and tabs read as symbols",
       [](const Seq& s) {
         auto digits = s.some(digit());
         auto frac = s.opt(s.right(char_(U'.'), digits));
         auto indent = s.right(char_(U'\n'), s.right(char_(U'\t'), skipMany(char_(U' '))));
         auto pair = s.right(oneOf(U"\t "), s.left(oneOf(U"\n\t"), char_(U'x')));
         // On "2.5\n\t \t\nx" digits and frac take 2.5, indent takes the line break, tab and
         // space, and pair takes the tab, line break and 'x', which leaves eof at the end.
         return one(
             s.right(digits, s.right(frac, s.right(s.opt(indent), s.left(s.opt(pair), eof<In, Unit, Identity>())))));
       },
       {U"", U"1", U"1.5", U"1.", U"12\n\t  ", U"1\n", U"1\n\tx", U"3\t\nx", U"3 \tx", U"3\t\t", U"3\tx", U"x",
        U"2.5\n\t \t\nx"}},
      {"a character test that cannot be tabled",
       [](const Seq& s) {
         // Asked of every character below 256 when built, the test throws: it is asked per step.
         auto odd = satisfy([](char32_t c) {
           if (c == U'\x7f') throw std::runtime_error("not tabled");
           return c == U'a' || c == U'\n';
         });
         auto tail = s.left(skipMany(char_(U' ')), s.right(odd, eof<In, Unit, Identity>()));
         // some(odd) is greedy and tail wants one more such character, so "aa" fails at its end,
         // while in "-a  a" the spaces stop the run and the last 'a' is left for tail.
         return one(s.right(s.opt(char_(U'-')), s.left(s.some(odd), tail)));
       },
       {U"", U"a", U"aa", U"a\na", U"-a  a", U"-", U"b", U"a b", U"a \u03bb", U"\na \n"}},
      {"character steps after a consuming step, failing into the error it leaves",
       [](const Seq& s) {
         auto sym = [&](char32_t c) { return s.left(char_(c), skipMany(char_(U' '))); };
         // Steps that consume and leave one, four (as many as are kept unbuilt) or a built error.
         auto four = try_(s.right(
             char_(U'k'), s.right(s.opt(char_(U'l')),
                                  s.right(s.opt(char_(U'm')), s.right(s.opt(char_(U'n')), s.opt(char_(U'o')))))));
         auto single = try_(s.right(char_(U'j'), s.opt(char_(U'l'))));
         auto built = try_(s.right(char_(U'w'), s.opt(string(U"vv"))));
         // sym skips spaces after its character, not before it, so "z y; ." is read whole and "z y
         // ;" fails at the space behind 'y'.
         auto tail = s.right(sym(U'z'), s.left(one(char_(U'y')), s.right(sym(U';'), char_(U'.'))));
         return choice({s.right(four, tail), s.right(single, tail), s.right(built, tail), s.right(sym(U'-'), tail)});
       },
       {U"",       U"k",   U"kx",    U"kz", U"klmnoz y; .", U"klmnx", U"klmnozy;x", U"j",
        U"jx",     U"jlz", U"jzy;.", U"w",  U"wx",          U"wvx",   U"wvvx",      U"wvvzy",
        U"wz y ;", U"-",   U"- x",   U"-z", U"-zy",         U"-zy;",  U"z"}},
      {"optional steps and skips after a consuming step, merging into the error it leaves",
       [](const Seq& s) {
         auto ws = skipMany(oneOf(U" \t"));
         auto digits = s.some(digit());
         auto num = s.left(s.right(s.opt(char_(U'-')), s.right(digits, s.right(s.opt(s.right(char_(U'.'), digits)),
                                                                               s.opt(s.right(oneOf(U"eE"), digits))))),
                           ws);
         // More optional parts than the error kept unbuilt holds.
         auto parts = s.right(
             char_(U'a'), s.right(s.opt(char_(U'b')),
                                  s.right(s.opt(char_(U'c')),
                                          s.right(s.opt(char_(U'd')),
                                                  s.right(s.opt(oneOf(U"e\n\t")), s.right(ws, s.opt(char_(U'f'))))))));
         // After a step that consumed and left a built error.
         auto built = s.right(try_(s.right(char_(U'w'), s.opt(string(U"vv")))), s.right(s.opt(char_(U'x')), ws));
         // The closing ';' is what fails after a run of optional parts that were passed over, as
         // on "1x" or "ax", so the error must gather what those parts expected at that position.
         return choice(
             {s.left(one(num), char_(U';')), s.left(one(parts), char_(U';')), s.left(one(built), char_(U';'))});
       },
       {U"",       U"1;",      U"12;",       U"-1.5e3;", U"1.;",    U"1 ;",     U"1e;",     U"1x",
        U"1",      U"1\u03bb", U"1 \u03bb",  U"a;",      U"ab;",    U"abcdef;", U"a x",     U"ax",
        U"a\t f;", U"a\u03bb", U"w;",        U"wv;",     U"wvv x;", U"wx ;",    U"w",       U"w\u03bb",
        U"-;",     U"1.5 ",    U"abcde \t;", U"1e5",     U"ae",     U"a\n;",    U"ad\t f;", U"abcd\n\n;"}},
      {"a chain longer than one node holds",
       [](const Seq& s) {
         G g = one(char_(U'!'));
         // Wraps from the inside out, so the last letter added, 't', is read first. Letters at
         // multiples of 3, from 'a' and 'd' up to 's', are optional and the others required; 19 %
         // 3 is 1, so text starting at 's' fails at once. The skips for spaces end up behind the
         // '!', not between the letters.
         for (int i = 0; i < 20; ++i)
           g = i % 3 == 0 ? s.right(s.opt(char_(U'a' + i % 26)), g)
                          : s.left(s.right(char_(U'a' + i % 26), g), skipMany(char_(U' ')));
         return g;
       },
       {U"", U"tsrqponmlkjihgfedcba!", U"srqponmlkjihgfedcb!   ", U"tsrq", U"tsrqponmlkjihgfedcba", U"!",
        U"srqpomlkjihgfedcb!"}},
  };
  return all;
}

TEST(Sequence, SameAsSequencingThroughBind) {
  const Seq flat{true}, nested{false};
  // A start away from the default tells a position carried on from the start state from one
  // counted afresh from the beginning of the input.
  const SourcePos away = newPos(U"f", 4, 9);
  for (const auto& g : seqGrammars()) {
    const G fast = g.build(flat);
    const G plain = g.build(nested);
    for (const auto& in : g.inputs) {
      const std::string where = std::string(g.name) + " on " + u8(in);
      EXPECT_EQ(describe(runOn(fast, in)), describe(runOn(plain, in))) << where;
      EXPECT_EQ(describe(runOn(fast, in, away)), describe(runOn(plain, in, away))) << where;
      // Behind try_ and in front of an alternative that takes any character.
      const auto retry = [&](const G& p) { return parserPlus(try_(p), replaceWith(-1, anyChar())); };
      // A failed grammar gives its input back and the result is -1 with one character taken; no
      // grammar above gives a negative value itself, so the two cases stay distinct. On empty
      // input the alternative fails as well.
      EXPECT_EQ(describe(runOn(retry(fast), in)), describe(runOn(retry(plain), in))) << where;
    }
  }
}

// One grammar value run from several threads at once gives each the same outcome.
TEST(Sequence, SharedAcrossThreads) {
  const G g = lexemes(Seq{true});
  const std::string want = describe(runOn(g, U"\"key\" : -12.5  "));
  // Sized before the threads start and not resized afterwards, so each thread can write its own
  // slot without a lock.
  std::vector<std::string> got(4);
  std::vector<std::thread> ts;
  // i is captured by value, since the loop counter changes while the thread runs. g and got are
  // captured by reference, which holds because the threads are joined before either is read below
  // or goes out of scope.
  for (std::size_t i = 0; i < got.size(); ++i)
    ts.emplace_back([&, i] {
      for (int k = 0; k < 200; ++k) got[i] = describe(runOn(g, U"\"key\" : -12.5  "));
    });
  for (auto& t : ts) t.join();
  for (const auto& x : got) EXPECT_EQ(x, want);
}

}  // namespace
