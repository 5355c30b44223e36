#pragma once
// Functor: structures whose elements can be mapped, over type-constructor tags (hkt.hpp).
//
//   template <> struct Functor<MyF> : FunctorDefaults<MyF> {
//     template <class Fn, class A> static App<MyF, Result<Fn&, const A&>> fmap(Fn&& f, const App<MyF, A>& x);
//   };
//
// Slots, in order: `fmap` (required), `replaceWith` (`<$`, default: fmap of the constant
// function). Free functions deduce the tag from the value: `base::fmap(f, std::optional{1})`.
// Operators: `<$>` fmap, `<$` replaceWith, `$>` replaceWithRight, `<&>` fmapFlipped.
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/hkt.hpp"
#include "base/identity.hpp"

namespace base {

/// The Functor table of tag `F`; specialise per tag.
template <class F>
struct Functor;

/// Defaults for a Functor instance `Self` of tag `F`, inherited as a CRTP base.
template <class F, class Self = Functor<F>>
struct FunctorDefaults {
  /// `b <$ fa`: every element replaced by `b`.
  template <class B, class FA>
  static auto replaceWith(const B& b, const FA& fa) {
    return Self::fmap([b](const auto&) { return b; }, fa);
  }
};

/// `F` has a Functor instance whose `fmap` maps `App<F, A>` to `App<F, B>`.
template <class F>
concept IsFunctor = TypeConstructor<F> && requires(const App<F, detail::Probe>& x) {
  { Functor<F>::fmap(detail::ProbeFn{}, x) } -> std::same_as<App<F, detail::Probe2>>;
  { Functor<F>::replaceWith(detail::Probe2{}, x) } -> std::same_as<App<F, detail::Probe2>>;
};

// ---------------------------------------------------------------------------
// Free functions (the tag comes from the value type)

/// `f <$> fa`
template <class Fn, class FA>
auto fmap(Fn&& f, const FA& fa) {
  return Functor<TagOf<FA>>::fmap(std::forward<Fn>(f), fa);
}
/// `fa <&> f`
template <class FA, class Fn>
auto fmapFlipped(const FA& fa, Fn&& f) {
  return Functor<TagOf<FA>>::fmap(std::forward<Fn>(f), fa);
}
/// `b <$ fa`
template <class B, class FA>
auto replaceWith(const B& b, const FA& fa) {
  return Functor<TagOf<FA>>::replaceWith(b, fa);
}
/// `fa $> b`
template <class FA, class B>
auto replaceWithRight(const FA& fa, const B& b) {
  return Functor<TagOf<FA>>::replaceWith(b, fa);
}
/// `void fa`: every element replaced by Unit.
template <class FA>
auto void_(const FA& fa) {
  return Functor<TagOf<FA>>::replaceWith(Unit{}, fa);
}

// ---------------------------------------------------------------------------
// Instances

template <>
struct Functor<OptionalF> : FunctorDefaults<OptionalF> {
  template <class Fn, class A>
  static std::optional<Result<Fn&, const A&>> fmap(Fn&& f, const std::optional<A>& x) {
    if (!x) return std::nullopt;
    return f(*x);
  }
};

template <>
struct Functor<VectorF> : FunctorDefaults<VectorF> {
  template <class Fn, class A>
  static std::vector<Result<Fn&, const A&>> fmap(Fn&& f, const std::vector<A>& xs) {
    std::vector<Result<Fn&, const A&>> out;
    out.reserve(xs.size());
    for (const auto& x : xs) out.push_back(f(x));
    return out;
  }
};

template <class X>
struct Functor<PairF<X>> : FunctorDefaults<PairF<X>> {
  template <class Fn, class A>
  static std::pair<X, Result<Fn&, const A&>> fmap(Fn&& f, const std::pair<X, A>& p) {
    return {p.first, f(p.second)};
  }
};

template <>
struct Functor<IdentityF> : FunctorDefaults<IdentityF> {
  template <class Fn, class A>
  static Identity<Result<Fn&, const A&>> fmap(Fn&& f, const Identity<A>& x) {
    return {f(x.runIdentity)};
  }
};

template <class C>
struct Functor<ConstF<C>> : FunctorDefaults<ConstF<C>> {
  template <class Fn, class A>
  static Const<C, Result<Fn&, const A&>> fmap(Fn&&, const Const<C, A>& x) {
    return {x.getConst};
  }
};

/// The reader: fmap is composition (`g` first, then `f`).
template <class R>
struct Functor<FunctionF<R>> : FunctorDefaults<FunctionF<R>> {
  template <class Fn, class A>
  static std::function<Result<Fn&, A>(R)> fmap(Fn&& f, const std::function<A(R)>& g) {
    // g is shared, not copied into the result: copying a std::function copies its whole closure,
    // so a chain of maps would copy every earlier link again at every step.
    return [f = std::decay_t<Fn>(std::forward<Fn>(f)),
            g = std::make_shared<const std::function<A(R)>>(g)](R r) mutable { return f((*g)(std::forward<R>(r))); };
  }
};

template <class F, class G>
struct Functor<ComposeF<F, G>> : FunctorDefaults<ComposeF<F, G>> {
  template <class Fn, class A>
  static Compose<F, G, Result<Fn&, const A&>> fmap(Fn&& f, const Compose<F, G, A>& x) {
    return {Functor<F>::fmap([f = std::decay_t<Fn>(f)](const App<G, A>& ga) { return Functor<G>::fmap(f, ga); },
                             x.getCompose)};
  }
};

/// `Either l`: maps the Right value; a Left passes through.
template <class L>
struct Functor<EitherF<L>> : FunctorDefaults<EitherF<L>> {
  template <class Fn, class A>
  static Either<L, Result<Fn&, const A&>> fmap(Fn&& f, const Either<L, A>& x) {
    if (const A* a = x.rightIf()) return Right(f(*a));
    return Left(*x.leftIf());
  }
};

template <>
struct Functor<NonEmptyF> : FunctorDefaults<NonEmptyF> {
  template <class Fn, class A>
  static NonEmpty<Result<Fn&, const A&>> fmap(Fn&& f, const NonEmpty<A>& x) {
    return x.map(f);
  }
};

/// Rose trees: every label, same shape (a loop, any depth).
template <>
struct Functor<TreeF> : FunctorDefaults<TreeF> {
  template <class Fn, class A>
  static Tree<Result<Fn&, const A&>> fmap(Fn&& f, const Tree<A>& x) {
    return x.map(f);
  }
};

/// Lazy lists: each element mapped when its cell is demanded (endless lists too).
template <>
struct Functor<LazyListF> : FunctorDefaults<LazyListF> {
  template <class Fn, class A>
  static LazyList<Result<Fn&, const A&>> fmap(Fn&& f, const LazyList<A>& x) {
    return x.map(std::decay_t<Fn>(std::forward<Fn>(f)));
  }
};

}  // namespace base
