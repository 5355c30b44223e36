// The aligning and zipping machines over streams, with every step of the inputs counted.
#include <gtest/gtest.h>

#include <pthread.h>
#include "family_testing/stack.hpp"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zipweave/zipweave.hpp"

namespace {

using zipweave::Bundle;
using zipweave::SizeHint;
using zipweave::Step;
using zipweave::Stream;
using TI = base::These<int, char>;

// A stream over a vector that counts its steps and answers Skip once before every element whose
// index is in `skips`.
template <class A>
Stream<A> counted(std::vector<A> xs, std::shared_ptr<int> steps, std::vector<std::size_t> skips = {}) {
  struct Node final : Stream<A>::Node {
    std::shared_ptr<const std::vector<A>> xs;
    std::shared_ptr<int> steps;
    std::shared_ptr<const std::vector<std::size_t>> skips;
    std::size_t i;
    bool skipped;
    Node(std::shared_ptr<const std::vector<A>> v, std::shared_ptr<int> c,
         std::shared_ptr<const std::vector<std::size_t>> s, std::size_t j, bool k)
        : xs(std::move(v)), steps(std::move(c)), skips(std::move(s)), i(j), skipped(k) {}
    void step(std::optional<A>& value, typename Step<A>::Kind& kind, Stream<A>& next) const override {
      ++*steps;
      if (i >= xs->size()) return;
      const bool skipHere = !skipped && std::find(skips->begin(), skips->end(), i) != skips->end();
      if (skipHere) {
        kind = Step<A>::Skip;
        next = Stream<A>(std::make_shared<Node>(xs, steps, skips, i, true));
        return;
      }
      kind = Step<A>::Yield;
      value = (*xs)[i];
      next = Stream<A>(std::make_shared<Node>(xs, steps, skips, i + 1, false));
    }
  };
  return Stream<A>(std::make_shared<Node>(std::make_shared<const std::vector<A>>(std::move(xs)), std::move(steps),
                                          std::make_shared<const std::vector<std::size_t>>(std::move(skips)), 0,
                                          false));
}

// Walks a stream, recording the kind of every step.
template <class A>
std::pair<std::vector<A>, std::string> walk(Stream<A> s) {
  std::vector<A> out;
  std::string kinds;
  for (;;) {
    std::optional<A> x;
    Stream<A> next;
    auto k = s.step(x, next);
    kinds += k == Step<A>::Yield ? 'Y' : k == Step<A>::Skip ? 'S' : 'D';
    if (k == Step<A>::Done) return {out, kinds};
    if (k == Step<A>::Yield) out.push_back(*x);
    s = next;
  }
}

TEST(StreamAlign, StepsEachInputAsTheMachineSays) {
  struct Case {
    std::vector<int> xs;
    std::vector<char> ys;
    std::vector<std::size_t> skipsA, skipsB;
    std::vector<TI> want;
    std::string kinds;
    int stepsA, stepsB;
  };
  const std::vector<Case> cases{
      // The second ends first: it is stepped again after every further first element, and once
      // more after the first is done.
      {{1, 2, 3}, {'x'}, {}, {}, {TI::these(1, 'x'), TI::This(2), TI::This(3)}, "SYSYSYSD", 4, 4},
      // The first ends first: the rest of the second comes out as That.
      {{1}, {'a', 'b'}, {}, {}, {TI::these(1, 'a'), TI::That('b')}, "SYSYD", 2, 3},
      // Both end at once.
      {{1, 2}, {'a', 'b'}, {}, {}, {TI::these(1, 'a'), TI::these(2, 'b')}, "SYSYSD", 3, 3},
      {{}, {}, {}, {}, {}, "SD", 1, 1},
      // Skips of either input give Skips of the result and keep the pending element.
      {{1, 2}, {'a', 'b'}, {1}, {0}, {TI::these(1, 'a'), TI::these(2, 'b')}, "SSYSSYSD", 4, 4},
  };
  for (const auto& c : cases) {
    auto na = std::make_shared<int>(0), nb = std::make_shared<int>(0);
    const auto [got, kinds] = walk(zipweave::align(counted(c.xs, na, c.skipsA), counted(c.ys, nb, c.skipsB)));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(*na, c.stepsA);
    EXPECT_EQ(*nb, c.stepsB);
  }
}

TEST(StreamZip, EndsWithEitherInput) {
  auto na = std::make_shared<int>(0), nb = std::make_shared<int>(0);
  const auto [got, kinds] = walk(zipweave::zip(counted<int>({1, 2, 3}, na), counted<char>({'a'}, nb)));
  EXPECT_EQ(got, (std::vector<std::pair<int, char>>{{1, 'a'}}));
  EXPECT_EQ(kinds, "SYSD");
  EXPECT_EQ(*nb, 2);
  EXPECT_TRUE(walk(zipweave::nil<zipweave::StreamF, int>()).first.empty());
}

TEST(BundleAlign, HintsFollowTheLongerAndTheShorter) {
  const auto v = std::make_shared<const std::vector<int>>(std::vector<int>{1, 2, 3});
  const Bundle<int> a{Stream<int>::fromVector(v), {SizeHint::Exact, 3}};
  const Bundle<int> b{Stream<int>::fromVector(std::make_shared<const std::vector<int>>(std::vector<int>{9})),
                      {SizeHint::Exact, 1}};
  const auto aligned = zipweave::align(a, b);
  EXPECT_EQ(aligned.size, (SizeHint{SizeHint::Exact, 3}));
  using TT = base::These<int, int>;
  EXPECT_EQ(aligned.toVector(), (std::vector<TT>{TT::these(1, 9), TT::This(2), TT::This(3)}));
  EXPECT_EQ(zipweave::zip(a, b).size, (SizeHint{SizeHint::Exact, 1}));
  EXPECT_EQ((zipweave::nil<zipweave::BundleF, int>().size), (SizeHint{SizeHint::Exact, 0}));
  EXPECT_EQ(zipweave::larger({SizeHint::Exact, 2}, {SizeHint::Max, 5}), (SizeHint{SizeHint::Max, 5}));
  EXPECT_EQ(zipweave::smaller({SizeHint::Exact, 2}, {SizeHint::Unknown, 0}), (SizeHint{SizeHint::Max, 2}));
  EXPECT_EQ(zipweave::larger({SizeHint::Exact, 2}, {SizeHint::Unknown, 0}).kind, SizeHint::Unknown);
}

TEST(StreamZip, ChainsAreFreedInALoopAndTooDeepASteppingIsRefused) {
  // A stream zipped with another a million times over: dropping it is a loop; stepping it must
  // step every link in turn, which past the stack's room raises a clear error, not a crash.
  family_testing::onStackOf(std::size_t{256} << 10, [] {
    const auto v = std::make_shared<const std::vector<int>>(std::vector<int>{1, 2, 3});
    auto zipped = [&v](int n) {
      Stream<int> s = Stream<int>::fromVector(v);
      for (int i = 0; i < n; ++i)
        s = zipweave::zipWith([](int a, int b) { return a + b; }, s, Stream<int>::fromVector(v));
      return s;
    };
    const Stream<int> deep = zipped(1'000'000);
    try {
      deep.toVector();
      ADD_FAILURE() << "no error";
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "zipweave: stream nested too deep for this thread's stack");
    }
    EXPECT_EQ(zipped(100).toVector(), (std::vector<int>{101, 202, 303}));
  });
}

}  // namespace
