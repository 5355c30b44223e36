// Long chains of binds, maps and callCC escapes in ContsT run from one loop: each case builds, runs
// and frees its chain on a thread with a small stack: a loop of 10^6 callCC and binds on 8 MiB, the
// other shapes at 10^5 on 1 MiB (a call per step would need far more), which keeps the suite quick.
#include <gtest/gtest.h>

#include <pthread.h>
#include "family_testing/stack.hpp"

#include <ctime>
#include <functional>
#include <string>
#include <utility>

#include "adjunctions/monad/trans/conts.hpp"

namespace {

namespace ct = adjunctions::monad::trans::conts;
using I = base::IdentityF;
using EnvF = base::PairF<std::string>;
constexpr int kDeep = 1000000;

template <class W>
using DeepT = ct::ContsTF<int, W, I>;
template <class W, class A>
using DeepC = ct::ContsT<int, W, I, A>;

template <class W>
DeepC<W, int> pureC(int v) {
  return base::Applicative<DeepT<W>>::pure(v);
}

// ((pure 0 >>= +1) >>= +1) ...
template <class W>
DeepC<W, int> leftBinds(int n) {
  DeepC<W, int> m = pureC<W>(0);
  for (int i = 0; i < n; ++i) m = base::Monad<DeepT<W>>::bind(m, [](int v) { return pureC<W>(v + 1); });
  return m;
}
// Every step escapes through its own callCC; what follows an escape never runs.
template <class W>
DeepC<W, int> leftEscapes(int n, bool* later) {
  DeepC<W, int> m = pureC<W>(0);
  for (int i = 0; i < n; ++i) {
    m = base::Monad<DeepT<W>>::bind(m, [later](int v) {
      return ct::callCC<int, W, I, int>([v, later](auto escape) {
        return base::Monad<DeepT<W>>::bind(escape(v + 1), [later](int) {
          *later = true;
          return pureC<W>(-1);
        });
      });
    });
  }
  return m;
}
// fmap (+1) (fmap (+1) (... (pure 0)))
template <class W>
DeepC<W, int> leftMaps(int n) {
  DeepC<W, int> m = pureC<W>(0);
  for (int i = 0; i < n; ++i) m = base::fmap([](int v) { return v + 1; }, m);
  return m;
}
// loop i = callCC (\done -> pure i >>= \v -> if v == n then done v else loop (v + 1)): each
// step is built only when reached.
template <class W>
DeepC<W, int> loop(int i, int n) {
  return ct::callCC<int, W, I, int>([i, n](auto done) {
    return base::Monad<DeepT<W>>::bind(pureC<W>(i), [n, done](int v) { return v == n ? done(v) : loop<W>(v + 1, n); });
  });
}

// lift (Identity i) >>= \v -> lift (Identity (v + 1)) >>= ..., built as it runs.
DeepC<I, int> lifts(int i, int n) {
  auto step = base::MonadTrans<DeepT<I>>::lift(base::Identity<int>{i});
  return base::Monad<DeepT<I>>::bind(step, [n](int v) { return v == n ? pureC<I>(v) : lifts(v + 1, n); });
}

int runPlain(const DeepC<I, int>& m) {
  return m.runContsT(base::Identity<DeepC<I, int>::Continuation>{[](const int& v) { return base::Identity<int>{v}; }})
      .runIdentity;
}
int runEnv(const DeepC<EnvF, int>& m) {
  return m.runContsT({"env", [](const int& v) { return base::Identity<int>{v}; }}).runIdentity;
}

TEST(ContsDeep, ChainsRunAndFreeWithAFlatStack) {
  struct Case {
    const char* name;
    int (*run)(int, bool*);
    int n;
    std::size_t stack;
  };
  constexpr std::size_t kSmall = 1u << 20;
  const Case cases[] = {
      {"a loop built as it runs", [](int n, bool*) { return runPlain(loop<I>(0, n)); }, kDeep, 8u << 20},
      {"callCC escapes", [](int n, bool* later) { return runPlain(leftEscapes<I>(n, later)); }, kDeep / 10, kSmall},
      {"callCC escapes over an environment", [](int n, bool* later) { return runEnv(leftEscapes<EnvF>(n, later)); },
       kDeep / 10, kSmall},
      {"binds", [](int n, bool*) { return runPlain(leftBinds<I>(n)); }, kDeep / 10, kSmall},
      {"binds over an environment", [](int n, bool*) { return runEnv(leftBinds<EnvF>(n)); }, kDeep / 10, kSmall},
      {"maps", [](int n, bool*) { return runPlain(leftMaps<I>(n)); }, kDeep / 10, kSmall},
      {"lifts", [](int n, bool*) { return runPlain(lifts(0, n)); }, kDeep / 10, kSmall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool later = false;
    int got = 0;
    family_testing::onStackOf(c.stack, [&] { got = c.run(c.n, &later); });
    EXPECT_EQ(got, c.n);
    EXPECT_FALSE(later);
  }
}

// A continuation the caller wrote may call the machine's continuations and use their results.
TEST(ContsDeep, CallerContinuationsSeeResults) {
  auto twice = ct::cont<int, int>([](const std::function<int(const int&)>& h) { return h(1) + h(2); });
  auto m = base::Monad<ct::ContsTF<int, I, I>>::bind(twice, [](int v) { return pureC<I>(v * 10); });
  EXPECT_EQ(ct::runCont(m, [](const int& v) { return v + 1; }), 11 + 21);
}

}  // namespace
