/*
 * Combines reading, state and output over a monad M, as functions that return one triple. In
 * BasicRWST a step reports just its own output and bind joins the pieces with mappend, so W must
 * be a monoid. In CPSRWST the output so far goes in as an argument and comes back extended, so
 * bind merely threads it, and the monoid is needed by runRWST, which supplies the empty start. In
 * both forms bind gives its two steps the same environment, and the state leaving the first enters
 * the second.
 */
#pragma once
// RWST: a computation that reads an environment R, threads a state S and adds to an output of
// monoid type W, in three variants: the result triple taken apart on demand (`RWST`) or at once
// (`StrictRWST`), one representation in C++, and the continuation-passing form (`CPSRWST`) that
// carries the output so far.
#include <functional>
#include <tuple>
#include <utility>

#include "base/monoid.hpp"
#include "base/trans/class.hpp"
#include "base/trans/state.hpp"

namespace base {

/// Given the environment and a state, the triple (result, new state, output).
template <class Mode, class R, class W, class S, class M, class A>
struct BasicRWST {
  // The W returned holds just this computation's own output, not that of earlier steps; bind
  // relies on this when it joins the two.
  std::function<App<M, std::tuple<A, S, W>>(const R&, const S&)> runRWST;
};
template <class Mode, class R, class W, class S, class M>
struct BasicRWSTF {
  using inner = M;
  template <class A>
  using apply = BasicRWST<Mode, R, W, S, M, A>;
};
template <class Mode, class R, class W, class S, class M, class A>
struct TagTraits<BasicRWST<Mode, R, W, S, M, A>> {
  using tag = BasicRWSTF<Mode, R, W, S, M>;
  using elem = A;
};
template <class R, class W, class S, class M, class A>
using RWST = BasicRWST<OnDemandPairs, R, W, S, M, A>;
template <class R, class W, class S, class M, class A>
using StrictRWST = BasicRWST<AtOncePairs, R, W, S, M, A>;
template <class R, class W, class S, class M>
using RWSTF = BasicRWSTF<OnDemandPairs, R, W, S, M>;
template <class R, class W, class S, class M>
using StrictRWSTF = BasicRWSTF<AtOncePairs, R, W, S, M>;

template <class Mode, class R, class W, class S, class M>
struct Functor<BasicRWSTF<Mode, R, W, S, M>> : FunctorDefaults<BasicRWSTF<Mode, R, W, S, M>> {
  template <class Fn, class A>
  static BasicRWST<Mode, R, W, S, M, Result<Fn&, const A&>> fmap(Fn&& f, const BasicRWST<Mode, R, W, S, M, A>& x) {
    // The stored f is copied into the inner mutable lambda on each run, so an f that changes its
    // own state starts afresh whenever the computation is run.
    return {[f = std::decay_t<Fn>(std::forward<Fn>(f)), run = x.runRWST](const R& r, const S& s) {
      return Functor<M>::fmap(
          [f](const std::tuple<A, S, W>& t) mutable {
            return std::tuple(f(std::get<0>(t)), std::get<1>(t), std::get<2>(t));
          },
          run(r, s));
    }};
  }
};
template <class Mode, class R, class W, class S, class M>
requires IsMonoid<W>
struct Applicative<BasicRWSTF<Mode, R, W, S, M>> : ApplicativeDefaults<BasicRWSTF<Mode, R, W, S, M>> {
  template <class A>
  static BasicRWST<Mode, R, W, S, M, std::decay_t<A>> pure(A&& x) {
    return {[a = std::decay_t<A>(std::forward<A>(x))](const R&, const S& s) {
      return Monad<M>::return_(std::tuple(a, s, Monoid<W>::mempty()));
    }};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const BasicRWST<Mode, R, W, S, M, A>& a, const BasicRWST<Mode, R, W, S, M, B>& b) {
    // Goes through bind because b must start from the state that a leaves; M's own liftA2 would
    // have no state to hand to b.
    return detail::liftA2ViaBind<BasicRWSTF<Mode, R, W, S, M>>(std::move(f), a, b);
  }
};
template <class Mode, class R, class W, class S, class M>
requires IsMonoid<W>
struct Monad<BasicRWSTF<Mode, R, W, S, M>> : MonadDefaults<BasicRWSTF<Mode, R, W, S, M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const BasicRWST<Mode, R, W, S, M, A>& m, K k) {
    using B = ElemOf<Result<K&, const A&>>;
    return {[k, run = m.runRWST](const R& r, const S& s) {
      return Monad<M>::bind(run(r, s), [k, r](const std::tuple<A, S, W>& t) mutable {
        // Copied out because t is a reference and the innermost lambda may be called after t has
        // gone. r is captured by copy for the same reason.
        W w = std::get<2>(t);
        // If m takes state 1 to 2 with output x, and k's computation takes 2 to 5 with output y,
        // the final state is 5 and the output is mappend(x, y).
        return Monad<M>::bind(k(std::get<0>(t)).runRWST(r, std::get<1>(t)), [w](const std::tuple<B, S, W>& u) {
          // The earlier output must stay on the left, since mappend need not be commutative.
          return Monad<M>::return_(std::tuple(std::get<0>(u), std::get<1>(u), Monoid<W>::mappend(w, std::get<2>(u))));
        });
      });
    }};
  }
};
template <class Mode, class R, class W, class S, class M>
requires IsMonoid<W>
struct MonadTrans<BasicRWSTF<Mode, R, W, S, M>> {
  template <class MA>
  static BasicRWST<Mode, R, W, S, M, ElemOf<MA>> lift(const MA& m) {
    using A = ElemOf<MA>;
    return {[m](const R&, const S& s) {
      // m knows nothing of state or output, so the incoming state is handed on and the output is
      // empty.
      return Monad<M>::bind(m, [s](const A& a) { return Monad<M>::return_(std::tuple(a, s, Monoid<W>::mempty())); });
    }};
  }
};

/// The continuation-passing form: given the environment, a state and the output so far, the
/// triple (result, new state, output after).
template <class R, class W, class S, class M, class A>
struct CPSRWST {
  // The W returned includes the W passed in. A computation that adds output must append it to its
  // argument; returning just its own part would lose all earlier output.
  std::function<App<M, std::tuple<A, S, W>>(const R&, const S&, const W&)> unRWST;
};
template <class R, class W, class S, class M>
struct CPSRWSTF {
  using inner = M;
  template <class A>
  using apply = CPSRWST<R, W, S, M, A>;
};
template <class R, class W, class S, class M, class A>
struct TagTraits<CPSRWST<R, W, S, M, A>> {
  using tag = CPSRWSTF<R, W, S, M>;
  using elem = A;
};

template <class R, class W, class S, class M>
struct Functor<CPSRWSTF<R, W, S, M>> : FunctorDefaults<CPSRWSTF<R, W, S, M>> {
  template <class Fn, class A>
  static CPSRWST<R, W, S, M, Result<Fn&, const A&>> fmap(Fn&& f, const CPSRWST<R, W, S, M, A>& x) {
    return {[f = std::decay_t<Fn>(std::forward<Fn>(f)), run = x.unRWST](const R& r, const S& s, const W& w) {
      return Functor<M>::fmap(
          [f](const std::tuple<A, S, W>& t) mutable {
            return std::tuple(f(std::get<0>(t)), std::get<1>(t), std::get<2>(t));
          },
          run(r, s, w));
    }};
  }
};
template <class R, class W, class S, class M>
struct Applicative<CPSRWSTF<R, W, S, M>> : ApplicativeDefaults<CPSRWSTF<R, W, S, M>> {
  template <class A>
  static CPSRWST<R, W, S, M, std::decay_t<A>> pure(A&& x) {
    return {[a = std::decay_t<A>(std::forward<A>(x))](const R&, const S& s, const W& w) {
      // w is returned as it came. The empty output that BasicRWST's pure returns would wipe out
      // the output so far in this form.
      return Monad<M>::return_(std::tuple(a, s, w));
    }};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const CPSRWST<R, W, S, M, A>& a, const CPSRWST<R, W, S, M, B>& b) {
    return detail::liftA2ViaBind<CPSRWSTF<R, W, S, M>>(std::move(f), a, b);
  }
};
template <class R, class W, class S, class M>
struct Monad<CPSRWSTF<R, W, S, M>> : MonadDefaults<CPSRWSTF<R, W, S, M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const CPSRWST<R, W, S, M, A>& m, K k) {
    return {[k, run = m.unRWST](const R& r, const S& s, const W& w) {
      return Monad<M>::bind(run(r, s, w), [k, r](const std::tuple<A, S, W>& t) mutable {
        // m's output is passed on, not merged. If m turns w into mappend(w, x), the next
        // computation starts from that and returns, say, mappend(mappend(w, x), y).
        return k(std::get<0>(t)).unRWST(r, std::get<1>(t), std::get<2>(t));
      });
    }};
  }
};
template <class R, class W, class S, class M>
struct MonadTrans<CPSRWSTF<R, W, S, M>> {
  template <class MA>
  static CPSRWST<R, W, S, M, ElemOf<MA>> lift(const MA& m) {
    using A = ElemOf<MA>;
    return {[m](const R&, const S& s, const W& w) {
      return Monad<M>::bind(m, [s, w](const A& a) { return Monad<M>::return_(std::tuple(a, s, w)); });
    }};
  }
};

/// Runs a continuation-passing computation from the empty output.
template <class R, class W, class S, class M, class A>
App<M, std::tuple<A, S, W>> runRWST(const CPSRWST<R, W, S, M, A>& m, const R& r, const S& s) {
  // R and S are deduced from m as well as from the arguments, so r and s must have exactly m's
  // types: an int passed for a long state does not compile.
  return m.unRWST(r, s, Monoid<W>::mempty());
}

}  // namespace base
