#pragma once
// ComonadTrans: transformers that give back the comonad they wrap (`lower`).
//
// A transformer is named by a tag over the inner comonad's tag (`IdentityTT::apply<W>` is
// `IdentityTF<W>`); `TransTraits<V>` maps a transformer value type to that tag, so
// `lower(x)` finds the instance from the value.
#include <utility>

#include "comonad/class.hpp"

namespace comonad {

/// The ComonadTrans table of a transformer tag: `lower`, the wrapped comonad value.
template <class T>
struct ComonadTrans;

/// Specialise next to every transformer value type: `using trans = ...;`.
template <class V>
struct TransTraits {};
template <class V>
using TransOf = typename TransTraits<std::remove_cvref_t<V>>::trans;

/// The wrapped comonad value.
template <class TWA>
auto lower(const TWA& x) {
  return ComonadTrans<TransOf<TWA>>::lower(x);
}

/// The transformer tag of IdentityT.
struct IdentityTT {
  template <class W>
  using apply = IdentityTF<W>;
};
template <class W, class A>
struct TransTraits<IdentityT<W, A>> {
  using trans = IdentityTT;
};

template <>
struct ComonadTrans<IdentityTT> {
  template <class W, class A>
  static base::App<W, A> lower(const IdentityT<W, A>& x) {
    return x.runIdentityT;
  }
};

}  // namespace comonad
