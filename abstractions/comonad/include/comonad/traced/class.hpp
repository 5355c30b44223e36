#pragma once
// ComonadTraced: a comonad that can be read at a monoid offset. The instance names its offset
// type as `trace_type`.
#include <concepts>
#include <functional>
#include <utility>

#include "comonad/class.hpp"

namespace comonad {

/// The ComonadTraced table of a tag: `trace`, the value at a monoidal offset; `trace_type`
/// names the offset type.
template <class W>
struct ComonadTraced;

/// W is a comonad with a ComonadTraced instance.
template <class W>
concept IsComonadTraced = IsComonad<W> &&
    requires(const base::App<W, base::detail::Probe>& w, const typename ComonadTraced<W>::trace_type& m) {
  { ComonadTraced<W>::trace(m, w) } -> std::same_as<base::detail::Probe>;
};

/// The value at offset m (the interface operation; `trans::traced::trace` is TracedT's own).
template <class M, class WA>
auto trace(const M& m, const WA& w) {
  return ComonadTraced<base::TagOf<WA>>::trace(m, w);
}
/// `traces f w` = trace (f (extract w)) w: the offset comes from the focused element.
template <class Fn, class WA>
auto traces(Fn&& f, const WA& w) {
  using W = base::TagOf<WA>;
  return ComonadTraced<W>::trace(std::forward<Fn>(f)(Comonad<W>::extract(w)), w);
}

template <class M>
requires base::IsMonoid<M>
struct ComonadTraced<base::FunctionF<M>> {
  using trace_type = M;
  template <class A>
  static A trace(const M& m, const std::function<A(M)>& x) {
    return x(m);
  }
};

template <class W>
requires IsComonadTraced<W> && IsComonad<IdentityTF<W>>
struct ComonadTraced<IdentityTF<W>> {
  using trace_type = typename ComonadTraced<W>::trace_type;
  template <class A>
  static A trace(const trace_type& m, const IdentityT<W, A>& x) {
    return ComonadTraced<W>::trace(m, x.runIdentityT);
  }
};

}  // namespace comonad
