/*
 * Fixes the exact text of a matrix, alone and within a list, and the meaning of equality. The text
 * cases compare whole strings, so padding, rounding and line ends all count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gridmath/matrix.hpp"

using namespace gridmath;

namespace {

const double kNaN = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();

TEST(MatrixText, AlignedForm) {
  struct Case {
    Matrix m;
    std::string expected;
  };
  // In the 123.25 case the integral and fraction widths are both 3, so a lone 1 gets two spaces in
  // front. The fraction's padding is dropped at the end of a line.
  const Case cases[] = {
      {fromList(2, 2, {1, 2.5, -3, 10}), "(2,2)  1    2.5\n      -3   10\n"},
      {fromList(1, 1, {0.5}), "(1,1) 0.5\n"},
      {fromList(1, 1, {3.0}), "(1,1) 3\n"},
      {fromList(2, 2, {123.25, 1, 1, 1}), "(2,2) 123.25   1\n        1      1\n"},
      {fromList(1, 3, {-0.0, kNaN, -kInf}), "(1,3)        -0       NaN -Infinity\n"},
      {fromList(1, 2, {1e-5, -1e-5}), "(1,2)  0 -0\n"},
      {fromList(3, 1, {0.12345, 100, 7}), "(3,1)   0.1235\n      100\n        7\n"},
      {fromList(0, 0, {}), ""},
      {fromList(3, 0, {}), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug(c.m), c.expected);
    EXPECT_EQ(base::show(c.m), c.expected);
    EXPECT_EQ(base::showPrec(11, c.m), c.expected) << "precedence is ignored";
  }
}

TEST(MatrixText, ListForm) {
  const Matrix a = fromList(1, 1, {1}), b = fromList(1, 2, {2, 3});
  // A matrix's text ends in a newline, which puts the separating comma at the start of the next
  // line.
  EXPECT_EQ(base::show(std::vector<Matrix>{a, b}), "[(1,1) 1\n,(1,2) 2 3\n]");
  EXPECT_EQ(base::show(std::vector<Matrix>{}), "[]");
}

TEST(MatrixEquality, ShapeAndIEEEElements) {
  const Matrix m23 = fromList(2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(m23 == fromList(2, 3, {1, 2, 3, 4, 5, 6}));
  // The same six elements in another shape are not equal.
  EXPECT_FALSE(m23 == fromList(3, 2, {1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(m23 == fromList(2, 3, {1, 2, 3, 4, 5, 7}));
  EXPECT_TRUE(fromList(1, 2, {0.0, 1}) == fromList(1, 2, {-0.0, 1}));
  const Matrix withNaN = fromList(1, 2, {1, kNaN});
  // Comparing a matrix with itself must still look at the elements; a shortcut on identity would
  // make this true.
  EXPECT_FALSE(withNaN == withNaN);
  EXPECT_TRUE(withNaN != withNaN);
}

}  // namespace
