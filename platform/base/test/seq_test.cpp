/*
 * Checks that pieces cut from an integer sequence act as full sequences and leave their source
 * unchanged, and that reads past the end raise base::ErrorCall with an exact message.
 */
#include "base/seq.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/exception.hpp"

namespace {

TEST(Seq, SlicesShareAndCompareByElements) {
  base::Seq<int> s{1, 2, 3, 4, 5};
  auto [front, back] = s.splitAt(2);
  EXPECT_EQ(front.toVector(), (std::vector<int>{1, 2}));
  EXPECT_EQ(back.toVector(), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(back.size(), 3u);
  EXPECT_EQ(back.front(), 3);
  EXPECT_EQ(back[2], 5);
  EXPECT_EQ(back.drop(1).take(1), (base::Seq<int>{4}));
  // A count beyond the length is clamped: dropping 9 of five elements leaves nothing, and taking 9
  // gives all five.
  EXPECT_TRUE(s.drop(9).empty());
  EXPECT_EQ(s.take(9), s);
  EXPECT_EQ(back.cons(0).toVector(), (std::vector<int>{0, 3, 4, 5}));
  EXPECT_EQ(s.toVector(), (std::vector<int>{1, 2, 3, 4, 5}));  // untouched
  // The first unequal element decides, here 1 against 3, and an empty sequence sorts before a
  // non-empty one.
  EXPECT_LT(front, back);
  EXPECT_LT(base::Seq<int>{}, front);
  EXPECT_EQ(base::Seq<int>{}, s.drop(5));
}

TEST(Seq, OutOfRangeReadsRaise) {
  base::Seq<int> s{7};
  struct Case {
    const char* msg;
    std::function<void()> run;
  };
  std::vector<Case> cases{
      {"Seq.index: index out of bounds", [&] { (void)s[1]; }},
      {"Seq.front: empty sequence", [&] { (void)s.drop(1).front(); }},
      {"Seq.front: empty sequence", [] { (void)base::Seq<int>{}.front(); }},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.msg;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), c.msg);
    }
  }
}

}  // namespace
