#pragma once
// Apply: functors with application inside the structure but no `pure` (an Applicative without
// its unit), and Bind: Apply with a bind but no `return`.
//
// Apply slots, in order (superclass Functor first): `apF` (`<.>`) and `liftF2`, each the default
// of the other (neither defined is rejected at compile time), `apFRight` (`.>`), `apFLeft` (`<.`).
// Bind slots (superclass Apply first): `bindF` (`>>-`) and `join`, each the default of the other.
#include <concepts>
#include <functional>
#include <optional>
#include <utility>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/identity.hpp"

namespace base {

/// The Apply table of a tag.
template <class F>
struct Apply;
/// The Bind table of a tag.
template <class F>
struct Bind;

namespace detail {
template <class S>
concept DefinesApF = Complete<S> && !requires {
  S::apF(Inherited{});
};
template <class S>
concept DefinesLiftF2 = Complete<S> && !requires {
  S::liftF2(Inherited{});
};
template <class S>
concept DefinesBindF = Complete<S> && !requires {
  S::bindF(Inherited{});
};
template <class S>
concept DefinesJoinB = Complete<S> && !requires {
  S::join(Inherited{});
};
}  // namespace detail

/// Defaults for the Apply slots, written through `Self`.
template <class F, class Self = Apply<F>>
struct ApplyDefaults {
  /// The superclass slot: the Functor table of the same tag.
  using functor_table = Functor<F>;

  static void apF(detail::Inherited);  // markers
  static void liftF2(detail::Inherited);

  /// `ff <.> fa` = liftF2 id ff fa
  template <class FF, class FA>
  static auto apF(const FF& ff, const FA& fa) {
    static_assert(detail::DefinesLiftF2<Self>, "Apply instance defines neither apF nor liftF2: define at least one");
    return Self::liftF2([](const auto& f, const auto& a) { return f(a); }, ff, fa);
  }
  /// `liftF2 f fa fb` = fmap (curry f) fa <.> fb
  template <class Fn, class FA, class FB>
  static auto liftF2(Fn f, const FA& fa, const FB& fb) {
    static_assert(detail::DefinesApF<Self>, "Apply instance defines neither apF nor liftF2: define at least one");
    using B = ElemOf<FB>;
    auto curried = Functor<F>::fmap(
        [f](const auto& a) {
          return std::function<Result<const Fn&, decltype(a), const B&>(const B&)>(
              [f, a](const B& b) { return f(a, b); });
        },
        fa);
    return Self::apF(curried, fb);
  }
  /// `fa .> fb`: both, the right one's values.
  template <class FA, class FB>
  static auto apFRight(const FA& fa, const FB& fb) {
    return Self::liftF2([](const auto&, const auto& b) { return b; }, fa, fb);
  }
  /// `fa <. fb`: both, the left one's values.
  template <class FA, class FB>
  static auto apFLeft(const FA& fa, const FB& fb) {
    return Self::liftF2([](const auto& a, const auto&) { return a; }, fa, fb);
  }
};

/// `F` is a Functor with one of `apF` and `liftF2`.
template <class F>
concept IsApply = IsFunctor<F> &&
    (detail::DefinesApF<Apply<F>> || detail::DefinesLiftF2<Apply<F>>)&&requires(const App<F, detail::Probe>& x,
                                                                                const App<F, detail::ProbeFn>& fx) {
  { Apply<F>::apF(fx, x) } -> std::same_as<App<F, detail::Probe2>>;
};

/// Defaults for the Bind slots, written through `Self`.
template <class F, class Self = Bind<F>>
struct BindDefaults {
  /// The superclass slot: the Apply table of the same tag.
  using apply_table = Apply<F>;

  static void bindF(detail::Inherited);  // markers
  static void join(detail::Inherited);

  /// `m >>- k` = join (fmap k m)
  template <class MA, class K>
  static auto bindF(const MA& m, K k) {
    static_assert(detail::DefinesJoinB<Self>, "Bind instance defines neither bindF nor join: define at least one");
    return Self::join(Functor<F>::fmap(std::move(k), m));
  }
  /// `join mm` = mm >>- id
  template <class MMA>
  static auto join(const MMA& mm) {
    static_assert(detail::DefinesBindF<Self>, "Bind instance defines neither bindF nor join: define at least one");
    return Self::bindF(mm, [](const ElemOf<MMA>& m) { return m; });
  }
};

namespace detail {
template <class F>
struct ProbeKB {
  App<F, Probe2> operator()(const Probe&) const;
};
}  // namespace detail

/// `F` is an Apply with one of `bindF` and `join`.
template <class F>
concept IsBind = IsApply<F> &&
    (detail::DefinesBindF<Bind<F>> || detail::DefinesJoinB<Bind<F>>)&&requires(const App<F, detail::Probe>& m) {
  { Bind<F>::bindF(m, detail::ProbeKB<F>{}) } -> std::same_as<App<F, detail::Probe2>>;
};

template <>
struct Apply<IdentityF> : ApplyDefaults<IdentityF> {
  template <class Fn, class A>
  static Identity<Result<const Fn&, const A&>> apF(const Identity<Fn>& f, const Identity<A>& x) {
    return {f.runIdentity(x.runIdentity)};
  }
};
template <>
struct Bind<IdentityF> : BindDefaults<IdentityF> {
  template <class A, class K>
  static Result<K&, const A&> bindF(const Identity<A>& m, K k) {
    return k(m.runIdentity);
  }
};

/// Both present, or nothing.
template <>
struct Apply<OptionalF> : ApplyDefaults<OptionalF> {
  template <class Fn, class A>
  static std::optional<Result<const Fn&, const A&>> apF(const std::optional<Fn>& f, const std::optional<A>& x) {
    if (!f || !x) return std::nullopt;
    return (*f)(*x);
  }
};

/// `ff <.> fa`
template <class FF, class FA>
auto apF(const FF& ff, const FA& fa) {
  return Apply<TagOf<FA>>::apF(ff, fa);
}
/// `liftF2 f fa fb`
template <class Fn, class FA, class FB>
auto liftF2(Fn&& f, const FA& fa, const FB& fb) {
  return Apply<TagOf<FA>>::liftF2(std::forward<Fn>(f), fa, fb);
}
/// `fa .> fb`
template <class FA, class FB>
auto apFRight(const FA& fa, const FB& fb) {
  return Apply<TagOf<FA>>::apFRight(fa, fb);
}
/// `fa <. fb`
template <class FA, class FB>
auto apFLeft(const FA& fa, const FB& fb) {
  return Apply<TagOf<FA>>::apFLeft(fa, fb);
}
/// `m >>- k`
template <class MA, class K>
auto bindF(const MA& m, K&& k) {
  return Bind<TagOf<MA>>::bindF(m, std::forward<K>(k));
}

}  // namespace base
