/*
 * Builds computations as functions from the output so far to a result paired with just the newly
 * added output. Nothing runs until runAccumT gets a starting output; bind then shows each step
 * that start plus what earlier steps added. The start is left out of what bind returns, so a
 * caller who wants the total must append the two.
 */
#pragma once
// AccumT: a computation that adds to an output of monoid type W and can read everything
// accumulated before it.
#include <functional>
#include <utility>

#include "base/monoid.hpp"
#include "base/trans/class.hpp"

namespace base {

/// Given the output accumulated so far, the pair (result, output added).
template <class W, class M, class A>
struct AccumT {
  std::function<App<M, std::pair<A, W>>(const W&)> runAccumT;
};
template <class W, class M>
struct AccumTF {
  using inner = M;
  template <class A>
  using apply = AccumT<W, M, A>;
};
template <class W, class M, class A>
struct TagTraits<AccumT<W, M, A>> {
  using tag = AccumTF<W, M>;
  using elem = A;
};

template <class W, class M>
struct Functor<AccumTF<W, M>> : FunctorDefaults<AccumTF<W, M>> {
  template <class Fn, class A>
  static AccumT<W, M, Result<Fn&, const A&>> fmap(Fn&& f, const AccumT<W, M, A>& x) {
    return {[f = std::decay_t<Fn>(std::forward<Fn>(f)), run = x.runAccumT](const W& w) {
      // The output half passes through untouched, which is why this instance needs no monoid for
      // W.
      return Functor<M>::fmap([f](const std::pair<A, W>& p) mutable { return std::pair(f(p.first), p.second); },
                              run(w));
    }};
  }
};
template <class W, class M>
requires IsMonoid<W>
struct Applicative<AccumTF<W, M>> : ApplicativeDefaults<AccumTF<W, M>> {
  template <class A>
  static AccumT<W, M, std::decay_t<A>> pure(A&& x) {
    return {[a = std::decay_t<A>(std::forward<A>(x))](const W&) {
      // The empty output keeps pure neutral in bind, whether it comes before or after another
      // step.
      return Monad<M>::return_(std::pair(a, Monoid<W>::mempty()));
    }};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const AccumT<W, M, A>& a, const AccumT<W, M, B>& b) {
    return detail::liftA2ViaBind<AccumTF<W, M>>(std::move(f), a, b);
  }
};
template <class W, class M>
requires IsMonoid<W>
struct Monad<AccumTF<W, M>> : MonadDefaults<AccumTF<W, M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const AccumT<W, M, A>& m, K k) {
    using B = ElemOf<Result<K&, const A&>>;
    return {[k, run = m.runAccumT](const W& w) {
      return Monad<M>::bind(run(w), [k, w](const std::pair<A, W>& p) mutable {
        W added = p.second;
        // Order matters when mappend is not commutative. With strings, w = "a" and a first step
        // adding "b", the next step reads "ab"; if it adds "c", the pair carries "bc", without the
        // "a".
        return Monad<M>::bind(k(p.first).runAccumT(Monoid<W>::mappend(w, added)), [added](const std::pair<B, W>& q) {
          return Monad<M>::return_(std::pair(q.first, Monoid<W>::mappend(added, q.second)));
        });
      });
    }};
  }
};
template <class W, class M>
requires IsMonoid<W>
struct MonadTrans<AccumTF<W, M>> {
  template <class MA>
  static AccumT<W, M, ElemOf<MA>> lift(const MA& m) {
    using A = ElemOf<MA>;
    // m has no way to read the output so far, so the argument is ignored.
    return {[m](const W&) {
      return Monad<M>::bind(m, [](const A& a) { return Monad<M>::return_(std::pair(a, Monoid<W>::mempty())); });
    }};
  }
};

}  // namespace base
