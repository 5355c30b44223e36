/*
 * Pairs a result with an output and joins outputs along a chain of computations. BasicWriterT
 * holds the M computation itself, with just its own output, and liftA2 and bind join two outputs
 * with mappend. CPSWriterT is a function of the output so far, so its bind hands the growing
 * output from step to step without calling mappend. Such a function needs a starting value, which
 * runWriterT supplies as the empty output.
 */
#pragma once
// WriterT: a computation that adds to an output of monoid type W, in three variants: the result
// pair taken apart on demand (`WriterT`) or at once (`StrictWriterT`), one representation in C++,
// and the continuation-passing form (`CPSWriterT`) that carries the output so far.
#include <functional>
#include <utility>

#include "base/monoid.hpp"
#include "base/trans/class.hpp"
#include "base/trans/state.hpp"

namespace base {

/// The computation of the pair (result, output).
template <class Mode, class W, class M, class A>
struct BasicWriterT {
  App<M, std::pair<A, W>> runWriterT;
};
template <class Mode, class W, class M>
struct BasicWriterTF {
  using inner = M;
  template <class A>
  using apply = BasicWriterT<Mode, W, M, A>;
};
template <class Mode, class W, class M, class A>
struct TagTraits<BasicWriterT<Mode, W, M, A>> {
  using tag = BasicWriterTF<Mode, W, M>;
  using elem = A;
};
template <class W, class M, class A>
using WriterT = BasicWriterT<OnDemandPairs, W, M, A>;
template <class W, class M, class A>
using StrictWriterT = BasicWriterT<AtOncePairs, W, M, A>;
template <class W, class M>
using WriterTF = BasicWriterTF<OnDemandPairs, W, M>;
template <class W, class M>
using StrictWriterTF = BasicWriterTF<AtOncePairs, W, M>;

template <class Mode, class W, class M>
struct Functor<BasicWriterTF<Mode, W, M>> : FunctorDefaults<BasicWriterTF<Mode, W, M>> {
  template <class Fn, class A>
  static BasicWriterT<Mode, W, M, Result<Fn&, const A&>> fmap(Fn&& f, const BasicWriterT<Mode, W, M, A>& x) {
    return {Functor<M>::fmap([f = std::decay_t<Fn>(std::forward<Fn>(f))](
                                 const std::pair<A, W>& p) mutable { return std::pair(f(p.first), p.second); },
                             x.runWriterT)};
  }
};
template <class Mode, class W, class M>
requires IsMonoid<W>
struct Applicative<BasicWriterTF<Mode, W, M>> : ApplicativeDefaults<BasicWriterTF<Mode, W, M>> {
  template <class A>
  static BasicWriterT<Mode, W, M, std::decay_t<A>> pure(A&& x) {
    // The empty output makes pure add nothing when liftA2 or bind joins it to another.
    return {Applicative<M>::pure(std::pair(std::decay_t<A>(std::forward<A>(x)), Monoid<W>::mempty()))};
  }
  template <class Fn, class A, class B>
  static BasicWriterT<Mode, W, M, Result<Fn&, const A&, const B&>> liftA2(Fn f, const BasicWriterT<Mode, W, M, A>& a,
                                                                          const BasicWriterT<Mode, W, M, B>& b) {
    // Uses M's own liftA2, so M's way of combining two computations is kept and M's bind is not
    // needed.
    return {Applicative<M>::liftA2(
        [f](const std::pair<A, W>& x, const std::pair<B, W>& y) mutable {
          return std::pair(f(x.first, y.first), Monoid<W>::mappend(x.second, y.second));
        },
        a.runWriterT, b.runWriterT)};
  }
};
template <class Mode, class W, class M>
requires IsMonoid<W>
struct Monad<BasicWriterTF<Mode, W, M>> : MonadDefaults<BasicWriterTF<Mode, W, M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const BasicWriterT<Mode, W, M, A>& m, K k) {
    using B = ElemOf<Result<K&, const A&>>;
    return {Monad<M>::bind(m.runWriterT, [k](const std::pair<A, W>& p) mutable {
      // Copied because p is a reference and the inner lambda may be called after p has gone.
      W w = p.second;
      return Monad<M>::bind(k(p.first).runWriterT, [w](const std::pair<B, W>& q) {
        // The earlier output goes on the left. With strings joined by concatenation, "ab" from m
        // and "c" from k's computation give "abc"; the other way round would give "cab".
        return Monad<M>::return_(std::pair(q.first, Monoid<W>::mappend(w, q.second)));
      });
    })};
  }
};
template <class Mode, class W, class M>
requires IsMonoid<W>
struct MonadTrans<BasicWriterTF<Mode, W, M>> {
  template <class MA>
  static BasicWriterT<Mode, W, M, ElemOf<MA>> lift(const MA& m) {
    using A = ElemOf<MA>;
    return {Monad<M>::bind(m, [](const A& a) { return Monad<M>::return_(std::pair(a, Monoid<W>::mempty())); })};
  }
};

/// Adds w to the output.
template <class TF, class W>
App<TF, Unit> tell(W w) {
  using M = typename TF::inner;
  // The pair goes straight into the wrapper, so TF must be a tag whose wrapper holds an M
  // computation of a pair, such as WriterTF. W is deduced from the argument: pass a value of the
  // tag's own output type, or name W too.
  return {Monad<M>::return_(std::pair(Unit{}, std::move(w)))};
}

/// The continuation-passing writer: given the output so far, the pair (result, output after).
template <class W, class M, class A>
struct CPSWriterT {
  // The W returned must contain the W passed in, because bind takes it as the whole output up to
  // that point.
  std::function<App<M, std::pair<A, W>>(const W&)> unWriterT;
};
template <class W, class M>
struct CPSWriterTF {
  using inner = M;
  template <class A>
  using apply = CPSWriterT<W, M, A>;
};
template <class W, class M, class A>
struct TagTraits<CPSWriterT<W, M, A>> {
  using tag = CPSWriterTF<W, M>;
  using elem = A;
};

template <class W, class M>
struct Functor<CPSWriterTF<W, M>> : FunctorDefaults<CPSWriterTF<W, M>> {
  template <class Fn, class A>
  static CPSWriterT<W, M, Result<Fn&, const A&>> fmap(Fn&& f, const CPSWriterT<W, M, A>& x) {
    return {[f = std::decay_t<Fn>(std::forward<Fn>(f)), run = x.unWriterT](const W& w) {
      return Functor<M>::fmap([f](const std::pair<A, W>& p) mutable { return std::pair(f(p.first), p.second); },
                              run(w));
    }};
  }
};
template <class W, class M>
struct Applicative<CPSWriterTF<W, M>> : ApplicativeDefaults<CPSWriterTF<W, M>> {
  template <class A>
  static CPSWriterT<W, M, std::decay_t<A>> pure(A&& x) {
    // w is handed back untouched; returning an empty output here would discard what earlier steps
    // had added.
    return {[a = std::decay_t<A>(std::forward<A>(x))](const W& w) { return Monad<M>::return_(std::pair(a, w)); }};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const CPSWriterT<W, M, A>& a, const CPSWriterT<W, M, B>& b) {
    // b has to start from the output that a returns, which bind passes on. Joining two separate
    // runs from the same w would put w in the output twice.
    return detail::liftA2ViaBind<CPSWriterTF<W, M>>(std::move(f), a, b);
  }
};
template <class W, class M>
struct Monad<CPSWriterTF<W, M>> : MonadDefaults<CPSWriterTF<W, M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const CPSWriterT<W, M, A>& m, K k) {
    return {[k, run = m.unWriterT](const W& w) {
      // If w is "ab" and m appends "c", k's computation starts from "abc", and the output it
      // returns is that of the whole chain, with nothing left to join. k is const here, so its
      // call operator must be const.
      return Monad<M>::bind(run(w), [k](const std::pair<A, W>& p) { return k(p.first).unWriterT(p.second); });
    }};
  }
};
template <class W, class M>
struct MonadTrans<CPSWriterTF<W, M>> {
  template <class MA>
  static CPSWriterT<W, M, ElemOf<MA>> lift(const MA& m) {
    using A = ElemOf<MA>;
    return {
        [m](const W& w) { return Monad<M>::bind(m, [w](const A& a) { return Monad<M>::return_(std::pair(a, w)); }); }};
  }
};

/// Runs a continuation-passing writer from the empty output.
template <class W, class M, class A>
App<M, std::pair<A, W>> runWriterT(const CPSWriterT<W, M, A>& m) {
  // The instances of CPSWriterTF above do not use Monoid<W>; it is needed here for the start. Any
  // other starting value would show up in the final output.
  return m.unWriterT(Monoid<W>::mempty());
}

}  // namespace base
