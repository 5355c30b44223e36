#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "base/lazy.hpp"
#include "support.hpp"

namespace {

using fktest::cons;
using fktest::fromVector;
using fktest::IntList;
using fktest::ListF;
using fktest::ListTag;
using fktest::nil;
using foldknot::Fix;
using foldknot::Mu;
using foldknot::Nu;

int sumAlg(const ListF<int>& l) { return l.cell ? l.cell->first + l.cell->second : 0; }

/// Counts down from the seed to 1, then Nil; counts its calls.
struct CountDown {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  ListF<int> operator()(const int& n) const {
    ++*calls;
    return n <= 0 ? nil<int>() : cons(n, n - 1);
  }
};

/// Never produces a leaf.
struct Naturals {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  ListF<int> operator()(const int& n) const {
    ++*calls;
    return cons(n, n + 1);
  }
};

std::vector<int> toVector(const IntList& v, std::size_t limit = 1000) {
  std::vector<int> out;
  const IntList* p = &v;
  while (out.size() < limit && p->unFix().cell) {
    out.push_back(p->unFix().cell->first);
    p = &p->unFix().cell->second;
  }
  return out;
}

TEST(FixWrap, WrapAndUnwrapAreInverse) {
  IntList v = foldknot::wrapFix(cons(7, IntList(nil<IntList>())));
  EXPECT_EQ(foldknot::unwrapFix(v).cell->first, 7);
  EXPECT_FALSE(foldknot::unwrapFix(v).cell->second.unFix().cell);
}

TEST(FoldFix, SumsAndAgreesWithAliases) {
  IntList v = fromVector({1, 2, 3, 4});
  EXPECT_EQ(foldknot::foldFix(sumAlg, v), 10);
  EXPECT_EQ(foldknot::cata(sumAlg, v), 10);
  // A generic algebra names its carrier.
  auto len = [](const auto& l) -> int { return l.cell ? 1 + l.cell->second : 0; };
  EXPECT_EQ(foldknot::foldFix<int>(len, v), 4);
  // Child results arrive in place: the algebra sees the head next to the folded tail.
  auto render = [](const ListF<std::string>& l) -> std::string {
    return l.cell ? std::to_string(l.cell->first) + "," + l.cell->second : "";
  };
  EXPECT_EQ(foldknot::foldFix(render, v), "1,2,3,4,");
}

// Values a million layers deep: every operation walks them on explicit stacks, and destroying
// them frees the chain without recursion.
class Deep : public ::testing::Test {
 protected:
  static constexpr int n = 1'000'000;
  IntList v = foldknot::unfoldFix(CountDown{}, n);
  IntList w = foldknot::unfoldFix(CountDown{}, n);
};

TEST_F(Deep, Fold) {
  auto count = [](const ListF<long>& l) -> long { return l.cell ? 1 + l.cell->second : 0; };
  EXPECT_EQ(foldknot::foldFix(count, v), n);
  EXPECT_EQ(toVector(v, 3), (std::vector<int>{n, n - 1, n - 2}));
}
TEST_F(Deep, CompareAndHash) {
  EXPECT_TRUE(v == w);
  EXPECT_EQ(foldknot::compare(v, w), base::EQ);
  EXPECT_EQ(base::hash(v), base::hash(w));
}
TEST_F(Deep, ShowAndDeepEvaluation) {
  base::rnf(w);
  EXPECT_TRUE(w.isEvaluated());
  std::string text = base::show(v);
  EXPECT_EQ(text.substr(0, 22), "Fix (Cons 1000000 (Fix");
  std::size_t last = text.find("(Cons 1 (Fix Nil)");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(text.find_first_not_of(')', last + 17), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), ')'), 2 * n);
  EXPECT_EQ(std::count(text.begin(), text.end(), '('), 2 * n);
}

TEST(FoldFix, LazyAlgebraIgnoringItsLayerStopsAnEndlessValue) {
  Naturals nat;
  IntList endless = foldknot::unfoldFix(nat, 0);
  EXPECT_EQ(*nat.calls, 0);
  auto constant = [](base::Lazy<ListF<int>>) -> int { return 42; };
  EXPECT_EQ(foldknot::foldFix(constant, endless), 42);
  EXPECT_EQ(*nat.calls, 0);
  // With a deferred carrier, an algebra that reads the head of its layer folds one level only:
  // each child's algebra runs when the layer is computed, but defers its own layer.
  auto head = [](base::Lazy<ListF<base::Lazy<int>>> l) -> base::Lazy<int> {
    return base::Lazy<int>([l] { return l->cell ? l->cell->first : -1; });
  };
  EXPECT_EQ(foldknot::foldFix(head, foldknot::unfoldFix(nat, 7)).force(), 7);
  EXPECT_EQ(*nat.calls, 1);
}

TEST(UnfoldFix, BuildsOnlyWhatIsInspected) {
  Naturals nat;
  IntList v = foldknot::unfoldFix(nat, 5);
  EXPECT_EQ(*nat.calls, 0);
  EXPECT_EQ(toVector(v, 4), (std::vector<int>{5, 6, 7, 8}));
  EXPECT_EQ(*nat.calls, 4);  // only the four layers read
  // A layer is computed once and shared by every copy.
  IntList copy = v;
  (void)toVector(copy, 4);
  EXPECT_EQ(*nat.calls, 4);
  EXPECT_EQ(foldknot::ana(CountDown{}, 3), fromVector({3, 2, 1}));
}

TEST(Refold, EqualsFoldOfUnfoldAndBuildsNoFix) {
  CountDown cd;
  EXPECT_EQ(foldknot::refold(sumAlg, cd, 100), 5050);
  EXPECT_EQ(*cd.calls, 101);
  EXPECT_EQ(foldknot::hylo(sumAlg, CountDown{}, 100), foldknot::foldFix(sumAlg, foldknot::unfoldFix(CountDown{}, 100)));
  // A million layers, strict algebra: explicit stack.
  auto count = [](const ListF<long>& l) -> long { return l.cell ? 1 + l.cell->second : 0; };
  EXPECT_EQ(foldknot::refold(count, CountDown{}, 1'000'000), 1'000'000);
  // A lazy algebra never runs the coalgebra it does not need.
  Naturals nat;
  auto first = [](base::Lazy<ListF<base::Lazy<int>>> l) -> base::Lazy<int> {
    return base::Lazy<int>([l] { return l->cell->first; });
  };
  EXPECT_EQ(foldknot::refold(first, nat, 9).force(), 9);
  EXPECT_EQ(*nat.calls, 1);
}

// Transformations used by the hoists: double every head; a list layer to a wrap layer.
struct DoubleHeads {
  template <class R>
  ListF<R> operator()(const ListF<R>& l) const {
    return l.cell ? cons(2 * l.cell->first, l.cell->second) : nil<R>();
  }
};
struct ToWrap {
  template <class R>
  fktest::WrapF<R> operator()(const ListF<R>& l) const {
    return l.cell ? fktest::WrapF<R>{l.cell->second} : fktest::WrapF<R>{};
  }
};

TEST(HoistFix, BothOrdersAgree) {
  IntList v = fromVector({1, 2, 3});
  EXPECT_EQ(foldknot::hoistFix(DoubleHeads{}, v), fromVector({2, 4, 6}));
  EXPECT_EQ(foldknot::hoistFixPrime(DoubleHeads{}, v), fromVector({2, 4, 6}));
  auto wrapped = foldknot::hoistFix(ToWrap{}, v);
  static_assert(std::is_same_v<decltype(wrapped), Fix<fktest::WrapTag>>);
  EXPECT_EQ(base::show(wrapped), "Fix Wrap (Fix Wrap (Fix Wrap (Fix Stop)))");
  EXPECT_EQ(wrapped, foldknot::hoistFixPrime(ToWrap{}, v));
  // Lazy: hoisting an endless value returns at once.
  Naturals nat;
  auto h = foldknot::hoistFix(DoubleHeads{}, foldknot::unfoldFix(nat, 1));
  EXPECT_EQ(*nat.calls, 0);
  EXPECT_EQ(toVector(h, 3), (std::vector<int>{2, 4, 6}));
}

TEST(MuNu, NothingRunsUntilFolded) {
  CountDown cd;
  Mu<ListTag> m = foldknot::unfoldMu(cd, 4);
  Mu<ListTag> hm = foldknot::hoistMu(DoubleHeads{}, m);
  Nu<ListTag> n = foldknot::unfoldNu(cd, 4);
  Nu<ListTag> hn = foldknot::hoistNu(DoubleHeads{}, n);
  EXPECT_EQ(*cd.calls, 0);
  EXPECT_EQ(foldknot::foldMu(sumAlg, m), foldknot::refold(sumAlg, CountDown{}, 4));
  EXPECT_EQ(*cd.calls, 5);
  EXPECT_EQ(foldknot::foldMu(sumAlg, m), 10);  // every fold runs the unfold again
  EXPECT_EQ(*cd.calls, 10);
  EXPECT_EQ(foldknot::foldMu(sumAlg, hm), 20);
  EXPECT_EQ(foldknot::foldNu(sumAlg, n), 10);
  EXPECT_EQ(foldknot::foldNu(sumAlg, hn), 20);
}

TEST(MuNu, WrapAndUnwrap) {
  CountDown cd;
  Nu<ListTag> n = foldknot::unfoldNu(cd, 3);
  auto layer = foldknot::unwrapNu(n);
  EXPECT_EQ(*cd.calls, 1);  // one step: the children are Nu values with the same step
  ASSERT_TRUE(layer.cell);
  EXPECT_EQ(layer.cell->first, 3);
  EXPECT_EQ(foldknot::foldNu(sumAlg, layer.cell->second), 3);
  EXPECT_EQ(foldknot::unwrapNu(foldknot::wrapNu(layer)).cell->first, 3);
  EXPECT_EQ(foldknot::wrapNu(layer), n);

  Mu<ListTag> m = foldknot::wrapMu(cons(5, foldknot::unfoldMu(CountDown{}, 2)));
  EXPECT_EQ(foldknot::foldMu(sumAlg, m), 8);
  EXPECT_EQ(foldknot::unwrapMu(m).cell->first, 5);
  EXPECT_EQ(foldknot::fixToMu(fromVector({5, 2, 1})), m);
  EXPECT_EQ(foldknot::muToFix(m), fromVector({5, 2, 1}));
  EXPECT_EQ(foldknot::nuToFix(foldknot::fixToNu(fromVector({4}))), fromVector({4}));
}

TEST(MuNu, FoldingAMillionLayers) {
  auto count = [](const ListF<long>& l) -> long { return l.cell ? 1 + l.cell->second : 0; };
  EXPECT_EQ(foldknot::foldNu(count, foldknot::unfoldNu(CountDown{}, 1'000'000)), 1'000'000);
  EXPECT_EQ(foldknot::foldMu(count, foldknot::unfoldMu(CountDown{}, 1'000'000)), 1'000'000);
}

// The monadic schemes with a computation that stops at the first failure (optional), recording
// the order in which the steps run.
struct Trace {
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
};

TEST(MonadicSchemes, PostOrderFoldStopsAtFirstFailure) {
  Trace t;
  auto alg = [t](const ListF<int>& l) -> std::optional<int> {
    t.log->push_back("alg " + std::to_string(l.cell ? l.cell->first : 0));
    if (l.cell && l.cell->first == 2) return std::nullopt;
    return l.cell ? l.cell->first + l.cell->second : 0;
  };
  EXPECT_EQ(foldknot::foldFixM(alg, fromVector({5, 3})), std::optional<int>(8));
  EXPECT_EQ(*t.log, (std::vector<std::string>{"alg 0", "alg 3", "alg 5"}));
  t.log->clear();
  EXPECT_EQ(foldknot::cataM(alg, fromVector({4, 2, 1})), std::nullopt);
  EXPECT_EQ(*t.log, (std::vector<std::string>{"alg 0", "alg 1", "alg 2"}));  // nothing above the failure
}

TEST(MonadicSchemes, UnfoldIsPreOrderAndRefoldCombinesBoth) {
  Trace t;
  auto coalg = [t](const int& n) -> std::optional<ListF<int>> {
    t.log->push_back("coalg " + std::to_string(n));
    if (n < 0) return std::nullopt;
    return n == 0 ? nil<int>() : cons(n, n - 1);
  };
  auto built = foldknot::unfoldFixM(coalg, 2);
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, fromVector({2, 1}));
  EXPECT_EQ(*t.log, (std::vector<std::string>{"coalg 2", "coalg 1", "coalg 0"}));
  EXPECT_EQ(foldknot::anaM(coalg, -1), std::nullopt);

  t.log->clear();
  auto alg = [t](const ListF<int>& l) -> std::optional<int> {
    t.log->push_back("alg");
    return l.cell ? l.cell->first + l.cell->second : 0;
  };
  EXPECT_EQ(foldknot::refoldM(alg, coalg, 3), std::optional<int>(6));
  EXPECT_EQ(*t.log, (std::vector<std::string>{"coalg 3", "coalg 2", "coalg 1", "coalg 0", "alg", "alg", "alg", "alg"}));
  EXPECT_EQ(foldknot::hyloM(alg, coalg, 3), std::optional<int>(6));
}

TEST(Fix, AssignmentReleasesLongChains) {
  IntList v = foldknot::unfoldFix(CountDown{}, 1'000'000);
  auto count = [](const ListF<long>& l) -> long { return l.cell ? 1 + l.cell->second : 0; };
  EXPECT_EQ(foldknot::foldFix(count, v), 1'000'000);
  v = IntList(nil<IntList>());
  EXPECT_FALSE(v.unFix().cell);
}

}  // namespace

namespace {

// A functor whose mapping defers its elements: rose trees over lazy lists, of endless width.
TEST(FoldFix, LazyMappingFunctorFoldsOnlyWhatTheAlgebraReads) {
  using Rose = Fix<base::LazyListF>;
  auto widen = [](const int& depth) {
    return depth < 3 ? base::LazyList<int>::repeat(depth + 1) : base::LazyList<int>::nil();
  };
  Rose endlessWidth = foldknot::unfoldFix(widen, 0);
  auto countFirstTwo = [](const base::LazyList<long>& kids) -> long {
    return kids.take(2).foldl([](long acc, long k) { return acc + k; }, 1L);
  };
  EXPECT_EQ(foldknot::foldFix(countFirstTwo, endlessWidth), 15);  // a full binary tree of depth 3
  EXPECT_EQ(foldknot::refold(countFirstTwo, widen, 0), 15);
}

}  // namespace

namespace bare {
// A layer type with no mapping of its own: hoistFix may target it, hoistFixPrime may start from it.
template <class R>
struct Node {
  int label;
  std::vector<R> kids;
};
struct Tag {
  template <class R>
  using apply = Node<R>;
};
}  // namespace bare

namespace {

struct ListToBare {
  template <class R>
  bare::Node<R> operator()(const ListF<R>& l) const {
    if (!l.cell) return {0, {}};
    return {l.cell->first, {l.cell->second}};
  }
};
struct BareToList {
  template <class R>
  ListF<R> operator()(const bare::Node<R>& n) const {
    return n.kids.empty() ? nil<R>() : cons(n.label, n.kids.front());
  }
};

TEST(HoistFix, EachOrderNeedsOnlyOneFunctor) {
  static_assert(!base::IsFunctor<bare::Tag>);
  Fix<bare::Tag> b = foldknot::hoistFix<bare::Tag>(ListToBare{}, fromVector({5, 6}));
  EXPECT_EQ(b.unFix().label, 5);
  EXPECT_EQ(b.unFix().kids.at(0).unFix().label, 6);
  EXPECT_TRUE(b.unFix().kids.at(0).unFix().kids.at(0).unFix().kids.empty());
  EXPECT_EQ(foldknot::hoistFixPrime<ListTag>(BareToList{}, b), fromVector({5, 6}));
}

}  // namespace
