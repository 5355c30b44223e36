#pragma once
// Cokleisli arrows: functions that read a whole comonad value and produce one plain value.
// Functor, Applicative and Monad act on the result and never inspect `w`; the category and
// arrow operations use the comonad (composition runs the first arrow at every position with
// `extend` before the second reads the result).
//
// The arrow vocabulary is written here as free functions: `id` and `compose` (`.`), `arr`,
// `first`, `second`, `split` (`***`), `fanout` (`&&&`), `app`, `left`, `right`, `choose`
// (`+++`), `fanin` (`|||`), `loop`.
#include <functional>
#include <utility>

#include "base/applicative.hpp"
#include "base/functor.hpp"
#include "base/lazy.hpp"
#include "base/monad.hpp"
#include "base/prelude.hpp"
#include "comonad/class.hpp"

namespace comonad {

/// `Cokleisli w a b`: a function from a whole context `w a` to one b.
template <class W, class A, class B>
struct Cokleisli {
  std::function<B(const base::App<W, A>&)> runCokleisli;
};
/// The tag of Cokleisli<W, A, B> in B.
template <class W, class A>
struct CokleisliF {
  template <class B>
  using apply = Cokleisli<W, A, B>;
};

/// The wrapped function, unchanged.
template <class W, class A, class B>
const std::function<B(const base::App<W, A>&)>& runCokleisli(const Cokleisli<W, A, B>& p) {
  return p.runCokleisli;
}

}  // namespace comonad

template <class W, class A, class B>
struct base::TagTraits<comonad::Cokleisli<W, A, B>> {
  using tag = comonad::CokleisliF<W, A>;
  using elem = B;
};

namespace base {

template <class W, class A>
struct Functor<comonad::CokleisliF<W, A>> : FunctorDefaults<comonad::CokleisliF<W, A>> {
  template <class Fn, class B>
  static comonad::Cokleisli<W, A, Result<Fn&, const B&>> fmap(Fn&& f, const comonad::Cokleisli<W, A, B>& p) {
    return {[f = std::decay_t<Fn>(std::forward<Fn>(f)), g = p.runCokleisli](const App<W, A>& w) mutable {
      return f(g(w));
    }};
  }
  /// Ignores the input entirely.
  template <class C, class B>
  static comonad::Cokleisli<W, A, C> replaceWith(const C& x, const comonad::Cokleisli<W, A, B>&) {
    return {[x](const App<W, A>&) { return x; }};
  }
};

template <class W, class A>
struct Applicative<comonad::CokleisliF<W, A>> : ApplicativeDefaults<comonad::CokleisliF<W, A>> {
  template <class X>
  static comonad::Cokleisli<W, A, std::decay_t<X>> pure(X&& x) {
    return {[x = std::decay_t<X>(std::forward<X>(x))](const App<W, A>&) { return x; }};
  }
  template <class Fn, class B>
  static comonad::Cokleisli<W, A, Result<const Fn&, const B&>> ap(const comonad::Cokleisli<W, A, Fn>& p,
                                                                  const comonad::Cokleisli<W, A, B>& q) {
    return {[f = p.runCokleisli, g = q.runCokleisli](const App<W, A>& w) { return f(w)(g(w)); }};
  }
  template <class Fn, class B, class C>
  static comonad::Cokleisli<W, A, Result<Fn&, const B&, const C&>> liftA2(Fn f, const comonad::Cokleisli<W, A, B>& p,
                                                                          const comonad::Cokleisli<W, A, C>& q) {
    return {[f, g = p.runCokleisli, h = q.runCokleisli](const App<W, A>& w) mutable { return f(g(w), h(w)); }};
  }
  template <class B, class C>
  static comonad::Cokleisli<W, A, C> apRight(const comonad::Cokleisli<W, A, B>&, const comonad::Cokleisli<W, A, C>& q) {
    return q;
  }
  template <class B, class C>
  static comonad::Cokleisli<W, A, B> apLeft(const comonad::Cokleisli<W, A, B>& p, const comonad::Cokleisli<W, A, C>&) {
    return p;
  }
};

template <class W, class A>
struct Monad<comonad::CokleisliF<W, A>> : MonadDefaults<comonad::CokleisliF<W, A>> {
  /// The arrow chosen by `k` runs on the same input as `p`.
  template <class B, class K>
  static auto bind(const comonad::Cokleisli<W, A, B>& p, K k) {
    using C = ElemOf<Result<K&, const B&>>;
    return comonad::Cokleisli<W, A, C>{
        [g = p.runCokleisli, k](const App<W, A>& w) mutable { return k(g(w)).runCokleisli(w); }};
  }
};

}  // namespace base

namespace comonad {

/// The category identity: `extract`.
template <class W, class A>
Cokleisli<W, A, A> id() {
  return {[](const base::App<W, A>& w) { return Comonad<W>::extract(w); }};
}
/// `p . q`: q at every position, then p on the result.
template <class W, class A, class B, class C>
Cokleisli<W, A, C> compose(const Cokleisli<W, B, C>& p, const Cokleisli<W, A, B>& q) {
  return {[f = p.runCokleisli, g = q.runCokleisli](const base::App<W, A>& w) { return f(Comonad<W>::extend(g, w)); }};
}
/// `arr f`: f on the focused element.
template <class W, class A, class Fn>
Cokleisli<W, A, base::Result<Fn&, const A&>> arr(Fn f) {
  return {[f](const base::App<W, A>& w) mutable { return f(Comonad<W>::extract(w)); }};
}
/// `p *** q` over a comonad of pairs.
template <class W, class A, class B, class C, class D>
Cokleisli<W, std::pair<A, C>, std::pair<B, D>> split(const Cokleisli<W, A, B>& p, const Cokleisli<W, C, D>& q) {
  return {[f = p.runCokleisli, g = q.runCokleisli](const base::App<W, std::pair<A, C>>& w) {
    return std::pair<B, D>(f(base::Functor<W>::fmap([](const std::pair<A, C>& x) { return x.first; }, w)),
                           g(base::Functor<W>::fmap([](const std::pair<A, C>& x) { return x.second; }, w)));
  }};
}
/// `first p` = p *** id
template <class D, class W, class A, class B>
Cokleisli<W, std::pair<A, D>, std::pair<B, D>> first(const Cokleisli<W, A, B>& p) {
  return split(p, id<W, D>());
}
/// `second q` = id *** q
template <class D, class W, class A, class B>
Cokleisli<W, std::pair<D, A>, std::pair<D, B>> second(const Cokleisli<W, A, B>& q) {
  return split(id<W, D>(), q);
}
/// `p &&& q`: the input duplicated, then p *** q.
template <class W, class A, class B, class C>
Cokleisli<W, A, std::pair<B, C>> fanout(const Cokleisli<W, A, B>& p, const Cokleisli<W, A, C>& q) {
  return compose(split(p, q), arr<W, A>([](const A& a) { return std::pair<A, A>(a, a); }));
}
/// `app`: the arrow at the current position runs over the inputs at all positions.
template <class W, class A, class B>
Cokleisli<W, std::pair<Cokleisli<W, A, B>, A>, B> app() {
  using P = std::pair<Cokleisli<W, A, B>, A>;
  return {[](const base::App<W, P>& w) {
    return Comonad<W>::extract(w).first.runCokleisli(base::Functor<W>::fmap([](const P& x) { return x.second; }, w));
  }};
}
/// `left p`: at a focused Left b, p over the input with every element replaced by b (what the
/// construction through `app` computes); a focused Right d passes through.
template <class D, class W, class A, class B>
Cokleisli<W, base::Either<A, D>, base::Either<B, D>> left(const Cokleisli<W, A, B>& p) {
  return {[f = p.runCokleisli](const base::App<W, base::Either<A, D>>& w) -> base::Either<B, D> {
    base::Either<A, D> e = Comonad<W>::extract(w);
    if (const A* b = e.leftIf())
      return base::Left(f(base::Functor<W>::fmap([b = *b](const base::Either<A, D>&) { return b; }, w)));
    return base::Right(*e.rightIf());
  }};
}
namespace detail {
template <class X, class Y>
base::Either<Y, X> mirror(const base::Either<X, Y>& e) {
  if (const X* x = e.leftIf()) return base::Right(*x);
  return base::Left(*e.rightIf());
}
}  // namespace detail
/// `p +++ q` = left p >>> arr mirror >>> left q >>> arr mirror
template <class W, class A, class B, class C, class D>
Cokleisli<W, base::Either<A, C>, base::Either<B, D>> choose(const Cokleisli<W, A, B>& p, const Cokleisli<W, C, D>& q) {
  auto step1 = left<C>(p);  // Either A C -> Either B C
  auto step2 = arr<W, base::Either<B, C>>([](const base::Either<B, C>& e) { return detail::mirror(e); });
  auto step3 = left<B>(q);  // Either C B -> Either D B
  auto step4 = arr<W, base::Either<D, B>>([](const base::Either<D, B>& e) { return detail::mirror(e); });
  return compose(step4, compose(step3, compose(step2, step1)));
}
/// `right q` = id +++ q
template <class D, class W, class A, class B>
Cokleisli<W, base::Either<D, A>, base::Either<D, B>> right(const Cokleisli<W, A, B>& q) {
  return choose(id<W, D>(), q);
}
/// `p ||| q` = (p +++ q) >>> arr untag
template <class W, class A, class B, class C>
Cokleisli<W, base::Either<A, C>, B> fanin(const Cokleisli<W, A, B>& p, const Cokleisli<W, C, B>& q) {
  auto untag =
      arr<W, base::Either<B, B>>([](const base::Either<B, B>& e) { return e.isLeft() ? *e.leftIf() : *e.rightIf(); });
  return compose(untag, choose(p, q));
}

/// How `loop` reads the pending feedback: for each comonad it can support, a value of the
/// feedback components (each a Lazy) whose shape is known without demanding the feedback.
template <class W>
struct LoopFeedback;
template <>
struct LoopFeedback<base::IdentityF> {
  template <class B, class D>
  static base::Identity<base::Lazy<D>> spread(const base::Lazy<base::Identity<std::pair<B, base::Lazy<D>>>>& wb) {
    return {base::Lazy<D>([wb] { return wb.force().runIdentity.second.force(); })};
  }
};
template <class M>
struct LoopFeedback<base::FunctionF<M>> {
  template <class B, class D>
  static std::function<base::Lazy<D>(M)> spread(const base::Lazy<std::function<std::pair<B, base::Lazy<D>>(M)>>& wb) {
    return [wb](M m) { return base::Lazy<D>([wb, m] { return wb.force()(m).second.force(); }); };
  }
};

/// `loop p`: the feedback is the second component of p's own output at every position, tied
/// through `wfix`. It is a Lazy so that p can place it in its output without demanding it.
template <class W, class A, class B, class D>
requires IsComonadApply<W> && requires { sizeof(LoopFeedback<W>); }
Cokleisli<W, A, B> loop(const Cokleisli<W, std::pair<A, base::Lazy<D>>, std::pair<B, base::Lazy<D>>>& p) {
  using Out = std::pair<B, base::Lazy<D>>;
  using Step = WfixFn<W, Out>;
  return {[f = p.runCokleisli](const base::App<W, A>& w) {
    auto steps = Comonad<W>::extend(
        [f](const base::App<W, A>& wa) {
          return Step([f, wa](const base::Lazy<base::App<W, Out>>& wb) {
            auto pairUp = base::Functor<W>::fmap(
                [](const A& a) { return [a](const base::Lazy<D>& d) { return std::pair<A, base::Lazy<D>>(a, d); }; },
                wa);
            return f(ComonadApply<W>::apW(pairUp, LoopFeedback<W>::template spread<B, D>(wb)));
          });
        },
        w);
    return wfix<W, Out>(steps).first;
  }};
}

}  // namespace comonad
