#pragma once
// Monad: applicatives with `bind` (`>>=`).
//
//   template <> struct Monad<MyF> : MonadDefaults<MyF> {
//     template <class A, class K> static auto bind(const App<MyF, A>& m, K k);   // required
//   };
//
// Slots, in order (superclass Applicative first): `bind` (`>>=`, required), `then` (`>>`,
// default: bind ignoring the value), `return_` (default: the applicative's pure). Derived free
// functions: `join`, `bindFlipped` (`=<<`), `kleisliCompose` (`>=>`), `liftM`, `when`, `unless`.
#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/applicative.hpp"

namespace base {

/// The Monad table of a tag: `bind` (`>>=`), with `then` and `return_` defaulted.
template <class F>
struct Monad;

/// Defaults for the Monad slots, written through `Self`.
template <class F, class Self = Monad<F>>
struct MonadDefaults {
  /// `ma >> mb`
  template <class MA, class MB>
  static MB then(const MA& ma, const MB& mb) {
    return Self::bind(ma, [mb](const auto&) { return mb; });
  }
  /// `return x` = pure x
  template <class A>
  static auto return_(A&& x) {
    return Applicative<F>::pure(std::forward<A>(x));
  }
};

namespace detail {
/// A Kleisli arrow Probe -> F Probe2 for the concept (declared only, never called).
template <class F>
struct ProbeK {
  App<F, Probe2> operator()(const Probe&) const;
};
}  // namespace detail

/// F has an Applicative and a Monad instance whose `bind` and `then` give values of F.
template <class F>
concept IsMonad = IsApplicative<F> && requires(const App<F, detail::Probe>& m, const App<F, detail::Probe2>& m2) {
  { Monad<F>::bind(m, detail::ProbeK<F>{}) } -> std::same_as<App<F, detail::Probe2>>;
  { Monad<F>::then(m, m2) } -> std::same_as<App<F, detail::Probe2>>;
};

// ---------------------------------------------------------------------------
// Free functions

/// `m >>= k`
template <class M, class K>
auto bind(const M& m, K&& k) {
  return Monad<TagOf<M>>::bind(m, std::forward<K>(k));
}
/// `k =<< m`
template <class K, class M>
auto bindFlipped(K&& k, const M& m) {
  return Monad<TagOf<M>>::bind(m, std::forward<K>(k));
}
/// `ma >> mb`
template <class MA, class MB>
auto then(const MA& ma, const MB& mb) {
  return Monad<TagOf<MA>>::then(ma, mb);
}
/// `join mma` = mma >>= id
template <class MMA>
auto join(const MMA& mma) {
  return Monad<TagOf<MMA>>::bind(mma, [](const auto& ma) { return ma; });
}
/// `return x` in the monad named by its tag.
template <class F, class A>
auto return_(A&& x) {
  return Monad<F>::return_(std::forward<A>(x));
}
/// `f >=> g`: the function a -> f a >>= g.
template <class Fn, class Gn>
auto kleisliCompose(Fn f, Gn g) {
  return [f, g](const auto& a) { return base::bind(f(a), g); };
}
/// `liftM f m` = m >>= return . f
template <class Fn, class M>
auto liftM(Fn f, const M& m) {
  using F = TagOf<M>;
  return Monad<F>::bind(m, [f](const auto& a) { return Monad<F>::return_(f(a)); });
}

// ---------------------------------------------------------------------------
// Instances

template <>
struct Monad<OptionalF> : MonadDefaults<OptionalF> {
  template <class A, class K>
  static Result<K&, const A&> bind(const std::optional<A>& m, K k) {
    if (!m) return std::nullopt;
    return k(*m);
  }
};

template <>
struct Monad<VectorF> : MonadDefaults<VectorF> {
  template <class A, class K>
  static Result<K&, const A&> bind(const std::vector<A>& m, K k) {
    Result<K&, const A&> out;
    for (const auto& a : m) {
      auto part = k(a);
      out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return out;
  }
};

template <>
struct Monad<IdentityF> : MonadDefaults<IdentityF> {
  template <class A, class K>
  static Result<K&, const A&> bind(const Identity<A>& m, K k) {
    return k(m.runIdentity);
  }
};

/// The writer: the first components combine with `<>`, left first.
template <class X>
requires IsMonoid<X>
struct Monad<PairF<X>> : MonadDefaults<PairF<X>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const std::pair<X, A>& m, K k) {
    auto r = k(m.second);
    return {Monoid<X>::mappend(m.first, r.first), std::move(r.second)};
  }
};

/// The reader: (m >>= k) r = k (m r) r.
template <class R>
struct Monad<FunctionF<R>> : MonadDefaults<FunctionF<R>> {
  template <class A, class K>
  static Result<K&, A> bind(const std::function<A(R)>& m, K k) {
    return [m, k](R r) mutable { return k(m(r))(r); };
  }
};

template <class L>
struct Monad<EitherF<L>> : MonadDefaults<EitherF<L>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const Either<L, A>& m, K k) {
    if (const A* a = m.rightIf()) return k(*a);
    return Left(*m.leftIf());
  }
};

/// Non-empty lists: the results of k concatenated in order.
template <>
struct Monad<NonEmptyF> : MonadDefaults<NonEmptyF> {
  template <class A, class K>
  static Result<K&, const A&> bind(const NonEmpty<A>& m, K k) {
    using NB = Result<K&, const A&>;
    using B = ElemOf<NB>;
    NB first = k(m.head());
    std::vector<B> rest = first.tail();
    for (const auto& a : m.tail()) {
      NB part = k(a);
      rest.push_back(part.head());
      rest.insert(rest.end(), part.tail().begin(), part.tail().end());
    }
    return NB(first.head(), std::move(rest));
  }
};

/// Rose trees: Node x ts >>= k = let Node y us = k x in Node y (us ++ map (>>= k) ts), with a loop.
template <>
struct Monad<TreeF> : MonadDefaults<TreeF> {
  template <class A, class K>
  static Result<K&, const A&> bind(const Tree<A>& m, K k) {
    using TB = Result<K&, const A&>;
    TB out = k(m.rootLabel);
    std::vector<std::pair<const Tree<A>*, TB*>> work;
    auto expand = [&work](const Tree<A>* src, TB* dst) {
      std::size_t first = dst->subForest.size();
      for (std::size_t i = 0; i < src->subForest.size(); ++i) dst->subForest.emplace_back(dst->rootLabel);
      for (std::size_t i = 0; i < src->subForest.size(); ++i)
        work.emplace_back(&src->subForest[i], &dst->subForest[first + i]);
    };
    expand(&m, &out);
    while (!work.empty()) {
      auto [src, dst] = work.back();
      work.pop_back();
      *dst = k(src->rootLabel);
      expand(src, dst);
    }
    return out;
  }
};

}  // namespace base
