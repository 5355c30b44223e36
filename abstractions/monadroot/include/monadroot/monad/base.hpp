#pragma once
// MonadBase b m: the computation type m can run any computation of its base type b, in one call
// of `liftBase`, from any depth of a transformer stack.
//
// Example:
//   #include <string>
//   #include "base/trans/reader.hpp"
//   #include "base/trans/state.hpp"
//   using App = base::StateTF<int, base::ReaderTF<std::string, rt::IOF>>;
//   auto s = monadroot::liftBase<App>(rt::IO<base::Unit>([] { return base::Unit{}; }));
//
// The record's entries, in slot order: the applicative of b, the applicative of m, the monad of
// b, the monad of m (member types, read by position through `Slot`), then `liftBase`. Every plain
// computation type is its own base and lifts by giving the computation back; every transformer
// over m has m's base and lifts through m first, then one level with its own `lift`.
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/applicative.hpp"
#include "base/hkt.hpp"
#include "base/monad.hpp"
#include "base/st.hpp"
#include "base/trans/class.hpp"
#include "rt/io.hpp"
#include "rt/stm.hpp"

namespace monadroot {

/// The table of `MonadBase` b m; specialise per pair of tags.
template <class B, class M>
struct MonadBase;

/// The four superclass entries of an instance, in slot order.
template <class B, class M>
struct MonadBaseSupers {
  using applicativeBase = base::Applicative<B>;  ///< slot 1
  using applicative = base::Applicative<M>;      ///< slot 2
  using monadBase = base::Monad<B>;              ///< slot 3
  using monad = base::Monad<M>;                  ///< slot 4
  /// The entries by position, 1 to 4.
  using slots = std::tuple<applicativeBase, applicative, monadBase, monad>;
};

/// Entry `I` (1 to 4) of the instance `MB`.
template <class MB, std::size_t I>
using Slot = std::tuple_element_t<I - 1, typename MB::slots>;

/// A computation type that is its own base: lifting gives the computation back.
template <class F>
struct SelfBase : MonadBaseSupers<F, F> {
  template <class FA>
  static FA liftBase(const FA& x) {
    return x;
  }
};

template <>
struct MonadBase<rt::IOF, rt::IOF> : SelfBase<rt::IOF> {};
template <>
struct MonadBase<base::OptionalF, base::OptionalF> : SelfBase<base::OptionalF> {};
template <class E>
struct MonadBase<base::EitherF<E>, base::EitherF<E>> : SelfBase<base::EitherF<E>> {};
template <>
struct MonadBase<base::VectorF, base::VectorF> : SelfBase<base::VectorF> {};
template <class R>
struct MonadBase<base::FunctionF<R>, base::FunctionF<R>> : SelfBase<base::FunctionF<R>> {};
template <>
struct MonadBase<base::IdentityF, base::IdentityF> : SelfBase<base::IdentityF> {};
template <>
struct MonadBase<rt::STMF, rt::STMF> : SelfBase<rt::STMF> {};
template <class S>
struct MonadBase<base::BasicSTF<base::StrictSTMode, S>, base::BasicSTF<base::StrictSTMode, S>>
    : SelfBase<base::BasicSTF<base::StrictSTMode, S>> {};
template <class S>
struct MonadBase<base::BasicSTF<base::LazySTMode, S>, base::BasicSTF<base::LazySTMode, S>>
    : SelfBase<base::BasicSTF<base::LazySTMode, S>> {};

/// `MonadBase` b m holds: its table is defined and lifts a `b` computation into `m`.
template <class B, class M>
concept IsMonadBase = base::detail::Complete<MonadBase<B, M>> && base::IsMonad<B> && base::IsMonad<M>;

/// `liftBaseDefault`: lifts x into the inner computation with its instance, then one level with
/// the transformer's own `lift`. Every transformer instance is this.
template <class TF, class BA>
auto liftBaseDefault(const BA& x) {
  return base::MonadTrans<TF>::lift(MonadBase<base::TagOf<BA>, typename TF::inner>::liftBase(x));
}

/// Every transformer over a computation with base b has base b.
template <class B, class TF>
requires base::IsTransformer<TF> && base::detail::Complete<MonadBase<B, typename TF::inner>>
struct MonadBase<B, TF> : MonadBaseSupers<B, TF> {
  template <class BA>
  static auto liftBase(const BA& x) {
    return liftBaseDefault<TF>(x);
  }
};

/// `liftBase x` into the computation type named by its tag; the base is x's own tag.
template <class M, class BA>
auto liftBase(const BA& x) {
  return MonadBase<base::TagOf<BA>, M>::liftBase(x);
}

}  // namespace monadroot
