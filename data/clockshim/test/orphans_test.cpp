/*
 * Fixes how time values hash: their parts are folded one after another, each result serving as the
 * salt for the next. Expected values are built from hashes of plain numbers and strings, so
 * reordering the parts or changing their number type would show up here.
 */
#include "clockshim/time/orphans.hpp"

#include <gtest/gtest.h>

namespace clockshim {
namespace {

using base::Integer;
namespace bt = base::time;

TEST(TimeHashing, PartsFoldedInOrder) {
  const std::uint64_t s = 12345;
  // A time difference folds its reduced fraction of seconds; a time of day its picoseconds.
  const Integer oneAndHalf(1500000000000LL);
  // 1.5 s is the fraction 3/2, folded as numerator 3 and then denominator 2.
  EXPECT_EQ(base::hashWithSalt(s, bt::DiffTime{oneAndHalf}),
            base::hashWithSalt(base::hashWithSalt(s, Integer(3)), Integer(2)));
  EXPECT_EQ(
      base::hashWithSalt(s, bt::TimeOfDay{0, 0, oneAndHalf}),
      base::hashWithSalt(base::hashWithSalt(base::hashWithSalt(s, std::int64_t{0}), std::int64_t{0}), oneAndHalf));
  // The order is offset in minutes, summer flag, then name; the empty name is folded as well.
  EXPECT_EQ(base::hashWithSalt(s, bt::TimeZone{60, true, U""}),
            base::hashWithSalt(base::hashWithSalt(base::hashWithSalt(s, std::int64_t{60}), true), std::u32string()));
  // Monday and Q1 both hash as the number 1, so values of different types may share a hash.
  EXPECT_EQ(base::hash(bt::DayOfWeek::Monday), base::hash(std::int64_t{1}));
  EXPECT_EQ(base::hash(bt::DayOfWeek::Monday), base::hash(bt::QuarterOfYear::Q1));
  // Day, Month and Quarter are wrappers around one count and add nothing of their own, whatever
  // the salt.
  for (std::uint64_t salt : {0ULL, 7ULL, 0xcbf29ce484222325ULL}) {
    EXPECT_EQ(base::hashWithSalt(salt, bt::Day{Integer(42)}), base::hashWithSalt(salt, bt::Month{Integer(42)}));
    EXPECT_EQ(base::hashWithSalt(salt, bt::Month{Integer(42)}), base::hashWithSalt(salt, bt::Quarter{Integer(42)}));
  }
  // Too large for a machine word, so the hash has to draw on the big number itself, sign included.
  const Integer huge = *Integer::fromString("-123456789012345678901234567890");
  EXPECT_EQ(base::hash(bt::Day{huge}), base::hash(bt::Day{huge}));
  EXPECT_NE(base::hash(bt::Day{huge}), base::hash(bt::Day{-huge}));
  EXPECT_EQ(base::hash(bt::defaultTimeLocale()), base::hash(bt::TimeLocale(bt::defaultTimeLocale())));
  // An unsalted hash starts from defaultSalt, then folds the day and the time within it.
  EXPECT_EQ(base::hash(bt::UTCTime{bt::Day{Integer(1)}, bt::DiffTime{oneAndHalf}}),
            base::hashWithSalt(base::hashWithSalt(base::defaultSalt, Integer(1)), bt::DiffTime{oneAndHalf}));
  EXPECT_EQ(base::hash(bt::NominalDiffTime{oneAndHalf}), base::hash(bt::DiffTime{oneAndHalf}));
  EXPECT_EQ(base::hash(bt::UniversalTime{base::Rational(3, 2)}), base::hash(base::Rational(3, 2)));
  (void)base::hash(bt::LocalTime{bt::Day{Integer(1)}, bt::TimeOfDay{1, 2, Integer(3)}});
}

}  // namespace
}  // namespace clockshim
