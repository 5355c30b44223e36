#pragma once
// MonadWriter: computations that add to an output of a monoid type. The instance names the output
// type as `output_type`.
//
// Slots, in order (superclasses Monoid of the output and Monad first): `tell`, `listen` (the
// result paired with the output it produced), `pass` (the output mapped by the function the
// result carries), `writer` (default: tell the output, then return the result).
#include <concepts>
#include <functional>
#include <utility>

#include "base/monad.hpp"
#include "base/monoid.hpp"
#include "base/prelude.hpp"
#include "base/trans/writer.hpp"

namespace base {

/// The MonadWriter table of a tag.
template <class F>
struct MonadWriter;

/// Defaults for the MonadWriter slots, written through `Self`.
template <class F, class Self = MonadWriter<F>>
struct MonadWriterDefaults {
  /// The superclass slot: the Monad table of the same tag.
  using monad_table = Monad<F>;
  /// `writer (a, w)` = tell w >> return a
  template <class P>
  static auto writer(const P& p) {
    return Monad<F>::then(Self::tell(p.second), Monad<F>::return_(p.first));
  }
};

/// F is a Monad with an output.
template <class F>
concept IsMonadWriter = IsMonad<F> && IsMonoid<typename MonadWriter<F>::output_type> &&
    requires(const typename MonadWriter<F>::output_type& w) {
  { MonadWriter<F>::tell(w) } -> std::same_as<App<F, Unit>>;
};

/// The kernel's writer transformers.
template <class Mode, class W, class M>
requires IsMonoid<W> && IsMonad<M>
struct MonadWriter<BasicWriterTF<Mode, W, M>> : MonadWriterDefaults<BasicWriterTF<Mode, W, M>> {
  using output_type = W;
  static BasicWriterT<Mode, W, M, Unit> tell(const W& w) { return {Monad<M>::return_(std::pair(unit, w))}; }
  template <class A>
  static BasicWriterT<Mode, W, M, std::pair<A, W>> listen(const BasicWriterT<Mode, W, M, A>& m) {
    return {Functor<M>::fmap([](const std::pair<A, W>& p) { return std::pair(std::pair(p.first, p.second), p.second); },
                             m.runWriterT)};
  }
  template <class A, class Fn>
  static BasicWriterT<Mode, W, M, A> pass(const BasicWriterT<Mode, W, M, std::pair<A, Fn>>& m) {
    return {Functor<M>::fmap(
        [](const std::pair<std::pair<A, Fn>, W>& p) { return std::pair(p.first.first, p.first.second(p.second)); },
        m.runWriterT)};
  }
};

}  // namespace base
