// TracedT: functions of a trace argument read at mempty; moving combines arguments in order.
#include "comonad/trans/traced.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "comonad/trans/env.hpp"
#include "comonad/trans/store.hpp"

namespace {

using comonad::TracedT;
using L = std::vector<int>;
using T = TracedT<L, base::IdentityF, L>;
namespace tr = comonad::trans::traced;

// Returns the argument it is read at, so a result shows exactly which trace arrived and in what
// order its parts were combined.
T echo() {
  return comonad::traced<L>([](const L& m) { return m; });
}

TEST(TracedTPlain, TraceExtractAndRunTraced) {
  T x = echo();
  EXPECT_EQ(tr::trace(L{1, 2}, x), (L{1, 2}));
  // Extraction reads at the neutral trace, the empty vector, which echo returns unchanged.
  EXPECT_EQ(comonad::extract(x), L{});
  EXPECT_EQ(comonad::runTraced(x)(L{3}), L{3});
  EXPECT_EQ(comonad::runTracedT(x).runIdentity(L{4}), L{4});
  EXPECT_EQ(comonad::lower(x).runIdentity, L{});
}

TEST(TracedTPlain, ListenListensAndCensor) {
  T x = echo();
  // listen pairs the value with the argument it was read at; for echo the two halves are equal.
  EXPECT_EQ(tr::trace(L{5}, comonad::listen(x)), std::make_pair(L{5}, L{5}));
  EXPECT_EQ(tr::trace(L{5, 6}, comonad::listens([](const L& t) { return t.size(); }, x)),
            std::make_pair(L{5, 6}, std::size_t{2}));
  // censor changes the argument before the function sees it: {1} becomes {1, 9}, and echo shows
  // the altered one. The lambda takes its parameter by value so that it can append to it.
  EXPECT_EQ(tr::trace(L{1}, comonad::censor(
                                [](L t) {
                                  t.push_back(9);
                                  return t;
                                },
                                x)),
            (L{1, 9}));
}

TEST(TracedTComonad, DuplicateCombinesTravelledArgumentFirst) {
  auto d = comonad::duplicate(echo());
  // The inner trace call moves by {1, 2}, the outer one reads the result at {3}; the joined {1, 2,
  // 3} shows that the earlier move comes first.
  EXPECT_EQ(tr::trace(L{3}, tr::trace(L{1, 2}, d)), (L{1, 2, 3}));
  EXPECT_EQ(tr::trace(L{7}, comonad::extract(d)), L{7});
  // Each reading adds one more element, 0, to the trace already travelled: {1, 1} and {0} make
  // length 3.
  auto lengths = comonad::extend([](const T& w) { return tr::trace(L{0}, w).size(); }, echo());
  EXPECT_EQ(tr::trace(L{1, 1}, lengths), 3u);
}

TEST(TracedTLaziness, WrappingEvaluatesNothing) {
  // The wrapped function throws when demanded. The three derived values below are built outside
  // EXPECT_THROW, so building them must not touch it.
  T broken(base::Lazy<T::Field>([]() -> T::Field { throw std::runtime_error("demanded"); }));
  auto mapped = base::fmap([](const L& v) { return v.size(); }, broken);
  auto extended = comonad::duplicate(broken);
  auto listened = comonad::listen(broken);
  EXPECT_THROW(comonad::extract(mapped), std::runtime_error);
  EXPECT_THROW(comonad::extract(extended), std::runtime_error);
  EXPECT_THROW(comonad::extract(listened), std::runtime_error);
}

TEST(TracedTApplicative, PureIgnoresTheTraceAndApIsPointwise) {
  auto p = base::pure<comonad::TracedTF<L, base::IdentityF>>(4);
  EXPECT_EQ(tr::trace(L{1, 2, 3}, p), 4);
  using TF = TracedT<L, base::IdentityF, std::function<std::size_t(const L&)>>;
  // The tens come from the trace seen by the function side and the units from the value side. At
  // {1, 2} both see two elements, giving 22, so the trace is shared and not split between them.
  TF f = comonad::traced<L>([](const L& m) {
    return std::function<std::size_t(const L&)>([n = m.size()](const L& v) { return n * 10 + v.size(); });
  });
  EXPECT_EQ(tr::trace(L{1, 2}, base::ap(f, echo())), 22u);
  EXPECT_EQ(tr::trace(L{1}, comonad::apW(f, echo())), 11u);
  // Keeps the left value, and echo still receives the same trace {1}.
  EXPECT_EQ(tr::trace(L{1}, comonad::apWLeft(echo(), f)), L{1});
  // <$ never calls the old accessor functions.
  auto throwing = comonad::traced<L>([](const L&) -> int { throw std::runtime_error("read"); });
  // The function throws on each call, so the result 'k' shows that it was not called.
  EXPECT_EQ(tr::trace(L{2}, base::replaceWith('k', throwing)), 'k');
}

TEST(TracedTDistributive, DistributeTurnsAListOfTracesInsideOut) {
  using TI = TracedT<L, base::IdentityF, std::size_t>;
  // Different factors tell the two entries apart: one trace {1, 2} is given to both and yields 2
  // and 200, in list order.
  std::vector<TI> fs{comonad::traced<L>([](const L& m) { return m.size(); }),
                     comonad::traced<L>([](const L& m) { return m.size() * 100; })};
  auto d = comonad::distribute<comonad::TracedTF<L, base::IdentityF>>(fs);
  EXPECT_EQ(tr::trace(L{1, 2}, d), (std::vector<std::size_t>{2, 200}));
  // Maps the list to traced values first and turns the result inside out in the same call: at {1}
  // the entries are 1 + 10 and 1 + 20.
  auto c = comonad::collect<comonad::TracedTF<L, base::IdentityF>>(
      [](int k) { return comonad::traced<L>([k](const L& m) { return m.size() + std::size_t(k); }); },
      std::vector<int>{10, 20});
  EXPECT_EQ(tr::trace(L{1}, c), (std::vector<std::size_t>{11, 21}));
}

TEST(TracedTHoist, ConvertsTheWrappedValue) {
  using TN = TracedT<L, base::NonEmptyF, int>;
  // Two functions are wrapped. Hoisting to the head leaves the length function, giving 3 below,
  // while lowering reads both at the empty trace, giving 0 and -1.
  TN x(base::NonEmpty<std::function<int(L)>>([](L m) { return int(m.size()); }, {[](L) { return -1; }}));
  auto h =
      comonad::cohoist([](const auto& ne) { return base::Identity<std::decay_t<decltype(ne.head())>>{ne.head()}; }, x);
  EXPECT_EQ(tr::trace(L{1, 1, 1}, h), 3);
  EXPECT_EQ(comonad::lower(x), base::NonEmpty<int>(0, {-1}));
}

TEST(TracedTCompanions, OwnTraceAndPassedThroughEnvironmentAndStore) {
  EXPECT_EQ(comonad::trace(L{4, 5}, echo()), (L{4, 5}));
  // The new argument is computed from the value at the empty trace: echo gives an empty vector
  // there, so the function returns {0 + 1}, and reading at {1} returns it.
  EXPECT_EQ(comonad::traces([](const L& v) { return L{int(v.size()) + 1}; }, echo()), L{1});

  using E = comonad::EnvT<char, base::IdentityF, std::function<int(L)>>;
  using TE = TracedT<L, comonad::EnvTF<char, base::IdentityF>, int>;
  // The environment lies beneath the traced layer; ask reaches it without a trace being supplied.
  TE y(E('k', base::Identity<std::function<int(L)>>{[](L m) { return int(m.size()); }}));
  EXPECT_EQ(comonad::ask(y), 'k');

  using SA = comonad::StoreT<int, base::IdentityF, std::function<int(L)>>;
  using TS = TracedT<L, comonad::StoreTF<int, base::IdentityF>, int>;
  // The tens come from the store position and the units from the trace length, which shows the two
  // kinds of movement apart.
  SA inner =
      comonad::store([](int s) { return std::function<int(L)>([s](L m) { return s * 10 + int(m.size()); }); }, 2);
  TS z(inner);
  EXPECT_EQ(comonad::pos(z), 2);
  EXPECT_EQ(comonad::peek(5, z), 50);  // read at offset mempty
  // Seeking returns a TracedT again, so a trace can still be given: at position 7 the empty trace
  // reads 70 and {1, 1} reads 72.
  TS moved = comonad::seek(7, z);
  EXPECT_EQ(comonad::extract(moved), 70);
  EXPECT_EQ(comonad::trace(L{1, 1}, moved), 72);
}

}  // namespace
