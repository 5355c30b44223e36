#pragma once
// Traversable1: structures with at least one element, walked left to right with an effect that
// need only be an Apply (no `pure`: there is always a first element to start from).
//
//   template <> struct Traversable1<MyF> : Traversable1Defaults<MyF> {
//     // at least one of (G is the effect's tag):
//     template <class G, class Fn, class A> static auto traverse1(Fn f, const App<MyF, A>& t);
//     template <class G, class TGA> static auto sequence1(const TGA& t);
//   };
//
// Slots, in order (superclasses Foldable1 and Traversable first): `traverse1`, `sequence1` (each
// the default of the other; neither defined is rejected at compile time).
#include <concepts>
#include <optional>
#include <utility>
#include <vector>

#include "base/apply.hpp"
#include "base/foldable1.hpp"
#include "base/traversable.hpp"

namespace base {

/// The Traversable1 table of a tag, specialised per tag.
template <class F>
struct Traversable1;

namespace detail {
template <class Self>
concept DefinesTraverse1 = Complete<Self> && !requires {
  Self::traverse1(Inherited{});
};
template <class Self>
concept DefinesSequence1 = Complete<Self> && !requires {
  Self::sequence1(Inherited{});
};
}  // namespace detail

/// Defaults for the Traversable1 slots, written through `Self`.
template <class F, class Self = Traversable1<F>>
struct Traversable1Defaults {
  /// The superclass slots: the Foldable1 and Traversable tables of the same tag.
  using foldable1_table = Foldable1<F>;
  using traversable_table = Traversable<F>;

  static void traverse1(detail::Inherited);  // markers
  static void sequence1(detail::Inherited);

  /// traverse1 f = sequence1 . fmap f
  template <class G, class Fn, class TA>
  static auto traverse1(Fn f, const TA& t) {
    static_assert(detail::DefinesSequence1<Self>,
                  "Traversable1 instance defines neither traverse1 nor sequence1: define at least one of them");
    return Self::template sequence1<G>(Functor<F>::fmap(std::move(f), t));
  }
  /// sequence1 = traverse1 id
  template <class G, class TGA>
  static auto sequence1(const TGA& t) {
    static_assert(detail::DefinesTraverse1<Self>,
                  "Traversable1 instance defines neither traverse1 nor sequence1: define at least one of them");
    return Self::template traverse1<G>([](const auto& ga) { return ga; }, t);
  }
};

/// F is Foldable1 and Traversable with at least one of traverse1 and sequence1.
template <class F>
concept IsTraversable1 = IsFoldable1<F> && IsTraversable<F> &&
    (detail::DefinesTraverse1<Traversable1<F>> ||
     detail::DefinesSequence1<Traversable1<F>>)&&requires(const App<F, detail::Probe>& t) {
  {
    Traversable1<F>::template traverse1<OptionalF>(detail::ProbeTraverseFn{}, t)
    } -> std::same_as<std::optional<App<F, detail::Probe2>>>;
};

/// `traverse1 f t`; G (the effect) from f's result unless named.
template <class G = void, class Fn, class TA>
auto traverse1(Fn&& f, const TA& t) {
  using GT = typename detail::TraverseTag<G, Fn, TA>::type;
  return Traversable1<TagOf<TA>>::template traverse1<GT>(std::forward<Fn>(f), t);
}
/// `sequence1 t`; G from the element type unless named.
template <class G = void, class TGA>
auto sequence1(const TGA& t) {
  using GT = std::conditional_t<std::is_void_v<G>, TagOf<ElemOf<TGA>>, G>;
  return Traversable1<TagOf<TGA>>::template sequence1<GT>(t);
}

template <>
struct Traversable1<IdentityF> : Traversable1Defaults<IdentityF> {
  template <class G, class Fn, class A>
  static auto traverse1(Fn f, const Identity<A>& t) {
    using B = ElemOf<Result<Fn&, const A&>>;
    return Functor<G>::fmap([](const B& b) { return Identity<B>{b}; }, f(t.runIdentity));
  }
};

/// Head first, then the tail, left to right.
template <>
struct Traversable1<NonEmptyF> : Traversable1Defaults<NonEmptyF> {
  template <class G, class Fn, class A>
  static auto traverse1(Fn f, const NonEmpty<A>& t) {
    using B = ElemOf<Result<Fn&, const A&>>;
    auto acc = Functor<G>::fmap([](const B& b) { return std::vector<B>{b}; }, f(t.head()));
    for (const A& a : t.tail())
      acc = Apply<G>::liftF2(
          [](std::vector<B> bs, const B& b) {
            bs.push_back(b);
            return bs;
          },
          acc, f(a));
    return Functor<G>::fmap(
        [](const std::vector<B>& bs) { return NonEmpty<B>(bs.front(), std::vector<B>(bs.begin() + 1, bs.end())); },
        acc);
  }
};

}  // namespace base
