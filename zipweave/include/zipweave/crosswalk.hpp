#pragma once
// Crosswalk: walk a container and line the results up in an aligning container, position by
// position, keeping the unmatched rest of the longer side (union, where a traversal would form
// every combination). With lists as the target, `sequenceL` of a list of lists transposes it,
// ragged rows included.
//
//   Crosswalk    (requires base::Functor, base::Foldable)  crosswalk, sequenceL        one of the two
//   Bicrosswalk  (over a two-hole tag)                      bicrosswalk, bisequenceL    bicrosswalk
//
// The target is any tag with an Align instance, deduced from the function's result.
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/identity.hpp"
#include "base/lazy_list.hpp"
#include "base/prelude.hpp"
#include "base/seq.hpp"
#include "base/these.hpp"
#include "base/zip_list.hpp"
#include "zipweave/class.hpp"

namespace zipweave {

/// The Crosswalk table of a container tag: `crosswalk`, `sequenceL`.
template <class T>
struct Crosswalk;

namespace detail {
ZIPWEAVE_DEFINES_(DefinesCrosswalk, crosswalk)
ZIPWEAVE_DEFINES_(DefinesSequenceL, sequenceL)

// Lists into lists: column k holds the k-th elements of the rows that have one. Each column is
// built by one loop over the rows still going, so forcing far into the result never nests one
// deferred step per row.
template <class B>
base::LazyList<base::LazyList<B>> transposeLists(std::vector<base::LazyList<B>> rows) {
  using L = base::LazyList<B>;
  using LL = base::LazyList<L>;
  std::erase_if(rows, [](const L& r) { return r.isNil(); });
  if (rows.empty()) return LL();
  std::vector<B> column;
  column.reserve(rows.size());
  for (const L& r : rows) column.push_back(r.head());
  return LL::cons(L::fromVector(std::move(column)), typename LL::LazyTail([rows = std::move(rows)] {
                    std::vector<L> rest;
                    rest.reserve(rows.size());
                    for (const L& r : rows) rest.push_back(r.tail());
                    return transposeLists<B>(std::move(rest));
                  }));
}

// The results of f, one per element, aligned from the right into lists per target position.
template <class G, class B, class GB>
auto crosswalkFromRight(const std::vector<GB>& gs) {
  using L = base::LazyList<B>;
  if constexpr (std::is_same_v<G, base::LazyListF>) {
    return transposeLists<B>(gs);
  } else if constexpr (std::is_same_v<G, base::ZipListF>) {
    std::vector<L> rows;
    rows.reserve(gs.size());
    for (const GB& g : gs) rows.push_back(g.getZipList);
    return base::ZipList<L>{transposeLists<B>(std::move(rows))};
  } else {
    auto acc = Align<G>::template nil<L>();
    const auto cons = [](const These<B, L>& t) {
      return t.these_([](const B& y) { return L::singleton(y); }, [](const L& ys) { return ys; },
                      [](const B& y, const L& ys) { return L::cons(y, ys); });
    };
    for (std::size_t i = gs.size(); i-- > 0;) acc = Zipweave<G>::alignWith(cons, gs[i], acc);
    return acc;
  }
}
}  // namespace detail

/// Defaults of a Crosswalk instance `Self` of tag `T`.
template <class T, class Self = Crosswalk<T>>
struct CrosswalkDefaults {
  static void crosswalk(detail::Inherited);  // marker
  static void sequenceL(detail::Inherited);  // marker

  /// `sequenceL (fmap f t)`.
  template <class Fn, class TA>
  static auto crosswalk(Fn&& f, const TA& t) {
    static_assert(detail::DefinesSequenceL<Self>,
                  "Crosswalk instance defines neither crosswalk nor sequenceL: define at least one of them");
    return Self::sequenceL(base::Functor<T>::fmap(std::forward<Fn>(f), t));
  }
  /// `crosswalk id`.
  template <class TG>
  static auto sequenceL(const TG& t) {
    static_assert(detail::DefinesCrosswalk<Self>,
                  "Crosswalk instance defines neither crosswalk nor sequenceL: define at least one of them");
    return Self::crosswalk([](const base::ElemOf<TG>& g) { return g; }, t);
  }
};

/// `T` has a Crosswalk instance defining `crosswalk` or `sequenceL`.
template <class T>
concept IsCrosswalk = base::IsFunctor<T> &&
    (detail::DefinesCrosswalk<Crosswalk<T>> || detail::DefinesSequenceL<Crosswalk<T>>);

/// `f` over every element, the results aligned position by position in the target.
template <class Fn, class TA>
auto crosswalk(Fn&& f, const TA& t) {
  return Crosswalk<base::TagOf<TA>>::crosswalk(std::forward<Fn>(f), t);
}
/// The containers of `t` aligned position by position: `crosswalk` with the identity.
template <class TG>
auto sequenceL(const TG& t) {
  return Crosswalk<base::TagOf<TG>>::sequenceL(t);
}

template <>
struct Crosswalk<base::IdentityF> : CrosswalkDefaults<base::IdentityF> {
  template <class Fn, class A>
  static auto crosswalk(Fn&& f, const base::Identity<A>& x) {
    using GB = base::Result<Fn&, const A&>;
    using B = base::ElemOf<GB>;
    return base::Functor<base::TagOf<GB>>::fmap([](const B& b) { return base::Identity<B>{b}; }, f(x.runIdentity));
  }
};

/// Nothing gives `nil`; `Just x` the results of `f x`, each wrapped.
template <>
struct Crosswalk<base::OptionalF> : CrosswalkDefaults<base::OptionalF> {
  template <class Fn, class A>
  static auto crosswalk(Fn&& f, const std::optional<A>& x) {
    using GB = base::Result<Fn&, const A&>;
    using G = base::TagOf<GB>;
    using B = base::ElemOf<GB>;
    if (!x) return Align<G>::template nil<std::optional<B>>();
    return base::Functor<G>::fmap([](const B& b) { return std::optional<B>(b); }, f(*x));
  }
};

/// The first component kept at every position.
template <class X>
struct Crosswalk<base::PairF<X>> : CrosswalkDefaults<base::PairF<X>> {
  template <class Fn, class A>
  static auto crosswalk(Fn&& f, const std::pair<X, A>& p) {
    using GB = base::Result<Fn&, const A&>;
    using B = base::ElemOf<GB>;
    return base::Functor<base::TagOf<GB>>::fmap([a = p.first](const B& b) { return std::pair<X, B>(a, b); },
                                                f(p.second));
  }
};

/// A right fold of `alignWith` over the results: each target position collects, in element
/// order, the results of the elements that have one there.
template <>
struct Crosswalk<base::LazyListF> : CrosswalkDefaults<base::LazyListF> {
  template <class Fn, class A>
  static auto crosswalk(Fn&& f, const base::LazyList<A>& xs) {
    using GB = base::Result<Fn&, const A&>;
    std::vector<GB> gs;
    for (const A& x : xs) gs.push_back(f(x));
    return detail::crosswalkFromRight<base::TagOf<GB>, base::ElemOf<GB>>(gs);
  }
};

/// As lists, each collected list made a vector once at the end.
template <>
struct Crosswalk<base::VectorF> : CrosswalkDefaults<base::VectorF> {
  template <class Fn, class A>
  static auto crosswalk(Fn&& f, const std::vector<A>& xs) {
    using GB = base::Result<Fn&, const A&>;
    using B = base::ElemOf<GB>;
    std::vector<GB> gs;
    gs.reserve(xs.size());
    for (const A& x : xs) gs.push_back(f(x));
    return base::Functor<base::TagOf<GB>>::fmap([](const base::LazyList<B>& l) { return l.toVector(); },
                                                detail::crosswalkFromRight<base::TagOf<GB>, B>(gs));
  }
};

/// As lists, each collected list made a sequence once at the end.
template <>
struct Crosswalk<base::SeqF> : CrosswalkDefaults<base::SeqF> {
  template <class Fn, class A>
  static auto crosswalk(Fn&& f, const base::Seq<A>& xs) {
    using GB = base::Result<Fn&, const A&>;
    using B = base::ElemOf<GB>;
    std::vector<GB> gs;
    gs.reserve(xs.size());
    for (const A& x : xs) gs.push_back(f(x));
    return base::Functor<base::TagOf<GB>>::fmap([](const base::LazyList<B>& l) { return base::Seq<B>(l.toVector()); },
                                                detail::crosswalkFromRight<base::TagOf<GB>, B>(gs));
  }
};

/// `This a` gives `nil`; otherwise the results of `f` on the second side, the first side kept.
template <class L>
struct Crosswalk<base::TheseF<L>> : CrosswalkDefaults<base::TheseF<L>> {
  template <class Fn, class A>
  static auto crosswalk(Fn&& f, const These<L, A>& t) {
    using GB = base::Result<Fn&, const A&>;
    using G = base::TagOf<GB>;
    using B = base::ElemOf<GB>;
    using T = These<L, B>;
    if (t.isThis()) return Align<G>::template nil<T>();
    if (t.isThat()) return base::Functor<G>::fmap([](const B& b) { return T::That(b); }, f(*t.there()));
    return base::Functor<G>::fmap([l = *t.here()](const B& b) { return T::these(l, b); }, f(*t.there()));
  }
};

/// The outer crosswalk whose function is the inner crosswalk: the inner results are aligned
/// first, the outer alignment combines them.
template <class H, class K>
requires IsCrosswalk<H> && IsCrosswalk<K>
struct Crosswalk<base::ComposeF<H, K>> : CrosswalkDefaults<base::ComposeF<H, K>> {
  template <class Fn, class A>
  static auto crosswalk(Fn&& f, const base::Compose<H, K, A>& c) {
    auto outer = Crosswalk<H>::crosswalk(
        [&f](const base::App<K, A>& inner) { return Crosswalk<K>::crosswalk(f, inner); }, c.getCompose);
    using TO = decltype(outer);
    using HKB = base::ElemOf<TO>;
    using B = base::ElemOf<base::ElemOf<HKB>>;
    return base::Functor<base::TagOf<TO>>::fmap([](const HKB& v) { return base::Compose<H, K, B>{v}; }, outer);
  }
};

/// The two-hole tags of Either and These.
struct EitherB {
  template <class A, class B>
  using apply = base::Either<A, B>;
};
struct TheseB {
  template <class A, class B>
  using apply = These<A, B>;
};

/// The Bicrosswalk table of a two-hole tag: `bicrosswalk` (required), `bisequenceL`.
template <class P>
struct Bicrosswalk;

/// Defaults of a Bicrosswalk instance `Self` of tag `P`.
template <class P, class Self = Bicrosswalk<P>>
struct BicrosswalkDefaults {
  /// `bicrosswalk id id`.
  template <class PG>
  static auto bisequenceL(const PG& p) {
    return Self::bicrosswalk([](const auto& g) { return g; }, [](const auto& g) { return g; }, p);
  }
};

/// `Left a` gives the results of `f a`, each a Left; `Right b` those of `g b`, each a Right.
template <>
struct Bicrosswalk<EitherB> : BicrosswalkDefaults<EitherB> {
  template <class F, class G, class A, class B>
  static auto bicrosswalk(F f, G g, const base::Either<A, B>& e) {
    using GC = base::Result<F&, const A&>;
    using GD = base::Result<G&, const B&>;
    using C = base::ElemOf<GC>;
    using D = base::ElemOf<GD>;
    using E = base::Either<C, D>;
    if (const A* a = e.leftIf())
      return base::Functor<base::TagOf<GC>>::fmap([](const C& c) { return E(base::Left(c)); }, f(*a));
    return base::Functor<base::TagOf<GD>>::fmap([](const D& d) { return E(base::Right(d)); }, g(*e.rightIf()));
  }
};

/// One-sided values keep their side; `These a b` aligns the two results.
template <>
struct Bicrosswalk<TheseB> : BicrosswalkDefaults<TheseB> {
  template <class F, class G, class A, class B>
  static auto bicrosswalk(F f, G g, const These<A, B>& t) {
    using GC = base::Result<F&, const A&>;
    using GD = base::Result<G&, const B&>;
    using C = base::ElemOf<GC>;
    using D = base::ElemOf<GD>;
    using T = These<C, D>;
    using Tag = base::TagOf<GC>;
    if (t.isThis()) return base::Functor<Tag>::fmap([](const C& c) { return T::This(c); }, f(*t.here()));
    if (t.isThat()) return base::Functor<Tag>::fmap([](const D& d) { return T::That(d); }, g(*t.there()));
    return Zipweave<Tag>::align(f(*t.here()), g(*t.there()));
  }
};

/// The two functions over the value's sides, the results aligned in the target.
template <class F, class G, class A, class B>
auto bicrosswalk(F&& f, G&& g, const base::Either<A, B>& e) {
  return Bicrosswalk<EitherB>::bicrosswalk(std::forward<F>(f), std::forward<G>(g), e);
}
template <class F, class G, class A, class B>
auto bicrosswalk(F&& f, G&& g, const These<A, B>& t) {
  return Bicrosswalk<TheseB>::bicrosswalk(std::forward<F>(f), std::forward<G>(g), t);
}
/// `bicrosswalk` with the identity on both sides.
template <class GA, class GB>
auto bisequenceL(const base::Either<GA, GB>& e) {
  return Bicrosswalk<EitherB>::bisequenceL(e);
}
template <class GA, class GB>
auto bisequenceL(const These<GA, GB>& t) {
  return Bicrosswalk<TheseB>::bisequenceL(t);
}

}  // namespace zipweave
