// The `unMu` field and reading with the rest of the text kept.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support.hpp"

namespace {

using fktest::fromVector;
using fktest::IntList;
using fktest::ListF;
using fktest::ListTag;
using foldknot::Mu;

TEST(MuField, UnMuFoldsForAnyResultType) {
  const Mu<ListTag> m = foldknot::fixToMu(fromVector({3, 4, 5}));
  const auto sum = [](const ListF<int>& l) { return l.cell ? l.cell->first + l.cell->second : 0; };
  // The tail arrives already folded to text, so the results grow "", "5", "45", "345".
  const auto digits = [](const ListF<std::string>& l) {
    return l.cell ? std::to_string(l.cell->first) + l.cell->second : std::string();
  };
  // The same m folds to int here and to string below; this one is 3 + (4 + (5 + 0)) = 12.
  EXPECT_EQ(m.unMu(sum), 12);
  EXPECT_EQ(m.unMu(sum), foldknot::foldMu(sum, m));
  EXPECT_EQ(m.unMu(digits), "345");
  // Rebuilding every layer gives the value back.
  EXPECT_EQ(m.unMu<IntList>([](const ListF<IntList>& l) { return IntList(l); }), fromVector({3, 4, 5}));
}

TEST(FixReadsPrec, PrecedenceParenthesesAndRest) {
  struct Case {
    int prec;
    std::string_view text;
    bool reads;
    std::vector<int> value;
    std::string_view rest;
  };
  // Above precedence 10 a bare application is refused, so 11 accepts only the parenthesised form,
  // while extra parentheses are accepted at 0. The rest starts right after the last token read,
  // which keeps the space in " tail".
  const Case cases[] = {
      {0, "Fix Nil tail", true, {}, " tail"},
      {10, "Fix (Cons 1 (Fix Nil))", true, {1}, ""},
      {11, "Fix Nil", false, {}, ""},
      {11, "(Fix (Cons 7 (Fix Nil))) ,x", true, {7}, " ,x"},
      {0, " ((Fix Nil))", true, {}, ""},
      {0, "Fix", false, {}, ""},
      {0, "Nil", false, {}, ""},
  };
  for (const auto& c : cases) {
    const auto r = base::readsPrec<IntList>(c.prec, c.text);
    ASSERT_EQ(r.size(), c.reads ? 1u : 0u) << c.text << " at " << c.prec;
    // A failed read gives an empty result, so r[0] below would be out of range.
    if (!c.reads) continue;
    EXPECT_EQ(r[0].first, fromVector(c.value)) << c.text;
    EXPECT_EQ(r[0].second, c.rest) << c.text;
  }
  // The conversion words are part of the syntax, and the unread "!" must come back as the rest.
  const auto mu = base::readsPrec<Mu<ListTag>>(0, "unfoldMu unFix (Fix (Cons 2 (Fix Nil)))!");
  ASSERT_EQ(mu.size(), 1u);
  EXPECT_EQ(mu[0].second, "!");
  EXPECT_EQ(mu[0].first.unMu([](const ListF<int>& l) { return l.cell ? l.cell->first + l.cell->second : 0; }), 2);
}

}  // namespace
