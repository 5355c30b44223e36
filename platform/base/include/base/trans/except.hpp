/*
 * Keeps failure as an ordinary Left value inside M, so M itself need not know about errors. Unlike
 * a function-based transformer, runExceptT is directly a computation of M. Bind looks at each
 * result: a Right feeds the next step, while a Left skips it and becomes the outcome.
 */
#pragma once
// ExceptT: a computation that may end with an error value of type E; the error ends the chain.
#include <utility>

#include "base/trans/class.hpp"

namespace base {

template <class E, class M, class A>
struct ExceptT {
  App<M, Either<E, A>> runExceptT;
};
template <class E, class M>
struct ExceptTF {
  using inner = M;
  template <class A>
  using apply = ExceptT<E, M, A>;
};
template <class E, class M, class A>
struct TagTraits<ExceptT<E, M, A>> {
  using tag = ExceptTF<E, M>;
  using elem = A;
};

template <class E, class M>
struct Functor<ExceptTF<E, M>> : FunctorDefaults<ExceptTF<E, M>> {
  template <class Fn, class A>
  static ExceptT<E, M, Result<Fn&, const A&>> fmap(Fn&& f, const ExceptT<E, M, A>& x) {
    // Two levels are mapped: M's fmap reaches the Either, and the Either's fmap applies f to a
    // Right and keeps a Left as it is.
    return {Functor<M>::fmap([f = std::decay_t<Fn>(std::forward<Fn>(f))](
                                 const Either<E, A>& e) mutable { return Functor<EitherF<E>>::fmap(f, e); },
                             x.runExceptT)};
  }
};
template <class E, class M>
struct Applicative<ExceptTF<E, M>> : ApplicativeDefaults<ExceptTF<E, M>> {
  template <class A>
  static ExceptT<E, M, std::decay_t<A>> pure(A&& x) {
    return {Monad<M>::return_(Either<E, std::decay_t<A>>(Right(std::decay_t<A>(std::forward<A>(x)))))};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const ExceptT<E, M, A>& a, const ExceptT<E, M, B>& b) {
    // Since this goes through bind, a is examined first: if both sides would fail, the error of a
    // is the one reported and b is not reached.
    return detail::liftA2ViaBind<ExceptTF<E, M>>(std::move(f), a, b);
  }
};
template <class E, class M>
struct Monad<ExceptTF<E, M>> : MonadDefaults<ExceptTF<E, M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const ExceptT<E, M, A>& m, K k) {
    using B = ElemOf<Result<K&, const A&>>;
    return {Monad<M>::bind(m.runExceptT, [k](const Either<E, A>& e) mutable -> App<M, Either<E, B>> {
      // The error is wrapped again because Either<E, A> and Either<E, B> are different types when
      // k changes the result type.
      if (const E* l = e.leftIf()) return Monad<M>::return_(Either<E, B>(Left(*l)));
      return k(*e.rightIf()).runExceptT;
    })};
  }
};
template <class E, class M>
struct MonadTrans<ExceptTF<E, M>> {
  template <class MA>
  static ExceptT<E, M, ElemOf<MA>> lift(const MA& m) {
    using A = ElemOf<MA>;
    // Each result of m becomes a Right, so lifting by itself introduces no error of type E.
    return {Monad<M>::bind(m, [](const A& a) { return Monad<M>::return_(Either<E, A>(Right(a))); })};
  }
};

}  // namespace base
