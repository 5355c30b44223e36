/*
 * Checks that tabulate, which builds a container from a function of its index, and index, which
 * reads one position back, undo each other for a range of representable functors. The static
 * assertions fix the index type of composite functors, roundTrip runs one function through both
 * operations, and the later tests pin which half of a composite index selects what and when the
 * tabulated function is called.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "adjunctions/functor/rep.hpp"

namespace {

namespace rep = adjunctions::functor::rep;
using Unit = base::Unit;
using Cx = base::ComplexF;
using FnS = base::FunctionF<std::string>;

static_assert(rep::IsRepresentable<base::TaggedF<int>>);
static_assert(rep::IsRepresentable<base::IdentityTF<Cx>>);
static_assert(rep::IsRepresentable<base::ReaderTF<int, Cx>>);
static_assert(rep::IsRepresentable<base::ComposeF<Cx, FnS>>);
static_assert(rep::IsRepresentable<base::functor::ProductF<Cx, base::IdentityF>>);
static_assert(rep::IsRepresentable<comonad::TracedTF<std::string, Cx>>);
// Composite indexes pair up outer first: environment or trace before the inner index, and the
// outer container's index before the inner one's. A product is read on one side at a time, hence
// Either.
static_assert(std::is_same_v<rep::Rep<base::ReaderTF<int, Cx>>, std::pair<int, bool>>);
static_assert(std::is_same_v<rep::Rep<base::ComposeF<Cx, FnS>>, std::pair<bool, std::string>>);
static_assert(std::is_same_v<rep::Rep<base::functor::ProductF<Cx, base::IdentityF>>, base::Either<bool, Unit>>);
static_assert(std::is_same_v<rep::Rep<comonad::TracedTF<std::string, Cx>>, std::pair<std::string, bool>>);

// index (tabulate h) k == h k at every listed index, and tabulate (index c) agrees with c.
template <class F, class H>
void roundTrip(H h, const std::vector<rep::Rep<F>>& ks) {
  // The first container is tabulated from h, the second from reads of the first, which tests the
  // opposite direction. They are compared through their values at ks, since std::function values
  // cannot be compared with each other; the bool cases list both indices.
  auto c = rep::tabulate<F>(h);
  auto again = rep::tabulate<F>([c](const rep::Rep<F>& k) { return rep::index(c, k); });
  for (const auto& k : ks) {
    EXPECT_EQ(rep::index(c, k), h(k));
    EXPECT_EQ(rep::index(again, k), h(k));
  }
}

std::string show(bool b) { return b ? "T" : "F"; }

TEST(RepInstances, IndexInvertsTabulate) {
  roundTrip<base::IdentityF>([](Unit) { return 4; }, {base::unit});
  roundTrip<base::TaggedF<char>>([](Unit) { return 5; }, {base::unit});
  roundTrip<base::DualF>([](Unit) { return 6; }, {base::unit});
  roundTrip<base::SumF>([](Unit) { return 7; }, {base::unit});
  roundTrip<base::MonoidProductF>([](Unit) { return 8; }, {base::unit});
  roundTrip<base::BackwardsF<Cx>>([](bool k) { return show(k); }, {false, true});
  roundTrip<base::ReverseF<Cx>>([](bool k) { return show(k); }, {false, true});
  roundTrip<FnS>([](const std::string& s) { return s + "."; }, {"", "a"});
  roundTrip<Cx>([](bool k) { return show(k); }, {false, true});
  roundTrip<base::IdentityTF<Cx>>([](bool k) { return show(k); }, {false, true});
  // The function spells out both halves of the pair, so {1, false} must read "1F" and a lost half
  // would show in the text.
  roundTrip<base::ReaderTF<int, Cx>>(
      [](const std::pair<int, bool>& k) { return std::to_string(k.first) + show(k.second); }, {{1, false}, {2, true}});
  roundTrip<base::ComposeF<Cx, FnS>>([](const std::pair<bool, std::string>& k) { return show(k.first) + k.second; },
                                     {{false, "x"}, {true, "y"}});
  using PR = base::Either<bool, Unit>;
  roundTrip<base::functor::ProductF<Cx, base::IdentityF>>(
      [](const PR& k) { return k.isLeft() ? show(k.left()) : std::string("unit"); },
      {PR(base::Left(false)), PR(base::Left(true)), PR(base::Right(base::unit))});
  roundTrip<comonad::TracedTF<std::string, Cx>>(
      [](const std::pair<std::string, bool>& k) { return k.first + show(k.second); }, {{"s", false}, {"t", true}});
  roundTrip<rep::CoF<Cx>>([](bool k) { return show(k); }, {false, true});
}

// Which component of a pair index selects what: the first is the environment, the outer index
// or the trace; Left addresses the first component of a product.
TEST(RepInstances, IndexComponentsSelect) {
  base::ReaderT<int, Cx, int> r{[](const int& e) { return base::Complex<int>{e, -e}; }};
  EXPECT_EQ(rep::index(r, {5, true}), -5);
  // Here true picks the second outer part, {3, 4}, and false then picks its first number, 3;
  // taking the pair in the other order would give 2.
  base::Compose<Cx, Cx, int> c{{{1, 2}, {3, 4}}};
  EXPECT_EQ(rep::index(c, {true, false}), 3);
  base::functor::Product<Cx, base::IdentityF, int> p{{1, 2}, {3}};
  EXPECT_EQ(rep::index(p, base::Either<bool, Unit>(base::Left(true))), 2);
  EXPECT_EQ(rep::index(p, base::Either<bool, Unit>(base::Right(base::unit))), 3);
  comonad::TracedT<std::string, Cx, std::size_t> t(base::Complex<std::function<std::size_t(std::string)>>{
      [](std::string s) { return s.size(); }, [](std::string s) { return s.size() * 100; }});
  EXPECT_EQ(rep::index(t, {"abc", true}), 300u);
}

// Functions and readers compute on every read; stored containers computed the value once.
TEST(RepInstances, FunctionsComputeOnEveryRead) {
  int calls = 0;
  // Tabulating a function functor keeps the function itself, so nothing is counted until f is
  // called, and two reads of the same argument count twice.
  auto f = rep::tabulate<FnS>([&](const std::string& s) {
    ++calls;
    return s.size();
  });
  EXPECT_EQ(calls, 0);
  (void)f("a");
  (void)f("a");
  EXPECT_EQ(calls, 2);
  calls = 0;
  // Two nested Complex values have 2 * 2 = 4 positions, all filled during tabulate; the later read
  // only fetches a stored number.
  auto c = rep::tabulate<base::ComposeF<Cx, Cx>>([&](const std::pair<bool, bool>&) { return ++calls; });
  EXPECT_EQ(calls, 4);
  (void)rep::index(c, {true, true});
  EXPECT_EQ(calls, 4);
}

}  // namespace
