/*
 * Checks field-by-field combining on record types, called directly through gmappend and gmempty
 * and reached through the wrapper that lends a record the Semigroup and Monoid interfaces. The
 * records are registered with the base macros first, since the constraints and the field access
 * both read those descriptions. Level's instances precede the tests because a specialization must
 * be declared before the first use that would instantiate it. Static assertions cover which types
 * qualify.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/exception.hpp"
#include "base/non_empty.hpp"
#include "semigroups/semigroups.hpp"

namespace gtest_sg {

struct Unitlike {};
BASE_GENERIC_PRODUCT(Unitlike, "Unitlike")

struct Tally {
  std::vector<int> seen;
  base::Sum<int> total;
};
BASE_GENERIC_RECORD(Tally, "Tally", seen, total)

struct Outer {
  // Tally has no Semigroup instance of its own here, so the wrapper is what lets this field
  // satisfy Outer's constraints.
  semigroups::GenericSemigroupMonoid<Tally> inner;
  std::string name;
};
BASE_GENERIC_RECORD(Outer, "Outer", inner, name)

struct A {
  int x;
};
BASE_GENERIC_PRODUCT(A, "A", x)
struct B {
  int y;
};
BASE_GENERIC_PRODUCT(B, "B", y)
using Choice = std::variant<A, B>;

struct NoUnit {
  base::First<int> top;
};
BASE_GENERIC_RECORD(NoUnit, "NoUnit", top)

// A monoid with no default value of its own: a record of such fields has no default constructor.
struct Level {
  // Declaring this constructor suppresses the implicit default one, so a Peak can only be built
  // directly from its field values.
  explicit Level(int v) : value(v) {}
  int value;
};
struct Peak {
  Level top;
  std::string trail;
};
BASE_GENERIC_RECORD(Peak, "Peak", top, trail)

}  // namespace gtest_sg

template <>
struct base::Semigroup<gtest_sg::Level> : base::SemigroupDefaults<gtest_sg::Level> {
  static gtest_sg::Level sappend(const gtest_sg::Level& x, const gtest_sg::Level& y) {
    return gtest_sg::Level(x.value > y.value ? x.value : y.value);
  }
};
template <>
struct base::Monoid<gtest_sg::Level> : base::MonoidDefaults<gtest_sg::Level> {
  // Zero is neutral only for values of zero or more: the larger of -1 and 0 is 0.
  static gtest_sg::Level mempty() { return gtest_sg::Level(0); }
};

namespace {

using gtest_sg::Outer;
using gtest_sg::Tally;
using W = semigroups::GenericSemigroupMonoid<Tally>;

// Several constructors: no generic semigroup, rejected at compile time.
static_assert(!semigroups::GSemigroup<gtest_sg::Choice>);
// The wrapper's instance is constrained on GSemigroup, so it drops out here and the query answers
// false instead of failing to compile.
static_assert(!base::IsSemigroup<semigroups::GenericSemigroupMonoid<gtest_sg::Choice>>);
// A field without mempty: a semigroup, but no monoid.
static_assert(base::IsSemigroup<semigroups::GenericSemigroupMonoid<gtest_sg::NoUnit>>);
static_assert(!base::IsMonoid<semigroups::GenericSemigroupMonoid<gtest_sg::NoUnit>>);

Tally tally(std::vector<int> xs, int n) { return Tally{std::move(xs), base::Sum<int>{n}}; }
void expectTally(const Tally& t, const std::vector<int>& xs, int n) {
  EXPECT_EQ(t.seen, xs);
  EXPECT_EQ(t.total.getSum, n);
}

TEST(Gmappend, CombinesFieldByFieldLeftOperandFirst) {
  expectTally(semigroups::gmappend(tally({1, 2}, 1), tally({3}, 2)), {1, 2, 3}, 3);
  // Swapping the operands leaves the sum at 3, so only the vector shows which side came first.
  expectTally(semigroups::gmappend(tally({3}, 2), tally({1, 2}, 1)), {3, 1, 2}, 3);
  expectTally(semigroups::gmempty<Tally>(), {}, 0);
}

// With no fields, the checks over them fold to true and the result is built from an empty
// initializer.
TEST(Gmappend, TypeWithoutFields) {
  (void)semigroups::gmappend(gtest_sg::Unitlike{}, gtest_sg::Unitlike{});
  (void)semigroups::gmempty<gtest_sg::Unitlike>();
  static_assert(base::IsMonoid<semigroups::GenericSemigroupMonoid<gtest_sg::Unitlike>>);
}

TEST(GenericSemigroupMonoid, LendsSemigroupAndMonoid) {
  W a{tally({1}, 10)}, b{tally({2}, 20)}, c{tally({3}, 30)};
  expectTally(base::sappend(a, b).getGenericSemigroupMonoid, {1, 2}, 30);
  expectTally(base::mappend(a, b).getGenericSemigroupMonoid, {1, 2}, 30);
  expectTally(base::mempty<W>().getGenericSemigroupMonoid, {}, 0);
  expectTally(base::sconcat(std::vector<W>{a}).getGenericSemigroupMonoid, {1}, 10);
  expectTally(base::sconcat(std::vector<W>{a, b, c}).getGenericSemigroupMonoid, {1, 2, 3}, 60);
  expectTally(base::mconcat(std::vector<W>{}).getGenericSemigroupMonoid, {}, 0);
  // The right fold gives {3} <> ({1} <> {}), and 30 + (10 + 0) = 40.
  expectTally(base::mconcat(std::vector<W>{c, a}).getGenericSemigroupMonoid, {3, 1}, 40);
}

TEST(GenericSemigroupMonoid, StimesByDoubling) {
  W one{tally({1}, 1)};
  struct Case {
    long n;
    std::size_t len;
  };
  // Powers of two need doublings alone; others must also combine partial results, such as 100 = 64
  // + 32 + 4.
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{6, 6}, Case{7, 7}, Case{64, 64}, Case{100, 100}}) {
    W r = base::stimes(c.n, one);
    EXPECT_EQ(r.getGenericSemigroupMonoid.seen, std::vector<int>(c.len, 1)) << c.n;
    EXPECT_EQ(r.getGenericSemigroupMonoid.total.getSum, static_cast<int>(c.len));
  }
  for (int bad : {0, -1, -100}) {
    try {
      (void)base::stimes(bad, one);
      // Reached only when nothing was thrown; the failure is non-fatal, so the remaining
      // multipliers still run.
      ADD_FAILURE() << bad;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "stimes: positive multiplier expected");
    }
  }
}

// The instances need no default value of the record or of its fields.
TEST(GenericSemigroupMonoid, FieldsWithoutDefaultValue) {
  using gtest_sg::Level;
  using gtest_sg::Peak;
  static_assert(!std::is_default_constructible_v<Peak>);
  Peak r = semigroups::gmappend(Peak{Level(3), "a"}, Peak{Level(5), "b"});
  EXPECT_EQ(r.top.value, 5);
  EXPECT_EQ(r.trail, "ab");
  Peak e = semigroups::gmempty<Peak>();
  EXPECT_EQ(e.top.value, 0);
  EXPECT_EQ(e.trail, "");
  using P = semigroups::GenericSemigroupMonoid<Peak>;
  // The levels fold as max(2, max(1, 0)) = 2, the strings as "x" + ("y" + "").
  P m = base::mconcat(std::vector<P>{P{Peak{Level(2), "x"}}, P{Peak{Level(1), "y"}}});
  EXPECT_EQ(m.getGenericSemigroupMonoid.top.value, 2);
  EXPECT_EQ(m.getGenericSemigroupMonoid.trail, "xy");
  EXPECT_EQ(base::stimes(3, P{Peak{Level(4), "z"}}).getGenericSemigroupMonoid.trail, "zzz");
}

// Combining Outer's inner field goes through the wrapper's instance, which calls gmappend again on
// the two Tally values.
TEST(GenericSemigroupMonoid, NestedRecordsCombineRecursively) {
  Outer x{W{tally({1}, 1)}, "ab"};
  Outer y{W{tally({2}, 2)}, "cd"};
  Outer r = semigroups::gmappend(x, y);
  expectTally(r.inner.getGenericSemigroupMonoid, {1, 2}, 3);
  EXPECT_EQ(r.name, "abcd");
  Outer e = semigroups::gmempty<Outer>();
  expectTally(e.inner.getGenericSemigroupMonoid, {}, 0);
  EXPECT_EQ(e.name, "");
}

}  // namespace
