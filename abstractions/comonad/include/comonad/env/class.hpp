#pragma once
// ComonadEnv: a comonad that carries an environment. The instance names its environment type
// as `env_type` (the comonad determines it).
//
//   template <> struct ComonadEnv<MyF> { using env_type = E; template <class A> static E ask(const App<MyF, A>&); };
#include <concepts>
#include <utility>

#include "comonad/class.hpp"

namespace comonad {

/// The ComonadEnv table of a tag: `ask`, the environment; `env_type` names its type.
template <class W>
struct ComonadEnv;

/// W is a comonad with a ComonadEnv instance.
template <class W>
concept IsComonadEnv = IsComonad<W> && requires(const base::App<W, base::detail::Probe>& w) {
  typename ComonadEnv<W>::env_type;
  { ComonadEnv<W>::ask(w) } -> std::same_as<typename ComonadEnv<W>::env_type>;
};

/// The environment (the interface operation; `trans::env::ask` is EnvT's field getter).
template <class WA>
auto ask(const WA& w) {
  return ComonadEnv<base::TagOf<WA>>::ask(w);
}
/// `asks f w` = f (ask w)
template <class Fn, class WA>
auto asks(Fn&& f, const WA& w) {
  return std::forward<Fn>(f)(ComonadEnv<base::TagOf<WA>>::ask(w));
}

template <class E>
struct ComonadEnv<base::PairF<E>> {
  using env_type = E;
  template <class A>
  static E ask(const std::pair<E, A>& w) {
    return w.first;
  }
};

template <class E>
struct ComonadEnv<ArgF<E>> {
  using env_type = E;
  template <class A>
  static E ask(const Arg<E, A>& w) {
    return w.tag;
  }
};

template <class W>
requires IsComonadEnv<W> && IsComonad<IdentityTF<W>>
struct ComonadEnv<IdentityTF<W>> {
  using env_type = typename ComonadEnv<W>::env_type;
  template <class A>
  static env_type ask(const IdentityT<W, A>& w) {
    return ComonadEnv<W>::ask(w.runIdentityT);
  }
};

}  // namespace comonad
