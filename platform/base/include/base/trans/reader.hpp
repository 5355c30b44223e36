/*
 * Represents a computation as a function from the environment to a computation in M. bind and
 * liftA2 pass the same environment to both parts, while pure and lift ignore it. ask brings the
 * environment into the chain as an ordinary value.
 */
#pragma once
// ReaderT: a computation that reads a fixed environment of type R.
#include <functional>
#include <utility>

#include "base/trans/class.hpp"

namespace base {

template <class R, class M, class A>
struct ReaderT {
  std::function<App<M, A>(const R&)> runReaderT;
};
template <class R, class M>
struct ReaderTF {
  using inner = M;
  template <class A>
  using apply = ReaderT<R, M, A>;
};
template <class R, class M, class A>
struct TagTraits<ReaderT<R, M, A>> {
  using tag = ReaderTF<R, M>;
  using elem = A;
};

template <class R, class M>
struct Functor<ReaderTF<R, M>> : FunctorDefaults<ReaderTF<R, M>> {
  template <class Fn, class A>
  static ReaderT<R, M, Result<Fn&, const A&>> fmap(Fn&& f, const ReaderT<R, M, A>& x) {
    // mutable keeps the stored f a non-const lvalue, in line with the Result<Fn&, const A&> in the
    // return type.
    return {[f = std::decay_t<Fn>(std::forward<Fn>(f)), run = x.runReaderT](const R& r) mutable {
      return Functor<M>::fmap(f, run(r));
    }};
  }
};
template <class R, class M>
struct Applicative<ReaderTF<R, M>> : ApplicativeDefaults<ReaderTF<R, M>> {
  template <class A>
  static ReaderT<R, M, std::decay_t<A>> pure(A&& x) {
    return {[m = Applicative<M>::pure(std::forward<A>(x))](const R&) { return m; }};
  }
  template <class Fn, class A, class B>
  static ReaderT<R, M, Result<Fn&, const A&, const B&>> liftA2(Fn f, const ReaderT<R, M, A>& a,
                                                               const ReaderT<R, M, B>& b) {
    return {[f, ra = a.runReaderT, rb = b.runReaderT](const R& r) { return Applicative<M>::liftA2(f, ra(r), rb(r)); }};
  }
};
template <class R, class M>
struct Monad<ReaderTF<R, M>> : MonadDefaults<ReaderTF<R, M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const ReaderT<R, M, A>& m, K k) {
    return {[k, run = m.runReaderT](const R& r) {
      // r is captured by copy because M's bind may keep this lambda and call it after the
      // reference has gone, as when M is itself built on functions. k is const here, so its call
      // operator must be const.
      return Monad<M>::bind(run(r), [k, r](const A& a) { return k(a).runReaderT(r); });
    }};
  }
};
template <class R, class M>
struct MonadTrans<ReaderTF<R, M>> {
  template <class MA>
  static ReaderT<R, M, ElemOf<MA>> lift(const MA& m) {
    return {[m](const R&) { return m; }};
  }
};

/// The environment.
template <class M, class R>
ReaderT<R, M, R> ask() {
  // Neither M nor R can be deduced from a call, so both must be named, as in ask<M, R>().
  return {[](const R& r) { return Monad<M>::return_(r); }};
}

}  // namespace base
