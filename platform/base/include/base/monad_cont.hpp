#pragma once
// MonadCont: computations that can capture their continuation. `callCC<A>(f)` runs f with an
// escape: escape(a) abandons the rest of f's computation and finishes callCC with a. The escape's
// own result type is that of callCC (C++ has no result type chosen per use).
#include <concepts>
#include <functional>
#include <utility>

#include "base/monad.hpp"
#include "base/trans/cont.hpp"

namespace base {

/// The MonadCont table of a tag.
template <class F>
struct MonadCont;

/// F is a Monad with callCC.
template <class F>
concept IsMonadCont = IsMonad<F> && requires {
  typename MonadCont<F>;
  sizeof(MonadCont<F>);
};

/// The continuation transformer: the escape calls the continuation callCC was given.
template <class R, class M>
struct MonadCont<ContTF<R, M>> {
  using monad_table = Monad<ContTF<R, M>>;
  template <class A, class Fn>
  static ContT<R, M, A> callCC(Fn f) {
    using K = std::function<App<M, R>(const A&)>;
    return {[f](const K& k) mutable {
      auto escape = [k](const A& a) { return ContT<R, M, A>{[k, a](const K&) { return k(a); }}; };
      return f(escape).runContT(k);
    }};
  }
};

}  // namespace base
