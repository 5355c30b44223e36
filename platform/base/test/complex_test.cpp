/*
 * Checks mapping, folding and traversal over a two-part complex number, recording the elements
 * seen so that the visiting order is tested along with the results. Traversal runs in optional,
 * where one failing part makes the whole result empty.
 */
#include "base/complex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

static_assert(base::IsFunctor<base::ComplexF>);
static_assert(base::IsTraversable<base::ComplexF>);

// Every operation visits the real part before the imaginary one.
TEST(Complex, RealPartFirst) {
  std::vector<int> seen;
  auto m = base::fmap(
      [&](int x) {
        seen.push_back(x);
        return std::to_string(x);
      },
      base::Complex<int>{1, 2});
  EXPECT_EQ(m, (base::Complex<std::string>{"1", "2"}));
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(base::toList(base::Complex<int>{3, 4}), (std::vector<int>{3, 4}));
  auto t =
      base::traverse([](int x) { return x > 0 ? std::optional<int>(x * 2) : std::nullopt; }, base::Complex<int>{3, 4});
  EXPECT_EQ(t, (std::optional<base::Complex<int>>(base::Complex<int>{6, 8})));
  // 3 passes but -4 gives nullopt, so no half-filled Complex comes back.
  EXPECT_EQ(
      base::traverse([](int x) { return x > 0 ? std::optional<int>(x) : std::nullopt; }, base::Complex<int>{3, -4}),
      std::nullopt);
}

}  // namespace
