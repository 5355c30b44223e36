#pragma once
// ContsT r w m a: a continuation transformer handed not one continuation but a comonadic context
// w of continuations (a -> m r). A finished computation calls the continuation in focus
// (extract of the context); each later step receives the context re-centred on each position
// (extend). Over Identity it is the ordinary continuation transformer.
#include <functional>
#include <utility>

#include "base/applicative.hpp"
#include "base/apply.hpp"
#include "base/identity.hpp"
#include "base/monad.hpp"
#include "base/trans/class.hpp"
#include "comonad/class.hpp"

namespace adjunctions::monad::trans::conts {

/// A function from a context of continuations to the final inner computation.
template <class R, class W, class M, class A>
struct ContsT {
  using Continuation = std::function<base::App<M, R>(const A&)>;
  using Context = base::App<W, Continuation>;
  std::function<base::App<M, R>(const Context&)> runContsT;
};
/// The tag of ContsT over R, W and M.
template <class R, class W, class M>
struct ContsTF {
  using inner = M;
  template <class A>
  using apply = ContsT<R, W, M, A>;
};

/// The field.
template <class R, class W, class M, class A>
const auto& runContsT(const ContsT<R, W, M, A>& x) {
  return x.runContsT;
}
/// `cont k`: over Identity, run with one plain continuation h it gives k(h).
template <class A, class R, class Fn>
auto cont(Fn k) {
  using X = ContsT<R, base::IdentityF, base::IdentityF, A>;
  return X{[k](const typename X::Context& c) mutable {
    std::function<R(const A&)> h = [c](const A& a) { return c.runIdentity(a).runIdentity; };
    return base::Identity<R>{k(h)};
  }};
}
/// `runCont x h`: x run with the plain continuation h.
template <class R, class A, class H>
R runCont(const ContsT<R, base::IdentityF, base::IdentityF, A>& x, H h) {
  using X = ContsT<R, base::IdentityF, base::IdentityF, A>;
  return x.runContsT(base::Identity<typename X::Continuation>{[h](const A& a) { return base::Identity<R>{h(a)}; }})
      .runIdentity;
}
/// `conts k`: over Identity as inner computation, run with c it gives k of c's plain continuations.
template <class W, class A, class R, class Fn>
auto conts(Fn k) {
  using X = ContsT<R, W, base::IdentityF, A>;
  return X{[k](const typename X::Context& c) mutable {
    auto plain = base::Functor<W>::fmap(
        [](const typename X::Continuation& f) {
          return std::function<R(const A&)>([f](const A& a) { return f(a).runIdentity; });
        },
        c);
    return base::Identity<R>{k(plain)};
  }};
}
/// `runConts x c`: x run with the plain continuations of c.
template <class R, class W, class A, class WC>
R runConts(const ContsT<R, W, base::IdentityF, A>& x, const WC& c) {
  using X = ContsT<R, W, base::IdentityF, A>;
  using H = base::ElemOf<WC>;
  return x
      .runContsT(base::Functor<W>::fmap(
          [](const H& h) { return typename X::Continuation([h](const A& a) { return base::Identity<R>{h(a)}; }); }, c))
      .runIdentity;
}
/// `callCC f`: f receives an escape; escape v ignores the context it is run with and gives the
/// continuation in focus of callCC's own context applied to v.
template <class R, class W, class M, class A, class Fn>
ContsT<R, W, M, A> callCC(Fn f) {
  using X = ContsT<R, W, M, A>;
  return X{[f](const typename X::Context& c) mutable {
    auto escape = [c](const A& v) {
      return X{[c, v](const typename X::Context&) { return ::comonad::Comonad<W>::extract(c)(v); }};
    };
    return f(escape).runContsT(c);
  }};
}

}  // namespace adjunctions::monad::trans::conts

template <class R, class W, class M, class A>
struct base::TagTraits<adjunctions::monad::trans::conts::ContsT<R, W, M, A>> {
  using tag = adjunctions::monad::trans::conts::ContsTF<R, W, M>;
  using elem = A;
};

namespace base {

namespace contsdetail = adjunctions::monad::trans::conts;

/// Each continuation k becomes v -> k (g v).
template <class R, class W, class M>
requires IsFunctor<W>
struct Functor<contsdetail::ContsTF<R, W, M>> : FunctorDefaults<contsdetail::ContsTF<R, W, M>> {
  template <class Fn, class A>
  static auto fmap(Fn g, const contsdetail::ContsT<R, W, M, A>& x) {
    using B = Result<Fn&, const A&>;
    using Y = contsdetail::ContsT<R, W, M, B>;
    using X = contsdetail::ContsT<R, W, M, A>;
    return Y{[g, run = x.runContsT](const typename Y::Context& c) {
      return run(Functor<W>::fmap(
          [g](const typename Y::Continuation& k) {
            return typename X::Continuation([g, k](const A& v) { return k(g(v)); });
          },
          c));
    }};
  }
};

/// `x >>= k`: x runs with the context re-centred, each position continuing with k.
template <class R, class W, class M>
requires ::comonad::IsComonad<W>
struct Monad<contsdetail::ContsTF<R, W, M>> : MonadDefaults<contsdetail::ContsTF<R, W, M>> {
  template <class A, class K>
  static auto bind(const contsdetail::ContsT<R, W, M, A>& x, K k) {
    using Y = Result<K&, const A&>;
    using X = contsdetail::ContsT<R, W, M, A>;
    return Y{[k, run = x.runContsT](const typename Y::Context& c) {
      return run(::comonad::Comonad<W>::extend(
          [k](const typename Y::Context& c1) {
            return typename X::Continuation([k, c1](const A& v) { return k(v).runContsT(c1); });
          },
          c));
    }};
  }
  template <class A, class B>
  static contsdetail::ContsT<R, W, M, B> then(const contsdetail::ContsT<R, W, M, A>& x,
                                              const contsdetail::ContsT<R, W, M, B>& y) {
    using Y = contsdetail::ContsT<R, W, M, B>;
    using X = contsdetail::ContsT<R, W, M, A>;
    return Y{[run = x.runContsT, y](const typename Y::Context& c) {
      return run(::comonad::Comonad<W>::extend(
          [y](const typename Y::Context& c1) {
            return typename X::Continuation([y, c1](const A&) { return y.runContsT(c1); });
          },
          c));
    }};
  }
};

/// pure v: the continuation in focus applied to v; `<*>` runs the functions first.
template <class R, class W, class M>
requires ::comonad::IsComonad<W>
struct Applicative<contsdetail::ContsTF<R, W, M>> : ApplicativeDefaults<contsdetail::ContsTF<R, W, M>> {
  template <class X>
  static auto pure(X&& v) {
    using A = std::decay_t<X>;
    using Y = contsdetail::ContsT<R, W, M, A>;
    return Y{
        [v = A(std::forward<X>(v))](const typename Y::Context& c) { return ::comonad::Comonad<W>::extract(c)(v); }};
  }
  template <class Fn, class A>
  static auto ap(const contsdetail::ContsT<R, W, M, Fn>& mf, const contsdetail::ContsT<R, W, M, A>& mx) {
    using T = contsdetail::ContsTF<R, W, M>;
    return Monad<T>::bind(mf, [mx](const Fn& g) { return Functor<T>::fmap(g, mx); });
  }
};

/// `<.>` is `<*>`.
template <class R, class W, class M>
requires ::comonad::IsComonad<W>
struct Apply<contsdetail::ContsTF<R, W, M>> : ApplyDefaults<contsdetail::ContsTF<R, W, M>> {
  template <class Fn, class A>
  static auto apF(const contsdetail::ContsT<R, W, M, Fn>& mf, const contsdetail::ContsT<R, W, M, A>& mx) {
    return Applicative<contsdetail::ContsTF<R, W, M>>::ap(mf, mx);
  }
};

/// lift i: i bound to the continuation in focus.
template <class R, class W, class M>
requires ::comonad::IsComonad<W>
struct MonadTrans<contsdetail::ContsTF<R, W, M>> {
  template <class MA>
  static auto lift(const MA& i) {
    using A = ElemOf<MA>;
    using Y = contsdetail::ContsT<R, W, M, A>;
    return Y{[i](const typename Y::Context& c) {
      return ::comonad::Comonad<W>::extract(
          Functor<W>::fmap([i](const typename Y::Continuation& k) { return Monad<M>::bind(i, k); }, c));
    }};
  }
};

}  // namespace base
