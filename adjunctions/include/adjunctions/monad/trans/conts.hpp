#pragma once
// ContsT r w m a: a continuation transformer handed not one continuation but a comonadic context
// w of continuations (a -> m r). A finished computation calls the continuation in focus
// (extract of the context); each later step receives the context re-centred on each position
// (extend). Over Identity it is the ordinary continuation transformer.
//
// A computation is a node (pure, bind, map, callCC, an escape, or a function of the context the
// caller wrote) run by a machine. The continuations that binds and maps put into a context are
// ones the machine knows: applying one hands back the next step instead of calling into it, so
// long chains of binds and escapes run from one loop with a flat stack. A continuation the caller
// wrote is simply called. Nodes, contexts and continuations are freed through the shared release
// queue, so long chains are freed without recursion too.
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "adjunctions/detail/steps.hpp"
#include "base/applicative.hpp"
#include "base/apply.hpp"
#include "base/identity.hpp"
#include "base/lazy.hpp"
#include "base/monad.hpp"
#include "base/trans/class.hpp"
#include "comonad/class.hpp"

namespace adjunctions::monad::trans::conts {

template <class R, class W, class M, class A>
struct ContsT;

namespace detail {

using adjunctions::detail::Next;
using adjunctions::detail::Runnable;
using adjunctions::detail::Step;
using Shared = std::shared_ptr<const void>;

template <class T>
void release(std::shared_ptr<T>& p) noexcept {
  if (p) base::detail::releaseShared(std::move(p));
}

/// A continuation the machine knows: applying it says what comes next.
template <class MR, class A>
struct KnownCont {
  KnownCont() = default;
  KnownCont(const KnownCont&) = delete;
  KnownCont& operator=(const KnownCont&) = delete;
  virtual ~KnownCont() = default;
  virtual Next apply(const A& v, std::optional<MR>* out) const = 0;
};

/// How a known continuation sits in a context. Called directly (by a continuation the caller
/// wrote, say), it runs the machine to the end.
template <class MR, class A>
struct Known {
  std::shared_ptr<const KnownCont<MR, A>> impl;
  explicit Known(std::shared_ptr<const KnownCont<MR, A>> i) noexcept : impl(std::move(i)) {}
  Known(const Known&) = default;
  Known(Known&&) noexcept = default;
  Known& operator=(const Known&) = default;
  Known& operator=(Known&&) noexcept = default;
  ~Known() { release(impl); }
  MR operator()(const A& v) const {
    std::optional<MR> out;
    adjunctions::detail::runSteps(impl->apply(v, &out), &out);
    return std::move(*out);
  }
};

template <class W>
inline constexpr bool isPairTag = false;
template <class E>
inline constexpr bool isPairTag<base::PairF<E>> = true;

/// The continuation in focus (extract); identity and pair contexts give theirs without a copy.
template <class W, class Ctx>
decltype(auto) focus(const Ctx& c) {
  if constexpr (std::is_same_v<W, base::IdentityF>) {
    return (c.runIdentity);
  } else if constexpr (isPairTag<W>) {
    return (c.second);
  } else {
    return ::comonad::Comonad<W>::extract(c);
  }
}

/// k applied to v: what comes next when the machine knows k, else k's result, stored.
template <class MR, class A>
Next applyCont(const std::function<MR(const A&)>& k, const A& v, std::optional<MR>* out) {
  if (const auto* known = k.template target<Known<MR, A>>()) return known->impl->apply(v, out);
  out->emplace(k(v));
  return {};
}

template <class MR, class A>
struct ApplyStep final : Step {
  ApplyStep(std::function<MR(const A&)> k, A v, std::optional<MR>* o) : k(std::move(k)), v(std::move(v)), out(o) {}
  Next go() override { return applyCont(k, v, out); }
  std::function<MR(const A&)> k;
  A v;
  std::optional<MR>* out;
};

/// A computation of the machine; its context is a W of continuations of A.
template <class R, class W, class M, class A>
struct Node : Runnable {
  using MR = base::App<M, R>;
  using Cont = std::function<MR(const A&)>;
  using Ctx = base::App<W, Cont>;
  Next run(const std::shared_ptr<const Runnable>& self, const Shared& ctx, void* out) const final {
    return step(self, ctx, *static_cast<const Ctx*>(ctx.get()), static_cast<std::optional<MR>*>(out));
  }
  /// What comes after running this with the context c (held by `held`).
  virtual Next step(const std::shared_ptr<const Runnable>& self, const Shared& held, const Ctx& c,
                    std::optional<MR>* out) const = 0;
};
template <class R, class W, class M, class A>
using NodePtr = std::shared_ptr<const Node<R, W, M, A>>;

/// A function of the context.
template <class R, class W, class M, class A, class Fn>
struct FnNode final : Node<R, W, M, A> {
  using typename Node<R, W, M, A>::MR;
  using typename Node<R, W, M, A>::Ctx;
  explicit FnNode(Fn f) : fn(std::move(f)) {}
  Next step(const std::shared_ptr<const Runnable>&, const Shared&, const Ctx& c,
            std::optional<MR>* out) const override {
    out->emplace(fn(c));
    return {};
  }
  mutable Fn fn;
};

/// `pure v`: the continuation in focus applied to v.
template <class R, class W, class M, class A>
struct PureNode final : Node<R, W, M, A> {
  using typename Node<R, W, M, A>::MR;
  using typename Node<R, W, M, A>::Ctx;
  explicit PureNode(A x) : v(std::move(x)) {}
  Next step(const std::shared_ptr<const Runnable>&, const Shared&, const Ctx& c,
            std::optional<MR>* out) const override {
    return applyCont<MR, A>(focus<W>(c), v, out);
  }
  A v;
};

/// The continuation a bind puts at each position: k of the value, run with that position's context.
template <class Bind, class MR, class X>
struct BindCont final : KnownCont<MR, X> {
  BindCont(std::shared_ptr<const Bind> b, Shared c1) : bind(std::move(b)), ctx(std::move(c1)) {}
  ~BindCont() override { release(ctx); }
  Next apply(const X& v, std::optional<MR>* /*out*/) const override {
    return {bind->k(v).runContsT.node(), ctx, nullptr};
  }
  std::shared_ptr<const Bind> bind;
  Shared ctx;
};

/// `x >>= k`: x runs with the context re-centred, each position continuing with k.
template <class R, class W, class M, class X, class A, class K>
struct BindNode final : Node<R, W, M, A> {
  using typename Node<R, W, M, A>::MR;
  using typename Node<R, W, M, A>::Ctx;
  BindNode(NodePtr<R, W, M, X> x0, K k0) : x(std::move(x0)), k(std::move(k0)) {}
  ~BindNode() override { release(x); }
  Next step(const std::shared_ptr<const Runnable>& self, const Shared& held, const Ctx& c,
            std::optional<MR>*) const override {
    using CX = typename Node<R, W, M, X>::Cont;
    auto me = std::static_pointer_cast<const BindNode>(self);
    auto inner = ::comonad::Comonad<W>::extend(
        [&me, &held, &c](const Ctx& c1) {
          // Comonads that hand extend the context itself (identity, pairs) share it.
          Shared at = &c1 == &c ? held : Shared(std::make_shared<const Ctx>(c1));
          return CX(Known<MR, X>(std::make_shared<const BindCont<BindNode, MR, X>>(me, std::move(at))));
        },
        c);
    return {x, std::make_shared<const decltype(inner)>(std::move(inner)), nullptr};
  }
  NodePtr<R, W, M, X> x;
  K k;
};

/// The continuation a map puts in place of k: g, then k.
template <class MR, class X, class A, class G>
struct MapCont final : KnownCont<MR, X> {
  MapCont(std::shared_ptr<const G> gg, std::function<MR(const A&)> kk) : g(std::move(gg)), k(std::move(kk)) {}
  Next apply(const X& v, std::optional<MR>* out) const override {
    return {nullptr, nullptr, std::make_unique<ApplyStep<MR, A>>(k, (*g)(v), out)};
  }
  std::shared_ptr<const G> g;
  std::function<MR(const A&)> k;
};

/// `fmap g x`: x runs with every continuation k of the context turned into k . g.
template <class R, class W, class M, class X, class A, class G>
struct MapNode final : Node<R, W, M, A> {
  using typename Node<R, W, M, A>::MR;
  using typename Node<R, W, M, A>::Ctx;
  using typename Node<R, W, M, A>::Cont;
  MapNode(NodePtr<R, W, M, X> x0, std::shared_ptr<const G> g0) : x(std::move(x0)), g(std::move(g0)) {}
  ~MapNode() override { release(x); }
  Next step(const std::shared_ptr<const Runnable>&, const Shared&, const Ctx& c, std::optional<MR>*) const override {
    using CX = typename Node<R, W, M, X>::Cont;
    auto inner = base::Functor<W>::fmap(
        [gg = g](const Cont& k) { return CX(Known<MR, X>(std::make_shared<const MapCont<MR, X, A, G>>(gg, k))); }, c);
    return {x, std::make_shared<const decltype(inner)>(std::move(inner)), nullptr};
  }
  NodePtr<R, W, M, X> x;
  std::shared_ptr<const G> g;
};

/// `escape v`: whatever context it is run with, the focus of callCC's context (continuations of
/// A) applied to v; as a computation its result type B is free, since it never gives a result.
template <class R, class W, class M, class A, class B>
struct EscapeNode final : Node<R, W, M, B> {
  using typename Node<R, W, M, B>::MR;
  using typename Node<R, W, M, B>::Ctx;
  using At = typename Node<R, W, M, A>::Ctx;
  EscapeNode(Shared c, A x) : at(std::move(c)), v(std::move(x)) {}
  ~EscapeNode() override { release(at); }
  Next step(const std::shared_ptr<const Runnable>&, const Shared&, const Ctx&, std::optional<MR>* out) const override {
    return applyCont<MR, A>(focus<W>(*static_cast<const At*>(at.get())), v, out);
  }
  Shared at;
  A v;
};

/// The escape callCC hands its body.
template <class R, class W, class M, class A>
struct Escape {
  Shared at;
  /// `escape v`, as a computation of callCC's own result type.
  ContsT<R, W, M, A> operator()(const A& v) const { return to<A>(v); }
  /// `escape v`, as a computation of any result type (`escape.template to<B>(v)`).
  template <class B>
  ContsT<R, W, M, B> to(const A& v) const;
};

/// `callCC f`: f's computation, given the escape to this context, run with it.
template <class R, class W, class M, class A, class Fn>
struct CallCCNode final : Node<R, W, M, A> {
  using typename Node<R, W, M, A>::MR;
  using typename Node<R, W, M, A>::Ctx;
  explicit CallCCNode(Fn f0) : f(std::move(f0)) {}
  Next step(const std::shared_ptr<const Runnable>&, const Shared& held, const Ctx&, std::optional<MR>*) const override {
    ContsT<R, W, M, A> body = f(Escape<R, W, M, A>{held});
    return {body.runContsT.node(), held, nullptr};
  }
  mutable Fn f;
};

/// The field of ContsT: a function from a context to the final inner computation, held as a node
/// of the machine. Any such function converts to it.
template <class R, class W, class M, class A>
class Run {
 public:
  using MR = base::App<M, R>;
  using Ctx = typename Node<R, W, M, A>::Ctx;
  template <class Fn>
  requires(!std::is_same_v<std::decay_t<Fn>, Run> && std::is_invocable_r_v<MR, std::decay_t<Fn>&, const Ctx&>)
      Run(Fn&& f)  // NOLINT(google-explicit-constructor): a plain function is a computation
      : node_(std::make_shared<const FnNode<R, W, M, A, std::decay_t<Fn>>>(std::forward<Fn>(f))) {}
  explicit Run(NodePtr<R, W, M, A> n) noexcept : node_(std::move(n)) {}
  Run(const Run&) = default;
  Run(Run&&) noexcept = default;
  Run& operator=(const Run&) = default;
  Run& operator=(Run&&) noexcept = default;
  ~Run() { release(node_); }
  /// Runs the computation with the context c.
  MR operator()(const Ctx& c) const {
    std::optional<MR> out;
    adjunctions::detail::runSteps({node_, std::make_shared<const Ctx>(c), nullptr}, &out);
    return std::move(*out);
  }
  const NodePtr<R, W, M, A>& node() const noexcept { return node_; }

 private:
  NodePtr<R, W, M, A> node_;
};

template <class R, class W, class M, class A, class N>
ContsT<R, W, M, A> fromNode(std::shared_ptr<const N> n) {
  return ContsT<R, W, M, A>{Run<R, W, M, A>(NodePtr<R, W, M, A>(std::move(n)))};
}

}  // namespace detail

/// A function from a context of continuations to the final inner computation.
template <class R, class W, class M, class A>
struct ContsT {
  using Continuation = std::function<base::App<M, R>(const A&)>;
  using Context = base::App<W, Continuation>;
  detail::Run<R, W, M, A> runContsT;
};
/// The tag of ContsT over R, W and M.
template <class R, class W, class M>
struct ContsTF {
  using inner = M;
  template <class A>
  using apply = ContsT<R, W, M, A>;
};

template <class R, class W, class M, class A>
template <class B>
ContsT<R, W, M, B> detail::Escape<R, W, M, A>::to(const A& v) const {
  return fromNode<R, W, M, B>(std::make_shared<const EscapeNode<R, W, M, A, B>>(at, v));
}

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
  return detail::fromNode<R, W, M, A>(std::make_shared<const detail::CallCCNode<R, W, M, A, Fn>>(std::move(f)));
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
    using N = contsdetail::detail::MapNode<R, W, M, A, B, Fn>;
    return contsdetail::detail::fromNode<R, W, M, B>(
        std::make_shared<const N>(x.runContsT.node(), std::make_shared<const Fn>(std::move(g))));
  }
};

/// `x >>= k`: x runs with the context re-centred, each position continuing with k.
template <class R, class W, class M>
requires ::comonad::IsComonad<W>
struct Monad<contsdetail::ContsTF<R, W, M>> : MonadDefaults<contsdetail::ContsTF<R, W, M>> {
  template <class A, class K>
  static auto bind(const contsdetail::ContsT<R, W, M, A>& x, K k) {
    using B = ElemOf<Result<K&, const A&>>;
    using N = contsdetail::detail::BindNode<R, W, M, A, B, K>;
    return contsdetail::detail::fromNode<R, W, M, B>(std::make_shared<const N>(x.runContsT.node(), std::move(k)));
  }
  template <class A, class B>
  static contsdetail::ContsT<R, W, M, B> then(const contsdetail::ContsT<R, W, M, A>& x,
                                              const contsdetail::ContsT<R, W, M, B>& y) {
    return bind(x, [y](const A&) { return y; });
  }
};

/// pure v: the continuation in focus applied to v; `<*>` runs the functions first.
template <class R, class W, class M>
requires ::comonad::IsComonad<W>
struct Applicative<contsdetail::ContsTF<R, W, M>> : ApplicativeDefaults<contsdetail::ContsTF<R, W, M>> {
  template <class X>
  static auto pure(X&& v) {
    using A = std::decay_t<X>;
    using N = contsdetail::detail::PureNode<R, W, M, A>;
    return contsdetail::detail::fromNode<R, W, M, A>(std::make_shared<const N>(A(std::forward<X>(v))));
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

/// lift i: i bound to the continuation in focus. Over Identity that is the focus applied to i's
/// value, which runs as a step of the machine (a loop of lifts does not nest).
template <class R, class W, class M>
requires ::comonad::IsComonad<W>
struct MonadTrans<contsdetail::ContsTF<R, W, M>> {
  template <class MA>
  static auto lift(const MA& i) {
    using A = ElemOf<MA>;
    using Y = contsdetail::ContsT<R, W, M, A>;
    if constexpr (std::is_same_v<M, IdentityF>) {
      return Applicative<contsdetail::ContsTF<R, W, M>>::pure(i.runIdentity);
    } else {
      return Y{[i](const typename Y::Context& c) {
        return ::comonad::Comonad<W>::extract(
            Functor<W>::fmap([i](const typename Y::Continuation& k) { return Monad<M>::bind(i, k); }, c));
      }};
    }
  }
};

}  // namespace base
