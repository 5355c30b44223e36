/*
 * Checks a result type with three shapes (a finished list, a list with an early value, an early
 * value alone) through folds, mapping, traversal, equality, printing and parsing. The tests share
 * five constants, among them empty lists with and without an early value, and several walk a table
 * of cases. Printing and parsing are tied together, since text made by show is read back and must
 * give an equal value. Nothing is changed between tests, so they can run in any order.
 */
#include "scheduler/results.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support.hpp"

using namespace scheduler;
using L = base::LazyList<int>;
using R = Results<int>;
using V = std::vector<int>;

namespace {
const R kEmpty = Finished<int>{L()};
const R kList = Finished<int>{L::of({1, 5, 2})};
const R kEarly = FinishedEarly<int>{L::of({1, 2}), 3};
const R kEarlyEmpty = FinishedEarly<int>{L(), 4};
const R kWith = FinishedEarlyWith<int>{5};
}  // namespace

TEST(Results, FoldsVisitTheListThenTheEarlyValue) {
  struct Case {
    R r;
    V list;
    bool null;
  };
  const Case cases[] = {
      {kEmpty, {}, true},        {kList, {1, 5, 2}, false}, {kEarly, {1, 2, 3}, false},
      {kEarlyEmpty, {4}, false}, {kWith, {5}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::show(c.r));
    EXPECT_EQ(base::toList(c.r), c.list);
    EXPECT_EQ(base::length(c.r), c.list.size());
    EXPECT_EQ(base::null(c.r), c.null);
    // Putting each visited element in front reverses the visiting order, so kEarly, visited as 1,
    // 2, 3, gives {3, 2, 1}. A sum would not reveal a wrong order.
    EXPECT_EQ(base::foldl([](V acc, int x) { return acc.insert(acc.begin(), x), acc; }, V{}, c.r),
              V(c.list.rbegin(), c.list.rend()));
    // The right fold handles the last element first, so the same prepending restores the order:
    // for kEarly 3, 2 and 1 go to the front in turn, giving {1, 2, 3}.
    EXPECT_EQ(base::foldr([](int x, V acc) { return acc.insert(acc.begin(), x), acc; }, V{}, c.r), c.list);
  }
  // The list is empty, so 4 can only come from the early value.
  EXPECT_EQ(base::maximum(kEarlyEmpty), 4);
  EXPECT_EQ(base::maximum(kList), 5);
  EXPECT_EQ(base::minimum(kEarly), 1);
  // kEmpty has neither list elements nor an early value, so folds without a starting value have
  // nothing to return and raise.
  EXPECT_EQ(raised([] { base::maximum(kEmpty); }), "maximum: empty structure");
  EXPECT_EQ(raised([] { base::minimum(kEmpty); }), "minimum: empty structure");
  EXPECT_EQ(raised([] { base::foldl1([](int a, int b) { return a + b; }, kEmpty); }), "foldl1: empty structure");
}

TEST(Results, MapIsLazyInTheListAndStrictInTheEarlyValue) {
  // Whichever list element the function fails on, building the mapped value does not fail; reading
  // that element does. The early value is mapped at once.
  for (int failOn : {1, 2}) {
    SCOPED_TRACE(failOn);
    int calls = 0;
    auto f = [&](int x) {
      ++calls;
      if (x == failOn) base::error("bad element");
      return x * 10;
    };
    for (const R& r : {R(FinishedEarly<int>{L::of({1, 2}), 3}), R(Finished<int>{L::of({1, 2})})}) {
      // The counter serves both shapes; without the reset the second count would include the calls
      // that reading the first list made.
      calls = 0;
      R mapped = base::fmap(f, r);
      const bool early = std::holds_alternative<FinishedEarly<int>>(mapped);
      // The early value 3 never equals failOn, which is 1 or 2, so this one immediate call cannot
      // raise.
      EXPECT_EQ(calls, early ? 1 : 0);  // only the early value
      if (early) {
        EXPECT_EQ(std::get<FinishedEarly<int>>(mapped).value, 30);
      }
      const ResultsList<int>& list =
          early ? std::get<FinishedEarly<int>>(mapped).list : std::get<Finished<int>>(mapped).list;
      // Converting to a vector needs the elements themselves, so the postponed calls happen here
      // and the failing one surfaces.
      EXPECT_EQ(raised([&] { list.toVector(); }), "bad element");
    }
  }
  R fine = base::fmap([](int x) { return x + 1; }, kEarly);
  EXPECT_EQ(fine, R(FinishedEarly<int>{L::of({2, 3}), 4}));
}

TEST(Results, TraverseRunsTheListsEffectsFirst) {
  V order;
  auto f = [&](int x) {
    // Recording the arguments makes the order of effects visible: 1 and 2 from the list, then the
    // early value 3.
    order.push_back(x);
    return std::optional<int>(x + 1);
  };
  auto t = base::traverse<base::OptionalF>(f, kEarly);
  EXPECT_EQ(order, (V{1, 2, 3}));
  EXPECT_EQ(*t, R(FinishedEarly<int>{L::of({2, 3}), 4}));
  // kWith holds just 5, the one value the function rejects, so the traversal as a whole must come
  // back empty.
  auto none =
      base::traverse<base::OptionalF>([](int x) { return x == 5 ? std::nullopt : std::optional<int>(x); }, kWith);
  EXPECT_FALSE(none.has_value());
}

TEST(Results, Equality) {
  EXPECT_NE(kEmpty, kEarlyEmpty);
  EXPECT_EQ(kEarly, R(FinishedEarly<int>{L::of({1, 2}), 3}));
  EXPECT_NE(kEarly, R(FinishedEarly<int>{L::of({1, 2}), 4}));
  // A relation looser than equality shows that liftEq uses the function it is given: 1 and 3, 2
  // and 4, 3 and 5 agree in parity though no pair is equal.
  auto sameParity = [](int a, int b) { return a % 2 == b % 2; };
  EXPECT_TRUE(base::Eq1<ResultsF>::liftEq(sameParity, kEarly, R(FinishedEarly<int>{L::of({3, 4}), 5})));
  EXPECT_FALSE(base::Eq1<ResultsF>::liftEq(sameParity, kWith, kEarlyEmpty));
}

TEST(Results, TextForms) {
  struct Case {
    int d;
    R r;
    const char* shown;
    // Differs from shown for precedences 2 to 10: the lifted form adds parentheses from 2 on,
    // showPrec only from 11.
    const char* lifted;
  };
  const Case cases[] = {
      {0, kList, "Finished [1,5,2]", "Finished [1,5,2]"},
      {0, kEarly, "FinishedEarly [1,2] 3", "FinishedEarly [1,2] 3"},
      {0, R(FinishedEarlyWith<int>{-5}), "FinishedEarlyWith (-5)", "FinishedEarlyWith (-5)"},
      {1, kWith, "FinishedEarlyWith 5", "FinishedEarlyWith 5"},
      {2, kWith, "FinishedEarlyWith 5", "(FinishedEarlyWith 5)"},
      {10, kWith, "FinishedEarlyWith 5", "(FinishedEarlyWith 5)"},
      {11, kWith, "(FinishedEarlyWith 5)", "(FinishedEarlyWith 5)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::showPrec(c.d, c.r), c.shown);
    std::string out;
    base::Show1<ResultsF>::liftShowsPrec([](int d, int x, std::string& o) { base::showsPrec(d, x, o); },
                                         [](const V& xs, std::string& o) { o.append(base::show(xs)); }, c.d, c.r, out);
    EXPECT_EQ(out, c.lifted);
  }
  EXPECT_EQ(base::show(std::vector<R>{kWith, kEmpty}), "[FinishedEarlyWith 5,Finished []]");
}

TEST(Results, LiftedListFormUsesTheCallersFunctionsAtPrecedenceZero) {
  // The callers' functions mark what they show, so a slot that bypasses them shows.
  auto sp = [](int d, int x, std::string& o) { o.append("<" + std::to_string(d) + ":" + std::to_string(x) + ">"); };
  // Prints just the length, so L3 for kList proves that the list went through this function and
  // not element by element.
  auto sl = [](const V& xs, std::string& o) { o.append("L" + std::to_string(xs.size())); };
  struct Case {
    std::vector<R> rs;
    const char* text;
  };
  const Case cases[] = {
      {{}, "[]"},
      {{kWith}, "[FinishedEarlyWith <11:5>]"},
      {{kList, kEarly, kEarlyEmpty}, "[Finished L3,FinishedEarly L2 <11:3>,FinishedEarly L0 <11:4>]"},
  };
  for (const auto& c : cases) {
    // Text already in the output must survive, which shows that the function appends and does not
    // overwrite.
    std::string out = "x";
    base::Show1<ResultsF>::liftShowList(sp, sl, c.rs, out);
    EXPECT_EQ(out, std::string("x") + c.text);
  }
}

TEST(Results, ReadBackTheTextForm) {
  for (const R& r : {kEmpty, kList, kEarly, kEarlyEmpty, kWith, R(FinishedEarlyWith<int>{-5})}) {
    // An empty optional never equals a value, so a failed parse is caught by this comparison too.
    EXPECT_EQ(base::readMaybe<R>(base::show(r)), r) << base::show(r);
    EXPECT_EQ(base::readMaybe<R>(" ( ( " + base::show(r) + " ) ) "), r) << base::show(r);
  }
  struct Bad {
    const char* text;
  };
  for (const Bad& b : {Bad{"FinishedEarly [1,2]"}, Bad{"Finished"}, Bad{"FinishedX [1]"}, Bad{"(Finished [1]"},
                       Bad{"FinishedEarlyWith -5"}, Bad{"Finished [1,]"}, Bad{""}})
    EXPECT_FALSE(base::readMaybe<R>(b.text).has_value()) << b.text;
  // The same text reads at precedence 10; at 11 it needs parentheses around it.
  base::ReadInput at11("Finished []");
  EXPECT_FALSE(base::readPrec<R>(at11, 11).has_value());
  // Deep nesting fails cleanly instead of growing the stack without bound.
  std::string deep = std::string(100000, '(') + "Finished []" + std::string(100000, ')');
  EXPECT_FALSE(base::readMaybe<R>(deep).has_value());
}

namespace {
// An element whose reader reports two readings of its own, as an ambiguous element type would.
struct Twice {
  int v;
};
}  // namespace
template <>
struct base::Read<Twice> {
  static std::optional<Twice> readPrec(base::ReadInput& in, int d) {
    auto n = base::readPrec<int>(in, d);
    if (!n) return std::nullopt;
    // Marked only after an int was read, so a failed element stays a plain failure. The mark goes
    // on the shared input, which is how the enclosing reader learns of it although one value is
    // returned.
    in.ambiguous();
    return Twice{*n};
  }
};

TEST(Results, EveryReadingWithTheTextLeftAfterIt) {
  struct Case {
    int d;
    const char* text;
    // Expected values, paired with the unread text; an empty list means that no parse exists.
    std::vector<std::pair<R, std::string>> readings;
  };
  const Case cases[] = {
      // Partial inputs: the reading stops where the grammar does.
      {0, "Finished [1] rest", {{R(Finished<int>{L::of({1})}), " rest"}}},
      {0, "FinishedEarly [1] 2 3", {{R(FinishedEarly<int>{L::of({1}), 2}), " 3"}}},
      {0, "FinishedEarlyWith 5)", {{kWith, ")"}}},
      {0, "Finished [] )", {{kEmpty, " )"}}},
      {0, "FinishedEarly[1,2]3", {{kEarly, ""}}},
      // A constructor name is a whole token: a missing value does not fall back to the shorter name.
      {0, "FinishedEarly [1]", {}},
      {0, "FinishedEarlyWith [1]", {}},
      {0, "FinishedWith 5", {}},
      {0, "(Finished []", {}},
      {0, "Finished [1] (", {{R(Finished<int>{L::of({1})}), " ("}}},
      // Precedence: arguments at 11, the value itself up to 10 unless parenthesised.
      {10, "Finished []", {{kEmpty, ""}}},
      {11, "Finished []", {}},
      {11, "(Finished [])", {{kEmpty, ""}}},
      {11, " ( (FinishedEarlyWith 5) ) x", {{kWith, " x"}}},
      {0, "FinishedEarly [1,2] ((3))", {{kEarly, ""}}},
      {0, "FinishedEarlyWith (-5)", {{R(FinishedEarlyWith<int>{-5}), ""}}},
      {0, "FinishedEarlyWith -5", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = base::readsPrec<R>(c.d, c.text);
    // Ends the test on a size mismatch, as the loop below indexes both vectors by the size of got.
    ASSERT_EQ(got.size(), c.readings.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.readings[i].first);
      EXPECT_EQ(got[i].second, c.readings[i].second);
    }
  }

  // Nested: list elements at 0, the early value at 11.
  using RR = Results<R>;
  const RR nested = FinishedEarly<R>{base::LazyList<R>::of({kEmpty, kWith}), kEarly};
  EXPECT_EQ(base::show(nested), "FinishedEarly [Finished [],FinishedEarlyWith 5] (FinishedEarly [1,2] 3)");
  EXPECT_EQ(base::readMaybe<RR>(base::show(nested)), nested);
  // The inner constructor is an argument, read at 11, so without parentheses it is refused.
  EXPECT_FALSE(base::readMaybe<RR>("FinishedEarlyWith FinishedEarlyWith 5").has_value());

  // An element's ambiguity is the whole value's.
  EXPECT_EQ(raised([] { base::read<Results<Twice>>("FinishedEarly [] 1"); }), "Prelude.read: ambiguous parse");
  // Element 1 is already marked ambiguous when the closing bracket turns out to be absent; the
  // failure takes priority over the mark.
  EXPECT_EQ(raised([] { base::read<Results<Twice>>("Finished [1"); }), "Prelude.read: no parse");
}
