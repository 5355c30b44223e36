/*
 * Checks that the Apply, Bind and Extend tables work when an instance supplies one operation and
 * inherits the rest. The toy instances specialise the base tables, static assertions check which
 * of them satisfy the concepts, and the tests then call the inherited operations and compare them
 * with hand-worked values. Each specialisation has to appear before the first assertion or test
 * that uses it. The last test runs the free functions on Identity.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/apply.hpp"
#include "base/extend.hpp"

// Toy instances: optional values with only liftF2 and only join; vectors whose contexts are their
// suffixes, with only extended. The other slots come from the defaults. Named, not anonymous: the
// concepts' probes declare members they never define for each instance, which clang warns about
// where the instance's type has internal linkage.
namespace apply_extend_toys {
struct Half {
  template <class A>
  using apply = std::optional<A>;
};
struct Suffixes {
  template <class A>
  using apply = std::vector<A>;
};
}  // namespace apply_extend_toys

namespace {
using apply_extend_toys::Half;
using apply_extend_toys::Suffixes;
}  // namespace

// The inherited operations may map over the context, so the functor table is defined before the
// Apply and Bind tables.
template <>
struct base::Functor<Half> : base::FunctorDefaults<Half> {
  template <class Fn, class A>
  static std::optional<Result<Fn&, const A&>> fmap(Fn&& f, const std::optional<A>& x) {
    if (!x) return std::nullopt;
    return f(*x);
  }
};
template <>
struct base::Apply<Half> : base::ApplyDefaults<Half> {
  // Both values must be present. This is the one operation given, so apF, apFLeft and apFRight
  // have to be derived from it.
  template <class Fn, class A, class B>
  static std::optional<Result<Fn&, const A&, const B&>> liftF2(Fn f, const std::optional<A>& a,
                                                               const std::optional<B>& b) {
    if (!a || !b) return std::nullopt;
    return f(*a, *b);
  }
};
template <>
struct base::Bind<Half> : base::BindDefaults<Half> {
  template <class A>
  static std::optional<A> join(const std::optional<std::optional<A>>& m) {
    // Removes one layer: an empty outer value gives an empty result, and otherwise the inner
    // optional is returned, whether filled or not.
    return m ? *m : std::nullopt;
  }
};
template <>
struct base::Functor<Suffixes> : base::FunctorDefaults<Suffixes> {
  template <class Fn, class A>
  static std::vector<Result<Fn&, const A&>> fmap(Fn&& f, const std::vector<A>& x) {
    std::vector<Result<Fn&, const A&>> out;
    for (const A& a : x) out.push_back(f(a));
    return out;
  }
};
template <>
struct base::Extend<Suffixes> : base::ExtendDefaults<Suffixes> {
  // Calls f once per position with a fresh vector holding the elements from there to the end. An
  // empty input has no positions, so f is not called and the result is empty.
  template <class Fn, class A>
  static std::vector<Result<Fn&, const std::vector<A>&>> extended(Fn&& f, const std::vector<A>& x) {
    std::vector<Result<Fn&, const std::vector<A>&>> out;
    for (std::size_t i = 0; i < x.size(); ++i)
      out.push_back(f(std::vector<A>(x.begin() + static_cast<long>(i), x.end())));
    return out;
  }
};

namespace {

// A tag for the negative checks: it gets a working functor but no operation of its own in the
// other three tables.
struct Neither {
  template <class A>
  using apply = std::optional<A>;
};

}  // namespace

// Borrowing Half's functor leaves the missing operations as the sole reason for the concepts to
// fail.
template <>
struct base::Functor<Neither> : base::Functor<Half> {};
template <>
struct base::Apply<Neither> : base::ApplyDefaults<Neither> {};
template <>
struct base::Bind<Neither> : base::BindDefaults<Neither> {};
template <>
struct base::Extend<Neither> : base::ExtendDefaults<Neither> {};

namespace {

static_assert(base::IsApply<Half>);
static_assert(base::IsBind<Half>);
static_assert(base::IsExtend<Suffixes>);
// Inheriting the defaults alone must not satisfy a concept, because they need at least one real
// operation to rest on.
static_assert(!base::IsApply<Neither>);
static_assert(!base::IsBind<Neither>);
static_assert(!base::IsExtend<Neither>);

TEST(Apply, DefaultsGoThroughTheDefinedSlot) {
  std::optional<int> a = 3, b = 4, none;
  // The function is itself held in an optional, as apF expects: 3 * 10 = 30.
  std::optional<std::function<int(int)>> f = [](int x) { return x * 10; };
  EXPECT_EQ(base::Apply<Half>::apF(f, a), 30);
  EXPECT_EQ(base::Apply<Half>::apF(f, none), std::nullopt);
  EXPECT_EQ(base::Apply<Half>::apFRight(a, b), 4);
  EXPECT_EQ(base::Apply<Half>::apFLeft(a, b), 3);
  // The left value is there, but the empty right side still makes the result empty.
  EXPECT_EQ(base::Apply<Half>::apFLeft(a, none), std::nullopt);
  // Subtraction shows the argument order: 3 - 4 = -1, not 1.
  EXPECT_EQ(base::Apply<Half>::liftF2([](int x, int y) { return x - y; }, a, b), -1);
}

TEST(Bind, BindFromJoin) {
  auto half = [](int x) { return x % 2 == 0 ? std::optional<int>(x / 2) : std::nullopt; };
  // bindF maps first and joins afterwards: 8 becomes an optional holding an optional 4, which join
  // flattens. For 7 the inner optional is empty, and so is the result.
  EXPECT_EQ(base::Bind<Half>::bindF(std::optional<int>(8), half), 4);
  EXPECT_EQ(base::Bind<Half>::bindF(std::optional<int>(7), half), std::nullopt);
}

TEST(Extend, DuplicatedFromExtended) {
  // duplicated amounts to extended with the identity function, so it returns the suffixes
  // themselves, longest first.
  auto d = base::Extend<Suffixes>::duplicated(std::vector<int>{1, 2, 3});
  EXPECT_EQ(d, (std::vector<std::vector<int>>{{1, 2, 3}, {2, 3}, {3}}));
  // The function sees a whole suffix and not one element, so two elements give the sizes 2 and 1.
  auto sums =
      base::Extend<Suffixes>::extended([](const std::vector<int>& s) { return s.size(); }, std::vector<int>{5, 5});
  EXPECT_EQ(sums, (std::vector<std::size_t>{2, 1}));
}

}  // namespace

namespace {

TEST(Identity, ApplyBindExtend) {
  base::Identity<std::function<int(int)>> f{[](int x) { return x + 1; }};
  EXPECT_EQ(base::apF(f, base::Identity<int>{1}), base::Identity<int>{2});
  EXPECT_EQ(base::bindF(base::Identity<int>{3}, [](int x) { return base::Identity<int>{x * 2}; }),
            base::Identity<int>{6});
  // The function receives the Identity wrapper, not the bare int, and its plain result is wrapped
  // again.
  EXPECT_EQ(base::extended([](const base::Identity<int>& w) { return w.runIdentity - 1; }, base::Identity<int>{5}),
            base::Identity<int>{4});
}

}  // namespace
