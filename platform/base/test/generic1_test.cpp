/*
 * Checks that fmap passes through nested generic building blocks and reaches every element,
 * whether it sits in a product, a sum, a wrapped optional or a composition.
 */
#include "base/generic1.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One shape of every kind but V1, mapped at once.
using Shape1 = base::M1F<void, base::Product1F<base::Par1F, base::Sum1F<base::Rec1F<base::OptionalF>, base::U1F>>>;
using Nest = base::Comp1F<base::OptionalF, base::Par1F>;

TEST(Generic1, ShapesMapTheirElements) {
  static_assert(base::IsFunctor<Shape1>);
  static_assert(base::IsFunctor<base::V1F>);
  auto show = [](int x) { return std::to_string(x); };
  // The product holds 1 directly and 2 inside an optional on the left side of the sum.
  base::App<Shape1, int> s{{{1}, base::L1<base::Rec1F<base::OptionalF>, base::U1F, int>{{std::optional<int>(2)}}}};
  auto m = base::fmap(show, s);
  EXPECT_EQ(m.unM1.first.unPar1, "1");
  EXPECT_EQ(std::get<0>(m.unM1.second.value).value.unRec1, std::optional<std::string>("2"));
  base::App<Shape1, int> u{{{3}, base::R1<base::Rec1F<base::OptionalF>, base::U1F, int>{{}}}};
  // Index 1 is the right alternative; mapping must not switch sides.
  EXPECT_EQ(base::fmap(show, u).unM1.second.value.index(), 1u);
  base::App<Nest, int> n{std::optional<base::Par1<int>>(base::Par1<int>{4})};
  EXPECT_EQ(base::fmap(show, n).unComp1->unPar1, "4");
}

}  // namespace
