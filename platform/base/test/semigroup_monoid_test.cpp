// Semigroup and Monoid: associativity and identity on small tables, every wrapper, stimes by
// doubling with the exact error text, sconcat/mconcat fold orders.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/exception.hpp"
#include "base/monoid.hpp"

namespace {

using base::mappend;
using base::mempty;

// Checks both identities for each element and associativity for each ordered triple, so the cost
// is cubic: three elements give 27 triples. T needs ==, and an empty table would pass without
// checking anything.
template <class T>
void expectMonoidLaws(const std::vector<T>& table) {
  for (const auto& x : table) {
    EXPECT_EQ(mappend(mempty<T>(), x), x);
    EXPECT_EQ(mappend(x, mempty<T>()), x);
    for (const auto& y : table)
      for (const auto& z : table) EXPECT_EQ(mappend(mappend(x, y), z), mappend(x, mappend(y, z)));
  }
}

TEST(SemigroupMonoid, LawsOnTables) {
  expectMonoidLaws<std::string>({"", "a", "bc"});
  expectMonoidLaws<std::u32string>({U"", U"\u00e9", U"xy"});
  expectMonoidLaws<std::vector<int>>({{}, {1}, {2, 3}});
  // The identity is nullopt, not an optional holding an empty string; having both in the table
  // keeps them apart.
  expectMonoidLaws<std::optional<std::string>>({std::nullopt, std::string(""), std::string("q")});
  expectMonoidLaws<std::pair<std::string, base::Sum<int>>>({{"", {0}}, {"a", {2}}, {"b", {-5}}});
  expectMonoidLaws<std::tuple<std::string, base::Product<int>, base::All>>({{"", {1}, {true}}, {"z", {3}, {false}}});
  expectMonoidLaws<base::Ordering>({base::LT, base::EQ, base::GT});
  expectMonoidLaws<base::Min<int>>({{5}, {-1}, {7}});
  expectMonoidLaws<base::Max<std::int8_t>>({{5}, {-1}, {7}});
  expectMonoidLaws<base::Any>({{false}, {true}});
  // Dual swaps the operands, which must leave both laws intact.
  expectMonoidLaws<base::Dual<std::string>>({{""}, {"a"}, {"b"}});
  expectMonoidLaws<base::monoid::First<int>>({{std::nullopt}, {1}, {2}});
  expectMonoidLaws<base::monoid::Last<int>>({{std::nullopt}, {1}, {2}});
  expectMonoidLaws<base::Unit>({base::unit});
}

TEST(SemigroupMonoid, WhatEachCombinationGives) {
  EXPECT_EQ(mappend(std::string("ab"), std::string("cd")), "abcd");
  EXPECT_EQ(mappend(std::optional<std::string>("a"), std::optional<std::string>()), std::optional<std::string>("a"));
  EXPECT_EQ(mappend(std::optional<std::string>("a"), std::optional<std::string>("b")),
            std::optional<std::string>("ab"));
  EXPECT_EQ(mappend(base::Sum<int>{2}, base::Sum<int>{3}).getSum, 5);
  EXPECT_EQ(mappend(base::Product<int>{2}, base::Product<int>{3}).getProduct, 6);
  EXPECT_EQ(mappend(base::Dual<std::string>{"a"}, base::Dual<std::string>{"b"}).getDual, "ba");
  // base::First holds a plain value and has no identity, hence sappend; the version in
  // base::monoid wraps an optional, and an empty one gives way to the other operand.
  EXPECT_EQ(base::sappend(base::First<int>{1}, base::First<int>{2}).getFirst, 1);
  EXPECT_EQ(base::sappend(base::Last<int>{1}, base::Last<int>{2}).getLast, 2);
  EXPECT_EQ(mappend(base::monoid::First<int>{std::nullopt}, base::monoid::First<int>{2}).getFirst,
            std::optional<int>(2));
  EXPECT_EQ(mappend(base::GT, base::LT), base::GT);
  EXPECT_EQ(mappend(base::EQ, base::LT), base::LT);
  // The identity of a minimum is the largest value of the type, since it can never win against
  // another; for Max it is the smallest.
  EXPECT_EQ(mempty<base::Min<int>>().getMin, INT32_MAX);
  EXPECT_EQ(mempty<base::Max<int>>().getMax, INT32_MIN);
  using E = base::Either<int, std::string>;
  // A Left on the left-hand side yields to whatever follows, so of two Lefts the second is kept.
  EXPECT_EQ(base::sappend(E(base::Left(1)), E(base::Right(std::string("r")))).right(), "r");
  EXPECT_EQ(base::sappend(E(base::Left(1)), E(base::Left(2))).left(), 2);
}

TEST(SemigroupMonoid, EndoComposesRightFirst) {
  base::Endo<int> inc{[](int x) { return x + 1; }};
  base::Endo<int> dbl{[](int x) { return x * 2; }};
  EXPECT_EQ(mappend(inc, dbl).appEndo(5), 11);  // inc (dbl 5)
  // The doubling is now outermost: (5 + 1) * 2 = 12.
  EXPECT_EQ(mappend(dbl, inc).appEndo(5), 12);
  EXPECT_EQ(mempty<base::Endo<int>>().appEndo(5), 5);
  std::function<std::string(int)> f = [](int x) { return std::to_string(x); };
  std::function<std::string(int)> g = [](int x) { return std::string(static_cast<std::size_t>(x), '!'); };
  // Functions combine pointwise: both receive 3, and their results "3" and "!!!" are appended.
  EXPECT_EQ(mappend(f, g)(3), "3!!!");
}

// Returns the text of an ErrorCall or a marker when nothing is thrown, so a missing error shows up
// as a plain string mismatch.
std::string errorText(auto&& f) {
  try {
    f();
  } catch (const base::ErrorCall& e) {
    return e.what();
  }
  return "no error";
}

// A semigroup that counts its combinations, to see the doubling.
struct Counted {
  std::string s;
  bool operator==(const Counted&) const = default;
};
// Shared by every Counted combination, so a test has to reset it before measuring.
int combinations = 0;

}  // namespace

namespace base {
// Must be declared before the first use of Counted with stimes or sconcat, since those would
// otherwise instantiate the primary template.
template <>
struct Semigroup<Counted> : SemigroupDefaults<Counted> {
  static Counted sappend(const Counted& x, const Counted& y) {
    ++combinations;
    return {x.s + y.s};
  }
};
}  // namespace base

namespace {

TEST(SemigroupMonoid, StimesByDoubling) {
  for (int n = 1; n <= 40; ++n) {
    combinations = 0;
    auto r = base::stimes(n, Counted{"ab"});
    EXPECT_EQ(r.s.size(), 2u * static_cast<std::size_t>(n)) << n;
    int bits = 0, ones = 0;
    for (int m = n; m > 0; m >>= 1) ++bits, ones += m & 1;
    // Doubling costs one combination for each bit after the first, and joining the set bits costs
    // one less than their number. For n = 13, binary 1101, that is 3 + 2 = 5 instead of 12.
    EXPECT_EQ(combinations, bits - 1 + ones - 1) << n;  // O(log n), never n - 1 for large n
  }
  EXPECT_EQ(base::stimes(1000000, Counted{"x"}).s.size(), 1000000u);
  EXPECT_EQ(base::stimes(3, std::vector<int>{1}), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(base::stimes(std::int64_t{5}, base::Sum<int>{2}).getSum, 10);
  // Unsigned multipliers work too, and repeating a maximum changes nothing.
  EXPECT_EQ(base::stimes(8u, base::Max<int>{4}).getMax, 4);
}

TEST(SemigroupMonoid, StimesRejectsNonPositiveMultipliers) {
  // Zero is an error even for strings, which do have an identity that could have been returned.
  EXPECT_EQ(errorText([] { base::stimes(0, std::string("ab")); }), "stimes: positive multiplier expected");
  EXPECT_EQ(errorText([] { base::stimes(-3, base::Sum<int>{1}); }), "stimes: positive multiplier expected");
  EXPECT_EQ(errorText([] { base::stimes(0u, std::vector<int>{1}); }), "stimes: positive multiplier expected");
}

TEST(SemigroupMonoid, SconcatAndMconcatFoldFromTheRight) {
  // Counted has only a semigroup instance, so this shows that sconcat needs no identity element.
  std::vector<Counted> xs{{"a"}, {"b"}, {"c"}};
  EXPECT_EQ(base::sconcat(xs).s, "abc");
  EXPECT_EQ(base::sconcat(std::vector<std::string>{"only"}), "only");
  EXPECT_EQ(base::mconcat(std::vector<std::string>{"x", "y", "z"}), "xyz");
  // An empty list gives the identity element.
  EXPECT_EQ(base::mconcat(std::vector<std::string>{}), "");
  // Right-nested: a - (b - (c - 0)) is visible through Dual's swapped order.
  EXPECT_EQ(
      base::mconcat({base::Dual<std::string>{"a"}, base::Dual<std::string>{"b"}, base::Dual<std::string>{"c"}}).getDual,
      "cba");
}

// The checks happen at compile time; SUCCEED only gives the test a body at run time.
TEST(SemigroupMonoid, Concepts) {
  static_assert(base::IsMonoid<std::string> && base::IsMonoid<std::vector<int>> && base::IsMonoid<base::All>);
  // Choosing the first of two plain values is associative, but no value of the type can act as an
  // identity.
  static_assert(base::IsSemigroup<base::First<int>> && !base::IsMonoid<base::First<int>>);
  static_assert(!base::IsSemigroup<int>, "numbers are monoids only through Sum/Product");
  // An optional needs its element type to be combinable, and int by itself is not.
  static_assert(!base::IsMonoid<std::optional<int>>);
  static_assert(!base::IsMonoid<base::Min<std::string>>, "Min needs bounded elements for mempty");
  SUCCEED();
}

}  // namespace
