#pragma once
// `Assoc` (Data.Bifunctor.Assoc): regroup p (p a b) c as p a (p b c) and back, for pairs,
// alternatives and Const; also brings in `Swap`.
//
// Example:
//   auto right = assoc::assoc(std::pair{std::pair{1, 2}, 3});   // {1, {2, 3}}
//   auto left = assoc::unassoc(std::pair{1, std::pair{2, 3}});  // {{1, 2}, 3}
// The elements are moved into place, never inspected.
#include <utility>

#include "assoc/bifunctor.hpp"
#include "assoc/info.hpp"
#include "assoc/swap.hpp"
#include "base/identity.hpp"
#include "base/prelude.hpp"

namespace assoc {

/// The `Assoc` table of a two-parameter tag; its superclass is `Bifunctor<P>`.
template <class P>
struct Assoc;

template <>
struct Assoc<PairB> {
  template <class A, class B, class C>
  static std::pair<A, std::pair<B, C>> assoc(const std::pair<std::pair<A, B>, C>& x) {
    return {x.first.first, {x.first.second, x.second}};
  }
  template <class A, class B, class C>
  static std::pair<std::pair<A, B>, C> unassoc(const std::pair<A, std::pair<B, C>>& x) {
    return {{x.first, x.second.first}, x.second.second};
  }
};

template <>
struct Assoc<EitherB> {
  template <class A, class B, class C>
  static base::Either<A, base::Either<B, C>> assoc(const base::Either<base::Either<A, B>, C>& x) {
    using Inner = base::Either<B, C>;
    if (const auto* l = x.leftIf()) {
      if (const A* a = l->leftIf()) return base::Left(*a);
      return base::Right(Inner(base::Left(*l->rightIf())));
    }
    return base::Right(Inner(base::Right(*x.rightIf())));
  }
  template <class A, class B, class C>
  static base::Either<base::Either<A, B>, C> unassoc(const base::Either<A, base::Either<B, C>>& x) {
    using Inner = base::Either<A, B>;
    if (const A* a = x.leftIf()) return base::Left(Inner(base::Left(*a)));
    const auto& r = *x.rightIf();
    if (const B* b = r.leftIf()) return base::Left(Inner(base::Right(*b)));
    return base::Right(*r.rightIf());
  }
};

/// Const keeps only its first parameter, so regrouping leaves the stored value as it is.
template <>
struct Assoc<ConstB> {
  template <class A, class B, class C>
  static base::Const<A, base::Const<B, C>> assoc(const base::Const<base::Const<A, B>, C>& x) {
    return {x.getConst.getConst};
  }
  template <class A, class B, class C>
  static base::Const<base::Const<A, B>, C> unassoc(const base::Const<A, base::Const<B, C>>& x) {
    return {{x.getConst}};
  }
};

/// ((a, b), c) regrouped as (a, (b, c)).
template <class A, class B, class C>
auto assoc(const std::pair<std::pair<A, B>, C>& x) {
  return Assoc<PairB>::assoc(x);
}
/// (a, (b, c)) regrouped as ((a, b), c).
template <class A, class B, class C>
auto unassoc(const std::pair<A, std::pair<B, C>>& x) {
  return Assoc<PairB>::unassoc(x);
}
/// Left (Left a) -> Left a, Left (Right b) -> Right (Left b), Right c -> Right (Right c).
template <class A, class B, class C>
auto assoc(const base::Either<base::Either<A, B>, C>& x) {
  return Assoc<EitherB>::assoc(x);
}
/// The inverse of assoc on alternatives.
template <class A, class B, class C>
auto unassoc(const base::Either<A, base::Either<B, C>>& x) {
  return Assoc<EitherB>::unassoc(x);
}
/// The stored value, under the regrouped type.
template <class A, class B, class C>
auto assoc(const base::Const<base::Const<A, B>, C>& x) {
  return Assoc<ConstB>::assoc(x);
}
/// The stored value, under the regrouped type.
template <class A, class B, class C>
auto unassoc(const base::Const<A, base::Const<B, C>>& x) {
  return Assoc<ConstB>::unassoc(x);
}

}  // namespace assoc
