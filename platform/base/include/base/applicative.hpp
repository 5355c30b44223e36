#pragma once
// Applicative: functors with `pure` and application inside the structure.
//
//   template <> struct Applicative<MyF> : ApplicativeDefaults<MyF> {
//     template <class A> static App<MyF, A> pure(A x);
//     // and at least one of:
//     template <class FF, class FA> static auto ap(const FF& ff, const FA& fa);
//     template <class Fn, class FA, class FB> static auto liftA2(Fn f, const FA& fa, const FB& fb);
//   };
//
// Slots, in order (superclass Functor first): `pure` (required), `ap` (`<*>`, default from
// liftA2), `liftA2` (default: fmap then ap), `apRight` (`*>`, default liftA2 keeping the right),
// `apLeft` (`<*`, default liftA2 keeping the left). `ap` and `liftA2` default to each other;
// an instance that defines neither is rejected at compile time (IsApplicative is false and a
// call fails a static_assert), never a loop at run time.
#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/functor.hpp"
#include "base/monoid.hpp"

namespace base {

/// The Applicative table of a tag, specialised per tag (slots listed above).
template <class F>
struct Applicative;

namespace detail {
/// True when `Self` declares `ap` itself (the defaults base's marker overload is hidden).
template <class Self>
concept DefinesAp = Complete<Self> && !requires {
  Self::ap(Inherited{});
};
/// True when `Self` declares `liftA2` itself.
template <class Self>
concept DefinesLiftA2 = Complete<Self> && !requires {
  Self::liftA2(Inherited{});
};
}  // namespace detail

/// Defaults for the Applicative slots, written through `Self`, so an instance inherits what it
/// does not define.
template <class F, class Self = Applicative<F>>
struct ApplicativeDefaults {
  static void ap(detail::Inherited);      // marker: not defined, only looked up
  static void liftA2(detail::Inherited);  // marker

  /// `ff <*> fa` = liftA2 id ff fa
  template <class FF, class FA>
  static auto ap(const FF& ff, const FA& fa) {
    static_assert(detail::DefinesLiftA2<Self>,
                  "Applicative instance defines neither ap nor liftA2: define at least one of them");
    return Self::liftA2([](const auto& f, const auto& a) { return f(a); }, ff, fa);
  }
  /// `liftA2 f fa fb` = fmap (curry f) fa <*> fb
  template <class Fn, class FA, class FB>
  static auto liftA2(Fn f, const FA& fa, const FB& fb) {
    static_assert(detail::DefinesAp<Self>,
                  "Applicative instance defines neither ap nor liftA2: define at least one of them");
    using B = ElemOf<FB>;
    auto curried = Functor<F>::fmap(
        [f](const auto& a) {
          return std::function<Result<const Fn&, decltype(a), const B&>(const B&)>(
              [f, a](const B& b) { return f(a, b); });
        },
        fa);
    return Self::ap(curried, fb);
  }
  /// `fa *> fb`: both effects, the right result.
  template <class FA, class FB>
  static auto apRight(const FA& fa, const FB& fb) {
    return Self::liftA2([](const auto&, const auto& b) { return b; }, fa, fb);
  }
  /// `fa <* fb`: both effects, the left result.
  template <class FA, class FB>
  static auto apLeft(const FA& fa, const FB& fb) {
    return Self::liftA2([](const auto& a, const auto&) { return a; }, fa, fb);
  }
};

/// `F` is a Functor with `pure` and at least one of `ap` and `liftA2`.
template <class F>
concept IsApplicative = IsFunctor<F> &&
    (detail::DefinesAp<Applicative<F>> ||
     detail::DefinesLiftA2<Applicative<F>>)&&requires(const App<F, detail::Probe>& x,
                                                      const App<F, detail::ProbeFn>& fx) {
  { Applicative<F>::pure(detail::Probe{}) } -> std::same_as<App<F, detail::Probe>>;
  { Applicative<F>::ap(fx, x) } -> std::same_as<App<F, detail::Probe2>>;
};

// ---------------------------------------------------------------------------
// Free functions

/// `pure x` in the applicative named by its tag: `pure<OptionalF>(1)`.
template <class F, class A>
auto pure(A&& x) {
  return Applicative<F>::pure(std::forward<A>(x));
}
/// `ff <*> fa`
template <class FF, class FA>
auto ap(const FF& ff, const FA& fa) {
  return Applicative<TagOf<FA>>::ap(ff, fa);
}
/// `liftA2 f fa fb`
template <class Fn, class FA, class FB>
auto liftA2(Fn&& f, const FA& fa, const FB& fb) {
  return Applicative<TagOf<FA>>::liftA2(std::forward<Fn>(f), fa, fb);
}
/// `liftA3 f fa fb fc` = liftA2 f fa fb <*> fc (through a curried middle step).
template <class Fn, class FA, class FB, class FC>
auto liftA3(Fn f, const FA& fa, const FB& fb, const FC& fc) {
  using F = TagOf<FA>;
  using C = ElemOf<FC>;
  auto partial = Applicative<F>::liftA2(
      [f](const auto& a, const auto& b) {
        return std::function<Result<const Fn&, decltype(a), decltype(b), const C&>(const C&)>(
            [f, a, b](const C& c) { return f(a, b, c); });
      },
      fa, fb);
  return Applicative<F>::ap(partial, fc);
}
/// `fa *> fb`
template <class FA, class FB>
auto apRight(const FA& fa, const FB& fb) {
  return Applicative<TagOf<FA>>::apRight(fa, fb);
}
/// `fa <* fb`
template <class FA, class FB>
auto apLeft(const FA& fa, const FB& fb) {
  return Applicative<TagOf<FA>>::apLeft(fa, fb);
}

// ---------------------------------------------------------------------------
// Instances

template <>
struct Applicative<OptionalF> : ApplicativeDefaults<OptionalF> {
  template <class A>
  static std::optional<std::decay_t<A>> pure(A&& x) {
    return std::optional<std::decay_t<A>>(std::forward<A>(x));
  }
  template <class Fn, class A, class B>
  static std::optional<Result<Fn&, const A&, const B&>> liftA2(Fn f, const std::optional<A>& a,
                                                               const std::optional<B>& b) {
    if (!a || !b) return std::nullopt;
    return f(*a, *b);
  }
};

/// Lists: every function with every argument, functions in the outer loop.
template <>
struct Applicative<VectorF> : ApplicativeDefaults<VectorF> {
  template <class A>
  static std::vector<std::decay_t<A>> pure(A&& x) {
    return std::vector<std::decay_t<A>>{std::forward<A>(x)};
  }
  template <class Fn, class A, class B>
  static std::vector<Result<Fn&, const A&, const B&>> liftA2(Fn f, const std::vector<A>& as, const std::vector<B>& bs) {
    std::vector<Result<Fn&, const A&, const B&>> out;
    out.reserve(as.size() * bs.size());
    for (const auto& a : as)
      for (const auto& b : bs) out.push_back(f(a, b));
    return out;
  }
};

template <>
struct Applicative<IdentityF> : ApplicativeDefaults<IdentityF> {
  template <class A>
  static Identity<std::decay_t<A>> pure(A&& x) {
    return {std::forward<A>(x)};
  }
  template <class Fn, class A, class B>
  static Identity<Result<Fn&, const A&, const B&>> liftA2(Fn f, const Identity<A>& a, const Identity<B>& b) {
    return {f(a.runIdentity, b.runIdentity)};
  }
};

/// The reader: `pure` ignores the argument; `(f <*> g) r = f r (g r)`.
template <class R>
struct Applicative<FunctionF<R>> : ApplicativeDefaults<FunctionF<R>> {
  template <class A>
  static std::function<std::decay_t<A>(R)> pure(A&& x) {
    return [x = std::decay_t<A>(std::forward<A>(x))](R) { return x; };
  }
  template <class Fn, class A, class B>
  static std::function<Result<Fn&, A, B>(R)> liftA2(Fn f, const std::function<A(R)>& fa,
                                                    const std::function<B(R)>& fb) {
    return [f, fa, fb](R r) mutable { return f(fa(r), fb(r)); };
  }
};

/// The writer: `pure` pairs with mempty; the first components combine with `<>`, left first.
template <class X>
requires IsMonoid<X>
struct Applicative<PairF<X>> : ApplicativeDefaults<PairF<X>> {
  template <class A>
  static std::pair<X, std::decay_t<A>> pure(A&& x) {
    return {Monoid<X>::mempty(), std::forward<A>(x)};
  }
  template <class Fn, class A, class B>
  static std::pair<X, Result<Fn&, const A&, const B&>> liftA2(Fn f, const std::pair<X, A>& a,
                                                              const std::pair<X, B>& b) {
    return {Monoid<X>::mappend(a.first, b.first), f(a.second, b.second)};
  }
};

/// `Const c`: pure is mempty, application combines the constants.
template <class C>
requires IsMonoid<C>
struct Applicative<ConstF<C>> : ApplicativeDefaults<ConstF<C>> {
  template <class A>
  static Const<C, std::decay_t<A>> pure(A&&) {
    return {Monoid<C>::mempty()};
  }
  template <class Fn, class A, class B>
  static Const<C, Result<Fn&, const A&, const B&>> liftA2(Fn, const Const<C, A>& a, const Const<C, B>& b) {
    return {Monoid<C>::mappend(a.getConst, b.getConst)};
  }
  template <class FF, class A>
  static Const<C, Result<const ElemOf<FF>&, const A&>> ap(const FF& ff, const Const<C, A>& a) {
    return {Monoid<C>::mappend(ff.getConst, a.getConst)};
  }
};

/// Composition of two applicatives.
template <class F, class G>
struct Applicative<ComposeF<F, G>> : ApplicativeDefaults<ComposeF<F, G>> {
  template <class A>
  static Compose<F, G, std::decay_t<A>> pure(A&& x) {
    return {Applicative<F>::pure(Applicative<G>::pure(std::forward<A>(x)))};
  }
  template <class Fn, class A, class B>
  static Compose<F, G, Result<Fn&, const A&, const B&>> liftA2(Fn f, const Compose<F, G, A>& a,
                                                               const Compose<F, G, B>& b) {
    return {Applicative<F>::liftA2(
        [f](const App<G, A>& ga, const App<G, B>& gb) { return Applicative<G>::liftA2(f, ga, gb); }, a.getCompose,
        b.getCompose)};
  }
};

/// `Either l`: the first Left wins.
template <class L>
struct Applicative<EitherF<L>> : ApplicativeDefaults<EitherF<L>> {
  template <class A>
  static Either<L, std::decay_t<A>> pure(A&& x) {
    return Right(std::decay_t<A>(std::forward<A>(x)));
  }
  template <class Fn, class A, class B>
  static Either<L, Result<Fn&, const A&, const B&>> liftA2(Fn f, const Either<L, A>& a, const Either<L, B>& b) {
    if (const L* l = a.leftIf()) return Left(*l);
    if (const L* l = b.leftIf()) return Left(*l);
    return Right(f(*a.rightIf(), *b.rightIf()));
  }
};

/// Non-empty lists: as lists, every function with every argument.
template <>
struct Applicative<NonEmptyF> : ApplicativeDefaults<NonEmptyF> {
  template <class A>
  static NonEmpty<std::decay_t<A>> pure(A&& x) {
    return NonEmpty<std::decay_t<A>>(std::forward<A>(x));
  }
  template <class Fn, class A, class B>
  static NonEmpty<Result<Fn&, const A&, const B&>> liftA2(Fn f, const NonEmpty<A>& as, const NonEmpty<B>& bs) {
    using C = Result<Fn&, const A&, const B&>;
    std::vector<C> rest;
    rest.reserve(as.size() * bs.size() - 1);
    bool first = true;
    std::optional<C> head;
    for (const auto& a : as)
      for (const auto& b : bs) {
        if (first) {
          head.emplace(f(a, b));
          first = false;
        } else {
          rest.push_back(f(a, b));
        }
      }
    return NonEmpty<C>(std::move(*head), std::move(rest));
  }
};

/// Rose trees: liftA2 f (Node a as) tb@(Node b bs) = Node (f a b) (map (fmap (f a)) bs ++ map (\x -> liftA2 f x tb)
/// as), built with an explicit stack.
template <>
struct Applicative<TreeF> : ApplicativeDefaults<TreeF> {
  template <class A>
  static Tree<std::decay_t<A>> pure(A&& x) {
    return Tree<std::decay_t<A>>(std::forward<A>(x));
  }
  template <class Fn, class A, class B>
  static Tree<Result<Fn&, const A&, const B&>> liftA2(Fn f, const Tree<A>& ta, const Tree<B>& tb) {
    using C = Result<Fn&, const A&, const B&>;
    Tree<C> out(f(ta.rootLabel, tb.rootLabel));
    std::vector<std::pair<const Tree<A>*, Tree<C>*>> work{{&ta, &out}};
    while (!work.empty()) {
      auto [src, dst] = work.back();
      work.pop_back();
      if (dst != &out) dst->rootLabel = f(src->rootLabel, tb.rootLabel);
      const A& a = src->rootLabel;
      dst->subForest.reserve(tb.subForest.size() + src->subForest.size());
      for (const Tree<B>& c : tb.subForest) dst->subForest.push_back(c.map([&f, &a](const B& b) { return f(a, b); }));
      std::size_t first = dst->subForest.size();
      for (std::size_t i = 0; i < src->subForest.size(); ++i) dst->subForest.emplace_back(C(out.rootLabel));
      for (std::size_t i = 0; i < src->subForest.size(); ++i)
        work.emplace_back(&src->subForest[i], &dst->subForest[first + i]);
    }
    return out;
  }
};

}  // namespace base
