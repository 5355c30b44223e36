/*
 * Checks the enumeration functions over Message on two separate points: how many elements a
 * sequence has, and what happens when an element is examined. The two are kept apart because a
 * sequence has the length of the integer enumeration even though forcing an element raises
 * base::ErrorCall. Lengths come from a table of deferred builders and a bounded walk, so endless
 * sequences can be tested as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "tessel/error.hpp"

using namespace tessel;

namespace {
// The text is the same for every kind, so the cases differ only in their kind numbers.
Message kind(int k) { return Message(static_cast<MessageKind>(k), U"text"); }

// Builds and walks the list as far as `limit`, never looking at an element.
std::uint64_t walkedLength(const MessageEnumeration& xs, std::uint64_t limit) {
  std::uint64_t n = 0;
  // Stopping at limit means that a result equal to limit stands for "at least that many", not for
  // an exact length.
  for (auto it = xs.begin(); it != xs.end() && n < limit; ++it) ++n;
  return n;
}
}  // namespace

// Lengths follow integer enumeration over the kind numbers (0 to 3); an absent length is one that
// runs on towards the int64_t bounds or for ever, of which a long prefix is walked.
TEST(MessageEnumerations, LengthsOfTheIntegerEnumeration) {
  struct Case {
    std::string name;
    std::function<MessageEnumeration()> make;
    std::optional<std::uint64_t> length;
  };
  // The last argument of enumFromThenTo is a limit and need not be a member: 0, 2 up to 3 gives 0
  // and 2, while 0, 3 up to 2 gives 0 alone.
  const Case cases[] = {
      {"fromTo up", [] { return enumFromTo(kind(0), kind(3)); }, 4},
      {"fromTo same", [] { return enumFromTo(kind(2), kind(2)); }, 1},
      {"fromTo down is empty", [] { return enumFromTo(kind(3), kind(0)); }, 0},
      {"fromThenTo by 1", [] { return enumFromThenTo(kind(0), kind(1), kind(3)); }, 4},
      {"fromThenTo by 2", [] { return enumFromThenTo(kind(0), kind(2), kind(3)); }, 2},
      {"fromThenTo by -1", [] { return enumFromThenTo(kind(3), kind(2), kind(0)); }, 4},
      {"fromThenTo by -2", [] { return enumFromThenTo(kind(3), kind(1), kind(0)); }, 2},
      {"fromThenTo limit before the second", [] { return enumFromThenTo(kind(0), kind(3), kind(2)); }, 1},
      {"fromThenTo limit above, stepping down", [] { return enumFromThenTo(kind(3), kind(0), kind(1)); }, 1},
      {"fromThenTo limit below the start", [] { return enumFromThenTo(kind(1), kind(2), kind(0)); }, 0},
      {"fromThenTo step 0 below", [] { return enumFromThenTo(kind(1), kind(1), kind(0)); }, 0},
      {"fromThenTo step 0 endless", [] { return enumFromThenTo(kind(1), kind(1), kind(1)); }, std::nullopt},
      {"from", [] { return enumFrom(kind(3)); }, std::nullopt},
      {"fromThen up", [] { return enumFromThen(kind(0), kind(3)); }, std::nullopt},
      {"fromThen down", [] { return enumFromThen(kind(3), kind(0)); }, std::nullopt},
      {"fromThen step 0", [] { return enumFromThen(kind(2), kind(2)); }, std::nullopt},
  };
  constexpr std::uint64_t kLong = 10000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto xs = c.make();
    // Tests whether a length is present, not its value: an expected length of 0 must still be
    // compared.
    if (c.length)
      EXPECT_EQ(walkedLength(xs, kLong), *c.length);
    else
      EXPECT_EQ(walkedLength(xs, kLong), kLong);
  }
}

TEST(MessageEnumerations, EveryElementRaisesWhenExamined) {
  const auto xs = enumFromThenTo(kind(0), kind(1), kind(3));
  std::uint64_t n = 0;
  for (const auto& x : xs) {
    ++n;
    try {
      (void)x.force();
      ADD_FAILURE() << "element " << n << " gave a message";
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "toEnum is undefined for Message");
    }
  }
  // The error is caught inside the loop, so the walk has to carry on past a raising element and
  // reach all four.
  EXPECT_EQ(n, 4u);
  EXPECT_THROW((void)enumFrom(kind(0)).drop(1000).head().force(), base::ErrorCall);
}
