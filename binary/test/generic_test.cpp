// Instances derived from a generic representation: records, sums and their tags.
#include <gtest/gtest.h>

#include "instance_support.hpp"

namespace {
using namespace binary;

// ---- generic derivation ---------------------------------------------------------------------------
struct A {};
BASE_GENERIC_PRODUCT(A, "A")
struct B {
  std::int64_t n;
};
BASE_GENERIC_PRODUCT(B, "B", n)
struct C {
  bool x;
  bool y;
};
BASE_GENERIC_PRODUCT(C, "C", x, y)
using ABC = std::variant<A, B, C>;
// The variant's own == compares the held alternatives, so each of the three needs an equality for
// roundTrip to compare decoded values.
bool operator==(const A&, const A&) { return true; }
bool operator==(const B& l, const B& r) { return l.n == r.n; }
bool operator==(const C& l, const C& r) { return l.x == r.x && l.y == r.y; }
// The variant's ordering is declared for any alternatives; clang checks its body once asked, g++
// never does.
[[maybe_unused]] bool operator<(const A&, const A&) { return false; }
[[maybe_unused]] bool operator<(const B& l, const B& r) { return l.n < r.n; }
[[maybe_unused]] bool operator<(const C& l, const C& r) { return std::pair(l.x, l.y) < std::pair(r.x, r.y); }

struct Point {
  std::int64_t x;
  std::int64_t y;
  bool operator==(const Point&) const = default;
};
BASE_GENERIC_RECORD(Point, "Point", x, y)

TEST(Generic, RecordsAndSumsWithTags) {
  roundTrip(ABC(A{}), {0}, "A");
  roundTrip(ABC(B{5}), cat({{1}, count(5)}), "B 5");
  roundTrip(ABC(C{true, false}), {2, 1, 0}, "C True False");
  // Three constructors use tags 0 to 2. The tag byte is consumed before it is rejected, hence
  // offset 1.
  expectFailures<ABC>({{"tag 3", {3}, "Unknown encoding for constructor", 1}});
  roundTrip(Point{1, -1}, cat({count(1), Bytes(8, 0xFF)}), "record of two Ints is 16 bytes");
  roundTrip(std::variant<A>(A{}), {}, "one constructor without fields");
  roundTrip(std::vector<Point>{{1, 2}, {3, 4}}, cat({count(2), count(1), count(2), count(3), count(4)}), "records");
}

TEST(Generic, TagWidthFollowsTheConstructorCount) {
  // Beyond what a variant holds: the tag machinery on constructor counts alone.
  struct Case {
    std::uint64_t n;
    int width;
  };
  for (Case c : {Case{2, 1}, Case{256, 1}, Case{257, 2}, Case{65536, 2}, Case{65537, 4}, Case{4294967296ULL, 4},
                 Case{4294967297ULL, 8}}) {
    // The width must hold the highest tag, which is one less than the count: 256 constructors end
    // at tag 255 and fit one byte, while 257 need tag 256 and so two bytes.
    EXPECT_EQ(sumTagWidth(c.n), c.width) << c.n;
    const std::uint64_t last = c.n - 1;
    Bytes tag = bytesOf(putSumTag(c.n, last));
    ASSERT_EQ(tag.size(), static_cast<std::size_t>(c.width)) << c.n;
    auto back = feed(getSumTag(c.n), {tag});
    ASSERT_TRUE(back.isDone()) << c.n;
    EXPECT_EQ(back.done().value, last);
    // The first, middle and a lower position must each map to themselves, so the tag stays equal
    // to the declaration position at every width.
    for (std::uint64_t i : {std::uint64_t{0}, c.n / 2, c.n / 3}) EXPECT_EQ(sumCode(c.n, i), i) << c.n << " " << i;
  }
  // Five constructors: halving gives the declaration positions.
  for (std::uint64_t i = 0; i < 5; ++i) EXPECT_EQ(bytesOf(putSumTag(5, i)), Bytes{static_cast<std::uint8_t>(i)});
  // The bytes spell 65537 in big-endian order, equal to the constructor count and so one past the
  // last valid tag, 65536. All four tag bytes are consumed before the failure, giving offset 4.
  auto unknown = feed(getSumTag(65537), {{0, 1, 0, 1}});
  ASSERT_TRUE(unknown.isFail());
  EXPECT_EQ(unknown.fail().message, "Unknown encoding for constructor");
  EXPECT_EQ(unknown.fail().offset, 4);
}

}  // namespace
