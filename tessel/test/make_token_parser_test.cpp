// The token parsers read white space, words and numbers with loops and continuations built
// once; their outcomes must be exactly those of the plain compositions they stand for, which
// this suite keeps as the reference: values, consumption, remaining input and every message
// of every error, in order.
#include <gtest/gtest.h>

#include "token_reference.hpp"

using namespace tessel_test;

namespace {
using namespace tessel_test::token_ref;

// Every string over the alphabet up to the length, then the extra ones.
std::vector<std::u32string> inputs(std::u32string_view alphabet, std::size_t maxLen,
                                   std::initializer_list<const char32_t*> extra) {
  std::vector<std::u32string> out = {U""};
  for (std::size_t len = 1, from = 0; len <= maxLen; ++len) {
    const std::size_t to = out.size();
    for (std::size_t i = from; i < to; ++i)
      for (char32_t c : alphabet) out.push_back(out[i] + c);
    from = to;
  }
  for (const char32_t* e : extra) out.push_back(e);
  return out;
}

template <class A>
void expectSame(const P<A>& ours, const P<A>& reference, const std::vector<std::u32string>& ins, const char* what) {
  for (const auto& in : ins) {
    EXPECT_EQ(describe(runOn(ours, in)), describe(runOn(reference, in))) << what << " on " << u8(in);
    // A failure after the token shows the error the token's success carried.
    auto then = [](const P<A>& p) { return apRight(p, label(char_(U'@'), U"at")); };
    EXPECT_EQ(describe(runOn(then(ours), in)), describe(runOn(then(reference), in))) << what << " then @ on " << u8(in);
  }
}

struct Inputs {
  std::vector<std::u32string> space, word, num, lit;
};
const Inputs& sampleInputs() {
  static const Inputs ins = [] {
    Inputs i;
    i.space = inputs(
        U" \n-{}a/*", 4,
        {U"  -- c\n x", U"{- a {- b -} c -} x", U"{- open", U"/* a */ /", U"\t\t-}",
         // Tabs and line breaks, in runs and in comments.
         U" \t\n \t\tx", U"-- a\tb\n\t x", U"--\t\t", U"\n\n  \t", U"\u3000 \u00a0\tx", U"-- \u65e5\t\n-- c",
         U"{- \t\n -}\t",
         // Block comment bodies: runs broken by tabs, line breaks, marker
         // beginnings that begin none, characters beyond ASCII, the end.
         U"{- a\tb\ncd -}x", U"{- x -- y - } { -}\t z", U"{- {- -} x", U"{-{-{--}-}-}-}",
         U"{- \u00e9\u65e5\U0001F600 -}\u00e9", U"/* a\t*\n/ */x", U"/* x\n", U"/* \u00e9 * / */",
         U"\u00ab- a \u00ab- b -\u00bb\tc -\u00bb x", U"\u00ab- -\u00ab \u00bb -\u00bb",
         U"\u2192\u2192 a \u2192\u2192 \u2190 \u2192 \u2190\t\u2190x", U"\u2192\u2192 \u2190\u2190",
         U"\u2192\u2192 open \u2192",
         // Line comments read four characters at a time, a tab or the end at each offset.
         U"-- abcdefg\thij\nx", U"-- abcdefgh", U"-- abcdef\t", U"--abcdefghijk\n\tx", U"-- \u00e9\u65e5abc\tde\n"});
    i.word = inputs(U"aL1_'#-=>", 3, {U"let",         U"lets",     U"let'",      U"let#",   U"LET x",
                                      U"in  ",        U"where",    U"x'' y",     U"->",     U"-->",
                                      U"->>",         U"-> x",     U"=>",        U"<+> 1",  U"::",
                                      U"=",           U"a -- c\n", U"l",         U"le",     U"\u00e9t\u00e9 x",
                                      U"\u03bbx",     U"x\u03bb",  U"let\u03bb", U"\u00e9", U"wher",
                                      U"where{- c -}"});
    i.num = inputs(U"01.eE+-x8", 3,
                   {U"3.25 ",
                    U"0x1F.5",
                    U"0o17",
                    U"0O78",
                    U"0X",
                    U"12e-3",
                    U"1e400",
                    U"1e-400",
                    U"0.5e+2x",
                    U"007",
                    U"42 {- c -}",
                    U"9.",
                    U"1.5e",
                    U"1.5e+",
                    U"0xfFg",
                    U"123456789012345678901234567890",
                    U"0x123456789abcdef0123",
                    U"1.0000000000000000000001",
                    U"1e0007",
                    U"00.5",
                    U"08e1",
                    U"- 5",
                    U"-{- c -}0x1F",
                    U"+ x",
                    U"-",
                    U"+",
                    U" 7",
                    U"-- c\n7",
                    U"{- c",
                    U"-0o"});
    i.lit = inputs(U"\"'a\\n &", 3,
                   {U"\"abc\" x",
                    U"\"a\\nb\"",
                    U"\"a\\   \\b\"",
                    U"\"a\\ x\"",
                    U"\"\\&\"",
                    U"\"open",
                    U"'a' x",
                    U"'\\n'",
                    U"'ab'",
                    U"''",
                    U"'",
                    U"\"\\x41\\o101\\65\"",
                    U"\"\\^A\\NUL\\SOH\"",
                    U"'\\DEL'",
                    U"\"\x01\"",
                    U"'\x01'",
                    U"\"\\1114112\"",
                    U"\"\\q\"",
                    U"'\u00e9'",
                    U"\"\u03bb\\\"\" ",
                    U"\"a\n\"",
                    U"'\\'"});
    return i;
  }();
  return ins;
}

TEST(MakeTokenParser, SameOutcomesAsTheComposedDefinitions) {
  const auto defs = definitions();
  const auto& spaceIns = sampleInputs().space;
  const auto& wordIns = sampleInputs().word;
  const auto& numIns = sampleInputs().num;
  const auto& litIns = sampleInputs().lit;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const auto ours = makeTokenParser(defs[i]);
    const Reference ref(defs[i]);
    SCOPED_TRACE("definition " + std::to_string(i));
    expectSame(ours.whiteSpace, ref.whiteSpace, spaceIns, "whiteSpace");
    expectSame(ours.identifier, ref.identifier, wordIns, "identifier");
    expectSame(ours.operator_, ref.operator_, wordIns, "operator");
    expectSame(ours.float_, ref.float_, numIns, "float");
    expectSame(ours.naturalOrFloat, ref.naturalOrFloat, numIns, "naturalOrFloat");
    expectSame(ours.natural, ref.natural, numIns, "natural");
    expectSame(ours.integer, ref.integer, numIns, "integer");
    expectSame(ours.charLiteral, ref.charLiteral, litIns, "charLiteral");
    expectSame(ours.stringLiteral, ref.stringLiteral, litIns, "stringLiteral");
    for (const char32_t* op : {U"->", U"=", U"-"}) {
      expectSame(ours.reservedOp(op), ref.reservedOp(op), wordIns, "reservedOp");
      expectSame(ours.symbol(op), ref.symbol(op), wordIns, "symbol");
    }
    for (const char32_t* w : {U"let", U"where", U"a"}) {
      expectSame(ours.symbol(w), ref.symbol(w), wordIns, "symbol");
      if (defs[i].caseSensitive) expectSame(ours.reserved(w), ref.reserved(w), wordIns, "reserved");
    }
    // A step that may succeed without consuming, then the white space.
    const auto maybeA = option(U'z', char_(U'a'));
    expectSame(ours.lexeme(maybeA), ref.lexeme(maybeA), spaceIns, "lexeme");
  }
}

// What a lexer written by a user runs: tokens whose values are dropped (read without making
// them) and the white space after a token skipped in place, alone and in a loop over a choice
// of tokens.
TEST(MakeTokenParser, DroppedValuesAndTrailingWhiteSpaceAsComposed) {
  const auto defs = definitions();
  const auto& ins = sampleInputs();
  std::vector<std::u32string> mixed = ins.word;
  mixed.insert(mixed.end(), ins.lit.begin(), ins.lit.end());
  for (const char32_t* s : {U" foo -> \"s\" 'c' ( bar' ) -- c\n{- b -} x1 , 42", U"let x = \"a\\nb\" in x", U"a \"open",
                            U"a {- open", U"a -> -", U"where; 'x' ('", U"  \u03bb \u00e9t\u00e9 ;"})
    mixed.push_back(s);
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const auto ours = makeTokenParser(defs[i]);
    const Reference ref(defs[i]);
    SCOPED_TRACE("definition " + std::to_string(i));
    auto cases = [&](const auto& o, const auto& r, const std::vector<std::u32string>& in, const char* what) {
      expectSame(replaceWith(unit, o), replaceWith(unit, r), in, what);
      expectSame(apLeft(o, ours.whiteSpace), apLeft(r, ref.whiteSpace), in, what);
      expectSame(apLeft(replaceWith(unit, o), ours.whiteSpace), apLeft(replaceWith(unit, r), ref.whiteSpace), in, what);
    };
    cases(ours.identifier, ref.identifier, ins.word, "identifier");
    cases(ours.operator_, ref.operator_, ins.word, "operator");
    cases(ours.stringLiteral, ref.stringLiteral, ins.lit, "stringLiteral");
    cases(ours.naturalOrFloat, ref.naturalOrFloat, ins.num, "naturalOrFloat");
    for (const char32_t* sym : {U"->", U"(", U"let"}) cases(ours.symbol(sym), ref.symbol(sym), ins.word, "symbol");
    expectSame(apLeft(ours.whiteSpace, ours.whiteSpace), apLeft(ref.whiteSpace, ref.whiteSpace), ins.space,
               "whiteSpace twice");
    // A fixed text failing after its first character, then alternatives skipped on the
    // character at the start: each names the character it saw.
    for (const char32_t* op : {U"->", U"-->"})
      expectSame(
          choice({ours.reservedOp(op), replaceWith(unit, ours.symbol(U"=")), replaceWith(unit, ours.symbol(U"=>"))}),
          choice({ref.reservedOp(op), replaceWith(unit, ref.symbol(U"=")), replaceWith(unit, ref.symbol(U"=>"))}),
          ins.word, "fixed texts");

    auto lexer = [](const auto& t, const P<Unit>& reserved) {
      auto tok =
          choice({replaceWith(unit, t.identifier), replaceWith(unit, t.operator_), replaceWith(unit, t.naturalOrFloat),
                  replaceWith(unit, t.stringLiteral), replaceWith(unit, t.charLiteral), reserved,
                  replaceWith(unit, t.symbol(U"(")), replaceWith(unit, oneOf(U"),;"))});
      return fmap([](std::vector<Unit>&& xs) { return xs.size(); },
                  apRight(t.whiteSpace, many(apLeft(tok, t.whiteSpace))));
    };
    const auto oursLexer = lexer(ours, ours.reservedOp(U"->"));
    const auto refLexer = lexer(ref, ref.reservedOp(U"->"));
    expectSame(oursLexer, refLexer, mixed, "lexer");
    expectSame(apLeft(oursLexer, eof()), apLeft(refLexer, eof()), mixed, "lexer then end");
    if (!defs[i].caseSensitive) continue;
    // Reserved words and operators tried after the identifier or operator that reads them
    // first, with alternatives that cannot start between: the failures before the one that
    // runs, and an empty success at the end, as composed.
    auto keywords = [](const auto& t, bool orNothing) {
      std::vector<P<Unit>> alts{replaceWith(unit, t.identifier),
                                replaceWith(unit, t.operator_),
                                replaceWith(unit, t.naturalOrFloat),
                                replaceWith(unit, t.stringLiteral),
                                replaceWith(unit, try_(t.reservedOp(U"->"))),
                                t.reserved(U"let"),
                                t.reserved(U"where"),
                                replaceWith(unit, oneOf(U"(),;"))};
      if (orNothing) alts.push_back(parserReturn(unit));
      return choice(alts);
    };
    for (const bool orNothing : {false, true})
      expectSame(keywords(ours, orNothing), keywords(ref, orNothing), mixed, "keywords");
    expectSame(many1(apLeft(keywords(ours, false), ours.whiteSpace)),
               many1(apLeft(keywords(ref, false), ref.whiteSpace)), mixed, "keywords lexer");
  }
}

// A token parser that says which characters it cannot start on fails on each of them at once,
// empty, with exactly the error it declares.
template <class A>
void expectFirstInfo(const P<A>& p, const char* what) {
  const auto& fi = p.node().first;
  ASSERT_TRUE(fi) << what;
  std::vector<char32_t> probes;
  for (char32_t c = 0; c < 256; ++c) probes.push_back(c);
  for (char32_t c : {0x100u, 0x3bbu, 0xffffu, 0x10ffffu}) probes.push_back(c);
  probes.push_back(0);  // the end of input, last
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const bool atEnd = i + 1 == probes.size();
    const char32_t c = probes[i];
    if (!fi->excludes(atEnd, c)) continue;
    const std::u32string in = atEnd ? U"" : std::u32string{c, U'x'};
    const SourcePos start = newPos(U"src", 3, 7);
    detail::ErrPool pool;
    detail::Frame<In, Unit> f(State<In, Unit>{In(in), start, unit}, &pool);
    std::optional<A> out;
    const detail::Tag t = p.node().run(f, out);
    const std::string where = std::string(what) + " on " + (atEnd ? "end" : std::to_string(c));
    EXPECT_EQ(t, detail::Tag::EErr) << where;
    EXPECT_EQ(f.st.stateInput, In(in)) << where;
    EXPECT_EQ(f.st.statePos, start) << where;
    const ParseError got = f.built();
    const ParseError want = detail::buildError(pool.chars(start, fi->parts, atEnd, c));
    EXPECT_EQ(show(got.pos()), show(want.pos())) << where;
    EXPECT_EQ(msgs(got), msgs(want)) << where;
  }
}

TEST(MakeTokenParser, DeclaredFirstCharactersMatchTheRun) {
  for (const auto& d : definitions()) {
    const auto t = makeTokenParser(d);
    expectFirstInfo(t.identifier, "identifier");
    expectFirstInfo(t.operator_, "operator");
    expectFirstInfo(t.natural, "natural");
    expectFirstInfo(t.integer, "integer");
    expectFirstInfo(t.decimal, "decimal");
    expectFirstInfo(t.hexadecimal, "hexadecimal");
    expectFirstInfo(t.octal, "octal");
    expectFirstInfo(t.float_, "float");
    expectFirstInfo(t.naturalOrFloat, "naturalOrFloat");
    expectFirstInfo(t.charLiteral, "charLiteral");
    expectFirstInfo(t.stringLiteral, "stringLiteral");
    expectFirstInfo(t.reservedOp(U"->"), "reservedOp");
    expectFirstInfo(t.symbol(U"("), "symbol");
    expectFirstInfo(t.symbol(U"\u03bb."), "symbol");
    expectFirstInfo(t.lexeme(t.identifier), "lexeme");
    if (d.caseSensitive) expectFirstInfo(t.reserved(U"let"), "reserved");
  }
}

// Long tokens and runs of white space are loops: a million characters take no stack.
TEST(MakeTokenParser, LongTokensRunInConstantStack) {
  const auto& t = lambda();
  const std::size_t n = 1000000;
  const std::u32string spaces(n, U' ');
  EXPECT_FALSE(runOn(t.whiteSpace, spaces).state->stateInput.size());
  const std::u32string word = std::u32string(n, U'a') + U" ";
  EXPECT_EQ(runOn(t.identifier, word).value->size(), n);
  const std::u32string ops(n, U'+');
  EXPECT_EQ(runOn(t.operator_, ops).value->size(), n);
  const std::u32string digits(n, U'7');
  EXPECT_TRUE(runOn(t.naturalOrFloat, digits + U".5").ok);
  std::u32string escapes = U"\"";
  for (std::size_t i = 0; i < n / 2; ++i) escapes += U"\\n";
  escapes += U"\"";
  EXPECT_EQ(runOn(t.stringLiteral, escapes).value->size(), n / 2);
  const std::u32string line = U"--" + std::u32string(n, U'x') + U"\n";
  EXPECT_TRUE(runOn(t.whiteSpace, line).state->stateInput.empty());
}

}  // namespace
