#pragma once
// ComonadHoist: transformers whose inner comonad can be exchanged. The conversion is one
// callable that works at every element type (a generic lambda from `w x` to `v x`).
#include <utility>

#include "comonad/trans/class.hpp"

namespace comonad {

/// The ComonadHoist table of a transformer tag: `cohoist`, changing the wrapped comonad.
template <class T>
struct ComonadHoist;

/// `cohoist l x`: x with its inner comonad converted by l.
template <class L, class TWA>
auto cohoist(L&& l, const TWA& x) {
  return ComonadHoist<TransOf<TWA>>::cohoist(std::forward<L>(l), x);
}

template <>
struct ComonadHoist<IdentityTT> {
  template <class L, class W, class A>
  static auto cohoist(L&& l, const IdentityT<W, A>& x) {
    auto v = std::forward<L>(l)(x.runIdentityT);
    return IdentityT<base::TagOf<decltype(v)>, A>{std::move(v)};
  }
};

}  // namespace comonad
