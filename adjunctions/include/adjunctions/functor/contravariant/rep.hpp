#pragma once
// Contravariant representable functors: consumer types f for which a consumer of a and a function
// from a to the fixed answer type Rep f carry the same information. A separate interface from the
// covariant Representable; it shares nothing with it but its name.
//
// Slots, in order: the Contravariant table of the same tag, `tabulate` (the input type named),
// `index`, `contramapWithRep` (default: tabulate of x -> either the given consumer's answer at a
// (Left a) or r itself (Right r)).
#include <concepts>
#include <utility>

#include "base/contravariant.hpp"
#include "base/generic1.hpp"
#include "base/hkt.hpp"
#include "base/prelude.hpp"
#include "base/product.hpp"

namespace adjunctions::functor::contravariant::rep {

/// The contravariant Representable table of a tag.
template <class F>
struct Representable;
/// The answer type of a contravariant representable tag.
template <class F>
using Rep = typename Representable<F>::Rep;

/// Defaults, written through `Self`.
template <class F, class Self = Representable<F>>
struct RepresentableDefaults {
  /// The superclass slot: the Contravariant table of the same tag.
  using contravariant_table = base::Contravariant<F>;
  /// The consumer that answers the given consumer's answer at a for Left a and r for Right r.
  template <class B, class Fn, class FA>
  static auto contramapWithRep(Fn h, const FA& c) {
    using R = typename Self::Rep;
    return Self::template tabulate<B>([h, c](const B& x) -> R {
      auto e = h(x);
      if (const auto* a = e.leftIf()) return Self::index(c, *a);
      return *e.rightIf();
    });
  }
};

namespace detail {
template <class F>
struct ProbeAnswer {
  Rep<F> operator()(const base::detail::Probe&) const;
};
}  // namespace detail

/// F is Contravariant and converts between consumers and functions to Rep<F>.
template <class F>
concept IsRepresentable = base::IsContravariant<F> &&
    requires(const base::App<F, base::detail::Probe>& c, const base::detail::Probe& a) {
  {
    Representable<F>::template tabulate<base::detail::Probe>(detail::ProbeAnswer<F>{})
    } -> std::same_as<base::App<F, base::detail::Probe>>;
  { Representable<F>::index(c, a) } -> std::same_as<Rep<F>>;
};

/// The consumer of A that answers h.
template <class F, class A, class Fn>
auto tabulate(Fn&& h) {
  return Representable<F>::template tabulate<A>(std::forward<Fn>(h));
}
/// c's answer at a.
template <class FA, class A>
auto index(const FA& c, const A& a) {
  return Representable<base::TagOf<FA>>::index(c, a);
}
/// c fed through h, short-cutting to the answer r where h gives Right r.
template <class B, class Fn, class FA>
auto contramapWithRep(Fn&& h, const FA& c) {
  return Representable<base::TagOf<FA>>::template contramapWithRep<B>(std::forward<Fn>(h), c);
}
/// `contramapRep g c`: the consumer that first applies g.
template <class A, class Fn, class FA>
auto contramapRep(Fn g, const FA& c) {
  using F = base::TagOf<FA>;
  return Representable<F>::template tabulate<A>([g, c](const A& x) { return Representable<F>::index(c, g(x)); });
}

template <class R>
struct Representable<base::OpF<R>> : RepresentableDefaults<base::OpF<R>> {
  using Rep = R;
  template <class A, class Fn>
  static base::Op<R, A> tabulate(Fn h) {
    return {std::move(h)};
  }
  template <class A>
  static R index(const base::Op<R, A>& c, const A& a) {
    return c.getOp(a);
  }
};
template <>
struct Representable<base::PredicateF> : RepresentableDefaults<base::PredicateF> {
  using Rep = bool;
  template <class A, class Fn>
  static base::Predicate<A> tabulate(Fn h) {
    return {std::move(h)};
  }
  template <class A>
  static bool index(const base::Predicate<A>& c, const A& a) {
    return c.getPredicate(a);
  }
};
/// No input is looked at; the answer is always the unit.
template <>
struct Representable<base::ProxyF> : RepresentableDefaults<base::ProxyF> {
  using Rep = base::Unit;
  template <class A, class Fn>
  static base::Proxy<A> tabulate(Fn) {
    return {};
  }
  template <class A>
  static base::Unit index(const base::Proxy<A>&, const A&) {
    return base::unit;
  }
  template <class B, class Fn, class A>
  static base::Proxy<B> contramapWithRep(Fn, const base::Proxy<A>&) {
    return {};
  }
};
template <>
struct Representable<base::U1F> : RepresentableDefaults<base::U1F> {
  using Rep = base::Unit;
  template <class A, class Fn>
  static base::U1<A> tabulate(Fn) {
    return {};
  }
  template <class A>
  static base::Unit index(const base::U1<A>&, const A&) {
    return base::unit;
  }
  template <class B, class Fn, class A>
  static base::U1<B> contramapWithRep(Fn, const base::U1<A>&) {
    return {};
  }
};

namespace detail {
/// Products of two consumers: the answer is the pair of both answers.
template <class F, class G, template <class, class, class> class P, class PF>
struct ProductRep : RepresentableDefaults<PF> {
  using Rep = std::pair<typename Representable<F>::Rep, typename Representable<G>::Rep>;
  template <class A, class Fn>
  static P<F, G, A> tabulate(Fn h) {
    return {Representable<F>::template tabulate<A>([h](const A& x) { return h(x).first; }),
            Representable<G>::template tabulate<A>([h](const A& x) { return h(x).second; })};
  }
  template <class A>
  static Rep index(const P<F, G, A>& c, const A& a) {
    return Rep(Representable<F>::index(c.first, a), Representable<G>::index(c.second, a));
  }
  /// Each side short-cuts to its own component of a Right answer.
  template <class B, class Fn, class A>
  static P<F, G, B> contramapWithRep(Fn h, const P<F, G, A>& c) {
    using RF = typename Representable<F>::Rep;
    using RG = typename Representable<G>::Rep;
    auto l = Representable<F>::template contramapWithRep<B>(
        [h](const B& x) -> base::Either<A, RF> {
          auto e = h(x);
          if (const A* a = e.leftIf()) return base::Left(*a);
          return base::Right(e.rightIf()->first);
        },
        c.first);
    auto r = Representable<G>::template contramapWithRep<B>(
        [h](const B& x) -> base::Either<A, RG> {
          auto e = h(x);
          if (const A* a = e.leftIf()) return base::Left(*a);
          return base::Right(e.rightIf()->second);
        },
        c.second);
    return {std::move(l), std::move(r)};
  }
};
}  // namespace detail

template <class F, class G>
requires IsRepresentable<F> && IsRepresentable<G>
struct Representable<base::functor::ProductF<F, G>>
    : detail::ProductRep<F, G, base::functor::Product, base::functor::ProductF<F, G>> {
};
template <class F, class G>
requires IsRepresentable<F> && IsRepresentable<G>
struct Representable<base::Product1F<F, G>> : detail::ProductRep<F, G, base::Product1, base::Product1F<F, G>> {
};

}  // namespace adjunctions::functor::contravariant::rep
