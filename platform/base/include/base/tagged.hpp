#pragma once
// Tagged<S, A>: an `A` carrying a phantom tag type `S`. Shared by every library that gives it
// instances, so that one value type meets all of them.
#include <utility>

#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/traversable.hpp"

namespace base {

/// An A with a phantom type S: the tag costs nothing at run time.
template <class S, class A>
struct Tagged {
  A unTagged;
  friend bool operator==(const Tagged&, const Tagged&) = default;
};
/// The tag of Tagged<S, A> in A.
template <class S>
struct TaggedF {
  template <class A>
  using apply = Tagged<S, A>;
};

template <class S, class A>
struct TagTraits<Tagged<S, A>> {
  using tag = TaggedF<S>;
  using elem = A;
};

template <class S>
struct Functor<TaggedF<S>> : FunctorDefaults<TaggedF<S>> {
  template <class Fn, class A>
  static Tagged<S, Result<Fn&, const A&>> fmap(Fn&& f, const Tagged<S, A>& x) {
    return {f(x.unTagged)};
  }
};
template <class S>
struct Foldable<TaggedF<S>> : FoldableDefaults<TaggedF<S>> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const Tagged<S, A>& x) {
    return f(x.unTagged, std::move(z));
  }
};
template <class S>
struct Traversable<TaggedF<S>> : TraversableDefaults<TaggedF<S>> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const Tagged<S, A>& x) {
    using B = ElemOf<Result<Fn&, const A&>>;
    return Functor<G>::fmap([](const B& b) { return Tagged<S, B>{b}; }, f(x.unTagged));
  }
};

}  // namespace base
