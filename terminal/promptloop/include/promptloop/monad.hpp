#pragma once
// LedlineT as a computation of the family's interfaces, and the line interface `MonadLedline`
// for it and for a state-passing computation over it (which reads without touching its state).
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/applicative.hpp"
#include "base/functor.hpp"
#include "base/monad.hpp"
#include "base/trans/state.hpp"
#include "promptloop/console.hpp"

namespace promptloop {

/// The tag of LedlineT.
struct LedlineTF {
  template <class A>
  using apply = LedlineT<A>;
};

/// Line input and output as actions of M; no operation has a default.
template <class M, class = void>
struct MonadLedlineTable;

/// Whether M has the line interface.
template <class M>
concept MonadLedline = requires(std::string s) {
  MonadLedlineTable<M>::getInputLine(s);
  MonadLedlineTable<M>::getInputChar(s);
  MonadLedlineTable<M>::outputStr(s);
  MonadLedlineTable<M>::outputStrLn(s);
};

template <>
struct MonadLedlineTable<LedlineTF> {
  static LedlineT<std::optional<std::string>> getInputLine(std::string prompt) {
    return [p = std::move(prompt)](Console& c) { return c.getInputLine(p); };
  }
  static LedlineT<std::optional<char32_t>> getInputChar(std::string prompt) {
    return [p = std::move(prompt)](Console& c) { return c.getInputChar(p); };
  }
  static LedlineT<base::Unit> outputStr(std::string text) {
    return [t = std::move(text)](Console& c) {
      c.outputStr(t);
      return base::Unit{};
    };
  }
  static LedlineT<base::Unit> outputStrLn(std::string text) {
    return [t = std::move(text)](Console& c) {
      c.outputStrLn(t);
      return base::Unit{};
    };
  }
};

template <class Mode, class S, class M>
requires MonadLedline<M>
struct MonadLedlineTable<base::BasicStateTF<Mode, S, M>> {
  using Lift = base::MonadTrans<base::BasicStateTF<Mode, S, M>>;
  static auto getInputLine(std::string p) { return Lift::lift(MonadLedlineTable<M>::getInputLine(std::move(p))); }
  static auto getInputChar(std::string p) { return Lift::lift(MonadLedlineTable<M>::getInputChar(std::move(p))); }
  static auto outputStr(std::string t) { return Lift::lift(MonadLedlineTable<M>::outputStr(std::move(t))); }
  static auto outputStrLn(std::string t) { return Lift::lift(MonadLedlineTable<M>::outputStrLn(std::move(t))); }
};

/// A line read after `prompt`, as an action of M.
template <MonadLedline M>
auto getInputLine(std::string prompt) {
  return MonadLedlineTable<M>::getInputLine(std::move(prompt));
}
/// A character read after `prompt`, as an action of M.
template <MonadLedline M>
auto getInputChar(std::string prompt) {
  return MonadLedlineTable<M>::getInputChar(std::move(prompt));
}
/// Writes `text`, as an action of M.
template <MonadLedline M>
auto outputStr(std::string text) {
  return MonadLedlineTable<M>::outputStr(std::move(text));
}
/// Writes `text` and a newline, as an action of M.
template <MonadLedline M>
auto outputStrLn(std::string text) {
  return MonadLedlineTable<M>::outputStrLn(std::move(text));
}

}  // namespace promptloop

template <class A>
struct base::TagTraits<promptloop::LedlineT<A>> {
  using tag = promptloop::LedlineTF;
  using elem = A;
};

template <>
struct base::Functor<promptloop::LedlineTF> : base::FunctorDefaults<promptloop::LedlineTF> {
  template <class Fn, class A>
  static promptloop::LedlineT<base::Result<Fn&, const A&>> fmap(Fn&& f, const promptloop::LedlineT<A>& x) {
    return [f = std::decay_t<Fn>(std::forward<Fn>(f)), x](promptloop::Console& c) mutable { return f(x(c)); };
  }
};
template <>
struct base::Applicative<promptloop::LedlineTF> : base::ApplicativeDefaults<promptloop::LedlineTF> {
  template <class A>
  static promptloop::LedlineT<std::decay_t<A>> pure(A&& x) {
    return [a = std::decay_t<A>(std::forward<A>(x))](promptloop::Console&) { return a; };
  }
  template <class Fn, class A, class B>
  static promptloop::LedlineT<base::Result<Fn&, const A&, const B&>> liftA2(Fn f, const promptloop::LedlineT<A>& a,
                                                                            const promptloop::LedlineT<B>& b) {
    return [f = std::move(f), a, b](promptloop::Console& c) mutable {
      const A x = a(c);
      const B y = b(c);
      return f(x, y);
    };
  }
};
template <>
struct base::Monad<promptloop::LedlineTF> : base::MonadDefaults<promptloop::LedlineTF> {
  template <class A, class K>
  static base::Result<K&, const A&> bind(const promptloop::LedlineT<A>& m, K k) {
    return [m, k = std::move(k)](promptloop::Console& c) mutable {
      const A a = m(c);
      return k(a)(c);
    };
  }
};
