/*
 * Holds an M computation whose result is an optional and carries presence or absence along the
 * chain. bind decides how the chain goes on: it runs the first computation, then either continues
 * with its value or returns an absent result in M. pure and lift start a chain with a present
 * value.
 */
#pragma once
// MaybeT: a computation whose result may be absent; an absent result ends the chain.
#include <optional>
#include <utility>

#include "base/trans/class.hpp"

namespace base {

template <class M, class A>
struct MaybeT {
  App<M, std::optional<A>> runMaybeT;
};
template <class M>
struct MaybeTF {
  using inner = M;
  template <class A>
  using apply = MaybeT<M, A>;
};
template <class M, class A>
struct TagTraits<MaybeT<M, A>> {
  using tag = MaybeTF<M>;
  using elem = A;
};

template <class M>
struct Functor<MaybeTF<M>> : FunctorDefaults<MaybeTF<M>> {
  template <class Fn, class A>
  static MaybeT<M, Result<Fn&, const A&>> fmap(Fn&& f, const MaybeT<M, A>& x) {
    // f is called only for a present value; an absent one passes through, and M's effects stay as
    // they were.
    return {Functor<M>::fmap(
        [f = std::decay_t<Fn>(std::forward<Fn>(f))](const std::optional<A>& o) mutable {
          return o ? std::optional<Result<Fn&, const A&>>(f(*o)) : std::nullopt;
        },
        x.runMaybeT)};
  }
};
template <class M>
struct Applicative<MaybeTF<M>> : ApplicativeDefaults<MaybeTF<M>> {
  template <class A>
  static MaybeT<M, std::decay_t<A>> pure(A&& x) {
    return {Monad<M>::return_(std::optional<std::decay_t<A>>(std::forward<A>(x)))};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const MaybeT<M, A>& a, const MaybeT<M, B>& b) {
    return detail::liftA2ViaBind<MaybeTF<M>>(std::move(f), a, b);
  }
};
template <class M>
struct Monad<MaybeTF<M>> : MonadDefaults<MaybeTF<M>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const MaybeT<M, A>& m, K k) {
    using B = ElemOf<Result<K&, const A&>>;
    return {Monad<M>::bind(m.runMaybeT, [k](const std::optional<A>& o) mutable -> App<M, std::optional<B>> {
      // k is not called, so the effects of later steps do not happen, while those of m are kept.
      // The empty optional has the element type B of k's result, not A, so that both branches
      // return the same type.
      if (!o) return Monad<M>::return_(std::optional<B>());
      return k(*o).runMaybeT;
    })};
  }
};
template <class M>
struct MonadTrans<MaybeTF<M>> {
  template <class MA>
  static MaybeT<M, ElemOf<MA>> lift(const MA& m) {
    using A = ElemOf<MA>;
    return {Monad<M>::bind(m, [](const A& a) { return Monad<M>::return_(std::optional<A>(a)); })};
  }
};

}  // namespace base
