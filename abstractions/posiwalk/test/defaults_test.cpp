// The defaulted slots of FoldableWithIndex, on a two-element container whose instance defines
// only ifoldr, or only ifoldMap, or neither.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "posiwalk/posiwalk.hpp"

namespace {
// These empty tags are only template arguments: each makes Duo a separate type, so each can carry
// its own FoldableWithIndex specialisation over the same two-element layout.
struct ByIfoldr {};
struct ByIfoldMap {};
struct ByNeither {};

template <class Kind, class A>
struct Duo {
  A left, right;
};
template <class Kind>
struct DuoF {
  template <class A>
  using apply = Duo<Kind, A>;
};
}  // namespace

template <class Kind, class A>
struct base::TagTraits<Duo<Kind, A>> {
  using tag = DuoF<Kind>;
  using elem = A;
};

namespace base {
template <class Kind>
struct Functor<DuoF<Kind>> : FunctorDefaults<DuoF<Kind>> {
  template <class Fn, class A>
  static Duo<Kind, Result<Fn&, const A&>> fmap(Fn&& f, const Duo<Kind, A>& d) {
    // Braced initialisation runs f on the left element before the right one.
    return {f(d.left), f(d.right)};
  }
};
template <class Kind>
struct Foldable<DuoF<Kind>> : FoldableDefaults<DuoF<Kind>> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const Duo<Kind, A>& d) {
    // The right element meets z first, and its result becomes the accumulator for the left
    // element.
    return f(d.left, f(d.right, std::move(z)));
  }
};
}  // namespace base

namespace posiwalk {
// Index: false for the left element, true for the right.
template <>
struct FoldableWithIndex<DuoF<ByIfoldr>> : FoldableWithIndexDefaults<DuoF<ByIfoldr>> {
  using index = bool;
  template <class Fn, class B, class A>
  static B ifoldr(Fn f, B z, const Duo<ByIfoldr, A>& d) {
    // With cons from the test below, the inner call turns {} into {"b1"} and the outer call then
    // gives {"a0", "b1"}.
    return f(false, d.left, f(true, d.right, std::move(z)));
  }
};
template <>
struct FoldableWithIndex<DuoF<ByIfoldMap>> : FoldableWithIndexDefaults<DuoF<ByIfoldMap>> {
  using index = bool;
  template <class Fn, class A>
  static auto ifoldMap(Fn f, const Duo<ByIfoldMap, A>& d) {
    // The position of the operands in mappend fixes the result order; C++ leaves open which f call
    // runs first.
    return base::mappend(f(false, d.left), f(true, d.right));
  }
};
template <>
struct FoldableWithIndex<DuoF<ByNeither>> : FoldableWithIndexDefaults<DuoF<ByNeither>> {
  using index = bool;
};
}  // namespace posiwalk

namespace {

static_assert(posiwalk::IsFoldableWithIndex<DuoF<ByIfoldr>>);
static_assert(posiwalk::IsFoldableWithIndex<DuoF<ByIfoldMap>>);
// Inheriting the defaults alone must not satisfy the concept, since here no slot has a real
// definition to build on.
static_assert(!posiwalk::IsFoldableWithIndex<DuoF<ByNeither>>);
// A plain Functor instance does not make a container an indexed functor.
static_assert(!posiwalk::IsFunctorWithIndex<DuoF<ByIfoldr>>);

template <class Kind>
class FoldableWithIndexDefaults : public ::testing::Test {};
using Kinds = ::testing::Types<ByIfoldr, ByIfoldMap>;
TYPED_TEST_SUITE(FoldableWithIndexDefaults, Kinds);

// For ByIfoldr the ifoldMap results come from a default, and for ByIfoldMap the ifoldr results do,
// so both kinds must meet the same expectations.
TYPED_TEST(FoldableWithIndexDefaults, EverySlotAgreesWithTheDefinedOne) {
  const Duo<TypeParam, std::string> d{"a", "b"};
  const auto show = [](bool i, const std::string& s) { return s + (i ? "1" : "0"); };
  using Steps = std::vector<std::string>;
  // A right fold delivers the last element first, so prepending restores container order; snoc,
  // fed from the left, appends instead.
  const auto cons = [&](bool i, const std::string& s, Steps acc) {
    acc.insert(acc.begin(), show(i, s));
    return acc;
  };
  const auto snoc = [&](bool i, Steps acc, const std::string& s) {
    acc.push_back(show(i, s));
    return acc;
  };
  const Steps inOrder{"a0", "b1"};
  EXPECT_EQ(posiwalk::ifoldr(cons, Steps{}, d), inOrder);
  EXPECT_EQ(posiwalk::ifoldrPrime(cons, Steps{}, d), inOrder);
  EXPECT_EQ(posiwalk::ifoldl(snoc, Steps{}, d), inOrder);
  EXPECT_EQ(posiwalk::ifoldlPrime(snoc, Steps{}, d), inOrder);
  EXPECT_EQ(posiwalk::ifoldMap(show, d), "a0b1");
  EXPECT_EQ(posiwalk::ifoldMapPrime(show, d), "a0b1");
}

}  // namespace
