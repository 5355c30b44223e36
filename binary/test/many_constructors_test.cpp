// A sum with 257 real constructors: two-byte tags. Kept apart because it is slow to compile.
#include <gtest/gtest.h>

#include "support.hpp"

namespace {
// Encodes and decodes a variant of 257 empty alternatives, one more than a single tag byte can
// number. K<N> gives distinct types, ManyConstructors expands an index sequence into the variant,
// and the Generic specialization describes an alternative without fields, so a value's encoding is
// its two-byte big-endian index alone.
template <int N>
struct K {
  bool operator==(const K&) const = default;
  // The variant's ordering is declared for any alternatives; clang checks its body once asked.
  bool operator<(const K&) const { return false; }
};
// Left undefined: only the integer_sequence form below can be used.
template <class Seq>
struct ManyConstructors;
template <int... N>
struct ManyConstructors<std::integer_sequence<int, N...>> {
  using type = std::variant<K<N>...>;
};
}  // namespace

template <int N>
struct base::Generic<K<N>> {
  using type = K<N>;
  static constexpr std::string_view name = "K";
  static constexpr bool isRecord = false;
  static constexpr auto members = std::tuple<>{};
  static constexpr std::array<std::string_view, 0> fieldNames = {};
};

namespace {
using V257 = ManyConstructors<std::make_integer_sequence<int, 257>>::type;

TEST(Generic, TwoHundredFiftySevenConstructors) {
  EXPECT_EQ(bytesOf(binary::encode(V257(std::in_place_index<0>))), (Bytes{0, 0}));
  EXPECT_EQ(bytesOf(binary::encode(V257(std::in_place_index<255>))), (Bytes{0, 0xFF}));
  EXPECT_EQ(bytesOf(binary::encode(V257(std::in_place_index<256>))), (Bytes{1, 0}));
  EXPECT_EQ(binary::decode<V257>(lazyOf({{1, 0}})).index(), 256u);
  EXPECT_EQ(binary::decode<V257>(lazyOf({{0, 0xFF}})).index(), 255u);
  // Tag 0x0101 is 257, one past the last index; the offset counts both tag bytes as consumed.
  auto bad = binary::decodeOrFail<V257>(lazyOf({{1, 1}}));
  ASSERT_TRUE(bad.isLeft());
  EXPECT_EQ(std::get<2>(bad.left()), "Unknown encoding for constructor");
  EXPECT_EQ(std::get<1>(bad.left()), 2);
  // Half a tag consumes nothing, so the offset stays 0.
  auto cut = binary::decodeOrFail<V257>(lazyOf({{1}}));
  ASSERT_TRUE(cut.isLeft());
  EXPECT_EQ(std::get<2>(cut.left()), "not enough bytes");
  EXPECT_EQ(std::get<1>(cut.left()), 0);
}
}  // namespace
