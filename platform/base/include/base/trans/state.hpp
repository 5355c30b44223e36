#pragma once
// StateT: a computation that threads a state of type S, in two variants. Evaluation is strict in
// C++, so the variant that takes its result pair apart on demand (`StateT`) and the one that
// takes it apart at once (`StrictStateT`) share one representation; the mode only keeps their
// types apart.
#include <functional>
#include <utility>

#include "base/trans/class.hpp"

namespace base {

/// The variant that takes its result pair (or triple) apart on demand.
struct OnDemandPairs {};
/// The variant that takes its result pair (or triple) apart at once.
struct AtOncePairs {};

/// Given a state, the computation of the pair (result, new state).
template <class Mode, class S, class M, class A>
struct BasicStateT {
  std::function<App<M, std::pair<A, S>>(const S&)> runStateT;
};
template <class Mode, class S, class M>
struct BasicStateTF {
  using inner = M;
  template <class A>
  using apply = BasicStateT<Mode, S, M, A>;
};
template <class Mode, class S, class M, class A>
struct TagTraits<BasicStateT<Mode, S, M, A>> {
  using tag = BasicStateTF<Mode, S, M>;
  using elem = A;
};
template <class S, class M, class A>
using StateT = BasicStateT<OnDemandPairs, S, M, A>;
template <class S, class M, class A>
using StrictStateT = BasicStateT<AtOncePairs, S, M, A>;
template <class S, class M>
using StateTF = BasicStateTF<OnDemandPairs, S, M>;
template <class S, class M>
using StrictStateTF = BasicStateTF<AtOncePairs, S, M>;

template <class Mode, class S, class M>
struct Functor<BasicStateTF<Mode, S, M>> : FunctorDefaults<BasicStateTF<Mode, S, M>> {
  template <class Fn, class A>
  static BasicStateT<Mode, S, M, Result<Fn&, const A&>> fmap(Fn&& f, const BasicStateT<Mode, S, M, A>& x) {
    return {[f = std::decay_t<Fn>(std::forward<Fn>(f)), run = x.runStateT](const S& s) {
      return Functor<M>::fmap([f](const std::pair<A, S>& p) mutable { return std::pair(f(p.first), p.second); },
                              run(s));
    }};
  }
};
template <class Mode, class S, class M>
struct Applicative<BasicStateTF<Mode, S, M>> : ApplicativeDefaults<BasicStateTF<Mode, S, M>> {
  template <class A>
  static BasicStateT<Mode, S, M, std::decay_t<A>> pure(A&& x) {
    return {[a = std::decay_t<A>(std::forward<A>(x))](const S& s) { return Monad<M>::return_(std::pair(a, s)); }};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const BasicStateT<Mode, S, M, A>& a, const BasicStateT<Mode, S, M, B>& b) {
    return detail::liftA2ViaBind<BasicStateTF<Mode, S, M>>(std::move(f), a, b);
  }
};
template <class Mode, class S, class M>
struct Monad<BasicStateTF<Mode, S, M>> : MonadDefaults<BasicStateTF<Mode, S, M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const BasicStateT<Mode, S, M, A>& m, K k) {
    return {[k, run = m.runStateT](const S& s) {
      return Monad<M>::bind(run(s), [k](const std::pair<A, S>& p) { return k(p.first).runStateT(p.second); });
    }};
  }
};
template <class Mode, class S, class M>
struct MonadTrans<BasicStateTF<Mode, S, M>> {
  template <class MA>
  static BasicStateT<Mode, S, M, ElemOf<MA>> lift(const MA& m) {
    using A = ElemOf<MA>;
    return {
        [m](const S& s) { return Monad<M>::bind(m, [s](const A& a) { return Monad<M>::return_(std::pair(a, s)); }); }};
  }
};

/// The state.
template <class TF, class S>
App<TF, S> get() {
  using M = typename TF::inner;
  return {[](const S& s) { return Monad<M>::return_(std::pair(s, s)); }};
}
/// Replaces the state.
template <class TF, class S>
App<TF, Unit> put(S s) {
  using M = typename TF::inner;
  return {[s = std::move(s)](const S&) { return Monad<M>::return_(std::pair(Unit{}, s)); }};
}

}  // namespace base
