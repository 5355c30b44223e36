#pragma once
// Generic traversal of EnvT: two children, the environment first, then the wrapped value.
// Functions applied to the children are generic callables (they meet both an `E` and a `w a`).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/alternative.hpp"
#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/monad.hpp"
#include "comonad/data.hpp"
#include "comonad/trans/env.hpp"

namespace comonad {

/// The constructor description of every EnvT: "EnvT", prefix, index 1.
FAMILY_EXPORT const data::Constr& envTConstr();
/// The data-type description "Control.Comonad.Trans.Env.EnvT", algebraic, one constructor.
FAMILY_EXPORT const data::DataType& envTDataType();

/// The EnvT constructor's description.
template <class E, class W, class A>
const data::Constr& toConstr(const EnvT<E, W, A>&) {
  return envTConstr();
}
/// The EnvT data type's description.
template <class E, class W, class A>
const data::DataType& dataTypeOf(const EnvT<E, W, A>&) {
  return envTDataType();
}

namespace detail {
template <class E, class W, class A>
auto envTCurried() {
  return [](const E& e) { return [e](const base::App<W, A>& w) { return EnvT<E, W, A>(e, w); }; };
}
}  // namespace detail

/// `gfoldl k z x` = k (k (z EnvT) env) wrapped
template <class K, class Z, class E, class W, class A>
auto gfoldl(K k, Z z, const EnvT<E, W, A>& x) {
  return k(k(z(detail::envTCurried<E, W, A>()), x.environment.force()), x.wrapped.force());
}
/// `gunfold k z c`: k (k (z EnvT)) for the EnvT constructor; any other index raises "gunfold".
template <class E, class W, class A, class K, class Z>
auto gunfold(K k, Z z, const data::Constr& c) {
  if (data::constrIndex(c) != 1) throw base::ErrorCall("gunfold");
  return k(k(z(detail::envTCurried<E, W, A>())));
}
/// `dataCast2`: EnvT has three parameters, so never.
template <class E, class W, class A, class Fn>
std::nullopt_t dataCast2(Fn&&) {
  return std::nullopt;
}
/// The child transformation: EnvT (f e) (f w).
template <class Fn, class E, class W, class A>
EnvT<E, W, A> gmapT(Fn f, const EnvT<E, W, A>& x) {
  return EnvT<E, W, A>(f(x.environment.force()), f(x.wrapped.force()));
}
/// o (o r (f e)) (f w)
template <class O, class R, class Fn, class E, class W, class A>
auto gmapQl(O o, R r, Fn f, const EnvT<E, W, A>& x) {
  return o(o(std::move(r), f(x.environment.force())), f(x.wrapped.force()));
}
/// o (f e) (o (f w) r)
template <class O, class R, class Fn, class E, class W, class A>
auto gmapQr(O o, R r, Fn f, const EnvT<E, W, A>& x) {
  return o(f(x.environment.force()), o(f(x.wrapped.force()), std::move(r)));
}
/// [f e, f w]
template <class Fn, class E, class W, class A>
auto gmapQ(Fn f, const EnvT<E, W, A>& x) {
  using U = std::decay_t<decltype(f(x.environment.force()))>;
  return std::vector<U>{f(x.environment.force()), f(x.wrapped.force())};
}
/// Child i (0: the environment, 1: the wrapped value); any other index has no child.
template <class Fn, class E, class W, class A>
auto gmapQi(int i, Fn f, const EnvT<E, W, A>& x) {
  if (i == 0) return f(x.environment.force());
  if (i == 1) return f(x.wrapped.force());
  throw base::ErrorCall("Maybe.fromJust: Nothing");
}
/// f on the environment, then on the wrapped value, in the monad M.
template <class M, class Fn, class E, class W, class A>
auto gmapM(Fn f, const EnvT<E, W, A>& x) {
  using WA = base::App<W, A>;
  return base::Monad<M>::bind(f(x.environment.force()), [f, w = x.wrapped](const E& e2) mutable {
    return base::Monad<M>::bind(f(w.force()),
                                [e2](const WA& w2) { return base::Applicative<M>::pure(EnvT<E, W, A>(e2, w2)); });
  });
}

namespace detail {
/// gmapMp (once = false) and gmapMo (once = true): f tried on each child, a failure keeps the
/// child; the whole fails when f succeeded nowhere.
template <class M, bool Once, class Fn, class E, class W, class A>
auto gmapMpo(Fn f, const EnvT<E, W, A>& x) {
  using WA = base::App<W, A>;
  using T = EnvT<E, W, A>;
  using Alt = base::Alternative<M>;
  using Mon = base::Monad<M>;
  using Ap = base::Applicative<M>;
  E e = x.environment.force();
  WA w = x.wrapped.force();
  auto first = Alt::alt(Mon::bind(f(e), [](const E& e2) { return Ap::pure(std::pair<E, bool>(e2, true)); }),
                        Ap::pure(std::pair<E, bool>(e, false)));
  auto both = Mon::bind(first, [f, w](const std::pair<E, bool>& eb) mutable {
    auto kept = Ap::pure(std::pair<T, bool>(T(eb.first, w), eb.second));
    if (Once && eb.second) return kept;
    return Alt::alt(
        Mon::bind(f(w), [e2 = eb.first](const WA& w2) { return Ap::pure(std::pair<T, bool>(T(e2, w2), true)); }), kept);
  });
  return Mon::bind(both, [](const std::pair<T, bool>& tb) {
    if (tb.second) return Ap::pure(tb.first);
    return Alt::template empty<T>();
  });
}
}  // namespace detail

/// f tried on every child; fails only when f succeeds on none.
template <class M, class Fn, class E, class W, class A>
auto gmapMp(Fn f, const EnvT<E, W, A>& x) {
  return detail::gmapMpo<M, false>(std::move(f), x);
}
/// f tried on the children in order, applied to the first that succeeds.
template <class M, class Fn, class E, class W, class A>
auto gmapMo(Fn f, const EnvT<E, W, A>& x) {
  return detail::gmapMpo<M, true>(std::move(f), x);
}

}  // namespace comonad
