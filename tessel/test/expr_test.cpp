#include <gtest/gtest.h>

#include "support.hpp"

using namespace tessel_test;

namespace {
using Bin = std::function<std::string(std::string, std::string)>;
using Un = std::function<std::string(std::string)>;
using Op = Operator<In, Unit, Identity, std::string>;

Op infix(char32_t c, Assoc a) {
  const std::string s(1, static_cast<char>(c));
  return Infix<In, Unit, Identity, std::string>{
      replaceWith(Bin([s](std::string x, std::string y) { return "(" + x + s + y + ")"; }), char_(c)), a};
}
Op prefix(char32_t c) {
  const std::string s(1, static_cast<char>(c));
  return Prefix<In, Unit, Identity, std::string>{replaceWith(Un([s](std::string x) { return s + x; }), char_(c))};
}
Op postfix(char32_t c) {
  const std::string s(1, static_cast<char>(c));
  return Postfix<In, Unit, Identity, std::string>{replaceWith(Un([s](std::string x) { return x + s; }), char_(c))};
}
Parser<std::string> term() {
  return fmap([](char32_t c) { return std::string(1, static_cast<char>(c)); }, letter());
}
Parser<std::string> expr() {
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
  const Case cases[] = {
      {U"a", "a"},     {U"a+b+c", "((a+b)+c)"}, {U"a^b^c", "(a^(b^c))"}, {U"a+b*c", "(a+(b*c))"},
      {U"-a!", "-a!"}, {U"a=b", "(a=b)"},       {U"a:b:c", "(a:(b:c))"}, {U"a*b/c^d", "((a*b)/(c^d))"}};
  for (const auto& c : cases) {
    auto r = parse(apLeft(expr(), eof()), "", c.input);
    ASSERT_TRUE(r.isRight()) << u8(std::u32string(c.input)) << "\n" << show(r.left());
    EXPECT_EQ(r.right(), c.value);
  }
  EXPECT_EQ(parse(buildExpressionParser<In, Unit, Identity, std::string>({}, term()), "", U"q").right(), "q");
}

TEST(Expressions, AmbiguityAndMissingOperands) {
  struct Case {
    In input;
    std::string text;
  };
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
  const auto p = buildExpressionParser<In, Unit, Identity, L>({{bin(U'^', AssocRight)}, {bin(U'+', AssocLeft)}},
                                                              replaceWith(L{1}, char_(U'a')));
  for (char32_t op : {U'+', U'^'}) {
    std::u32string in = U"a";
    for (int i = 0; i < 200000; ++i) {
      in.push_back(op);
      in.push_back(U'a');
    }
    EXPECT_EQ(parse(p, "", in).right(), 200001);
  }
}
