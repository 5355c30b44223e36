#pragma once
// ComonadStore: a comonad of values indexed by positions, with a current position. The
// instance names its position type as `pos_type`.
//
// Slots, in order (superclass Comonad first): `pos`, `peek` (both required), `peeks`
// (default: peek (f (pos w)) w), `seek` (default: peek s (duplicate w)), `seeks` (default:
// peeks f (duplicate w)), `experiment` (default: fmap (\t -> peek t w) (h (pos w)), in the
// functor of h's result).
#include <concepts>
#include <utility>

#include "comonad/class.hpp"
#include "comonad/trans/class.hpp"

namespace comonad {

/// The ComonadStore table of a tag: `pos`, `peek` and their defaulted relatives; `pos_type`
/// names the position type.
template <class W>
struct ComonadStore;

/// Defaults for the ComonadStore slots, written through `Self`.
template <class W, class Self = ComonadStore<W>>
struct ComonadStoreDefaults {
  /// The superclass slot: the Comonad table of the same tag.
  using comonad_table = Comonad<W>;

  template <class Fn, class WA>
  static auto peeks(Fn&& f, const WA& w) {
    return Self::peek(std::forward<Fn>(f)(Self::pos(w)), w);
  }
  template <class S, class WA>
  static WA seek(const S& s, const WA& w) {
    return Self::peek(s, Comonad<W>::duplicate(w));
  }
  template <class Fn, class WA>
  static WA seeks(Fn&& f, const WA& w) {
    return Self::peeks(std::forward<Fn>(f), Comonad<W>::duplicate(w));
  }
  template <class Fn, class WA>
  static auto experiment(Fn&& h, const WA& w) {
    using S = typename Self::pos_type;
    auto where = std::forward<Fn>(h)(Self::pos(w));
    return base::Functor<base::TagOf<decltype(where)>>::fmap([w](const S& t) { return Self::peek(t, w); }, where);
  }
};

/// W is a comonad with a ComonadStore instance.
template <class W>
concept IsComonadStore = IsComonad<W> &&
    requires(const base::App<W, base::detail::Probe>& w, const typename ComonadStore<W>::pos_type& s) {
  { ComonadStore<W>::pos(w) } -> std::same_as<typename ComonadStore<W>::pos_type>;
  { ComonadStore<W>::peek(s, w) } -> std::same_as<base::detail::Probe>;
};

/// The focused position.
template <class WA>
auto pos(const WA& w) {
  return ComonadStore<base::TagOf<WA>>::pos(w);
}
/// The value at position s.
template <class S, class WA>
auto peek(const S& s, const WA& w) {
  return ComonadStore<base::TagOf<WA>>::peek(s, w);
}
/// The value at f of the focused position.
template <class Fn, class WA>
auto peeks(Fn&& f, const WA& w) {
  return ComonadStore<base::TagOf<WA>>::peeks(std::forward<Fn>(f), w);
}
/// w focused at s.
template <class S, class WA>
auto seek(const S& s, const WA& w) {
  return ComonadStore<base::TagOf<WA>>::seek(s, w);
}
/// w focused at f of its position.
template <class Fn, class WA>
auto seeks(Fn&& f, const WA& w) {
  return ComonadStore<base::TagOf<WA>>::seeks(std::forward<Fn>(f), w);
}
/// The values at every position h gives from the focused one, in h's functor.
template <class Fn, class WA>
auto experiment(Fn&& h, const WA& w) {
  return ComonadStore<base::TagOf<WA>>::experiment(std::forward<Fn>(h), w);
}
/// `lowerPos x` = pos (lower x)
template <class TWA>
auto lowerPos(const TWA& x) {
  return pos(lower(x));
}
/// `lowerPeek s x` = peek s (lower x)
template <class S, class TWA>
auto lowerPeek(const S& s, const TWA& x) {
  return peek(s, lower(x));
}

/// IdentityT passes pos, peek and experiment through; the rest are the defaults at IdentityT.
template <class W>
requires IsComonadStore<W> && IsComonad<IdentityTF<W>>
struct ComonadStore<IdentityTF<W>> : ComonadStoreDefaults<IdentityTF<W>> {
  using pos_type = typename ComonadStore<W>::pos_type;
  template <class A>
  static pos_type pos(const IdentityT<W, A>& w) {
    return ComonadStore<W>::pos(w.runIdentityT);
  }
  template <class A>
  static A peek(const pos_type& s, const IdentityT<W, A>& w) {
    return ComonadStore<W>::peek(s, w.runIdentityT);
  }
  template <class Fn, class A>
  static auto experiment(Fn&& h, const IdentityT<W, A>& w) {
    return ComonadStore<W>::experiment(std::forward<Fn>(h), w.runIdentityT);
  }
};

}  // namespace comonad
