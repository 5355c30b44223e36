#pragma once
// Backwards<F, A>: an F whose applicative effects run in the opposite order (field `forwards`),
// a functor through F's own mapping.
#include <utility>

#include "base/functor.hpp"
#include "base/hkt.hpp"

namespace base {

/// An F with its effects run backwards.
template <class F, class A>
struct Backwards {
  App<F, A> forwards;
  friend bool operator==(const Backwards&, const Backwards&) = default;
};
/// The tag of Backwards over F.
template <class F>
struct BackwardsF {
  template <class A>
  using apply = Backwards<F, A>;
};
template <class F, class A>
struct TagTraits<Backwards<F, A>> {
  using tag = BackwardsF<F>;
  using elem = A;
};

template <class F>
requires IsFunctor<F>
struct Functor<BackwardsF<F>> : FunctorDefaults<BackwardsF<F>> {
  template <class Fn, class A>
  static Backwards<F, Result<Fn&, const A&>> fmap(Fn&& f, const Backwards<F, A>& x) {
    return {Functor<F>::fmap(std::forward<Fn>(f), x.forwards)};
  }
};

}  // namespace base
