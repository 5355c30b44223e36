// The generic writer and reader called by name, and the empty type's writer.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "instance_support.hpp"

namespace {
using namespace binary;

// A record whose own instance writes one byte, the sum of its fields: the generic form differs.
struct Pair {
  std::int64_t a;
  std::int64_t b;
  bool operator==(const Pair&) const = default;
};
BASE_GENERIC_PRODUCT(Pair, "Pair", a, b)
struct Stop {};
BASE_GENERIC_PRODUCT(Stop, "Stop")
bool operator==(const Stop&, const Stop&) { return true; }
using Step = std::variant<Stop, Pair>;
}  // namespace

template <>
struct binary::Binary<Pair> {
  static Put put(const Pair& p) { return binary::put(static_cast<std::uint8_t>(p.a + p.b)); }
  static Get<Pair> get() {
    return internal::fmap([](std::uint8_t s) { return Pair{s, 0}; }, binary::get<std::uint8_t>());
  }
};

namespace {

TEST(GenericPutGet, GenericFormWhateverTheTypesOwnInstance) {
  struct Case {
    const char* what;
    Bytes own;      // through put
    Bytes generic;  // through gput
  };
  const Case cases[] = {
      {"record", bytesOf(binary::put(Pair{2, 3})), bytesOf(gput(Pair{2, 3}))},
      {"sum holding it", bytesOf(binary::put(Step(Pair{2, 3}))), bytesOf(gput(Step(Pair{2, 3})))},
      {"sum, constructor without fields", bytesOf(binary::put(Step(Stop{}))), bytesOf(gput(Step(Stop{})))},
  };
  const Bytes expected[][2] = {
      {{5}, cat({count(2), count(3)})},
      {{1, 5}, cat({{1}, count(2), count(3)})},
      {{0}, {0}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].own, expected[i][0]) << cases[i].what;
    EXPECT_EQ(cases[i].generic, expected[i][1]) << cases[i].what;
  }
}

TEST(GenericPutGet, ReadsBackWhatItWrites) {
  const Pair p{-7, 1LL << 40};
  auto rec = feed(gget<Pair>(), {bytesOf(gput(p))});
  ASSERT_TRUE(rec.isDone());
  EXPECT_EQ(rec.done().value, p);
  EXPECT_EQ(rec.done().offset, 16);

  auto sum = feed(gget<Step>(), {bytesOf(gput(Step(p)))});
  ASSERT_TRUE(sum.isDone());
  EXPECT_EQ(sum.done().value, Step(p));
  EXPECT_EQ(sum.done().offset, 17);

  // A tag not below the constructor count: no field is read.
  auto bad = feed(gget<Step>(), {cat({{2}, count(1), count(2)})});
  ASSERT_TRUE(bad.isFail());
  EXPECT_EQ(bad.fail().message, "Unknown encoding for constructor");
  EXPECT_EQ(bad.fail().offset, 1);

  // Input ending inside a field.
  auto cut = feed(gget<Pair>(), {count(1)});
  ASSERT_TRUE(cut.isFail());
  EXPECT_EQ(cut.fail().offset, 8);
}

TEST(VoidInstance, WriterIsAbsurd) {
  static_assert(std::is_same_v<decltype(base::absurd<Put>(std::declval<const base::Void&>())), Put>);
  static_assert(std::is_same_v<decltype(base::absurd<int>(std::declval<const base::Void&>())), int>);
  // No Void exists; one forged from a byte is refused rather than written.
  const auto forged = std::bit_cast<base::Void>(std::uint8_t{0});
  EXPECT_EQ(errorOf([&] { (void)Binary<base::Void>::put(forged); }), "Void has no values");
  EXPECT_EQ(bytesOf(binary::put(std::vector<base::Void>{})), Bytes(8, 0));
}

}  // namespace
