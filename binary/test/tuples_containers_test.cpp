// The standard instances of non-empty lists, tuples and containers.
#include <gtest/gtest.h>

#include "instance_support.hpp"

namespace {
using namespace binary;

TEST(Instances, NonEmptyLists) {
  roundTrip(base::NonEmpty<std::uint8_t>(7), cat({count(1), {7}}), "singleton");
  roundTrip(base::NonEmpty<std::uint8_t>(1, {2, 3}), cat({count(3), {1, 2, 3}}), "three");
  // The wire form is that of an ordinary list, so emptiness shows only once the eight count bytes
  // are read. The next check reads the same bytes as an empty vector.
  expectFailures<base::NonEmpty<std::uint8_t>>({{"empty", kCount0, "NonEmpty is empty!", 8}});
  EXPECT_TRUE(decode<std::vector<std::uint8_t>>(lazyOf({kCount0})).empty());
}

TEST(Instances, TuplesAndContainers) {
  roundTrip(std::pair<std::uint8_t, bool>{7, true}, {7, 1}, "pair");
  // Fields follow one another with no count or tag: 1 + 2 + 1 = 4 bytes.
  roundTrip(std::tuple<std::uint8_t, std::int16_t, bool>{1, -2, false}, {1, 0xFF, 0xFE, 0}, "triple");
  roundTrip(std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                       std::uint8_t, std::uint8_t, std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "10-tuple");
  roundTrip(std::map<std::uint8_t, bool>{{1, true}, {2, false}}, cat({count(2), {1, 1, 2, 0}}), "map");
  // Elements are written in the set's ascending order, not the order of the initializer.
  roundTrip(std::set<std::uint8_t>{3, 1}, cat({count(2), {1, 3}}), "set");
  // Each inner list carries its own count, even when empty.
  roundTrip(std::vector<std::vector<std::uint8_t>>{{}, {}}, cat({count(2), kCount0, kCount0}), "list of lists");
}

}  // namespace
