// Ordered maps and sets.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "instance_support.hpp"

namespace {
using namespace binary;

// ---- ordered maps and sets ---------------------------------------------------------------------------

TEST(OrderedContainers, WireForms) {
  roundTrip(std::map<std::uint8_t, std::uint8_t>{{3, 9}, {1, 7}}, cat({count(2), {1, 7, 3, 9}}), "map");
  roundTrip(std::set<std::uint8_t>{5, 2}, cat({count(2), {2, 5}}), "set");
  roundTrip(std::map<std::u32string, bool>{{U"b", true}, {U"a", false}},
            cat({count(2), count(1), {'a', 0}, count(1), {'b', 1}}), "string keys in key order");
  roundTrip(std::map<std::int64_t, std::int64_t>{}, kZero8, "empty map");
  roundTrip(std::set<std::u32string>{}, kZero8, "empty set");
  roundTrip(std::vector<std::set<std::uint8_t>>{{}, {}}, cat({count(2), kZero8, kZero8}), "list of empty sets");
  roundTrip(std::map<std::int8_t, std::set<std::int8_t>>{{-1, {1}}}, cat({count(1), {0xFF}, count(1), {1}}), "nested");
  // Many entries span several output buffers: the same bytes as the list of entries.
  std::map<std::int64_t, std::uint16_t> big;
  for (std::int64_t k = 0; k < 5000; ++k) big.emplace(k * 7919 % 5003 - 2500, static_cast<std::uint16_t>(k));
  EXPECT_EQ(bytesOf(encode(big)),
            bytesOf(encode(std::vector<std::pair<std::int64_t, std::uint16_t>>(big.begin(), big.end()))));
  EXPECT_EQ(decode<decltype(big)>(encode(big)), big);
  // A map and the list of its entries are interchangeable.
  const Bytes entries = cat({count(2), {1, 7, 3, 9}});
  EXPECT_EQ((decode<std::vector<std::pair<std::uint8_t, std::uint8_t>>>(lazyOf({entries}))),
            (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{1, 7}, {3, 9}}));
}

// Bytes no writer produces still give a valid container: the keys are put in order, and of
// equal keys the first stored is kept.
TEST(OrderedContainers, UnorderedAndDuplicateInput) {
  EXPECT_EQ((decode<std::map<std::uint8_t, std::uint8_t>>(lazyOf({cat({count(3), {3, 9, 1, 7, 3, 1}})}))),
            (std::map<std::uint8_t, std::uint8_t>{{1, 7}, {3, 9}}));
  EXPECT_EQ(decode<std::set<std::uint8_t>>(lazyOf({cat({count(4), {5, 2, 5, 1}})})), (std::set<std::uint8_t>{1, 2, 5}));
  // An ascending run, then its last key again, then a key that belongs before it.
  EXPECT_EQ((decode<std::map<std::uint8_t, std::uint8_t>>(lazyOf({cat({count(5), {1, 1, 3, 2, 5, 3, 5, 4, 2, 5}})}))),
            (std::map<std::uint8_t, std::uint8_t>{{1, 1}, {2, 5}, {3, 2}, {5, 3}}));
  EXPECT_EQ(decode<std::set<std::uint8_t>>(lazyOf({cat({count(5), {1, 4, 4, 0, 9}})})),
            (std::set<std::uint8_t>{0, 1, 4, 9}));
}

TEST(OrderedContainers, Failures) {
  using M = std::map<std::uint8_t, std::uint16_t>;
  failsWith<M>(cat({count(2), {1, 0, 7}}), "not enough bytes", 11, "count promises more entries");
  failsWith<M>(cat({count(1), {1, 0}}), "not enough bytes", 9, "value cut");
  failsWith<std::set<bool>>(cat({count(2), {1, 3}}), "Could not map value 3 to Bool", 10, "element failure");
  failsWith<M>(kMinusOne8, "Data.Binary.getElements: negative count", 8, "negative count");
}

}  // namespace
