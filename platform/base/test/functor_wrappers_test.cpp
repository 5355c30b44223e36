/*
 * Checks that mapping over thin wrappers reaches the right value: Dual, Sum and Product apply the
 * function to what they hold, while Backwards and Reverse pass it on to the functor they wrap.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/backwards.hpp"
#include "base/monoid_functor.hpp"
#include "base/reverse.hpp"

namespace {

static_assert(base::IsFunctor<base::DualF>);
static_assert(base::IsFunctor<base::SumF>);
static_assert(base::IsFunctor<base::MonoidProductF>);
static_assert(base::IsFunctor<base::BackwardsF<base::OptionalF>>);
static_assert(base::IsFunctor<base::ReverseF<base::OptionalF>>);

// Changes int to std::string, so the checks also prove that the element type may change.
auto shown = [](int x) { return std::to_string(x); };

TEST(MonoidFunctor, MapsTheWrappedValue) {
  EXPECT_EQ(base::fmap(shown, base::Dual<int>{1}).getDual, "1");
  EXPECT_EQ(base::fmap(shown, base::Sum<int>{2}).getSum, "2");
  EXPECT_EQ(base::fmap(shown, base::Product<int>{3}).getProduct, "3");
}

TEST(Backwards, MapsThroughTheInnerFunctor) {
  base::Backwards<base::OptionalF, int> b{4};
  EXPECT_EQ(base::fmap(shown, b).forwards, std::optional<std::string>("4"));
  // With an empty inner optional there is nothing to convert, and the result stays empty.
  base::Backwards<base::OptionalF, int> none{std::nullopt};
  EXPECT_EQ(base::fmap(shown, none).forwards, std::nullopt);
}

TEST(Reverse, MapsThroughTheInnerFunctor) {
  base::Reverse<base::OptionalF, int> r{5};
  EXPECT_EQ(base::fmap(shown, r).getReverse, std::optional<std::string>("5"));
}

}  // namespace
