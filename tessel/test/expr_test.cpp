/*
 * Exercises the expression builder through results a user would see: grouping, error texts, very
 * long chains and a small calculator. The first grammar builds strings with explicit parentheses,
 * so the expected value shows which operator took which operands. Most inputs are parsed with eof
 * behind the expression, since a level stops quietly at the first thing it cannot use and a wrong
 * grouping or leftover would otherwise go unnoticed.
 */
#include <gtest/gtest.h>

#include "support.hpp"

using namespace tessel_test;

namespace {
using Bin = std::function<std::string(std::string, std::string)>;
using Op = Operator<In, Unit, Identity, std::string>;

// The result is text such as "(a+b)", so the order of application can be read straight from the
// value.
Op infix(char32_t c, Assoc a) {
  const std::string s(1, static_cast<char>(c));
  return Infix<In, Unit, Identity, std::string>{
      replaceWith(Bin([s](std::string x, std::string y) { return "(" + x + s + y + ")"; }), char_(c)), a};
}
Parser<std::string> term() {
  return fmap([](char32_t c) { return std::string(1, static_cast<char>(c)); }, letter());
}
Parser<std::string> expr() {
  // The parser is built on the first call and reused. The rows run from the tightest binding to
  // the loosest.
  static const auto p = buildExpressionParser<In, Unit, Identity, std::string>(
      {{prefix(U'-'), postfix(U'!')},
       {infix(U'^', AssocRight)},
       {infix(U'*', AssocLeft), infix(U'/', AssocLeft)},
       {infix(U'+', AssocLeft), infix(U'=', AssocNone), infix(U':', AssocRight)}},
      term());
  return p;
}
}  // namespace

TEST(Expressions, PrecedenceAndAssociativity) {
  struct Case {
    In input;
    std::string value;
  };
  // In a*b/c^d the ^ row binds first and gives (c^d); * and / share a row and group to the left,
  // hence ((a*b)/(c^d)).
  const Case cases[] = {
      {U"a", "a"},     {U"a+b+c", "((a+b)+c)"}, {U"a^b^c", "(a^(b^c))"}, {U"a+b*c", "(a+(b*c))"},
      {U"-a!", "-a!"}, {U"a=b", "(a=b)"},       {U"a:b:c", "(a:(b:c))"}, {U"a*b/c^d", "((a*b)/(c^d))"}};
  for (const auto& c : cases) {
    auto r = parse(apLeft(expr(), eof()), "", c.input);
    // Stops before r.right() is read from a failed parse, and prints the error.
    ASSERT_TRUE(r.isRight()) << u8(std::u32string(c.input)) << "\n" << show(r.left());
    EXPECT_EQ(r.right(), c.value);
  }
  // Without any levels the builder gives back the term parser's own result.
  EXPECT_EQ(parse(buildExpressionParser<In, Unit, Identity, std::string>({}, term()), "", U"q").right(), "q");
}

TEST(Expressions, AmbiguityAndMissingOperands) {
  struct Case {
    In input;
    std::string text;
  };
  // The ambiguity errors point behind the offending operator: in a=b=c the second = is at column
  // 4, so the report says column 5. In "ab" a complete operand has been read, so an operator and
  // the end of input are both acceptable there.
  const Case cases[] = {
      {U"a=b=c", "(line 1, column 5):\nambiguous use of a non associative operator"},
      {U"a+b:c", "(line 1, column 5):\nambiguous use of a right associative operator"},
      {U"a:b+c", "(line 1, column 5):\nambiguous use of a left associative operator"},
      {U"a+", "(line 1, column 3):\nunexpected end of input\nexpecting letter"},
      {U"", "(line 1, column 1):\nunexpected end of input\nexpecting letter"},
      {U"ab", "(line 1, column 2):\nunexpected 'b'\nexpecting operator or end of input"},
  };
  for (const auto& c : cases) {
    auto r = parse(apLeft(expr(), eof()), "", c.input);
    ASSERT_TRUE(r.isLeft()) << u8(std::u32string(c.input));
    EXPECT_EQ(show(r.left()), c.text) << u8(std::u32string(c.input));
  }
}

TEST(Expressions, LongChainsRunInLoops) {
  using L = long;
  using B = std::function<L(L, L)>;
  using IOp = Operator<In, Unit, Identity, L>;
  auto bin = [](char32_t c, Assoc a) {
    return IOp(Infix<In, Unit, Identity, L>{replaceWith(B([](L x, L y) { return x + y; }), char_(c)), a});
  };
  // Each 'a' counts as 1 and both operators add, so the result equals the number of operands
  // whichever way the chain groups.
  const auto p = buildExpressionParser<In, Unit, Identity, L>({{bin(U'^', AssocRight)}, {bin(U'+', AssocLeft)}},
                                                              replaceWith(L{1}, char_(U'a')));
  for (char32_t op : {U'+', U'^'}) {
    std::u32string in = U"a";
    // 200000 operators give 200001 operands. A parser that nested one call per operator could run
    // out of stack here, in the right-associative case as well as the left.
    for (int i = 0; i < 200000; ++i) {
      in.push_back(op);
      in.push_back(U'a');
    }
    EXPECT_EQ(parse(p, "", in).right(), 200001);
  }
}

// A calculator as users write one: tokens from a language definition and levels from a table,
// over whole and floating numbers, which the library's compiled instances run.
template <class A>
Parser<A> calculator(const Parser<A>& number) {
  // One token parser per number type, shared by all calls of that instance.
  static const auto t = makeTokenParser(emptyDef());
  using Op2 = Operator<In, Unit, Identity, A>;
  auto infix = [](const char32_t* name, std::function<A(A, A)> f) {
    return Op2(Infix<In, Unit, Identity, A>{replaceWith(std::move(f), t.reservedOp(name)), AssocLeft});
  };
  // Negation has the tightest row, so it applies to the operand alone: - 4 - 2 - 1 is ((-4) - 2) -
  // 1 = -7.
  const Op2 negate(
      Prefix<In, Unit, Identity, A>{replaceWith(std::function<A(A)>([](A x) { return -x; }), t.reservedOp(U"-"))});
  const OperatorTable<In, Unit, Identity, A> table = {
      {negate},
      {infix(U"*", [](A x, A y) { return x * y; })},
      {infix(U"+", [](A x, A y) { return x + y; }), infix(U"-", [](A x, A y) { return x - y; })}};
  // Token parsers skip the space behind them, not in front, so leading space is removed once here.
  // Inside parentheses self starts again at the loosest level.
  return apLeft(apRight(t.whiteSpace, fix<A>([&](const Parser<A>& self) {
                          return buildExpressionParser(table, parserPlus(t.parens(self), number));
                        })),
                eof());
}

TEST(Expressions, CalculatorOverWholeAndFloatingNumbers) {
  static const auto t = makeTokenParser(emptyDef());
  struct Case {
    In input;
    std::string value;  // shown, or empty where the input is refused
  };
  // The long product does not fit in 64 bits and so needs the unbounded Integer. The last two
  // inputs stop where an operand or a closing parenthesis is still required.
  const Case whole[] = {
      {U"1 + 2 * 3", "7"},    {U" (1 + 2) * 3", "9"},
      {U"- 4 - 2 - 1", "-7"}, {U"123456789012345678901234567890 * 10", "1234567890123456789012345678900"},
      {U"1 +", ""},           {U"(1", ""}};
  const auto wholes = calculator<base::Integer>(t.natural);
  for (const auto& c : whole) {
    auto r = parse(wholes, "", c.input);
    // A refused input is shown as an empty string, which no number produces, so one column covers
    // both outcomes.
    EXPECT_EQ(r.isRight() ? base::show(r.right()) : "", c.value) << u8(std::u32string(c.input));
  }
  // In the second case the sign covers the group first: -(3.5) * 2 = -7.0. In the third the second
  // * stands where an operand must come.
  const Case floating[] = {{U"1.5 * 2.0 + 0.25", "3.25"}, {U"-(1.0 + 2.5) * 2e0", "-7.0"}, {U"1.5 * * 2.0", ""}};
  const auto floats = calculator<double>(t.float_);
  for (const auto& c : floating) {
    auto r = parse(floats, "", c.input);
    EXPECT_EQ(r.isRight() ? base::show(r.right()) : "", c.value) << u8(std::u32string(c.input));
  }
}
