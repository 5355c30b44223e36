#pragma once
// Two-parameter type constructors as tags, and the mapping interface over both parameters
// (Data.Bifunctor). Kept here until the kernel has it.
// The tags are PairB (std::pair), EitherB (base::Either) and ConstB (base::Const).
//
// Example:
//   auto p = assoc::Bifunctor<assoc::PairB>::bimap([](int x) { return x + 1; }, [](char c) { return c == 'a'; },
//                                                  std::pair{1, 'a'});   // {2, true}
//   auto q = assoc::Bifunctor<assoc::PairB>::second([](char c) { return c == 'a'; }, std::pair{1, 'a'});  // {1, true}
#include <utility>

#include "base/hkt.hpp"
#include "base/identity.hpp"
#include "base/prelude.hpp"

namespace assoc {

/// `(,)`
struct PairB {
  template <class A, class B>
  using apply = std::pair<A, B>;
};
/// `Either`
struct EitherB {
  template <class A, class B>
  using apply = base::Either<A, B>;
};
/// `Const`: holds an A; B is not represented.
struct ConstB {
  template <class A, class B>
  using apply = base::Const<A, B>;
};

template <class P, class A, class B>
using App2 = typename P::template apply<A, B>;

/// The Bifunctor table of a two-parameter tag: `bimap`, `first`, `second`.
template <class P>
struct Bifunctor;

/// The table's defaults: `first` and `second` map one parameter through `bimap`.
template <class P>
struct BifunctorDefaults {
  template <class F, class X>
  static auto first(F f, const X& x) {
    return Bifunctor<P>::bimap(
        std::move(f), [](const auto& b) { return b; }, x);
  }
  template <class G, class X>
  static auto second(G g, const X& x) {
    return Bifunctor<P>::bimap([](const auto& a) { return a; }, std::move(g), x);
  }
};

template <>
struct Bifunctor<PairB> : BifunctorDefaults<PairB> {
  template <class F, class G, class A, class B>
  static auto bimap(F f, G g, const std::pair<A, B>& p) {
    return std::pair<base::Result<F&, const A&>, base::Result<G&, const B&>>(f(p.first), g(p.second));
  }
};
template <>
struct Bifunctor<EitherB> : BifunctorDefaults<EitherB> {
  template <class F, class G, class A, class B>
  static auto bimap(F f, G g, const base::Either<A, B>& e) {
    using R = base::Either<base::Result<F&, const A&>, base::Result<G&, const B&>>;
    if (const A* a = e.leftIf()) return R(base::Left(f(*a)));
    return R(base::Right(g(*e.rightIf())));
  }
};
template <>
struct Bifunctor<ConstB> : BifunctorDefaults<ConstB> {
  template <class F, class G, class A, class B>
  static auto bimap(F f, G, const base::Const<A, B>& c) {
    return base::Const<base::Result<F&, const A&>, B>{f(c.getConst)};
  }
};

/// P has a Bifunctor instance.
template <class P>
concept IsBifunctor = requires {
  sizeof(Bifunctor<P>);
};

}  // namespace assoc
