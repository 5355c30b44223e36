// A choice of a lexer's tokens followed by its white space, and `many` of that, run as one loop
// that dispatches on the next character; and constants over tokens read without their values.
// Each must give exactly the outcome of the same grammar built with `<|>`, which takes none of
// those roads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"
#include "tessel/language.hpp"

using namespace tessel_test;

namespace {

template <class A>
std::string tokenChoiceOutcome(const Parser<A>& p, const std::u32string& in) {
  std::string s;
  try {
    const auto o = runOn(p, In(in));
    s = std::string(o.consumed ? "C" : "E") + (o.ok ? "ok " : "err ");
    if (o.value) s += base::show(*o.value);
    s += " " + at(o.error) + " " + msgs(o.error) + " " + show(o.error);
    if (o.state)
      s += " rest " + std::to_string(o.state->stateInput.size()) + " at " + std::to_string(o.state->statePos.line()) +
           ":" + std::to_string(o.state->statePos.column());
  } catch (const std::exception& e) {
    s = std::string("throws ") + e.what();
  }
  return s;
}

// choice as the fold of <|> it stands for, ending in the zero.
template <class A>
Parser<A> foldedChoice(const std::vector<Parser<A>>& ps) {
  Parser<A> acc = parserZero<In, Unit, Identity, A>();
  for (std::size_t i = ps.size(); i-- > 0;) acc = parserPlus(ps[i], acc);
  return acc;
}

template <class A>
std::vector<Parser<A>> lambdaTokens(const TokenParser<>& t, A (*tag)(int)) {
  return {replaceWith(tag(1), t.identifier),          replaceWith(tag(2), t.operator_),
          replaceWith(tag(3), t.naturalOrFloat),      replaceWith(tag(4), t.stringLiteral),
          replaceWith(tag(5), t.charLiteral),         replaceWith(tag(6), try_(t.reservedOp(U"->"))),
          replaceWith(tag(7), t.reserved(U"let")),    replaceWith(tag(8), t.reserved(U"where")),
          replaceWith(tag(9), oneOf(U"(),;")),        replaceWith(tag(10), t.symbol(U"[")),
          replaceWith(tag(11), t.lexeme(char_(U'@')))};
}

Unit unitTag(int) { return unit; }
int intTag(int n) { return n; }

const std::vector<std::u32string>& tokenChoiceInputs() {
  static const std::vector<std::u32string> ins = {
      U"", U" ", U"x", U"x ", U"let", U"let x", U"letter", U"where;", U"->", U"->x", U"-> x", U"-x", U"--c\nx", U"-- c",
      U"{- c -}x", U"{- open", U"{-", U"{x", U"( x )", U"(\n)", U"(\t(", U"( -- c\n)", U"(-", U"( {- c", U"(\u00a0)",
      U"(\r)", U"(\n\n)", U"(\f(", U"( -", U"( {", U"(\n", U"( ", U"(\u3000)", U"'c'", U"'ab'", U"'", U"\"s\" ",
      U"\"unterminated", U"\"a\\qb\"", U"0x1F 3.25 42", U"1e", U"1.", U"0o",
      // After a token, a comment marker's first character that starts no comment, a comment that
      // does not end, one space or line break before the next token.
      U"x ->", U"x -> y", U"x\n->", U"( -> x", U"(->", U"x {x", U"x -}", U"x {- c", U"x -- c\n-> {- c -}(", U"x ;",
      U"( x\n;", U"x\n(",
      // No token starts on these: the whole fails at once with every alternative's error.
      U"_", U"x _", U"\u00e9", U"\u65e5 x", U"\U0001F600", U"`", U"x `", U"\x01", U"$$ ; @ [", U"@@", U"[ [",
      U"x\u00a0y", U"x\u3000(", U"foo bar' x1 let where <+> -> 42 0x1F 3.25 \"str\" 'c'"};
  return ins;
}

}  // namespace

TEST(TokenChoice, SameAsTheFoldOfAlternatives) {
  const auto& t = lambda();
  const auto fast = lambdaTokens<Unit>(t, unitTag);
  const auto fastInt = lambdaTokens<int>(t, intTag);
  struct Form {
    const char* name;
    std::function<std::string(const std::u32string&, bool)> run;
  };
  auto both = [&](auto build) {
    return [build, &fast, &fastInt](const std::u32string& in, bool folded) {
      const auto tok = folded ? foldedChoice(fast) : choice(fast);
      const auto tokInt = folded ? foldedChoice(fastInt) : choice(fastInt);
      return build(tok, in) + " | " + build(tokInt, in);
    };
  };
  const Parser<Unit> ws = t.whiteSpace;
  const std::vector<Form> forms = {
      {"token", both([](const auto& tok, const std::u32string& in) { return tokenChoiceOutcome(tok, in); })},
      {"token then white space",
       both([ws](const auto& tok, const std::u32string& in) { return tokenChoiceOutcome(apLeft(tok, ws), in); })},
      {"many",
       both([ws](const auto& tok, const std::u32string& in) { return tokenChoiceOutcome(many(apLeft(tok, ws)), in); })},
      {"many1", both([ws](const auto& tok, const std::u32string& in) {
         return tokenChoiceOutcome(many1(apLeft(tok, ws)), in);
       })},
      {"skipMany", both([ws](const auto& tok, const std::u32string& in) {
         return tokenChoiceOutcome(skipMany(apLeft(tok, ws)), in);
       })},
      {"lexer to the end", both([ws](const auto& tok, const std::u32string& in) {
         return tokenChoiceOutcome(apLeft(apRight(ws, many(apLeft(tok, ws))), eof()), in);
       })},
  };
  for (const auto& in : tokenChoiceInputs())
    for (const auto& f : forms) EXPECT_EQ(f.run(in, false), f.run(in, true)) << f.name << " on " << u8(in);
}

// A choice with an alternative that can succeed without consuming: `many` over it stops with
// the repetition's program error, in the loop as in the plain composition.
TEST(TokenChoice, EmptySuccessInTheLoopThrowsAsManyDoes) {
  const auto& t = lambda();
  const std::vector<Parser<Unit>> alts = {replaceWith(unit, t.identifier), t.whiteSpace};
  for (const std::u32string in : {U"x y", U"", U"(", U"x ("}) {
    EXPECT_EQ(tokenChoiceOutcome(many(apLeft(choice(alts), t.whiteSpace)), in),
              tokenChoiceOutcome(many(apLeft(foldedChoice(alts), t.whiteSpace)), in))
        << u8(in);
  }
  EXPECT_EQ(tokenChoiceOutcome(many(apLeft(choice(alts), t.whiteSpace)), U"x").rfind("throws", 0), 0u);
}

// The choice's own white space as the skip after it, in languages with one comment kind or none.
TEST(TokenChoice, OtherLanguagesAgreeWithTheFold) {
  auto def = javaStyle<Unit>();
  def.reservedNames = {U"if", U"else"};
  def.reservedOpNames = {U"/"};
  auto none = emptyDef<Unit>();
  none.reservedNames = {U"IF"};
  none.caseSensitive = false;
  const auto java = makeTokenParser(def);
  const auto plain = makeTokenParser(none);
  for (const auto* t : {&java, &plain}) {
    const std::vector<Parser<Unit>> alts = {replaceWith(unit, t->reserved(U"if")), replaceWith(unit, t->identifier),
                                            replaceWith(unit, t->operator_), replaceWith(unit, t->natural),
                                            replaceWith(unit, t->semi)};
    for (const std::u32string in : {U"if x", U"If;", U"iffy / x", U"// c\nx", U"/* c */ x", U"/ * x", U"/* open",
                                    U"x/y", U"1;2 ; _", U"\u00e9t\u00e9 x", U"   "}) {
      EXPECT_EQ(tokenChoiceOutcome(many(apLeft(choice(alts), t->whiteSpace)), in),
                tokenChoiceOutcome(many(apLeft(foldedChoice(alts), t->whiteSpace)), in))
          << u8(in);
    }
  }
}

// An identifier that leads a choice at a reserved word fails there; the alternatives after it
// are tried first and its failure is needed only when none consumes. Later alternatives that
// succeed empty, fail after consuming, are not tokens, or give values keep the plain outcome.
TEST(TokenChoice, ReservedWordLeadKeepsThePlainOutcome) {
  const auto& t = lambda();
  auto def = emptyDef<Unit>();
  def.reservedNames = {U"IF", U"let"};
  def.caseSensitive = false;
  const auto ci = makeTokenParser(def);
  const std::vector<std::vector<Parser<int>>> lists = {
      {replaceWith(1, t.identifier), replaceWith(2, string(U"")), replaceWith(3, t.reserved(U"let"))},
      {replaceWith(1, t.identifier), replaceWith(2, t.symbol(U"lex")), replaceWith(3, t.reserved(U"let"))},
      {replaceWith(1, t.identifier), replaceWith(2, label(t.reserved(U"let"), U"kw")),
       replaceWith(3, t.reserved(U"where"))},
      {replaceWith(1, t.identifier), replaceWith(2, t.reserved(U"where")), replaceWith(3, t.reserved(U"let"))},
      {replaceWith(1, t.operator_), replaceWith(2, t.natural), replaceWith(3, try_(t.reservedOp(U"->"))),
       replaceWith(4, t.reservedOp(U"-"))},
      {replaceWith(1, t.operator_), replaceWith(2, t.symbol(U"-")), replaceWith(3, try_(t.symbol(U"-->")))},
      {replaceWith(1, ci.identifier), replaceWith(2, ci.reserved(U"if")), replaceWith(3, ci.reserved(U"LET"))},
      // One-character constants taken in place, a tab and a line break among them.
      {replaceWith(1, t.identifier), replaceWith(2, oneOf(U"\t\n$\u00e9")), replaceWith(3, t.reserved(U"let"))},
  };
  for (const auto& alts : lists)
    for (const std::u32string in : {U"let",  U"let x", U"letx", U"lex",  U"le",    U"where",    U"wherever",     U"->",
                                    U"-> x", U"-x",    U"-",    U"-->",  U"If",    U"if(",      U"iF x",         U"LeT",
                                    U"x",    U"\tx",   U"\n$",  U"$\t$", U"x\t\t", U"\u00e9\n", U"\u00e9t\u00e9"}) {
      EXPECT_EQ(tokenChoiceOutcome(choice(alts), in), tokenChoiceOutcome(foldedChoice(alts), in)) << u8(in);
      EXPECT_EQ(tokenChoiceOutcome(many(apLeft(choice(alts), t.whiteSpace)), in),
                tokenChoiceOutcome(many(apLeft(foldedChoice(alts), t.whiteSpace)), in))
          << u8(in);
    }
}
