/*
 * Wraps a computation in M without changing it. fmap, liftA2 and bind unwrap their arguments, hand
 * them to M's own operation and wrap the outcome again, so no effect is added, and pure and lift
 * start from a computation in M.
 */
#pragma once
// IdentityT: the transformer that adds nothing; a wrapped computation seen as a transformer.
#include <utility>

#include "base/trans/class.hpp"

namespace base {

template <class M, class A>
struct IdentityT {
  App<M, A> runIdentityT;
};
// The type with its element left out, which the instances below are keyed on; apply puts an
// element back.
template <class M>
struct IdentityTF {
  using inner = M;
  template <class A>
  using apply = IdentityT<M, A>;
};
template <class M, class A>
struct TagTraits<IdentityT<M, A>> {
  using tag = IdentityTF<M>;
  using elem = A;
};

template <class M>
struct Functor<IdentityTF<M>> : FunctorDefaults<IdentityTF<M>> {
  template <class Fn, class A>
  static IdentityT<M, Result<Fn&, const A&>> fmap(Fn&& f, const IdentityT<M, A>& x) {
    return {Functor<M>::fmap(std::forward<Fn>(f), x.runIdentityT)};
  }
};
template <class M>
struct Applicative<IdentityTF<M>> : ApplicativeDefaults<IdentityTF<M>> {
  template <class A>
  static IdentityT<M, std::decay_t<A>> pure(A&& x) {
    return {Applicative<M>::pure(std::forward<A>(x))};
  }
  template <class Fn, class A, class B>
  static IdentityT<M, Result<Fn&, const A&, const B&>> liftA2(Fn f, const IdentityT<M, A>& a,
                                                              const IdentityT<M, B>& b) {
    return {Applicative<M>::liftA2(std::move(f), a.runIdentityT, b.runIdentityT)};
  }
};
template <class M>
struct Monad<IdentityTF<M>> : MonadDefaults<IdentityTF<M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const IdentityT<M, A>& m, K k) {
    // k returns an IdentityT but M's bind needs a plain M computation, so the lambda unwraps it.
    // It is mutable so that a k with a non-const call operator works too.
    return {Monad<M>::bind(m.runIdentityT, [k](const A& a) mutable { return k(a).runIdentityT; })};
  }
};
template <class M>
struct MonadTrans<IdentityTF<M>> {
  template <class MA>
  static IdentityT<M, ElemOf<MA>> lift(const MA& m) {
    return {m};
  }
};

}  // namespace base
