/*
 * Checks padding and cutting of plain sequences against literal results. Fills lengthen a short
 * sequence and leave a longer one whole, except fillEnd and fillRight, which also cut it. Fits pad
 * as well, but cut a long string to the width and draw their marks inside that width.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "gridset/primitives/basic.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
namespace b = gridset::primitives::basic;
using gridset_test::kMin;
using gridset_test::str;
using gridset_test::utf8;

TEST(Fills, StartEndBoth) {
  const base::String s6 = U"abcdef", s3 = U"abc";
  EXPECT_EQ(b::spaces(0), U"");
  EXPECT_EQ(b::spaces(-3), U"");
  EXPECT_EQ(b::spaces(3), U"   ");
  EXPECT_TRUE(b::fillEnd(0, 0, std::vector<int>{1, 2}).empty());
  EXPECT_EQ(b::fillRight(3, s6), U"abc");
  for (const auto& r : {b::fillLeft(3, s6), b::fillCenter(3, s6), b::fillStart(U'x', 3, s6), b::fillBoth(U'x', 3, s6),
                        b::fillLeftPrime(3, 6, s6), b::fillCenterPrime(3, 6, s6)})
    EXPECT_EQ(r, s6);
  // Three spaces are missing, so the odd one goes to the right: one before, two after. Width 7
  // misses four, which split evenly.
  EXPECT_EQ(b::fillCenter(6, s3), U" abc  ");
  EXPECT_EQ(b::fillCenter(7, s3), U"  abc  ");
  EXPECT_EQ(b::fillBothPrime(0, 4, 3, std::vector<int>{1, 2, 3}), (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(b::fillBothPrime(0, 2, 3, std::vector<int>{1, 2, 3}), (std::vector<int>{1, 2, 3}));
  // The primed forms go by the length passed in, not the real one: 4 - 3 asks for one filler
  // although five elements are present.
  EXPECT_EQ(b::fillStartPrime(0, 4, 3, std::vector<int>{1, 2, 3, 4, 5}), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(b::fillCenterPrime(4, 3, U"abcde"), U"abcde ");
  EXPECT_EQ(b::fillEnd(0, 4, std::vector<int>{7}), (std::vector<int>{7, 0, 0, 0}));
  EXPECT_EQ(b::fillLeft(kMin, s3), s3);
}

TEST(Fits, CutsAndMarks) {
  const base::String ten = U"0123456789";
  const CutMark one = doubleCutMark(U"<", U">"), three = doubleCutMark(U"<<<", U"xyz");
  struct Case {
    const char* what;
    base::String got;
    const char* want;
  };
  // A mark overwrites kept characters, and one wider than the room loses its inner end, so "xyz"
  // in two columns gives "yz". A centred cut starts at half the length minus half the width, both
  // rounded down: ten into five starts at 5 - 2 = 3 and keeps "34567", nine into four starts at 4
  // - 2 = 2.
  const std::vector<Case> cases = {
      {"right 4", b::fitRightWith(one, 4, ten), "012>"},
      {"right long mark", b::fitRightWith(three, 2, ten), "yz"},
      {"left 4", b::fitLeftWith(one, 4, ten), "<789"},
      {"right 0", b::fitRightWith(one, 0, ten), ""},
      {"left -2", b::fitLeftWith(one, -2, ten), ""},
      {"center -2", b::fitCenterWith(one, -2, ten), ""},
      {"center min", b::fitCenterWith(one, kMin, ten), ""},
      {"no marks", b::fitRightWith(noCutMark(), 3, ten), "012"},
      {"exact right", b::fitRightWith(one, 10, ten), "0123456789"},
      {"exact left", b::fitLeftWith(one, 10, ten), "0123456789"},
      {"exact center", b::fitCenterWith(one, 10, ten), "0123456789"},
      {"pad right", b::fitRightWith(one, 5, U"ab"), "ab   "},
      {"pad left", b::fitLeftWith(one, 5, U"ab"), "   ab"},
      {"pad center", b::fitCenterWith(one, 5, U"ab"), " ab  "},
      {"center 6 into 5", b::fitCenterWith(one, 5, U"abcdef"), "<cdef"},
      {"center 5 into 4", b::fitCenterWith(one, 4, U"abcde"), "<bcd"},
      {"center 10 into 4", b::fitCenterWith(noCutMark(), 4, ten), "3456"},
      {"center 9 into 4", b::fitCenterWith(noCutMark(), 4, U"012345678"), "2345"},
      {"center 10 into 5", b::fitCenterWith(noCutMark(), 5, ten), "34567"},
      {"center two-char marks", b::fitCenterWith(doubleCutMark(U"[(", U")]"), 3, U"abcde"), "[(]"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8(c.got), c.want) << c.what;
}

}  // namespace
