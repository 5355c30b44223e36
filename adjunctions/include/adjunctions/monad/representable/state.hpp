#pragma once
// StateT g m a: a state transformer whose state type is the index type of a representable functor
// g. A computation is a container g that holds, at every starting state, the inner computation of
// the pair (result, final state): building one from a function is tabulate, running it from a
// state is index. The plain form runs over Identity.
#include <functional>
#include <utility>

#include "adjunctions/detail/chain.hpp"
#include "adjunctions/functor/rep.hpp"
#include "base/applicative.hpp"
#include "base/apply.hpp"
#include "base/identity.hpp"
#include "base/monad.hpp"
#include "base/monad_cont.hpp"
#include "base/monad_free.hpp"
#include "base/monad_reader.hpp"
#include "base/monad_state.hpp"
#include "base/monad_writer.hpp"
#include "base/prelude.hpp"
#include "base/trans/class.hpp"

namespace adjunctions::monad::representable::state {

using functor::rep::Rep;
using functor::rep::Representable;

/// At every starting state, the inner computation of (result, final state).
template <class G, class M, class A>
struct StateT {
  base::App<G, base::App<M, std::pair<A, Rep<G>>>> getStateT;
};
/// The tag of StateT over G and M.
template <class G, class M>
struct StateTF {
  using inner = M;
  template <class A>
  using apply = StateT<G, M, A>;
};

namespace detail {
/// The computation of st at starting state s.
template <class G, class M, class A>
base::App<M, std::pair<A, Rep<G>>> at(const StateT<G, M, A>& st, const Rep<G>& s) {
  return Representable<G>::index(st.getStateT, s);
}
template <class G, class M, class C>
auto wrap(C c) {
  using P = base::ElemOf<base::ElemOf<C>>;
  return StateT<G, M, typename P::first_type>{std::move(c)};
}
}  // namespace detail

/// `stateT h`: the computation whose container is tabulate h.
template <class G, class M, class Fn>
auto stateT(Fn h) {
  return detail::wrap<G, M>(Representable<G>::tabulate(std::move(h)));
}
/// `runStateT st`: from a starting state to the inner computation of the pair.
template <class G, class M, class A>
std::function<base::App<M, std::pair<A, Rep<G>>>(const Rep<G>&)> runStateT(const StateT<G, M, A>& st) {
  return [c = st.getStateT](const Rep<G>& s) { return Representable<G>::index(c, s); };
}
/// The result, in the inner monad.
template <class G, class M, class A>
base::App<M, A> evalStateT(const StateT<G, M, A>& st, const Rep<G>& s) {
  return base::Monad<M>::bind(detail::at(st, s),
                              [](const std::pair<A, Rep<G>>& p) { return base::Monad<M>::return_(p.first); });
}
/// The final state, in the inner monad.
template <class G, class M, class A>
base::App<M, Rep<G>> execStateT(const StateT<G, M, A>& st, const Rep<G>& s) {
  return base::Monad<M>::bind(detail::at(st, s),
                              [](const std::pair<A, Rep<G>>& p) { return base::Monad<M>::return_(p.second); });
}
/// h applied to the computation at every starting state.
template <class N, class Fn, class G, class M, class A>
auto mapStateT(Fn h, const StateT<G, M, A>& st) {
  return detail::wrap<G, N>(base::Functor<G>::fmap(std::move(h), st.getStateT));
}
/// `runState st`: from a starting state to the result pair.
template <class G, class A>
std::function<std::pair<A, Rep<G>>(const Rep<G>&)> runState(const StateT<G, base::IdentityF, A>& st) {
  return [c = st.getStateT](const Rep<G>& s) { return Representable<G>::index(c, s).runIdentity; };
}
template <class G, class A>
A evalState(const StateT<G, base::IdentityF, A>& st, const Rep<G>& s) {
  return detail::at(st, s).runIdentity.first;
}
template <class G, class A>
Rep<G> execState(const StateT<G, base::IdentityF, A>& st, const Rep<G>& s) {
  return detail::at(st, s).runIdentity.second;
}
/// h applied to the result pair at every starting state.
template <class Fn, class G, class A>
auto mapState(Fn h, const StateT<G, base::IdentityF, A>& st) {
  using P = std::pair<A, Rep<G>>;
  return detail::wrap<G, base::IdentityF>(base::Functor<G>::fmap(
      [h](const base::Identity<P>& c) { return base::Identity<base::Result<Fn&, const P&>>{h(c.runIdentity)}; },
      st.getStateT));
}

/// `get`: the state as the result.
template <class G, class M>
auto get() {
  return stateT<G, M>([](const Rep<G>& s) { return base::Monad<M>::return_(std::pair<Rep<G>, Rep<G>>(s, s)); });
}
/// `put s'`: the starting state is ignored.
template <class G, class M>
auto put(Rep<G> next) {
  return stateT<G, M>(
      [next](const Rep<G>&) { return base::Monad<M>::return_(std::pair<base::Unit, Rep<G>>(base::unit, next)); });
}
/// `state h`: h of the starting state is the result pair.
template <class G, class M, class Fn>
auto state(Fn h) {
  return stateT<G, M>([h](const Rep<G>& s) { return base::Monad<M>::return_(h(s)); });
}
/// `modify h`: the state replaced by h of it.
template <class G, class M, class Fn>
auto modify(Fn h) {
  return stateT<G, M>(
      [h](const Rep<G>& s) { return base::Monad<M>::return_(std::pair<base::Unit, Rep<G>>(base::unit, h(s))); });
}
/// `lift c`: c with the state passed through.
template <class G, class M, class MA>
auto lift(const MA& c) {
  using A = base::ElemOf<MA>;
  return stateT<G, M>([c](const Rep<G>& s) {
    return base::Monad<M>::bind(c, [s](const A& x) { return base::Monad<M>::return_(std::pair<A, Rep<G>>(x, s)); });
  });
}
/// `liftB c`: c mapped to pair its results with the state; no return or bind of m is used.
template <class G, class M, class MA>
auto liftB(const MA& c) {
  using A = base::ElemOf<MA>;
  return stateT<G, M>([c](const Rep<G>& s) {
    return base::Functor<M>::fmap([s](const A& x) { return std::pair<A, Rep<G>>(x, s); }, c);
  });
}

namespace detail {
template <bool AtEscape, class G, class M, class B, class CallCC, class Body>
auto liftCallCCWith(CallCC callCC, Body f) {
  using S = Rep<G>;
  return stateT<G, M>([callCC, f](const S& s) {
    return callCC([f, s](const auto& c) {
      // The state the escape hands on: the one current when it is taken, or the entry state s.
      auto escape = [c, s](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        return stateT<G, M>([c, x, s](const S& now) { return c(std::pair<X, S>(x, AtEscape ? now : s)); });
      };
      return at(f(escape), s);
    });
  });
}
}  // namespace detail

/// Lifts the inner monad's callCC: an escape ends in the state at which callCC was entered.
/// `callCC` receives a body taking the inner escape c (from a pair to an inner computation).
template <class G, class M, class CallCC, class Body>
auto liftCallCC(CallCC callCC, Body f) {
  return detail::liftCallCCWith<false, G, M, void>(std::move(callCC), std::move(f));
}
/// As liftCallCC, but an escape keeps the state current when it is taken.
template <class G, class M, class CallCC, class Body>
auto liftCallCCPrime(CallCC callCC, Body f) {
  return detail::liftCallCCWith<true, G, M, void>(std::move(callCC), std::move(f));
}

}  // namespace adjunctions::monad::representable::state

template <class G, class M, class A>
struct base::TagTraits<adjunctions::monad::representable::state::StateT<G, M, A>> {
  using tag = adjunctions::monad::representable::state::StateTF<G, M>;
  using elem = A;
};

namespace base {

namespace statedetail = adjunctions::monad::representable::state;

/// g's fmap of m's fmap of the result.
template <class G, class M>
requires IsFunctor<G> && IsFunctor<M>
struct Functor<statedetail::StateTF<G, M>> : FunctorDefaults<statedetail::StateTF<G, M>> {
  template <class Fn, class A>
  static auto fmap(Fn f, const statedetail::StateT<G, M, A>& st) {
    using S = adjunctions::functor::rep::Rep<G>;
    using B = Result<Fn&, const A&>;
    return statedetail::StateT<G, M, B>{adjunctions::detail::mapOuter<G>(
        [f](const App<M, std::pair<A, S>>& c) {
          return Functor<M>::fmap([f](const std::pair<A, S>& p) { return std::pair<B, S>(f(p.first), p.second); }, c);
        },
        st.getStateT)};
  }
};

/// The state of the first computation starts the second: g's fmap of m's bind.
template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsMonad<M>
struct Monad<statedetail::StateTF<G, M>> : MonadDefaults<statedetail::StateTF<G, M>> {
  template <class A, class K>
  static auto bind(const statedetail::StateT<G, M, A>& st, K k) {
    using S = adjunctions::functor::rep::Rep<G>;
    using R = Result<K&, const A&>;
    return R{adjunctions::detail::mapOuter<G>(
        [k](const App<M, std::pair<A, S>>& c) {
          return Monad<M>::bind(
              c, [k](const std::pair<A, S>& p) { return statedetail::detail::at(k(p.first), p.second); });
        },
        st.getStateT)};
  }
  template <class X>
  static auto return_(X&& a) {
    using A = std::decay_t<X>;
    using S = adjunctions::functor::rep::Rep<G>;
    return statedetail::stateT<G, M>(
        [a = A(std::forward<X>(a))](const S& s) { return Monad<M>::return_(std::pair<A, S>(a, s)); });
  }
};

/// pure is return; `<*>` threads the state from the functions into the arguments.
template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsMonad<M>
struct Applicative<statedetail::StateTF<G, M>> : ApplicativeDefaults<statedetail::StateTF<G, M>> {
  template <class X>
  static auto pure(X&& a) {
    return Monad<statedetail::StateTF<G, M>>::return_(std::forward<X>(a));
  }
  template <class Fn, class A>
  static auto ap(const statedetail::StateT<G, M, Fn>& sf, const statedetail::StateT<G, M, A>& sa) {
    return Monad<statedetail::StateTF<G, M>>::bind(
        sf, [sa](const Fn& f) { return Functor<statedetail::StateTF<G, M>>::fmap(f, sa); });
  }
};

/// As the monad's bind, through m's `>>-`.
template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsBind<M>
struct Apply<statedetail::StateTF<G, M>> : ApplyDefaults<statedetail::StateTF<G, M>> {
  template <class Fn, class A>
  static auto apF(const statedetail::StateT<G, M, Fn>& sf, const statedetail::StateT<G, M, A>& sa) {
    return Bind<statedetail::StateTF<G, M>>::bindF(
        sf, [sa](const Fn& f) { return Functor<statedetail::StateTF<G, M>>::fmap(f, sa); });
  }
};
template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsBind<M>
struct Bind<statedetail::StateTF<G, M>> : BindDefaults<statedetail::StateTF<G, M>> {
  template <class A, class K>
  static auto bindF(const statedetail::StateT<G, M, A>& st, K k) {
    using S = adjunctions::functor::rep::Rep<G>;
    using R = Result<K&, const A&>;
    return R{adjunctions::detail::mapOuter<G>(
        [k](const App<M, std::pair<A, S>>& c) {
          return Bind<M>::bindF(
              c, [k](const std::pair<A, S>& p) { return statedetail::detail::at(k(p.first), p.second); });
        },
        st.getStateT)};
  }
};

/// The state is g's index.
template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsMonad<M>
struct MonadState<statedetail::StateTF<G, M>> : MonadStateDefaults<statedetail::StateTF<G, M>> {
  using state_type = adjunctions::functor::rep::Rep<G>;
  static auto get() { return statedetail::get<G, M>(); }
  static auto put(const state_type& s) { return statedetail::put<G, M>(s); }
  template <class Fn>
  static auto state(Fn h) {
    return statedetail::state<G, M>(std::move(h));
  }
};

/// The environment is the inner monad's: ask is lifted, local runs under the inner local at every
/// starting state, the state passing through unchanged.
template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsMonadReader<M>
struct MonadReader<statedetail::StateTF<G, M>> : MonadReaderDefaults<statedetail::StateTF<G, M>> {
  using env_type = typename MonadReader<M>::env_type;
  static auto ask() { return statedetail::lift<G, M>(MonadReader<M>::ask()); }
  template <class Fn, class A>
  static statedetail::StateT<G, M, A> local(Fn h, const statedetail::StateT<G, M, A>& st) {
    using C = App<M, std::pair<A, adjunctions::functor::rep::Rep<G>>>;
    return statedetail::mapStateT<M>([h](const C& c) { return MonadReader<M>::local(h, c); }, st);
  }
  template <class Fn>
  static auto reader(Fn g) {
    return statedetail::lift<G, M>(MonadReader<M>::reader(std::move(g)));
  }
};

/// tell is lifted; listen and pass rebuild the nested pairs around the state.
template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsMonadWriter<M>
struct MonadWriter<statedetail::StateTF<G, M>> : MonadWriterDefaults<statedetail::StateTF<G, M>> {
  using output_type = typename MonadWriter<M>::output_type;
  using S = adjunctions::functor::rep::Rep<G>;
  static auto tell(const output_type& w) { return statedetail::lift<G, M>(MonadWriter<M>::tell(w)); }
  template <class A>
  static auto listen(const statedetail::StateT<G, M, A>& st) {
    using P = std::pair<A, output_type>;
    return statedetail::StateT<G, M, P>{Functor<G>::fmap(
        [](const App<M, std::pair<A, S>>& c) {
          return Monad<M>::bind(MonadWriter<M>::listen(c), [](const std::pair<std::pair<A, S>, output_type>& q) {
            return Monad<M>::return_(std::pair<P, S>(P(q.first.first, q.second), q.first.second));
          });
        },
        st.getStateT)};
  }
  template <class A, class Fn>
  static auto pass(const statedetail::StateT<G, M, std::pair<A, Fn>>& st) {
    return statedetail::StateT<G, M, A>{Functor<G>::fmap(
        [](const App<M, std::pair<std::pair<A, Fn>, S>>& c) {
          return MonadWriter<M>::pass(Monad<M>::bind(c, [](const std::pair<std::pair<A, Fn>, S>& q) {
            return Monad<M>::return_(
                std::pair<std::pair<A, S>, Fn>(std::pair<A, S>(q.first.first, q.second), q.first.second));
          }));
        },
        st.getStateT)};
  }
};

/// callCC is liftCallCCPrime of m's: escaping keeps the state current at the escape.
template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsMonadCont<M>
struct MonadCont<statedetail::StateTF<G, M>> {
  using monad_table = Monad<statedetail::StateTF<G, M>>;
  template <class A, class Fn>
  static auto callCC(Fn f) {
    using S = adjunctions::functor::rep::Rep<G>;
    return statedetail::liftCallCCPrime<G, M>(
        [](auto body) { return MonadCont<M>::template callCC<std::pair<A, S>>(std::move(body)); }, std::move(f));
  }
};

template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsMonad<M>
struct MonadTrans<statedetail::StateTF<G, M>> {
  template <class MA>
  static auto lift(const MA& c) {
    return statedetail::lift<G, M>(c);
  }
};

/// liftB: the inner computation paired with the state by the inner fmap alone.
template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsBind<M>
struct BindTrans<statedetail::StateTF<G, M>> {
  template <class MA>
  static auto liftB(const MA& c) {
    return statedetail::liftB<G, M>(c);
  }
};

/// wrap: at every starting state, the layer's computations run from that state, wrapped by m.
template <class G, class M>
requires adjunctions::functor::rep::IsRepresentable<G> && IsMonadFree<M>
struct MonadFree<statedetail::StateTF<G, M>> {
  using monad_table = Monad<statedetail::StateTF<G, M>>;
  using layer_tag = typename MonadFree<M>::layer_tag;
  template <class A>
  static statedetail::StateT<G, M, A> wrap(const App<layer_tag, statedetail::StateT<G, M, A>>& layer) {
    using S = adjunctions::functor::rep::Rep<G>;
    return statedetail::stateT<G, M>([layer](const S& s) {
      return MonadFree<M>::wrap(Functor<layer_tag>::fmap(
          [s](const statedetail::StateT<G, M, A>& st) { return statedetail::detail::at(st, s); }, layer));
    });
  }
};

}  // namespace base
