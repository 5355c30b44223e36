// The Eval computation through the kernel interfaces, and its fixed point.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/exception.hpp"
#include "parallel/strategies.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARALLEL_TEST_LSAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define PARALLEL_TEST_LSAN 1
#endif
#ifdef PARALLEL_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

// A namespace of its own: what the directive brings in reaches no other file of a batch.
namespace eval_test {
using namespace parallel::strategies;
using base::Lazy;

namespace {

// A value that refers to itself is a cycle of shared cells: never freed, on purpose here.
struct CycleOnPurpose {
#ifdef PARALLEL_TEST_LSAN
  CycleOnPurpose() { __lsan_disable(); }
  ~CycleOnPurpose() { __lsan_enable(); }
#endif
};

TEST(EvalInterfaces, StepsRunInWrittenOrderWhenRun) {
  static_assert(base::IsMonad<EvalF>);
  auto log = std::make_shared<std::vector<int>>();
  auto step = [log](int x) { return Eval<int>{[log, x] { return log->push_back(x), x * 2; }}; };
  Eval<std::vector<int>> all = base::traverse(step, std::vector<int>{1, 2, 3});
  EXPECT_TRUE(log->empty());
  EXPECT_EQ(runEval(all), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(*log, (std::vector<int>{1, 2, 3}));
  // Each run repeats the steps.
  (void)runEval(all);
  EXPECT_EQ(log->size(), 6u);
  Eval<int> chained = base::bind(step(5), [step](int y) { return base::fmap([](int z) { return z + 1; }, step(y)); });
  EXPECT_EQ(runEval(chained), 21);
  EXPECT_EQ(runEval(base::apRight(step(7), base::pure<EvalF>(0))), 0);
  EXPECT_EQ(log->back(), 7);
}

TEST(EvalFix, TheFunctionSeesItsOwnResult) {
  // Passed on, never demanded while f runs: a list that is its own tail.
  {
    [[maybe_unused]] CycleOnPurpose cycle;
    using L = base::LazyList<int>;
    L ones =
        runEval(mfix<L>([](Lazy<L> self) { return pure(L::cons(1, L::LazyTail([self] { return self.force(); }))); }));
    EXPECT_EQ(ones.take(5).toVector(), (std::vector<int>{1, 1, 1, 1, 1}));
  }
  // Not referred to at all: an ordinary result.
  EXPECT_EQ(runEval(mfix<int>([](Lazy<int>) { return pure(42); })), 42);
  // Demanded while f runs: the knot cannot be tied.
  EXPECT_THROW((void)runEval(mfix<int>([](Lazy<int> self) { return pure(self.force() + 1); })), base::NonTermination);
}

}  // namespace

}  // namespace eval_test
