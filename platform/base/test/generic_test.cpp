// The generic representation: names, fields in order, constructor indexes of sums, and the
// derived Show, equality, ordering and field-by-field semigroup/monoid built on it.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/exception.hpp"
#include "base/generic.hpp"
#include "base/hashable.hpp"
#include "base/lazy.hpp"
#include "base/nfdata.hpp"

namespace shapes {

struct Point {
  int x;
  int y;
};
// The order of the listed fields matters: it sets the order of fieldNames, of the shown text and
// of comparison, where x is decided before y.
BASE_GENERIC_RECORD(Point, "Point", x, y)

struct Circle {
  Point centre;
  double radius;
};
// The product form has no field names in its output: a Circle shows its values by position, while
// a Point shows "x = 1".
BASE_GENERIC_PRODUCT(Circle, "Circle", centre, radius)

struct Empty {};
BASE_GENERIC_PRODUCT(Empty, "Empty")

using Shape = std::variant<Empty, Point, Circle>;

// For the semigroup: a list under concatenation and a number under addition.
struct Acc {
  std::vector<int> items;
  base::Sum<int> total;
};
BASE_GENERIC_RECORD(Acc, "Acc", items, total)

struct Nested {
  Acc inner;
  std::string tag;
};
BASE_GENERIC_RECORD(Nested, "Nested", inner, tag)

}  // namespace shapes

namespace base {
// Deriving is opt-in, one interface at a time, by inheriting the generic version. Showing a Circle
// also shows its Point, and showing a Shape needs all three alternatives to be showable.
template <>
struct Show<shapes::Point> : GenericShow<shapes::Point> {};
template <>
struct Show<shapes::Circle> : GenericShow<shapes::Circle> {};
template <>
struct Show<shapes::Empty> : GenericShow<shapes::Empty> {};
template <>
struct Show<shapes::Shape> : GenericShow<shapes::Shape> {};
template <>
struct Semigroup<shapes::Acc> : GenericSemigroup<shapes::Acc> {};
template <>
struct Monoid<shapes::Acc> : GenericMonoid<shapes::Acc> {};
// Combining a Nested combines its inner Acc, so this instance builds on the Semigroup for Acc
// above.
template <>
struct Semigroup<shapes::Nested> : GenericSemigroup<shapes::Nested> {};
template <>
struct Monoid<shapes::Nested> : GenericMonoid<shapes::Nested> {};
}  // namespace base

namespace {

using shapes::Circle;
using shapes::Point;
using shapes::Shape;

// A consumer that wants products only rejects a sum at compile time.
template <class T>
concept Encodable = base::GenericProduct<T>;
// Empty counts as a product too, one with no fields.
static_assert(Encodable<Point> && Encodable<shapes::Empty>);
static_assert(!Encodable<Shape>, "a sum type is not a product");
static_assert(base::GenericSum<Shape> && !base::GenericSum<Point>);
// A variant is a sum only if its alternatives have a generic representation; int has none, so
// std::variant<int, Point> does not qualify.
static_assert(!base::GenericProduct<int> && !base::GenericSum<std::variant<int, Point>>);
// sizeof needs a complete type, so the limits GenericSemigroup puts on T are tested here, and a
// type that breaks them makes the concept false instead of stopping compilation.
template <class T>
concept HasGenericSemigroup = requires {
  sizeof(base::GenericSemigroup<T>);
};
static_assert(HasGenericSemigroup<Point> && !HasGenericSemigroup<Shape>);

TEST(Generic, NamesAndFields) {
  using G = base::Generic<Point>;
  EXPECT_EQ(G::name, "Point");
  EXPECT_TRUE(G::isRecord);
  EXPECT_FALSE(base::Generic<Circle>::isRecord);
  ASSERT_EQ(base::fieldCount<Point>, 2u);
  EXPECT_EQ(G::fieldNames[0], "x");
  EXPECT_EQ(G::fieldNames[1], "y");
  EXPECT_EQ(base::fieldCount<shapes::Empty>, 0u);
  Point p{3, 4};
  auto [x, y] = base::fields(p);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  std::get<1>(base::fields(p)) = 9;  // references into the value
  EXPECT_EQ(p.y, 9);
  std::string seen;
  // Visits the fields in declared order and sees the current value, so y is the 9 just written
  // through the reference.
  base::forEachField(
      p, [&](std::string_view name, const auto& v) { seen += std::string(name) + "=" + std::to_string(v) + ";"; });
  EXPECT_EQ(seen, "x=3;y=9;");
  auto q = base::fromFields<Point>(7, 8);
  EXPECT_EQ(q.x, 7);
  EXPECT_EQ(q.y, 8);
}

TEST(Generic, SumsHaveConstructorIndexesAndNames) {
  EXPECT_EQ(base::constructorCount<Shape>, 3u);
  // The index is the zero-based position in the variant: Empty is 0, Point 1 and Circle 2.
  Shape s = Circle{{0, 0}, 1.5};
  EXPECT_EQ(base::constructorIndex(s), 2u);
  EXPECT_EQ(base::constructorName(s), "Circle");
  EXPECT_EQ(base::constructorNames<Shape>[0], "Empty");
  EXPECT_EQ(base::constructorName(Point{1, 2}), "Point");
}

TEST(Generic, DerivedShow) {
  EXPECT_EQ(base::show(Point{1, -2}), "Point {x = 1, y = -2}");
  // At precedence 11, the level of a function argument, a value with fields is put in parentheses.
  EXPECT_EQ(base::showPrec(11, Point{1, 2}), "(Point {x = 1, y = 2})");
  EXPECT_EQ(base::show(Circle{{1, 2}, 0.5}), "Circle (Point {x = 1, y = 2}) 0.5");
  // A negative number needs its own parentheses when it stands by position, but not after "y = "
  // in a record, as the -2 above shows.
  EXPECT_EQ(base::showPrec(11, Circle{{1, 2}, -1.0}), "(Circle (Point {x = 1, y = 2}) (-1.0))");
  EXPECT_EQ(base::show(Shape(shapes::Empty{})), "Empty");
  EXPECT_EQ(base::show(std::vector<Shape>{shapes::Empty{}, Point{0, 0}}), "[Empty,Point {x = 0, y = 0}]");
}

TEST(Generic, DerivedEqualityAndOrdering) {
  EXPECT_TRUE(base::genericEq(Point{1, 2}, Point{1, 2}));
  EXPECT_FALSE(base::genericEq(Point{1, 2}, Point{1, 3}));
  EXPECT_FALSE(base::genericEq(Shape(shapes::Empty{}), Shape(Point{0, 0})));
  // The first differing field decides: 1 < 2 gives LT although 5 > 0. In the next line x ties, so
  // y decides.
  EXPECT_EQ(base::genericCompare(Point{1, 5}, Point{2, 0}), base::LT);
  EXPECT_EQ(base::genericCompare(Point{1, 5}, Point{1, 0}), base::GT);
  EXPECT_EQ(base::genericCompare(Point{1, 5}, Point{1, 5}), base::EQ);
  EXPECT_EQ(base::genericCompare(Shape(Circle{}), Shape(Point{9, 9})), base::GT);  // constructor order first
}

TEST(Generic, FieldByFieldSemigroupAndMonoid) {
  shapes::Acc a{{1, 2}, {1}};
  shapes::Acc b{{3}, {2}};
  auto c = base::mappend(a, b);
  EXPECT_EQ(c.items, (std::vector<int>{1, 2, 3}));  // the left operand's items first
  EXPECT_EQ(c.total.getSum, 3);
  auto e = base::mempty<shapes::Acc>();
  EXPECT_TRUE(e.items.empty());
  EXPECT_EQ(e.total.getSum, 0);
  // Repeats the value in every field at once, so items becomes three copies of {1} joined
  // together.
  auto t = base::stimes(3, shapes::Acc{{1}, {1}});
  EXPECT_EQ(t.items, (std::vector<int>{1, 1, 1}));
  auto n = base::mappend(shapes::Nested{a, "x"}, shapes::Nested{b, "y"});  // recursively, field by field
  EXPECT_EQ(n.inner.items, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(n.tag, "xy");
}

// Hashable and NFData, the two other small "derivable" interfaces.
TEST(Generic, HashableBasics) {
  EXPECT_NE(base::hash(std::string("ab")), base::hash(std::string("ba")));
  // The two zeros compare equal though their bits differ, and equal values must hash alike.
  EXPECT_EQ(base::hash(0.0), base::hash(-0.0));
  EXPECT_NE(base::hash(std::pair<int, int>(1, 2)), base::hash(std::pair<int, int>(2, 1)));
  // An element that is 0 must still leave a trace, or an empty vector and {0} would collide; the
  // optional check below covers the same case.
  EXPECT_NE(base::hash(std::vector<int>{}), base::hash(std::vector<int>{0}));
  EXPECT_NE(base::hash(std::optional<int>()), base::hash(std::optional<int>(0)));
  EXPECT_NE(base::hashWithSalt(1, 42), base::hashWithSalt(2, 42));
  EXPECT_EQ(base::hash(std::vector<std::string>{"x", "y"}), base::hash(std::vector<std::string>{"x", "y"}));
}

TEST(Generic, NFDataForcesLazyValuesInside) {
  // Counts evaluations; the lazy values capture it by reference, so it is declared before them and
  // outlives them.
  int runs = 0;
  std::vector<base::Lazy<int>> xs{base::Lazy<int>([&] { return ++runs; }), base::Lazy<int>([&] { return ++runs; })};
  EXPECT_EQ(runs, 0);
  base::rnf(xs);
  EXPECT_EQ(runs, 2);
  base::rnf(xs);  // memoised
  EXPECT_EQ(runs, 2);
  // The explicit return type is needed because a body that only throws would be deduced as void.
  base::Lazy<int> bad([]() -> int { throw base::ErrorCall("boom"); });
  try {
    // The failing value sits in an optional inside a pair, so rnf has to go through both layers,
    // and the error must surface from this call.
    base::rnf(std::pair<int, std::optional<base::Lazy<int>>>(1, bad));
    FAIL() << "no error";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "boom");
  }
  EXPECT_EQ(base::deepseq(std::vector<int>{1}, 5), 5);
}

}  // namespace
