// Tuples, lists, maps and optional values of element types that have no default value decode.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "binary/binary.hpp"
#include "instance_support.hpp"

namespace {
using E = base::Either<std::uint8_t, bool>;
// On the wire a Left is tag 0 and its payload, a Right tag 1 and its payload, so left(2) gives 0,
// 2.
E left(std::uint8_t x) { return E(base::Left(x)); }
E right(bool b) { return E(base::Right(b)); }
// Stops the build if E ever gains a default constructor, since these tests would then no longer
// show that decoding manages without one.
static_assert(!std::is_default_constructible_v<E>);

TEST(NoDefaultElements, DecodeAndRoundTrip) {
  roundTrip(std::tuple<std::uint8_t, E>(1, right(true)), {1, 1, 1}, "tuple with an Either");
  roundTrip(std::tuple<E, E, std::uint8_t>(left(2), right(false), 3), {0, 2, 1, 0, 3}, "tuple of three");
  roundTrip(std::vector<std::optional<E>>{std::nullopt, left(4)}, cat({count(2), {0}, {1, 0, 4}}),
            "list of optional Eithers");
  // After the count, each entry is key, tag, payload: 1, 0, 5 and then 2, 1, 1.
  roundTrip(std::map<std::uint8_t, E>{{1, left(5)}, {2, right(true)}}, cat({count(2), {1, 0, 5}, {2, 1, 1}}),
            "map to Eithers");
  roundTrip(std::vector<std::pair<std::uint8_t, E>>{{6, right(false)}}, cat({count(1), {6, 1, 0}}),
            "list of pairs with an Either");
  roundTrip(std::vector<std::tuple<E, std::uint8_t>>{{left(7), 8}}, cat({count(1), {0, 7, 8}}),
            "list of tuples with an Either");
  roundTrip(std::optional<std::pair<E, E>>(std::pair<E, E>(left(9), right(true))), {1, 0, 9, 1, 1},
            "optional pair of Eithers");
  // The count (8 bytes), the first pair (3) and the second pair's key (1) are consumed, so the
  // failure falls at offset 12, where the second Either's tag should be.
  failsWith<std::vector<std::pair<std::uint8_t, E>>>(cat({count(2), {6, 1, 0}, {7}}), "not enough bytes", 12,
                                                     "list cut inside its second pair");
}

}  // namespace
