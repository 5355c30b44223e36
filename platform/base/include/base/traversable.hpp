#pragma once
// Traversable: structures that can be walked left to right with an applicative effect.
//
//   template <> struct Traversable<MyF> : TraversableDefaults<MyF> {
//     // at least one of (G is the applicative's tag):
//     template <class G, class Fn, class A> static auto traverse(Fn f, const App<MyF, A>& t);
//     template <class G, class TGA> static auto sequenceA(const TGA& t);
//   };
//
// Slots, in order (superclasses Functor and Foldable first): `traverse`, `sequenceA` (each the
// default of the other; neither defined is rejected at compile time), `mapM` (= traverse),
// `sequence` (= sequenceA). Free functions deduce G from the function's result type
// (`traverse(f, xs)`), or take it named (`traverse<OptionalF>(f, xs)`), which an empty
// structure needs only when f's result type has no tag.
// Also the Foldable helpers with effects: traverse_, for_, mapM_, sequenceA_.
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/applicative.hpp"
#include "base/foldable.hpp"

namespace base {

/// The Traversable table of a tag, specialised per tag.
template <class F>
struct Traversable;

namespace detail {
/// True when `Self` declares `traverse` itself.
template <class Self>
concept DefinesTraverse = Complete<Self> && !requires {
  Self::traverse(Inherited{});
};
/// True when `Self` declares `sequenceA` itself.
template <class Self>
concept DefinesSequenceA = Complete<Self> && !requires {
  Self::sequenceA(Inherited{});
};
}  // namespace detail

/// Defaults for the Traversable slots, written through `Self`; `traverse` and `sequenceA`
/// default to each other.
template <class F, class Self = Traversable<F>>
struct TraversableDefaults {
  static void traverse(detail::Inherited);   // marker
  static void sequenceA(detail::Inherited);  // marker

  /// traverse f = sequenceA . fmap f
  template <class G, class Fn, class TA>
  static auto traverse(Fn f, const TA& t) {
    static_assert(detail::DefinesSequenceA<Self>,
                  "Traversable instance defines neither traverse nor sequenceA: define at least one of them");
    return Self::template sequenceA<G>(Functor<F>::fmap(std::move(f), t));
  }
  /// sequenceA = traverse id
  template <class G, class TGA>
  static auto sequenceA(const TGA& t) {
    static_assert(detail::DefinesTraverse<Self>,
                  "Traversable instance defines neither traverse nor sequenceA: define at least one of them");
    return Self::template traverse<G>([](const auto& ga) { return ga; }, t);
  }
  template <class G, class Fn, class TA>
  static auto mapM(Fn f, const TA& t) {
    return Self::template traverse<G>(std::move(f), t);
  }
  template <class G, class TGA>
  static auto sequence(const TGA& t) {
    return Self::template sequenceA<G>(t);
  }
};

namespace detail {
struct ProbeTraverseFn {
  std::optional<Probe2> operator()(const Probe&) const { return std::nullopt; }
};
}  // namespace detail

/// `F` is a Functor and Foldable with at least one of traverse and sequenceA.
template <class F>
concept IsTraversable = IsFunctor<F> && IsFoldable<F> &&
    (detail::DefinesTraverse<Traversable<F>> ||
     detail::DefinesSequenceA<Traversable<F>>)&&requires(const App<F, detail::Probe>& t) {
  {
    Traversable<F>::template traverse<OptionalF>(detail::ProbeTraverseFn{}, t)
    } -> std::same_as<std::optional<App<F, detail::Probe2>>>;
};

// ---------------------------------------------------------------------------
// Free functions

namespace detail {
template <class G, class Fn, class TA>
struct TraverseTag {
  using type = G;
};
template <class Fn, class TA>
struct TraverseTag<void, Fn, TA> {
  using type = TagOf<Result<Fn&, const ElemOf<TA>&>>;
};
}  // namespace detail

/// `traverse f t`; G (the applicative) from f's result unless named.
template <class G = void, class Fn, class TA>
auto traverse(Fn&& f, const TA& t) {
  using GT = typename detail::TraverseTag<G, Fn, TA>::type;
  return Traversable<TagOf<TA>>::template traverse<GT>(std::forward<Fn>(f), t);
}
/// `for t f` = traverse f t (named `forM` to avoid the keyword rule's `for_`, which is the
/// Foldable one below).
template <class G = void, class TA, class Fn>
auto forM(const TA& t, Fn&& f) {
  return base::traverse<G>(std::forward<Fn>(f), t);
}
/// `mapM f t`: traverse, for monads.
template <class G = void, class Fn, class TA>
auto mapM(Fn&& f, const TA& t) {
  return base::traverse<G>(std::forward<Fn>(f), t);
}
/// `sequenceA t`; G from the element type unless named.
template <class G = void, class TGA>
auto sequenceA(const TGA& t) {
  using GT = std::conditional_t<std::is_void_v<G>, TagOf<ElemOf<TGA>>, G>;
  return Traversable<TagOf<TGA>>::template sequenceA<GT>(t);
}
/// `sequence t`: sequenceA, for monads.
template <class G = void, class TGA>
auto sequence(const TGA& t) {
  return base::sequenceA<G>(t);
}

/// `traverse_ f t`: the effects of f on every element, left to right; results discarded
/// (the result's element is Unit).
template <class G = void, class Fn, class TA>
auto traverse_(Fn f, const TA& t) {
  using GT = typename detail::TraverseTag<G, Fn, TA>::type;
  using A = ElemOf<TA>;
  using U = Unit;
  auto acc = Applicative<GT>::pure(U{});
  for (const auto& a : Foldable<TagOf<TA>>::toList(t))
    acc = Applicative<GT>::liftA2([](const U& u, const auto&) { return u; }, acc, f(static_cast<const A&>(a)));
  return acc;
}
/// `for_ t f`: traverse_ with the arguments flipped.
template <class G = void, class TA, class Fn>
auto for_(const TA& t, Fn f) {
  return base::traverse_<G>(std::move(f), t);
}
/// `mapM_ f t`: traverse_, for monads.
template <class G = void, class Fn, class TA>
auto mapM_(Fn f, const TA& t) {
  return base::traverse_<G>(std::move(f), t);
}
/// `sequenceA_ t`: the effects of every element, left to right; results discarded.
template <class G = void, class TGA>
auto sequenceA_(const TGA& t) {
  using GT = std::conditional_t<std::is_void_v<G>, TagOf<ElemOf<TGA>>, G>;
  return base::traverse_<GT>([](const auto& ga) { return ga; }, t);
}

// ---------------------------------------------------------------------------
// Instances

template <>
struct Traversable<OptionalF> : TraversableDefaults<OptionalF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const std::optional<A>& t) {
    using B = ElemOf<Result<Fn&, const A&>>;
    if (!t) return Applicative<G>::pure(std::optional<B>{});
    return Functor<G>::fmap([](const B& b) { return std::optional<B>(b); }, f(*t));
  }
};

/// Lists: effects left to right.
template <>
struct Traversable<VectorF> : TraversableDefaults<VectorF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const std::vector<A>& t) {
    using B = ElemOf<Result<Fn&, const A&>>;
    auto acc = Applicative<G>::pure(std::vector<B>{});
    for (const auto& a : t)
      acc = Applicative<G>::liftA2(
          [](std::vector<B> bs, const B& b) {
            bs.push_back(b);
            return bs;
          },
          acc, f(a));
    return acc;
  }
};

template <class X>
struct Traversable<PairF<X>> : TraversableDefaults<PairF<X>> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const std::pair<X, A>& t) {
    using B = ElemOf<Result<Fn&, const A&>>;
    return Functor<G>::fmap([x = t.first](const B& b) { return std::pair<X, B>(x, b); }, f(t.second));
  }
};

template <>
struct Traversable<IdentityF> : TraversableDefaults<IdentityF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const Identity<A>& t) {
    using B = ElemOf<Result<Fn&, const A&>>;
    return Functor<G>::fmap([](const B& b) { return Identity<B>{b}; }, f(t.runIdentity));
  }
};

template <class C>
struct Traversable<ConstF<C>> : TraversableDefaults<ConstF<C>> {
  template <class G, class Fn, class A>
  static auto traverse(Fn, const Const<C, A>& t) {
    using B = ElemOf<Result<Fn&, const A&>>;
    return Applicative<G>::pure(Const<C, B>{t.getConst});
  }
};

template <class L>
struct Traversable<EitherF<L>> : TraversableDefaults<EitherF<L>> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const Either<L, A>& t) {
    using B = ElemOf<Result<Fn&, const A&>>;
    if (const A* a = t.rightIf()) return Functor<G>::fmap([](const B& b) { return Either<L, B>(Right(b)); }, f(*a));
    return Applicative<G>::pure(Either<L, B>(Left(*t.leftIf())));
  }
};

template <>
struct Traversable<NonEmptyF> : TraversableDefaults<NonEmptyF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const NonEmpty<A>& t) {
    using B = ElemOf<Result<Fn&, const A&>>;
    auto rest = Traversable<VectorF>::template traverse<G>(f, t.tail());
    return Applicative<G>::liftA2([](const B& h, const std::vector<B>& r) { return NonEmpty<B>(h, r); }, f(t.head()),
                                  rest);
  }
};

/// Rose trees: effects in pre-order (the labels traversed as a list, then the shape rebuilt).
template <>
struct Traversable<TreeF> : TraversableDefaults<TreeF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const Tree<A>& t) {
    using B = ElemOf<Result<Fn&, const A&>>;
    auto labels = Traversable<VectorF>::template traverse<G>(f, flatten(t));
    return Functor<G>::fmap([shape = t](const std::vector<B>& bs) { return relabel(shape, bs); }, labels);
  }

 private:
  /// The tree of `shape` with the labels `bs` in pre-order.
  template <class A, class B>
  static Tree<B> relabel(const Tree<A>& shape, const std::vector<B>& bs) {
    Tree<B> out(bs[0]);
    std::size_t next = 0;
    std::vector<std::pair<const Tree<A>*, Tree<B>*>> stack{{&shape, &out}};
    while (!stack.empty()) {
      auto [src, dst] = stack.back();
      stack.pop_back();
      dst->rootLabel = bs[next++];
      dst->subForest.reserve(src->subForest.size());
      for (std::size_t i = 0; i < src->subForest.size(); ++i) dst->subForest.emplace_back(bs[0]);
      for (std::size_t i = src->subForest.size(); i-- > 0;) stack.emplace_back(&src->subForest[i], &dst->subForest[i]);
    }
    return out;
  }
};

}  // namespace base
