/*
 * Checks the expression tables of the parsercombinators interface against the newer ones, with
 * parsers over a span of char tokens and an int user state. Parse results are strings with the
 * grouping written out, so one comparison shows both precedence and associativity. The first test
 * checks what convert keeps of an operator; the second builds one parser from the old table and
 * one from its converted form and compares their outcomes, errors included.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "tessel/parsercombinators/expr.hpp"

using namespace tessel_test;
namespace pc = tessel::parsercombinators;

namespace {
// Expressions over a list of character tokens with a user state: the older interface's setting.
using TS = std::span<const char>;
using OldP = GenParser<char, int, std::string>;
using Bin = std::function<std::string(std::string, std::string)>;
using Un = std::function<std::string(std::string)>;

// Succeeds with value if the next token equals want; an empty optional refuses the token. The
// column moves by one per token.
template <class A>
GenParser<char, int, A> tok(char want, A value) {
  return tokenPrim<TS, int>([](char c) { return std::u32string(1, static_cast<char32_t>(c)); },
                            [](const SourcePos& p, char, const TS&) { return incSourceColumn(p, 1); },
                            [want, value](char c) { return c == want ? std::optional<A>(value) : std::nullopt; });
}
// Puts parentheses around every application, so that a+b+c read from the left shows as ((a+b)+c).
Bin bin(char op) {
  return [op](std::string x, std::string y) { return "(" + x + op + y + ")"; };
}
// Adds no parentheses, so "-a!" does not tell which of the two operators was applied first.
Un un(char op, bool before) {
  return [op, before](std::string x) { return before ? op + x : x + op; };
}

OldP oldTerm() {
  return tokenPrim<TS, int>(
      [](char c) { return std::u32string(1, static_cast<char32_t>(c)); },
      [](const SourcePos& p, char, const TS&) { return incSourceColumn(p, 1); },
      [](char c) { return c >= 'a' && c <= 'z' ? std::optional<std::string>(std::string(1, c)) : std::nullopt; });
}

// Rows run from the tightest binding to the loosest, and '+' and '=' share a row and so a
// precedence. The tests below pick entries by index, so moving an entry here means changing them
// too.
pc::OperatorTable<char, int, std::string> oldTable() {
  return {{pc::Prefix<char, int, std::string>{tok('-', un('-', true))},
           pc::Postfix<char, int, std::string>{tok('!', un('!', false))}},
          {pc::Infix<char, int, std::string>{tok('^', bin('^')), AssocRight}},
          {pc::Infix<char, int, std::string>{tok('+', bin('+')), AssocLeft},
           pc::Infix<char, int, std::string>{tok('=', bin('=')), AssocNone}}};
}

// What a run shows: the value, or the error's position and messages.
std::string oldOutcome(const OldP& p, std::string_view input) {
  // The eof turns leftover input into an error; without it "a?" would succeed with "a".
  auto r = runParser(apLeft(p, eof<TS, int>()), 0, "", TS(input.data(), input.size()));
  if (r.isRight()) return r.right();
  return base::show(r.left());
}
}  // namespace

TEST(OlderExpressionInterface, ConvertKeepsAlternativeFieldsAndParser) {
  const auto table = oldTable();
  const auto converted = pc::convert(table[1][0]);
  const auto& infix = std::get<0>(converted);
  EXPECT_EQ(infix.assoc, AssocRight);
  // Equal node pointers show that the converted operator shares the parser instead of holding a
  // rebuilt one.
  EXPECT_EQ(infix.op.nodePtr(), std::get<0>(table[1][0]).op.nodePtr());
  EXPECT_EQ(std::get<1>(pc::convert(table[0][0])).op.nodePtr(), std::get<1>(table[0][0]).op.nodePtr());
  EXPECT_EQ(std::get<2>(pc::convert(table[0][1])).op.nodePtr(), std::get<2>(table[0][1]).op.nodePtr());
}

TEST(OlderExpressionInterface, BehavesLikeTheConvertedTable) {
  const auto build = pc::buildExpressionParser(oldTable());
  const OldP viaOld = build(oldTerm());
  tessel::OperatorTable<TS, int, Identity, std::string> converted;
  for (const auto& row : oldTable()) {
    auto& out = converted.emplace_back();
    for (const auto& op : row) out.push_back(pc::convert(op));
  }
  const OldP viaNew = tessel::buildExpressionParser<TS, int, Identity, std::string>(converted, oldTerm());
  struct Case {
    std::string_view input, shown;
  };
  // In "a=b=c" the second '=' is the fourth token and is read before the ambiguity is reported,
  // hence column 5.
  const Case cases[] = {
      {"a+b+c", "((a+b)+c)"},
      {"a^b^c", "(a^(b^c))"},
      {"-a!+b", "(-a!+b)"},
      {"a=b", "(a=b)"},
      {"a=b=c", "(line 1, column 5):\nambiguous use of a non associative operator"},
      {"a+", "(line 1, column 3):\nunexpected end of input"},
      {"", "(line 1, column 1):\nunexpected end of input"},
      {"a?", "(line 1, column 2):\nunexpected '?'\nexpecting operator or end of input"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(oldOutcome(viaOld, c.input), oldOutcome(viaNew, c.input)) << c.input;
  }
  // Agreement alone would also hold if both parsers were wrong in the same way, so the old one is
  // checked against fixed text too.
  for (const auto& c : cases) EXPECT_EQ(oldOutcome(viaOld, c.input), c.shown) << c.input;
  // The returned function can be called again with another term parser.
  const OldP again = build(tok('x', std::string("X")));
  EXPECT_EQ(oldOutcome(again, "x+x"), "(X+X)");
}
