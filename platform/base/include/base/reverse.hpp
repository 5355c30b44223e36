#pragma once
// Reverse<F, A>: an F whose folds and traversals visit the elements in the opposite order (field
// `getReverse`), a functor through F's own mapping.
#include <utility>

#include "base/functor.hpp"
#include "base/hkt.hpp"

namespace base {

/// An F visited in reverse.
template <class F, class A>
struct Reverse {
  App<F, A> getReverse;
  friend bool operator==(const Reverse&, const Reverse&) = default;
};
/// The tag of Reverse over F.
template <class F>
struct ReverseF {
  template <class A>
  using apply = Reverse<F, A>;
};
template <class F, class A>
struct TagTraits<Reverse<F, A>> {
  using tag = ReverseF<F>;
  using elem = A;
};

template <class F>
requires IsFunctor<F>
struct Functor<ReverseF<F>> : FunctorDefaults<ReverseF<F>> {
  template <class Fn, class A>
  static Reverse<F, Result<Fn&, const A&>> fmap(Fn&& f, const Reverse<F, A>& x) {
    return {Functor<F>::fmap(std::forward<Fn>(f), x.getReverse)};
  }
};

}  // namespace base
