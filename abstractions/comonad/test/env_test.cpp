// EnvT: the environment travels unchanged and is demanded only by the operations that read it.
#include "comonad/trans/env.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "comonad/trans/store.hpp"
#include "comonad/trans/traced.hpp"

namespace {

using base::NonEmpty;
using comonad::EnvT;
using V = std::vector<int>;

// Hands a test a cell whose computation throws when forced. Placed as the environment, it turns a
// stray read into an exception, which fails the test unless an EXPECT_THROW is waiting for it.
template <class T>
base::Lazy<T> failingEnv() {
  // The `-> T` is required: a body that only throws would deduce void, and the cell needs a
  // producer of T.
  return base::Lazy<T>([]() -> T { throw std::runtime_error("environment demanded"); });
}

using EnvNE = EnvT<std::string, base::NonEmptyF, int>;
// The three elements 1, 2, 3 and the environment "e" are the numbers behind the expectations of
// the tests that call this.
EnvNE sample() { return EnvNE(std::string("e"), NonEmpty<int>(1, {2, 3})); }

TEST(EnvTPlain, FieldsAndLocal) {
  auto x = sample();
  EXPECT_EQ(comonad::trans::env::ask(x), "e");
  EXPECT_EQ(comonad::trans::env::asks([](const std::string& e) { return e + "!"; }, x), "e!");
  // The function also changes the environment's type, from a string to a size: "e" has length 1,
  // so 1 + 10 gives 11.
  auto y = comonad::local([](const std::string& e) { return e.size() + 10; }, x);
  EXPECT_EQ(comonad::trans::env::ask(y), 11u);
  // Asks for the same cell instead of an equal value, since a copy of the wrapped value would also
  // pass a comparison with ==.
  EXPECT_TRUE(y.wrapped.sameCell(x.wrapped));
  EXPECT_EQ(comonad::runEnvT(x), std::make_pair(std::string("e"), NonEmpty<int>(1, {2, 3})));
  EXPECT_EQ(comonad::runEnv(comonad::env(3, 'c')), std::make_pair(3, 'c'));
  EXPECT_EQ(comonad::lowerEnvT(x), NonEmpty<int>(1, {2, 3}));
}

// Up to the first EXPECT_THROW, each operation runs on a value whose environment throws, so one
// read of it ends the test with an uncaught exception.
TEST(EnvTLaziness, EnvironmentIsNeverDemandedByTheWrappedSide) {
  EnvNE x(failingEnv<std::string>(), base::Lazy<NonEmpty<int>>::ready(NonEmpty<int>(4, {5})));
  EXPECT_EQ(comonad::extract(x), 4);
  // The head of the duplicate is itself an EnvT over the full list {4, 5}; reaching its wrapped
  // value must not force the throwing environment it carries.
  EXPECT_EQ(comonad::extract(comonad::duplicate(x)).wrapped.force(), NonEmpty<int>(4, {5}));
  EXPECT_EQ(comonad::extract(base::fmap([](int v) { return v * 2; }, x)), 8);
  EXPECT_EQ(comonad::lower(x), NonEmpty<int>(4, {5}));
  EXPECT_EQ(base::length(x), 2u);
  // The counterpart of the checks above: the cell does throw once read, so their passing shows
  // that they left it alone.
  EXPECT_THROW(comonad::ask(x), std::runtime_error);
  // local builds its environment on demand too.
  auto y = comonad::local([](const std::string& e) { return e; }, x);
  // The call to local stands outside this macro, so the error must wait until ask demands the new
  // environment.
  EXPECT_THROW(comonad::trans::env::ask(y), std::runtime_error);
}

TEST(EnvTComonad, DuplicateCopiesTheEnvironmentEverywhere) {
  auto d = comonad::duplicate(sample());
  EXPECT_EQ(comonad::trans::env::ask(d), "e");
  // d stays a named local because this reference points into the value its cell keeps.
  const NonEmpty<EnvNE>& inner = d.wrapped.force();
  ASSERT_EQ(inner.size(), 3u);
  for (const EnvNE& e : inner) EXPECT_EQ(comonad::trans::env::ask(e), "e");
  // Position i of the duplicate holds the list from i onwards, so index 1 of 1, 2, 3 holds 2, 3.
  EXPECT_EQ(inner[1].wrapped.force(), NonEmpty<int>(2, {3}));
  // The same suffixes seen through their sizes: 3 from the head, then 2, then 1.
  auto sums = comonad::extend([](const EnvNE& e) { return int(e.wrapped.force().size()); }, sample());
  EXPECT_EQ(sums.wrapped.force(), NonEmpty<int>(3, {2, 1}));
}

TEST(EnvTApplicativeAndApply, EnvironmentsCombineLeftFirst) {
  using EV = EnvT<std::string, base::VectorF, int>;
  using EF = EnvT<std::string, base::VectorF, std::function<int(int)>>;
  // The environments are strings because joining them depends on order: "pq" and "qp" tell which
  // argument came first.
  EF f(std::string("p"), std::vector<std::function<int(int)>>{[](int v) { return v + 1; }});
  EV a(std::string("q"), V{1, 2});
  auto r = base::ap(f, a);
  EXPECT_EQ(comonad::trans::env::ask(r), "pq");
  EXPECT_EQ(r.wrapped.force(), (V{2, 3}));
  auto p = base::pure<comonad::EnvTF<std::string, base::VectorF>>(5);
  // pure is given no environment, so the empty string, neutral for joining, stands in.
  EXPECT_EQ(comonad::trans::env::ask(p), "");
  // The right-hand values appear once per element on the left: a has two elements, so the single 5
  // comes out twice.
  EXPECT_EQ(base::apRight(a, p).wrapped.force(), (V{5, 5}));

  using EN = EnvT<std::string, base::NonEmptyF, int>;
  using ENF = EnvT<std::string, base::NonEmptyF, std::function<int(int)>>;
  ENF g(std::string("p"), NonEmpty<std::function<int(int)>>([](int v) { return v * 10; }));
  EN b(std::string("q"), NonEmpty<int>(1, {2}));
  auto s = comonad::apW(g, b);
  EXPECT_EQ(comonad::trans::env::ask(s), "pq");
  EXPECT_EQ(s.wrapped.force(), NonEmpty<int>(10, {20}));
  // With the arguments exchanged the environments join as "qp": the order follows the arguments,
  // not which side holds the functions.
  EXPECT_EQ(comonad::trans::env::ask(comonad::apWLeft(b, g)), "qp");
  EXPECT_EQ(comonad::apWRight(g, b).wrapped.force(), NonEmpty<int>(1, {2}));
}

TEST(EnvTFoldable, FoldsTheWrappedValueOnly) {
  using EV = EnvT<int, base::VectorF, int>;
  // The folds down to maximum run over an environment that throws, so each result also shows that
  // the environment was not read.
  EV x(failingEnv<int>(), base::Lazy<V>::ready(V{3, 1, 4}));
  EXPECT_EQ(base::toList(x), (V{3, 1, 4}));
  EXPECT_EQ(base::sum(x), 8);
  EXPECT_FALSE(base::null(x));
  EXPECT_EQ(base::maximum(x), 4);
  EV empty(7, V{});
  // The environment 7 does not count as an element: a value with an empty wrapped list is null all
  // the same.
  EXPECT_TRUE(base::null(empty));
  // EXPECT_THROW cannot check the message, hence the explicit try; FAIL reports the case where
  // nothing was thrown.
  try {
    base::maximum(empty);
    FAIL() << "maximum of an empty EnvT";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "maximum: empty structure");
  }
}

TEST(EnvTTraversable, TraversesTheWrappedValueKeepingTheEnvironment) {
  using EV = EnvT<std::string, base::VectorF, int>;
  EV x(std::string("e"), V{1, 2});
  // Yields nothing for 2 and ten times the value otherwise, so over {1, 2} the first element
  // succeeds and the second must empty the whole result.
  auto failOn2 = [](int v) { return v == 2 ? std::nullopt : std::optional<int>(v * 10); };
  EXPECT_FALSE(base::traverse(failOn2, x).has_value());
  auto ok = base::traverse([](int v) { return std::optional<int>(v * 10); }, x);
  // Must be an ASSERT: the lines below dereference ok, which is undefined for an empty optional.
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(comonad::trans::env::ask(*ok), "e");
  EXPECT_EQ(ok->wrapped.force(), (V{10, 20}));
}

TEST(EnvTHoist, ConvertsTheWrappedValueOnly) {
  // Replaces the container, a NonEmpty by a vector, while the elements and the environment stay as
  // they were.
  auto h = comonad::cohoist([](const auto& ne) { return ne.toList(); }, sample());
  EXPECT_EQ(h.wrapped.force(), (V{1, 2, 3}));
  EXPECT_EQ(comonad::trans::env::ask(h), "e");
}

TEST(EnvTCompanions, StoreAndTracePassThroughTheEnvironmentUntouched) {
  using S = comonad::StoreT<int, base::IdentityF, int>;
  using ES = EnvT<std::string, comonad::StoreTF<int, base::IdentityF>, int>;
  S inner = comonad::store([](int i) { return i * i; }, 3);
  // Moving and reading the inner store is checked over a throwing environment; the seek below uses
  // a real one because its environment is then compared.
  ES x(failingEnv<std::string>(), base::Lazy<S>::ready(inner));
  EXPECT_EQ(comonad::pos(x), 3);
  EXPECT_EQ(comonad::peek(5, x), 25);
  ES moved = comonad::seek(6, ES(std::string("env"), inner));
  EXPECT_EQ(comonad::trans::env::ask(moved), "env");
  EXPECT_EQ(comonad::pos(moved), 6);
  EXPECT_EQ(comonad::extract(moved), 36);

  using T = comonad::TracedT<std::string, base::IdentityF, std::size_t>;
  using ET = EnvT<int, comonad::TracedTF<std::string, base::IdentityF>, std::size_t>;
  // The trace function returns the length of its argument, so "abcd" must arrive whole to give 4.
  ET y(failingEnv<int>(),
       base::Lazy<T>::ready(comonad::traced<std::string>([](const std::string& m) { return m.size(); })));
  EXPECT_EQ(comonad::trace(std::string("abcd"), y), 4u);
}

TEST(EnvTData, DescriptionsAndChildren) {
  auto x = sample();
  EXPECT_EQ(comonad::data::showConstr(comonad::toConstr(x)), "EnvT");
  EXPECT_EQ(comonad::data::constrIndex(comonad::envTConstr()), 1);
  EXPECT_EQ(comonad::data::dataTypeName(comonad::dataTypeOf(x)), "Control.Comonad.Trans.Env.EnvT");
  EXPECT_EQ(comonad::envTDataType().rep, comonad::data::DataRep::AlgRep);
  ASSERT_EQ(comonad::data::dataTypeConstrs(comonad::envTDataType()).size(), 1u);
  // Compares addresses: the data type has to list the very object that envTConstr returns, not an
  // equal description.
  EXPECT_EQ(comonad::data::dataTypeConstrs(comonad::envTDataType())[0], &comonad::envTConstr());

  // Called with children of two types, so the branch is chosen at compile time: "env:" + child
  // would not compile for a NonEmpty.
  auto describe = [](const auto& child) -> std::string {
    if constexpr (std::is_same_v<std::decay_t<decltype(child)>, std::string>)
      return "env:" + child;
    else
      return "w:" + std::to_string(child.size());
  };
  EXPECT_EQ(comonad::gmapQ(describe, x), (std::vector<std::string>{"env:e", "w:3"}));
  // Children count from 0, the environment first, so 1 is the wrapped value and 2 is past the end
  // and raises. The constructor index above starts at 1.
  EXPECT_EQ(comonad::gmapQi(1, describe, x), "w:3");
  EXPECT_THROW(comonad::gmapQi(2, describe, x), base::ErrorCall);
  auto cat = [](std::string a, std::string b) { return "(" + a + " " + b + ")"; };
  // The brackets show the nesting: the left fold joins "r" with the environment first, the right
  // fold below joins it with the wrapped value first.
  EXPECT_EQ(comonad::gmapQl(cat, std::string("r"), describe, x), "((r env:e) w:3)");
  EXPECT_EQ(comonad::gmapQr(cat, std::string("r"), describe, x), "(env:e (w:3 r))");

  // Returns the type it was given, as the rebuilt EnvT needs: the string is doubled and 0 is put
  // in front of the list.
  auto grow = [](const auto& child) {
    if constexpr (std::is_same_v<std::decay_t<decltype(child)>, std::string>)
      return child + child;
    else
      return child.cons(0);
  };
  auto t = comonad::gmapT(grow, x);
  EXPECT_EQ(comonad::trans::env::ask(t), "ee");
  EXPECT_EQ(t.wrapped.force(), NonEmpty<int>(0, {1, 2, 3}));
  // gfoldl rebuilds the value from its children, environment first.
  std::vector<std::string> order;
  // c is the constructor applied to the children so far. Its type changes with each step, so the
  // callback is generic; the second callback hands the bare constructor on as the starting point.
  auto rebuilt = comonad::gfoldl(
      [&order, &describe](auto c, const auto& child) {
        order.push_back(describe(child));
        return c(child);
      },
      [](auto c) { return c; }, x);
  EXPECT_EQ(order, (std::vector<std::string>{"env:e", "w:3"}));
  EXPECT_EQ(comonad::extract(rebuilt), 1);
}

TEST(EnvTData, GunfoldChecksTheConstructor) {
  // Supplies a child without having one: it reads the parameter type of the function c through
  // std::function and passes a value-initialised argument.
  auto k = [](auto c) {
    using Arg = std::decay_t<typename decltype(std::function(c))::argument_type>;
    return c(Arg{});
  };
  auto z = [](auto c) { return c; };
  // The types are named because neither the callbacks nor the constructor description carries
  // them.
  auto built = comonad::gunfold<std::string, base::VectorF, int>(k, z, comonad::envTConstr());
  EXPECT_EQ(comonad::trans::env::ask(built), "");
  // Claims the data type of EnvT but has index 2, where EnvT has one constructor, at index 1.
  comonad::data::Constr other{"Other", {}, comonad::data::Fixity::Prefix, 2, &comonad::envTDataType()};
  try {
    comonad::gunfold<std::string, base::VectorF, int>(k, z, other);
    FAIL() << "index 2 accepted";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "gunfold");
  }
  // A description with neither an index nor a data type has to be refused as well.
  comonad::data::Constr literal{"3", {}, comonad::data::Fixity::Prefix, std::nullopt, nullptr};
  // The extra parentheses keep the commas of the template arguments from splitting the macro's
  // argument.
  EXPECT_THROW((comonad::gunfold<std::string, base::VectorF, int>(k, z, literal)), base::ErrorCall);
}

TEST(EnvTData, MonadicMapsTryEachChild) {
  auto x = sample();
  // Succeeds only on the environment.
  auto onEnv = [](const auto& child) {
    using C = std::decay_t<decltype(child)>;
    if constexpr (std::is_same_v<C, std::string>)
      return std::optional<C>(child + "+");
    else
      return std::optional<C>();
  };
  auto none = [](const auto& child) { return std::optional<std::decay_t<decltype(child)>>(); };
  auto all = [](const auto& child) { return std::optional<std::decay_t<decltype(child)>>(child); };
  // One success is enough here: the environment becomes "e+" although the wrapped child yields
  // nothing. With gmapM below, the same function fails as a whole.
  auto p = comonad::gmapMp<base::OptionalF>(onEnv, x);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(comonad::trans::env::ask(*p), "e+");
  EXPECT_FALSE(comonad::gmapMp<base::OptionalF>(none, x).has_value());
  EXPECT_FALSE(comonad::gmapM<base::OptionalF>(onEnv, x).has_value());
  EXPECT_TRUE(comonad::gmapM<base::OptionalF>(all, x).has_value());
  // gmapMo stops after the first success: the wrapped value is not touched.
  int wrappedCalls = 0;
  // Succeeds on each child but counts calls for the wrapped one alone, which shows how far a map
  // went after its first success.
  auto counting = [&wrappedCalls](const auto& child) {
    using C = std::decay_t<decltype(child)>;
    if constexpr (!std::is_same_v<C, std::string>) ++wrappedCalls;
    return std::optional<C>(child);
  };
  EXPECT_TRUE(comonad::gmapMo<base::OptionalF>(counting, x).has_value());
  EXPECT_EQ(wrappedCalls, 0);
  EXPECT_TRUE(comonad::gmapMp<base::OptionalF>(counting, x).has_value());
  // The count was still 0 after gmapMo, so this single call comes from gmapMp, which goes on to
  // the wrapped child after the environment has succeeded.
  EXPECT_EQ(wrappedCalls, 1);
}

}  // namespace
