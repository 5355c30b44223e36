#pragma once
// Comonads: functors whose values always have a focused element (`extract`) and can be
// expanded into the value of all their contexts (`duplicate`), so that a function reading a
// whole context runs at every position (`extend`).
//
//   template <> struct Comonad<MyF> : ComonadDefaults<MyF> {
//     template <class A> static A extract(const App<MyF, A>& w);
//     // and at least one of:
//     template <class A> static App<MyF, App<MyF, A>> duplicate(const App<MyF, A>& w);
//     template <class Fn, class A> static auto extend(Fn&& f, const App<MyF, A>& w);
//   };
//
// Slots, in order (superclass Functor first): `extract`, `duplicate` (default: extend id),
// `extend` (default: fmap f . duplicate). Defining neither of the last two is rejected at
// compile time. `ComonadApply` adds `apW` (`<@>`, default: the type's Applicative `ap`),
// `apWRight` (`@>`) and `apWLeft` (`<@`).
//
// Operators: `<@>` apW, `@>` apWRight, `<@` apWLeft, `<@@>` apWFlipped, `=>>` cobind,
// `<<=` cobindFlipped, `=>=` cokleisliCompose, `=<=` cokleisliComposeFlipped.
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/applicative.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/identity.hpp"
#include "base/lazy.hpp"
#include "base/monoid.hpp"
#include "base/non_empty.hpp"
#include "base/semigroup.hpp"
#include "base/tree.hpp"
#include "comonad/support.hpp"

namespace comonad {

/// The Comonad table of a tag (slots listed above).
template <class W>
struct Comonad;
/// The ComonadApply table of a tag: `apW` (`<@>`), `apWRight`, `apWLeft`.
template <class W>
struct ComonadApply;

namespace detail {
template <class S>
concept DefinesDuplicate = base::detail::Complete<S> && !requires {
  S::duplicate(base::detail::Inherited{});
};
template <class S>
concept DefinesExtend = base::detail::Complete<S> && !requires {
  S::extend(base::detail::Inherited{});
};
template <class S>
concept DefinesApW = base::detail::Complete<S> && !requires {
  S::apW(base::detail::Inherited{});
};
}  // namespace detail

/// Defaults for the Comonad slots, written through `Self`; `duplicate` and `extend` default
/// to each other.
template <class W, class Self = Comonad<W>>
struct ComonadDefaults {
  /// The superclass slot: the Functor table of the same tag.
  using functor_table = base::Functor<W>;

  static void duplicate(base::detail::Inherited);  // markers: declared, never defined
  static void extend(base::detail::Inherited);

  /// duplicate = extend id
  template <class WA>
  static auto duplicate(const WA& w) {
    static_assert(detail::DefinesExtend<Self>,
                  "Comonad instance defines neither duplicate nor extend: define at least one of them");
    return Self::extend([](const WA& x) { return x; }, w);
  }
  /// extend f = fmap f . duplicate
  template <class Fn, class WA>
  static auto extend(Fn&& f, const WA& w) {
    static_assert(detail::DefinesDuplicate<Self>,
                  "Comonad instance defines neither duplicate nor extend: define at least one of them");
    return base::Functor<W>::fmap(std::forward<Fn>(f), Self::duplicate(w));
  }
};

namespace detail {
struct ProbeExtend {
  base::detail::Probe2 operator()(const auto&) const { return {}; }
};
}  // namespace detail

/// `W` is a Functor with `extract` and at least one of `duplicate` and `extend`.
template <class W>
concept IsComonad = base::IsFunctor<W> &&
    (detail::DefinesDuplicate<Comonad<W>> ||
     detail::DefinesExtend<Comonad<W>>)&&requires(const base::App<W, base::detail::Probe>& w) {
  { Comonad<W>::extract(w) } -> std::same_as<base::detail::Probe>;
  { Comonad<W>::extend(detail::ProbeExtend{}, w) } -> std::same_as<base::App<W, base::detail::Probe2>>;
};

/// Defaults for the ComonadApply slots, written through `Self`.
template <class W, class Self = ComonadApply<W>>
struct ComonadApplyDefaults {
  /// The superclass slot: the Comonad table of the same tag.
  using comonad_table = Comonad<W>;

  static void apW(base::detail::Inherited);  // marker

  /// `<@>` of a type that is also Applicative: its `<*>`.
  template <class WF, class WA>
  static auto apW(const WF& wf, const WA& wa) {
    static_assert(base::IsApplicative<W>,
                  "ComonadApply instance defines no apW and the type has no Applicative to take it from");
    return base::Applicative<W>::ap(wf, wa);
  }
  /// u @> v = fmap (\_ y -> y) u <@> v
  template <class WA, class WB>
  static auto apWRight(const WA& u, const WB& v) {
    using A = base::ElemOf<WA>;
    using B = base::ElemOf<WB>;
    return Self::apW(base::Functor<W>::fmap([](const A&) { return [](const B& y) { return y; }; }, u), v);
  }
  /// u <@ v = fmap const u <@> v
  template <class WA, class WB>
  static auto apWLeft(const WA& u, const WB& v) {
    using A = base::ElemOf<WA>;
    using B = base::ElemOf<WB>;
    return Self::apW(base::Functor<W>::fmap([](const A& x) { return [x](const B&) { return x; }; }, u), v);
  }
};

/// `W` is a Comonad with `<@>`.
template <class W>
concept IsComonadApply = IsComonad<W> && base::detail::Complete<ComonadApply<W>> &&
    requires(const base::App<W, base::detail::Probe>& w, const base::App<W, base::detail::ProbeFn>& wf) {
  { ComonadApply<W>::apW(wf, w) } -> std::same_as<base::App<W, base::detail::Probe2>>;
};

// ---------------------------------------------------------------------------
// Slots as free functions (the tag comes from the value type)

/// The focused element.
template <class WA>
auto extract(const WA& w) {
  return Comonad<base::TagOf<WA>>::extract(w);
}
/// Every context of w, each focused where its element was.
template <class WA>
auto duplicate(const WA& w) {
  return Comonad<base::TagOf<WA>>::duplicate(w);
}
/// f run at every context of w.
template <class Fn, class WA>
auto extend(Fn&& f, const WA& w) {
  return Comonad<base::TagOf<WA>>::extend(std::forward<Fn>(f), w);
}
/// `wf <@> wa`
template <class WF, class WA>
auto apW(const WF& wf, const WA& wa) {
  return ComonadApply<base::TagOf<WA>>::apW(wf, wa);
}
/// `u @> v`
template <class WA, class WB>
auto apWRight(const WA& u, const WB& v) {
  return ComonadApply<base::TagOf<WA>>::apWRight(u, v);
}
/// `u <@ v`
template <class WA, class WB>
auto apWLeft(const WA& u, const WB& v) {
  return ComonadApply<base::TagOf<WA>>::apWLeft(u, v);
}

// ---------------------------------------------------------------------------
// Derived operations

/// `liftW f w`: f mapped through extend, not fmap.
template <class Fn, class WA>
auto liftW(Fn f, const WA& w) {
  using W = base::TagOf<WA>;
  return Comonad<W>::extend([f](const WA& x) { return f(Comonad<W>::extract(x)); }, w);
}
/// `w =>> f`
template <class WA, class Fn>
auto cobind(const WA& w, Fn&& f) {
  return Comonad<base::TagOf<WA>>::extend(std::forward<Fn>(f), w);
}
/// `f <<= w`
template <class Fn, class WA>
auto cobindFlipped(Fn&& f, const WA& w) {
  return Comonad<base::TagOf<WA>>::extend(std::forward<Fn>(f), w);
}
/// `f =>= g`: runs f at every position, then g reads the result (f first).
template <class Fn, class Gn>
auto cokleisliCompose(Fn f, Gn g) {
  return [f, g](const auto& w) { return g(Comonad<base::TagOf<decltype(w)>>::extend(f, w)); };
}
/// `f =<= g`: g first, then f.
template <class Fn, class Gn>
auto cokleisliComposeFlipped(Fn f, Gn g) {
  return cokleisliCompose(std::move(g), std::move(f));
}
/// `liftW2 f u v` = fmap f u <@> v
template <class Fn, class WA, class WB>
auto liftW2(Fn f, const WA& u, const WB& v) {
  using W = base::TagOf<WA>;
  using A = base::ElemOf<WA>;
  using B = base::ElemOf<WB>;
  return ComonadApply<W>::apW(
      base::Functor<W>::fmap([f](const A& a) { return [f, a](const B& b) { return f(a, b); }; }, u), v);
}
/// `liftW3 f u v t` = (fmap f u <@> v) <@> t
template <class Fn, class WA, class WB, class WC>
auto liftW3(Fn f, const WA& u, const WB& v, const WC& t) {
  using W = base::TagOf<WA>;
  using A = base::ElemOf<WA>;
  using B = base::ElemOf<WB>;
  using C = base::ElemOf<WC>;
  auto partial = liftW2([f](const A& a, const B& b) { return [f, a, b](const C& c) { return f(a, b, c); }; }, u, v);
  return ComonadApply<W>::apW(partial, t);
}
/// `u <@@> fs`: the argument comonad first, the functions second.
template <class WA, class WF>
auto apWFlipped(const WA& u, const WF& fs) {
  using W = base::TagOf<WA>;
  using A = base::ElemOf<WA>;
  using F = base::ElemOf<WF>;
  return ComonadApply<W>::apW(base::Functor<W>::fmap([](const A& x) { return [x](const F& g) { return g(x); }; }, u),
                              fs);
}

/// The function type `wfix` expects at every position: it receives the pending results of
/// `wfix` over the whole context and demands them only if it needs them.
template <class W, class A>
using WfixFn = std::function<A(const base::Lazy<base::App<W, A>>&)>;

/// `wfix w = extract w (extend wfix w)`, the second argument pending.
template <class W, class A>
A wfix(const base::App<W, WfixFn<W, A>>& w) {
  using WF = base::App<W, WfixFn<W, A>>;
  base::Lazy<base::App<W, A>> rest([w] { return Comonad<W>::extend([](const WF& c) { return wfix<W, A>(c); }, w); });
  return Comonad<W>::extract(w)(rest);
}

namespace detail {
/// Ties `x = step(x)` through a Lazy cell that refers to itself weakly (a strong self-reference
/// would never be freed). A step that demands its own result before producing it raises
/// NonTermination.
template <class T, class Step>
T knot(Step step) {
  auto cell = std::make_shared<std::optional<base::Lazy<T>>>();
  std::weak_ptr<std::optional<base::Lazy<T>>> weak = cell;
  cell->emplace([weak, step]() -> T {
    auto self = weak.lock();
    return step(self->value());
  });
  return cell->value().force();
}
}  // namespace detail

namespace detail {
template <class W>
struct IsFunctionTag : std::false_type {};
template <class M>
struct IsFunctionTag<base::FunctionF<M>> : std::true_type {};

/// Over functions the knot needs no cell: the value at m is defined through the values at
/// m <> m', each computed when the function asks for it.
template <class M, class A, class Fn>
struct FunctionCfix {
  Fn f;
  A operator()(M m) const {
    FunctionCfix self = *this;
    return f(std::function<A(M)>([self, m](M m2) { return self(base::Monoid<M>::mappend(m, std::move(m2))); }));
  }
};
template <class M, class A, class WFn>
struct FunctionKfix {
  WFn w;
  A operator()(M m) const {
    FunctionKfix self = *this;
    return w(m)(std::function<A(M)>([self, m](M m2) { return self(base::Monoid<M>::mappend(m, std::move(m2))); }));
  }
};
template <class W>
struct FunctionArg;
template <class M>
struct FunctionArg<base::FunctionF<M>> {
  using type = M;
};
}  // namespace detail

/// `cfix f`: the value x with x = extend f x. Over functions each position is computed on
/// demand; for comonads whose structure must exist before `f` runs (pairs, lists, trees) the
/// value demands itself and NonTermination is raised.
template <class W, class A, class Fn>
base::App<W, A> cfix(Fn f) {
  using WA = base::App<W, A>;
  if constexpr (detail::IsFunctionTag<W>::value) {
    using M = typename detail::FunctionArg<W>::type;
    return WA(detail::FunctionCfix<M, A, Fn>{std::move(f)});
  } else {
    return detail::knot<WA>([f](const base::Lazy<WA>& self) { return Comonad<W>::extend(f, self.force()); });
  }
}

/// `kfix w`: the value u with u = w <@> duplicate u (same behaviour as cfix).
template <class W, class A, class WFn>
base::App<W, A> kfix(const WFn& w) {
  using WA = base::App<W, A>;
  if constexpr (detail::IsFunctionTag<W>::value) {
    using M = typename detail::FunctionArg<W>::type;
    return WA(detail::FunctionKfix<M, A, WFn>{w});
  } else {
    return detail::knot<WA>(
        [w](const base::Lazy<WA>& self) { return ComonadApply<W>::apW(w, Comonad<W>::duplicate(self.force())); });
  }
}

namespace detail {
/// Pointwise application of two accessor functions: t -> p t (q t).
template <class S, class Fn, class A>
auto pointwise(const std::function<Fn(S)>& p) {
  return [p](const std::function<A(S)>& q) {
    using B = base::Result<const Fn&, const A&>;
    return std::function<B(S)>([p, q](S t) { return p(t)(q(t)); });
  };
}
}  // namespace detail

namespace detail {
/// The focused element for reading only: a reference where the comonad holds it directly
/// (Identity), so reading an accessor function does not copy it; a value otherwise.
template <class W, class WA>
decltype(auto) extractView(const WA& w) {
  if constexpr (std::is_same_v<W, base::IdentityF>)
    return (w.runIdentity);
  else
    return Comonad<W>::extract(w);
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Instances

/// Pairs: the first component is the environment carried along.
template <class E>
struct Comonad<base::PairF<E>> : ComonadDefaults<base::PairF<E>> {
  template <class A>
  static A extract(const std::pair<E, A>& w) {
    return w.second;
  }
  template <class A>
  static std::pair<E, std::pair<E, A>> duplicate(const std::pair<E, A>& w) {
    return {w.first, w};
  }
  template <class Fn, class A>
  static std::pair<E, base::Result<Fn&, const std::pair<E, A>&>> extend(Fn&& f, const std::pair<E, A>& w) {
    return {w.first, f(w)};
  }
};

template <class E>
struct Comonad<ArgF<E>> : ComonadDefaults<ArgF<E>> {
  template <class A>
  static A extract(const Arg<E, A>& w) {
    return w.value;
  }
  template <class A>
  static Arg<E, Arg<E, A>> duplicate(const Arg<E, A>& w) {
    return {w.tag, w};
  }
  template <class Fn, class A>
  static Arg<E, base::Result<Fn&, const Arg<E, A>&>> extend(Fn&& f, const Arg<E, A>& w) {
    return {w.tag, f(w)};
  }
};

/// Functions over a monoid: the focus is at mempty; moving combines offsets, earlier first.
template <class M>
requires base::IsMonoid<M>
struct Comonad<base::FunctionF<M>> : ComonadDefaults<base::FunctionF<M>> {
  template <class A>
  static A extract(const std::function<A(M)>& w) {
    return w(base::Monoid<M>::mempty());
  }
  template <class A>
  static std::function<A(M)> shifted(const std::function<A(M)>& w, M m) {
    return [w, m](M m2) { return w(base::Monoid<M>::mappend(m, m2)); };
  }
  template <class A>
  static std::function<std::function<A(M)>(M)> duplicate(const std::function<A(M)>& w) {
    return [w](M m) { return shifted(w, std::move(m)); };
  }
  template <class Fn, class A>
  static std::function<base::Result<Fn&, const std::function<A(M)>&>(M)> extend(Fn&& f, const std::function<A(M)>& w) {
    return [f = std::decay_t<Fn>(std::forward<Fn>(f)), w](M m) mutable { return f(shifted(w, std::move(m))); };
  }
};

template <>
struct Comonad<base::IdentityF> : ComonadDefaults<base::IdentityF> {
  template <class A>
  static A extract(const base::Identity<A>& w) {
    return w.runIdentity;
  }
  template <class A>
  static base::Identity<base::Identity<A>> duplicate(const base::Identity<A>& w) {
    return {w};
  }
  template <class Fn, class A>
  static base::Identity<base::Result<Fn&, const base::Identity<A>&>> extend(Fn&& f, const base::Identity<A>& w) {
    return {f(w)};
  }
};

template <class W>
requires IsComonad<W>
struct Comonad<IdentityTF<W>> : ComonadDefaults<IdentityTF<W>> {
  template <class A>
  static A extract(const IdentityT<W, A>& w) {
    return Comonad<W>::extract(w.runIdentityT);
  }
  template <class A>
  static IdentityT<W, IdentityT<W, A>> duplicate(const IdentityT<W, A>& w) {
    return {Comonad<W>::extend([](const base::App<W, A>& x) { return IdentityT<W, A>{x}; }, w.runIdentityT)};
  }
  template <class Fn, class A>
  static IdentityT<W, base::Result<Fn&, const IdentityT<W, A>&>> extend(Fn&& f, const IdentityT<W, A>& w) {
    return {Comonad<W>::extend([f](const base::App<W, A>& x) { return f(IdentityT<W, A>{x}); }, w.runIdentityT)};
  }
};

/// Non-empty lists: the contexts are the suffixes, longest first. `extend` builds one suffix at
/// a time and lets it go after `f` has read it, so memory stays linear.
template <>
struct Comonad<base::NonEmptyF> : ComonadDefaults<base::NonEmptyF> {
  template <class A>
  static A extract(const base::NonEmpty<A>& w) {
    return w.head();
  }
  template <class Fn, class A>
  static base::NonEmpty<base::Result<Fn&, const base::NonEmpty<A>&>> extend(Fn&& f, const base::NonEmpty<A>& w) {
    using B = base::Result<Fn&, const base::NonEmpty<A>&>;
    B head = f(w);
    const std::vector<A>& t = w.tail();
    std::vector<B> rest;
    rest.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
      base::NonEmpty<A> suffix(t[i], std::vector<A>(t.begin() + static_cast<std::ptrdiff_t>(i) + 1, t.end()));
      rest.push_back(f(suffix));
    }
    return base::NonEmpty<B>(std::move(head), std::move(rest));
  }
};

/// Rose trees: every node's context is the subtree rooted there (walked with a stack).
template <>
struct Comonad<base::TreeF> : ComonadDefaults<base::TreeF> {
  template <class A>
  static A extract(const base::Tree<A>& w) {
    return w.rootLabel;
  }
  template <class Fn, class A>
  static base::Tree<base::Result<Fn&, const base::Tree<A>&>> extend(Fn&& f, const base::Tree<A>& w) {
    using B = base::Result<Fn&, const base::Tree<A>&>;
    base::Tree<B> out(f(w));
    std::vector<std::pair<const base::Tree<A>*, base::Tree<B>*>> work{{&w, &out}};
    while (!work.empty()) {
      auto [src, dst] = work.back();
      work.pop_back();
      dst->subForest.reserve(src->subForest.size());
      for (const base::Tree<A>& c : src->subForest) dst->subForest.emplace_back(f(c));
      for (std::size_t i = 0; i < src->subForest.size(); ++i) work.emplace_back(&src->subForest[i], &dst->subForest[i]);
    }
    return out;
  }
};

template <class S>
struct Comonad<TaggedF<S>> : ComonadDefaults<TaggedF<S>> {
  template <class A>
  static A extract(const Tagged<S, A>& w) {
    return w.unTagged;
  }
  template <class A>
  static Tagged<S, Tagged<S, A>> duplicate(const Tagged<S, A>& w) {
    return {w};
  }
  template <class Fn, class A>
  static Tagged<S, base::Result<Fn&, const Tagged<S, A>&>> extend(Fn&& f, const Tagged<S, A>& w) {
    return {f(w)};
  }
};

/// The functor sum: each case is extended by its own side, and stays in its case.
template <class F, class G>
requires IsComonad<F> && IsComonad<G>
struct Comonad<SumF<F, G>> : ComonadDefaults<SumF<F, G>> {
  template <class A>
  static A extract(const Sum<F, G, A>& w) {
    return coproduct([](const base::App<F, A>& x) { return Comonad<F>::extract(x); },
                     [](const base::App<G, A>& y) { return Comonad<G>::extract(y); }, w);
  }
  template <class Fn, class A>
  static Sum<F, G, base::Result<Fn&, const Sum<F, G, A>&>> extend(Fn&& f, const Sum<F, G, A>& w) {
    using S = Sum<F, G, A>;
    using B = base::Result<Fn&, const S&>;
    return coproduct(
        [f](const base::App<F, A>& x) -> Sum<F, G, B> {
          return InL<F, G, B>{Comonad<F>::extend([f](const base::App<F, A>& c) { return f(S(InL<F, G, A>{c})); }, x)};
        },
        [f](const base::App<G, A>& y) -> Sum<F, G, B> {
          return InR<F, G, B>{Comonad<G>::extend([f](const base::App<G, A>& c) { return f(S(InR<F, G, A>{c})); }, y)};
        },
        w);
  }
};

// ComonadApply instances

/// Pairs over a semigroup: the first components combine, left first.
template <class M>
requires base::IsSemigroup<M>
struct ComonadApply<base::PairF<M>> : ComonadApplyDefaults<base::PairF<M>> {
  template <class Fn, class A>
  static std::pair<M, base::Result<const Fn&, const A&>> apW(const std::pair<M, Fn>& f, const std::pair<M, A>& x) {
    return {base::Semigroup<M>::sappend(f.first, x.first), f.second(x.second)};
  }
  template <class A, class B>
  static std::pair<M, B> apWRight(const std::pair<M, A>& x, const std::pair<M, B>& y) {
    return {base::Semigroup<M>::sappend(x.first, y.first), y.second};
  }
  template <class A, class B>
  static std::pair<M, A> apWLeft(const std::pair<M, A>& x, const std::pair<M, B>& y) {
    return {base::Semigroup<M>::sappend(x.first, y.first), x.second};
  }
};

/// Non-empty lists: every function with every argument, functions in the outer loop.
template <>
struct ComonadApply<base::NonEmptyF> : ComonadApplyDefaults<base::NonEmptyF> {
  template <class Fn, class A>
  static base::NonEmpty<base::Result<const Fn&, const A&>> apW(const base::NonEmpty<Fn>& fs,
                                                               const base::NonEmpty<A>& xs) {
    return base::Applicative<base::NonEmptyF>::liftA2([](const Fn& f, const A& x) { return f(x); }, fs, xs);
  }
};

/// Rose trees: the tree applicative.
template <>
struct ComonadApply<base::TreeF> : ComonadApplyDefaults<base::TreeF> {
  template <class Fn, class A>
  static base::Tree<base::Result<const Fn&, const A&>> apW(const base::Tree<Fn>& fs, const base::Tree<A>& xs) {
    return base::Applicative<base::TreeF>::liftA2([](const Fn& f, const A& x) { return f(x); }, fs, xs);
  }
  template <class A, class B>
  static base::Tree<B> apWRight(const base::Tree<A>& x, const base::Tree<B>& y) {
    return base::Applicative<base::TreeF>::apRight(x, y);
  }
  template <class A, class B>
  static base::Tree<A> apWLeft(const base::Tree<A>& x, const base::Tree<B>& y) {
    return base::Applicative<base::TreeF>::apLeft(x, y);
  }
};

template <>
struct ComonadApply<base::IdentityF> : ComonadApplyDefaults<base::IdentityF> {
  template <class Fn, class A>
  static base::Identity<base::Result<const Fn&, const A&>> apW(const base::Identity<Fn>& f,
                                                               const base::Identity<A>& x) {
    return {f.runIdentity(x.runIdentity)};
  }
  template <class A, class B>
  static base::Identity<B> apWRight(const base::Identity<A>&, const base::Identity<B>& y) {
    return y;
  }
  template <class A, class B>
  static base::Identity<A> apWLeft(const base::Identity<A>& x, const base::Identity<B>&) {
    return x;
  }
};

/// IdentityT: the inner `<@>`; `@>` and `<@` are the defaults over it.
template <class W>
requires IsComonadApply<W>
struct ComonadApply<IdentityTF<W>> : ComonadApplyDefaults<IdentityTF<W>> {
  template <class Fn, class A>
  static IdentityT<W, base::Result<const Fn&, const A&>> apW(const IdentityT<W, Fn>& f, const IdentityT<W, A>& x) {
    return {ComonadApply<W>::apW(f.runIdentityT, x.runIdentityT)};
  }
};

/// Functions over a monoid: pointwise application.
template <class M>
requires base::IsMonoid<M>
struct ComonadApply<base::FunctionF<M>> : ComonadApplyDefaults<base::FunctionF<M>> {
  template <class Fn, class A>
  static std::function<base::Result<const Fn&, A>(M)> apW(const std::function<Fn(M)>& f, const std::function<A(M)>& g) {
    return [f, g](M m) { return f(m)(g(m)); };
  }
  template <class A, class B>
  static std::function<B(M)> apWRight(const std::function<A(M)>&, const std::function<B(M)>& g) {
    return g;
  }
  template <class A, class B>
  static std::function<A(M)> apWLeft(const std::function<A(M)>& f, const std::function<B(M)>&) {
    return f;
  }
};

}  // namespace comonad

#include "comonad/cokleisli.hpp"
