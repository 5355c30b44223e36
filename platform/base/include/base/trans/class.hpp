#pragma once
// The lifting interfaces of monad transformers: `MonadTrans` (`lift`, one level up), `BindTrans`
// (`liftB`, the same from an inner Bind) and `MonadIO` (`liftIO`, an input/output action from any
// depth). A transformer's tag names the computation it
// wraps as its member type `inner`; that is how the generic instances below find the level under it.
//
//   template <class M> struct MaybeTF { using inner = M; template <class A> using apply = MaybeT<M, A>; };
//   template <class M> struct MonadTrans<MaybeTF<M>> { static auto lift(const App<M, A>& m); };
#include <type_traits>
#include <utility>

#include "base/hkt.hpp"
#include "base/monad.hpp"

namespace base {

/// `lift` of the transformer whose stacked tag is `TF`; specialise per transformer.
template <class TF>
struct MonadTrans;

/// `liftB` of the transformer whose stacked tag is `TF`: a computation of an inner tag that need
/// only be a Bind (no return), lifted one level up; specialise per transformer.
template <class TF>
struct BindTrans;

/// `liftIO` of a computation tag; the runtime gives the action type's own instance, every
/// transformer tag inherits the one below: `lift . liftIO`.
template <class F>
struct MonadIO;

/// A stacked transformer tag: it names the computation it wraps.
template <class TF>
concept IsTransformer = TypeConstructor<TF> && requires {
  typename TF::inner;
};

template <class TF>
requires IsTransformer<TF>
struct MonadIO<TF> {
  template <class IOA>
  static auto liftIO(const IOA& io) {
    return MonadTrans<TF>::lift(MonadIO<typename TF::inner>::liftIO(io));
  }
};

/// `lift m` into the transformer named by its stacked tag: `lift<ReaderTF<int, IOF>>(io)`.
template <class TF, class MA>
auto lift(const MA& m) {
  return MonadTrans<TF>::lift(m);
}
/// `liftIO io` into the computation named by its tag.
template <class F, class IOA>
auto liftIO(const IOA& io) {
  return MonadIO<F>::liftIO(io);
}

namespace detail {
/// `liftA2 f a b` = a >>= \x -> fmap (f x) b, for the transformers whose applicative is their
/// monad's.
template <class F, class Fn, class FA, class FB>
auto liftA2ViaBind(Fn f, const FA& a, const FB& b) {
  return Monad<F>::bind(
      a, [f, b](const auto& x) { return Functor<F>::fmap([f, x](const auto& y) { return f(x, y); }, b); });
}
}  // namespace detail

}  // namespace base
