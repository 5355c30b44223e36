#pragma once
// Representable instances of the common containers.
//
//   type                         index
//   Identity, Tagged             Unit
//   Dual, Sum, Product (monoid)  Unit
//   functions from E             E
//   Proxy                        Void (no index exists)
//   Complex                      bool (false: the real part)
//   IdentityT, Backwards,
//   Reverse over M               Rep M
//   ReaderT E over M             (E, Rep M)
//   Compose F G                  (Rep F, Rep G), the outer index first
//   functor::Product F G         Either (Rep F) (Rep G), Left for the first component
//   TracedT S over W             (S, Rep W), the trace first
//   Cofree over F                Seq (Rep F), the path from the root
//
// Types that had no Distributive instance get one through distributeRep.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "adjunctions/functor/rep_class.hpp"
#include "base/backwards.hpp"
#include "base/cofree.hpp"
#include "base/complex.hpp"
#include "base/identity.hpp"
#include "base/monoid_functor.hpp"
#include "base/prelude.hpp"
#include "base/product.hpp"
#include "base/reverse.hpp"
#include "base/seq.hpp"
#include "base/tagged.hpp"
#include "base/trans/identity.hpp"
#include "base/trans/reader.hpp"
#include "comonad/trans/traced.hpp"

namespace comonad {
template <>
struct Distributive<base::ProxyF> : adjunctions::functor::rep::DistributiveFromRep<base::ProxyF> {};
template <class T>
struct Distributive<base::TaggedF<T>> : adjunctions::functor::rep::DistributiveFromRep<base::TaggedF<T>> {};
template <>
struct Distributive<base::DualF> : adjunctions::functor::rep::DistributiveFromRep<base::DualF> {};
template <>
struct Distributive<base::SumF> : adjunctions::functor::rep::DistributiveFromRep<base::SumF> {};
template <>
struct Distributive<base::MonoidProductF> : adjunctions::functor::rep::DistributiveFromRep<base::MonoidProductF> {};
template <class F>
struct Distributive<base::BackwardsF<F>> : adjunctions::functor::rep::DistributiveFromRep<base::BackwardsF<F>> {};
template <class F>
struct Distributive<base::ReverseF<F>> : adjunctions::functor::rep::DistributiveFromRep<base::ReverseF<F>> {};
template <>
struct Distributive<base::ComplexF> : adjunctions::functor::rep::DistributiveFromRep<base::ComplexF> {};
template <class M>
struct Distributive<base::IdentityTF<M>> : adjunctions::functor::rep::DistributiveFromRep<base::IdentityTF<M>> {};
template <class E, class M>
struct Distributive<base::ReaderTF<E, M>> : adjunctions::functor::rep::DistributiveFromRep<base::ReaderTF<E, M>> {};
template <class F, class G>
struct Distributive<base::ComposeF<F, G>> : adjunctions::functor::rep::DistributiveFromRep<base::ComposeF<F, G>> {};
template <class F>
struct Distributive<base::CofreeF<F>> : adjunctions::functor::rep::DistributiveFromRep<base::CofreeF<F>> {};
template <class F, class G>
struct Distributive<base::functor::ProductF<F, G>>
    : adjunctions::functor::rep::DistributiveFromRep<base::functor::ProductF<F, G>> {};
}  // namespace comonad

namespace comonad {
/// The cofree comonad: the root's label in focus; extend labels every subtree with f of it, each
/// label computed when read.
template <class F>
requires base::IsFunctor<F>
struct Comonad<base::CofreeF<F>> : ComonadDefaults<base::CofreeF<F>> {
  template <class A>
  static A extract(const base::Cofree<F, A>& w) {
    return w.extract();
  }
  template <class Fn, class A>
  static base::Cofree<F, base::Result<Fn&, const base::Cofree<F, A>&>> extend(Fn f, const base::Cofree<F, A>& w) {
    using B = base::Result<Fn&, const base::Cofree<F, A>&>;
    using C = base::App<F, base::Cofree<F, B>>;
    return base::Cofree<F, B>(
        base::Lazy<B>([f, w]() mutable { return f(w); }), base::Lazy<C>([f, cs = w.lazyChildren()] {
          return base::Functor<F>::fmap([f](const base::Cofree<F, A>& c) { return extend(f, c); }, cs.force());
        }));
  }
};
}  // namespace comonad

namespace adjunctions::functor::rep {

template <>
struct Representable<base::IdentityF> : RepresentableDefaults<base::IdentityF> {
  using Rep = base::Unit;
  template <class Fn>
  static base::Identity<base::Result<Fn&, const Rep&>> tabulate(Fn h) {
    return {h(Rep{})};
  }
  template <class A>
  static A index(const base::Identity<A>& c, const Rep&) {
    return c.runIdentity;
  }
};

template <class E>
struct Representable<base::FunctionF<E>> : RepresentableDefaults<base::FunctionF<E>> {
  using Rep = E;
  /// h itself: every read calls it.
  template <class Fn>
  static std::function<base::Result<Fn&, const E&>(E)> tabulate(Fn h) {
    return [h](E e) mutable { return h(e); };
  }
  template <class A>
  static A index(const std::function<A(E)>& c, const E& k) {
    return c(k);
  }
};

template <>
struct Representable<base::ProxyF> : RepresentableDefaults<base::ProxyF> {
  using Rep = base::Void;
  /// h is never called: there is no index.
  template <class Fn>
  static base::Proxy<base::Result<Fn&, const Rep&>> tabulate(Fn) {
    return {};
  }
  /// Unreachable: no Void value exists to call it with.
  template <class A>
  static A index(const base::Proxy<A>&, const Rep& k) {
    return base::absurd<A>(k);
  }
};

template <class T>
struct Representable<base::TaggedF<T>> : RepresentableDefaults<base::TaggedF<T>> {
  using Rep = base::Unit;
  template <class Fn>
  static base::Tagged<T, base::Result<Fn&, const Rep&>> tabulate(Fn h) {
    return {h(Rep{})};
  }
  template <class A>
  static A index(const base::Tagged<T, A>& c, const Rep&) {
    return c.unTagged;
  }
};

namespace detail {
/// The instance of a one-field wrapper W<A> around the value, indexed by the unit.
template <class F, class Wrap, class Unwrap>
struct UnitIndexed : RepresentableDefaults<F> {
  using Rep = base::Unit;
  template <class Fn>
  static auto tabulate(Fn h) {
    return Wrap{}(h(Rep{}));
  }
  template <class FA>
  requires std::same_as<base::TagOf<FA>, F>
  static auto index(const FA& c, const Rep&) { return Unwrap{}(c); }
};
struct WrapDual {
  template <class A>
  base::Dual<A> operator()(A x) const {
    return {std::move(x)};
  }
};
struct WrapSum {
  template <class A>
  base::Sum<A> operator()(A x) const {
    return {std::move(x)};
  }
};
struct WrapProduct {
  template <class A>
  base::Product<A> operator()(A x) const {
    return {std::move(x)};
  }
};
struct GetDual {
  template <class A>
  A operator()(const base::Dual<A>& x) const {
    return x.getDual;
  }
};
struct GetSum {
  template <class A>
  A operator()(const base::Sum<A>& x) const {
    return x.getSum;
  }
};
struct GetProduct {
  template <class A>
  A operator()(const base::Product<A>& x) const {
    return x.getProduct;
  }
};
}  // namespace detail

template <>
struct Representable<base::DualF> : detail::UnitIndexed<base::DualF, detail::WrapDual, detail::GetDual> {};
template <>
struct Representable<base::SumF> : detail::UnitIndexed<base::SumF, detail::WrapSum, detail::GetSum> {};
template <>
struct Representable<base::MonoidProductF>
    : detail::UnitIndexed<base::MonoidProductF, detail::WrapProduct, detail::GetProduct> {};

/// Backwards and Reverse change the order of effects and folds, not the positions.
template <class F>
requires IsRepresentable<F>
struct Representable<base::BackwardsF<F>> : RepresentableDefaults<base::BackwardsF<F>> {
  using Rep = typename Representable<F>::Rep;
  template <class Fn>
  static auto tabulate(Fn h) {
    auto inner = Representable<F>::tabulate(std::move(h));
    return base::Backwards<F, base::ElemOf<decltype(inner)>>{std::move(inner)};
  }
  template <class A>
  static A index(const base::Backwards<F, A>& c, const Rep& k) {
    return Representable<F>::index(c.forwards, k);
  }
};
template <class F>
requires IsRepresentable<F>
struct Representable<base::ReverseF<F>> : RepresentableDefaults<base::ReverseF<F>> {
  using Rep = typename Representable<F>::Rep;
  template <class Fn>
  static auto tabulate(Fn h) {
    auto inner = Representable<F>::tabulate(std::move(h));
    return base::Reverse<F, base::ElemOf<decltype(inner)>>{std::move(inner)};
  }
  template <class A>
  static A index(const base::Reverse<F, A>& c, const Rep& k) {
    return Representable<F>::index(c.getReverse, k);
  }
};

template <>
struct Representable<base::ComplexF> : RepresentableDefaults<base::ComplexF> {
  using Rep = bool;
  /// Both parts computed now, the real part (false) first.
  template <class Fn>
  static base::Complex<base::Result<Fn&, const bool&>> tabulate(Fn h) {
    auto re = h(false);
    return {std::move(re), h(true)};
  }
  template <class A>
  static A index(const base::Complex<A>& c, const bool& k) {
    return k ? c.imagPart : c.realPart;
  }
};

template <class M>
requires IsRepresentable<M>
struct Representable<base::IdentityTF<M>> : RepresentableDefaults<base::IdentityTF<M>> {
  using Rep = typename Representable<M>::Rep;
  template <class Fn>
  static auto tabulate(Fn h) {
    auto inner = Representable<M>::tabulate(std::move(h));
    return base::IdentityT<M, base::ElemOf<decltype(inner)>>{std::move(inner)};
  }
  template <class A>
  static A index(const base::IdentityT<M, A>& c, const Rep& k) {
    return Representable<M>::index(c.runIdentityT, k);
  }
};

/// The environment comes first in the index; each read runs the reader.
template <class E, class M>
requires IsRepresentable<M>
struct Representable<base::ReaderTF<E, M>> : RepresentableDefaults<base::ReaderTF<E, M>> {
  using Rep = std::pair<E, typename Representable<M>::Rep>;
  template <class Fn>
  static auto tabulate(Fn h) {
    using K = typename Representable<M>::Rep;
    using B = base::Result<Fn&, const Rep&>;
    return base::ReaderT<E, M, B>{
        [h](const E& e) { return Representable<M>::tabulate([h, e](const K& k) { return h(Rep(e, k)); }); }};
  }
  template <class A>
  static A index(const base::ReaderT<E, M, A>& c, const Rep& k) {
    return Representable<M>::index(c.runReaderT(k.first), k.second);
  }
};

/// The outer index first.
template <class F, class G>
requires IsRepresentable<F> && IsRepresentable<G>
struct Representable<base::ComposeF<F, G>> : RepresentableDefaults<base::ComposeF<F, G>> {
  using Rep = std::pair<typename Representable<F>::Rep, typename Representable<G>::Rep>;
  template <class Fn>
  static auto tabulate(Fn h) {
    using I = typename Representable<F>::Rep;
    using J = typename Representable<G>::Rep;
    using B = base::Result<Fn&, const Rep&>;
    return base::Compose<F, G, B>{Representable<F>::tabulate(
        [h](const I& i) { return Representable<G>::tabulate([h, i](const J& j) { return h(Rep(i, j)); }); })};
  }
  template <class A>
  static A index(const base::Compose<F, G, A>& c, const Rep& k) {
    return Representable<G>::index(Representable<F>::index(c.getCompose, k.first), k.second);
  }
};

namespace detail {
/// A product of two representables (fields `first` and `second`) of the type template P: Left
/// indices address the first component, Right the second.
template <class F, class G, template <class, class, class> class P, class PF>
struct ProductRep : RepresentableDefaults<PF> {
  using RF = typename Representable<F>::Rep;
  using RG = typename Representable<G>::Rep;
  using Rep = base::Either<RF, RG>;
  template <class Fn>
  static auto tabulate(Fn h) {
    auto l = Representable<F>::tabulate([h](const RF& k) { return h(Rep(base::Left(k))); });
    auto r = Representable<G>::tabulate([h](const RG& k) { return h(Rep(base::Right(k))); });
    return P<F, G, base::ElemOf<decltype(l)>>{std::move(l), std::move(r)};
  }
  template <class A>
  static A index(const P<F, G, A>& c, const Rep& k) {
    if (const RF* l = k.leftIf()) return Representable<F>::index(c.first, *l);
    return Representable<G>::index(c.second, *k.rightIf());
  }
};
}  // namespace detail

template <class F, class G>
requires IsRepresentable<F> && IsRepresentable<G>
struct Representable<base::functor::ProductF<F, G>>
    : detail::ProductRep<F, G, base::functor::Product, base::functor::ProductF<F, G>> {
};

/// The trace first: the value at (s, k) is h(s, k), computed when read.
template <class S, class W>
requires IsRepresentable<W>
struct Representable<::comonad::TracedTF<S, W>> : RepresentableDefaults<::comonad::TracedTF<S, W>> {
  using Rep = std::pair<S, typename Representable<W>::Rep>;
  template <class Fn>
  static auto tabulate(Fn h) {
    using K = typename Representable<W>::Rep;
    using B = base::Result<Fn&, const Rep&>;
    auto inner = Representable<W>::tabulate(
        [h](const K& k) { return std::function<B(S)>([h, k](S s) mutable { return h(Rep(std::move(s), k)); }); });
    return ::comonad::TracedT<S, W, B>(std::move(inner));
  }
  template <class A>
  static A index(const ::comonad::TracedT<S, W, A>& c, const Rep& k) {
    return Representable<W>::index(::comonad::runTracedT(c), k.second)(k.first);
  }
};

namespace detail {
/// A path from the root, newest step first, shared by the subtrees below; freed in a loop.
template <class K>
struct PathStep {
  K step;
  std::shared_ptr<const PathStep> before;
  PathStep(K k, std::shared_ptr<const PathStep> b) : step(std::move(k)), before(std::move(b)) {}
  ~PathStep() {
    if (before) base::detail::releaseShared(std::move(before));
  }
};
template <class K>
base::Seq<K> pathSeq(const PathStep<K>* p) {
  std::vector<K> out;
  for (; p != nullptr; p = p->before.get()) out.push_back(p->step);
  return base::Seq<K>(std::vector<K>(out.rbegin(), out.rend()));
}
}  // namespace detail

/// The index is the path from the root: its first element chooses among the root's subtrees.
/// A tabulated tree is built as it is read and computes h once for each path read.
template <class F>
requires IsRepresentable<F>
struct Representable<base::CofreeF<F>> : RepresentableDefaults<base::CofreeF<F>> {
  using K = typename Representable<F>::Rep;
  using Rep = base::Seq<K>;
  template <class Fn>
  static auto tabulate(Fn h) {
    return grow(std::make_shared<const Fn>(std::move(h)), nullptr);
  }
  /// Walks the path in a loop.
  template <class A>
  static A index(const base::Cofree<F, A>& c, const Rep& path) {
    base::Cofree<F, A> node = c;
    for (const K& k : path) node = Representable<F>::index(node.unwrap(), k);
    return node.extract();
  }

 private:
  template <class Fn>
  static base::Cofree<F, base::Result<const Fn&, const Rep&>> grow(std::shared_ptr<const Fn> h,
                                                                   std::shared_ptr<const detail::PathStep<K>> path) {
    using B = base::Result<const Fn&, const Rep&>;
    using T = base::Cofree<F, B>;
    using C = base::App<F, T>;
    return T(base::Lazy<B>([h, path] { return (*h)(detail::pathSeq(path.get())); }), base::Lazy<C>([h, path] {
               return Representable<F>::tabulate(
                   [h, path](const K& k) { return grow(h, std::make_shared<const detail::PathStep<K>>(k, path)); });
             }));
  }
};

}  // namespace adjunctions::functor::rep
