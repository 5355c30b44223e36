/*
 * Represents a computation as a function that takes the rest of the program, a continuation, and
 * returns the final answer in M. Nothing runs until runContT is given that continuation; bind
 * builds a longer chain by nesting one continuation in another. Mapping, pure and bind ask nothing
 * of M, and just lift and evalContT use its monad.
 */
#pragma once
// ContT: a computation in continuation-passing style with final answer of type R.
#include <functional>
#include <utility>

#include "base/trans/class.hpp"

namespace base {

template <class R, class M, class A>
struct ContT {
  std::function<App<M, R>(const std::function<App<M, R>(const A&)>&)> runContT;
};
template <class R, class M>
struct ContTF {
  using inner = M;
  template <class A>
  using apply = ContT<R, M, A>;
};
template <class R, class M, class A>
struct TagTraits<ContT<R, M, A>> {
  using tag = ContTF<R, M>;
  using elem = A;
};

template <class R, class M>
struct Functor<ContTF<R, M>> : FunctorDefaults<ContTF<R, M>> {
  template <class Fn, class A>
  static ContT<R, M, Result<Fn&, const A&>> fmap(Fn&& f, const ContT<R, M, A>& x) {
    using B = Result<Fn&, const A&>;
    return {[f = std::decay_t<Fn>(std::forward<Fn>(f)), run = x.runContT](const std::function<App<M, R>(const B&)>& k) {
      // Control goes a, then f, then k: if run passes on 2 and f adds 1, k receives 3.
      return run([f, k](const A& a) mutable { return k(f(a)); });
    }};
  }
};
template <class R, class M>
struct Applicative<ContTF<R, M>> : ApplicativeDefaults<ContTF<R, M>> {
  template <class A>
  static ContT<R, M, std::decay_t<A>> pure(A&& x) {
    using V = std::decay_t<A>;
    return {[a = V(std::forward<A>(x))](const std::function<App<M, R>(const V&)>& k) { return k(a); }};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const ContT<R, M, A>& a, const ContT<R, M, B>& b) {
    return detail::liftA2ViaBind<ContTF<R, M>>(std::move(f), a, b);
  }
};
template <class R, class M>
struct Monad<ContTF<R, M>> : MonadDefaults<ContTF<R, M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const ContT<R, M, A>& m, K k) {
    using B = ElemOf<Result<K&, const A&>>;
    return {[k, run = m.runContT](const std::function<App<M, R>(const B&)>& c) {
      // The computation chosen by k(a) inherits the outer continuation c. If run never calls its
      // continuation, neither k nor c is reached, and run's own answer stands for the whole chain.
      return run([k, c](const A& a) mutable { return k(a).runContT(c); });
    }};
  }
};
template <class R, class M>
struct MonadTrans<ContTF<R, M>> {
  template <class MA>
  static ContT<R, M, ElemOf<MA>> lift(const MA& m) {
    using A = ElemOf<MA>;
    // M's own bind decides whether and how often k is called with a result of m.
    return {[m](const std::function<App<M, R>(const A&)>& k) { return Monad<M>::bind(m, k); }};
  }
};

/// Runs with the final continuation `return`.
template <class R, class M>
App<M, R> evalContT(const ContT<R, M, R>& m) {
  // The result type must equal the answer type R, since the result becomes the answer: pure(5)
  // gives M's return_ of 5.
  return m.runContT([](const R& r) { return Monad<M>::return_(r); });
}

}  // namespace base
