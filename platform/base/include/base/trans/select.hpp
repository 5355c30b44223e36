/*
 * Models a choice as a function that receives a ranking and returns the chosen value in M. fmap
 * and bind turn a ranking of their own results into one for the inner computation, so an earlier
 * choice is made with the final ranking in view. pure and lift have a single outcome and ignore
 * the ranking.
 */
#pragma once
// SelectT: a selection computation; given a way to rank candidates (a function to an answer of
// type R), it picks one.
#include <functional>
#include <utility>

#include "base/trans/class.hpp"

namespace base {

template <class R, class M, class A>
struct SelectT {
  std::function<App<M, A>(const std::function<App<M, R>(const A&)>&)> runSelectT;
};
template <class R, class M>
struct SelectTF {
  using inner = M;
  template <class A>
  using apply = SelectT<R, M, A>;
};
template <class R, class M, class A>
struct TagTraits<SelectT<R, M, A>> {
  using tag = SelectTF<R, M>;
  using elem = A;
};

template <class R, class M>
struct Functor<SelectTF<R, M>> : FunctorDefaults<SelectTF<R, M>> {
  template <class Fn, class A>
  static SelectT<R, M, Result<Fn&, const A&>> fmap(Fn&& f, const SelectT<R, M, A>& x) {
    using B = Result<Fn&, const A&>;
    return {[f = std::decay_t<Fn>(std::forward<Fn>(f)),
             run = x.runSelectT](const std::function<App<M, R>(const B&)>& k) mutable {
      // x can rank only its own A values, so the lambda scores each by the rank of f(a); f is then
      // applied once more to the value picked.
      return Functor<M>::fmap(f, run([f, k](const A& a) mutable { return k(f(a)); }));
    }};
  }
};
template <class R, class M>
struct Applicative<SelectTF<R, M>> : ApplicativeDefaults<SelectTF<R, M>> {
  template <class A>
  static SelectT<R, M, std::decay_t<A>> pure(A&& x) {
    using V = std::decay_t<A>;
    return {[a = V(std::forward<A>(x))](const std::function<App<M, R>(const V&)>&) { return Monad<M>::return_(a); }};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const SelectT<R, M, A>& a, const SelectT<R, M, B>& b) {
    return detail::liftA2ViaBind<SelectTF<R, M>>(std::move(f), a, b);
  }
};
/// `m >>= f`: m chooses x by ranking each candidate with the rest of the computation after it.
template <class R, class M>
struct Monad<SelectTF<R, M>> : MonadDefaults<SelectTF<R, M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const SelectT<R, M, A>& m, K k) {
    using B = ElemOf<Result<K&, const A&>>;
    return {[k, run = m.runSelectT](const std::function<App<M, R>(const B&)>& rank) {
      std::function<App<M, B>(const A&)> h = [k, rank](const A& x) mutable { return k(x).runSelectT(rank); };
      // h runs while candidates are ranked and again for the chosen one, so k's effects in M can
      // occur more than once. Say m picks the higher-ranked of 1 and 2, k(x) gives 10 - x and the
      // rank is the value itself: 1 scores 9, 2 scores 8, so m picks 1 and the result is 9.
      return Monad<M>::bind(run([h, rank](const A& x) { return Monad<M>::bind(h(x), rank); }), h);
    }};
  }
};
template <class R, class M>
struct MonadTrans<SelectTF<R, M>> {
  template <class MA>
  static SelectT<R, M, ElemOf<MA>> lift(const MA& m) {
    using A = ElemOf<MA>;
    return {[m](const std::function<App<M, R>(const A&)>&) { return m; }};
  }
};

}  // namespace base
