#pragma once
// Adjunction instances, which adjunctions/functor/adjunction.hpp includes at its end.
//
//   left                      right                     given
//   pair (E, -)               functions from E          nothing
//   Identity                  Identity                  nothing
//   IdentityT F1              IdentityT U1              F1 -| U1
//   EnvT E F1                 ReaderT E U1              F1 -| U1
//   WriterT S F1              TracedT S U1              F1 -| U1
//   Compose F2 F1             Compose U1 U2             F1 -| U1, F2 -| U2
//   Sum F1 F2                 functor::Product U1 U2    F1 -| U1, F2 -| U2
//   Free F1                   Cofree U1                 F1 -| U1
//   V1                        U1                        nothing
//   Par1                      Par1                      nothing
//   Rec1 F1                   Rec1 U1                   F1 -| U1
//   F2 :.: F1 (Comp1)         U1 :.: U2                 F1 -| U1, F2 -| U2
//   F1 :+: F2 (Sum1)          U1 :*: U2 (Product1)      F1 -| U1, F2 -| U2
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "adjunctions/functor/adjunction.hpp"
#include "base/cofree.hpp"
#include "base/export.hpp"
#include "base/free.hpp"
#include "base/generic1.hpp"
#include "base/identity.hpp"
#include "base/product.hpp"
#include "base/trans/identity.hpp"
#include "base/trans/reader.hpp"
#include "base/trans/writer.hpp"
#include "comonad/support.hpp"
#include "comonad/trans/env.hpp"
#include "comonad/trans/traced.hpp"

namespace adjunctions::functor::adjunction {

/// A pair with an environment against functions from it: leftAdjunct h x is e -> h (e, x);
/// rightAdjunct g (e, x) is g x read at e.
template <class E>
struct Adjunction<base::PairF<E>, base::FunctionF<E>> : AdjunctionDefaults<base::PairF<E>, base::FunctionF<E>> {
  template <class Fn, class A>
  static std::function<base::Result<Fn&, const std::pair<E, A>&>(E)> leftAdjunct(Fn h, const A& x) {
    return [h, x](E e) mutable { return h(std::pair<E, A>(std::move(e), x)); };
  }
  template <class G, class A>
  static auto rightAdjunct(G g, const std::pair<E, A>& v) {
    return g(v.second)(v.first);
  }
};

template <>
struct Adjunction<base::IdentityF, base::IdentityF> : AdjunctionDefaults<base::IdentityF, base::IdentityF> {
  template <class Fn, class A>
  static base::Identity<base::Result<Fn&, const base::Identity<A>&>> leftAdjunct(Fn h, const A& x) {
    return {h(base::Identity<A>{x})};
  }
  template <class G, class A>
  static auto rightAdjunct(G g, const base::Identity<A>& v) {
    return g(v.runIdentity).runIdentity;
  }
};

/// Through the given adjunction, unwrapping and wrapping IdentityT.
template <class F1, class U1>
requires IsAdjunction<F1, U1>
struct Adjunction<base::IdentityTF<F1>, base::IdentityTF<U1>>
    : AdjunctionDefaults<base::IdentityTF<F1>, base::IdentityTF<U1>> {
  template <class A>
  static auto unit(const A& x) {
    auto inner =
        Adjunction<F1, U1>::leftAdjunct([](const base::App<F1, A>& y) { return base::IdentityT<F1, A>{y}; }, x);
    return base::IdentityT<U1, base::IdentityT<F1, A>>{std::move(inner)};
  }
  template <class A>
  static A counit(const base::IdentityT<F1, base::IdentityT<U1, A>>& v) {
    return Adjunction<F1, U1>::rightAdjunct([](const base::IdentityT<U1, A>& r) { return r.runIdentityT; },
                                            v.runIdentityT);
  }
};

/// The environment travels from the EnvT to the reader's argument.
template <class E, class F1, class U1>
requires IsAdjunction<F1, U1>
struct Adjunction<::comonad::EnvTF<E, F1>, base::ReaderTF<E, U1>>
    : AdjunctionDefaults<::comonad::EnvTF<E, F1>, base::ReaderTF<E, U1>> {
  template <class A>
  static auto unit(const A& x) {
    using Inner = base::App<U1, ::comonad::EnvT<E, F1, A>>;
    return base::ReaderT<E, U1, ::comonad::EnvT<E, F1, A>>{[x](const E& e) -> Inner {
      return Adjunction<F1, U1>::leftAdjunct([e](const base::App<F1, A>& w) { return ::comonad::EnvT<E, F1, A>(e, w); },
                                             x);
    }};
  }
  /// The environment is demanded first, before the given adjunction is consulted.
  template <class A>
  static A counit(const ::comonad::EnvT<E, F1, base::ReaderT<E, U1, A>>& v) {
    const E& e = v.environment.force();
    return Adjunction<F1, U1>::rightAdjunct([e](const base::ReaderT<E, U1, A>& r) { return r.runReaderT(e); },
                                            v.wrapped.force());
  }
};

/// The writer's output is the trace the traced comonad is read at.
template <class S, class F1, class U1>
requires IsAdjunction<F1, U1>
struct Adjunction<base::WriterTF<S, F1>, ::comonad::TracedTF<S, U1>>
    : AdjunctionDefaults<base::WriterTF<S, F1>, ::comonad::TracedTF<S, U1>> {
  template <class A>
  static auto unit(const A& x) {
    using Wr = base::WriterT<S, F1, A>;
    auto inner = Adjunction<F1, U1>::leftAdjunct(
        [](const base::App<F1, A>& m) {
          return std::function<Wr(S)>(
              [m](S s) { return Wr{base::Functor<F1>::fmap([s](const A& y) { return std::pair<A, S>(y, s); }, m)}; });
        },
        x);
    return ::comonad::TracedT<S, U1, Wr>(std::move(inner));
  }
  template <class A>
  static A counit(const base::WriterT<S, F1, ::comonad::TracedT<S, U1, A>>& v) {
    using T = ::comonad::TracedT<S, U1, A>;
    return Adjunction<F1, U1>::rightAdjunct(
        [](const std::pair<T, S>& p) {
          S s = p.second;
          return base::Functor<U1>::fmap([s](const std::function<A(S)>& k) { return k(s); },
                                         ::comonad::runTracedT(p.first));
        },
        v.runWriterT);
  }
};

/// Compose F2 F1 (F2 outside) against Compose U1 U2 (U1 outside).
template <class F1, class F2, class U1, class U2>
requires IsAdjunction<F1, U1> && IsAdjunction<F2, U2>
struct Adjunction<base::ComposeF<F2, F1>, base::ComposeF<U1, U2>>
    : AdjunctionDefaults<base::ComposeF<F2, F1>, base::ComposeF<U1, U2>> {
  template <class A>
  static auto unit(const A& x) {
    using FA = base::App<F1, A>;
    using C = base::Compose<F2, F1, A>;
    auto inner = Adjunction<F1, U1>::leftAdjunct(
        [](const FA& y) { return Adjunction<F2, U2>::leftAdjunct([](const base::App<F2, FA>& z) { return C{z}; }, y); },
        x);
    return base::Compose<U1, U2, C>{std::move(inner)};
  }
  template <class A>
  static A counit(const base::Compose<F2, F1, base::Compose<U1, U2, A>>& v) {
    using CU = base::Compose<U1, U2, A>;
    return Adjunction<F2, U2>::rightAdjunct(
        [](const base::App<F1, CU>& y) {
          return Adjunction<F1, U1>::rightAdjunct([](const CU& c) { return c.getCompose; }, y);
        },
        v.getCompose);
  }
};

/// The sum against the product: each case consults only its own adjunction and component.
template <class F1, class F2, class U1, class U2>
requires IsAdjunction<F1, U1> && IsAdjunction<F2, U2>
struct Adjunction<::comonad::SumF<F1, F2>, base::functor::ProductF<U1, U2>>
    : AdjunctionDefaults<::comonad::SumF<F1, F2>, base::functor::ProductF<U1, U2>> {
  template <class A>
  static auto unit(const A& x) {
    using S = ::comonad::Sum<F1, F2, A>;
    auto l =
        Adjunction<F1, U1>::leftAdjunct([](const base::App<F1, A>& y) { return S(::comonad::InL<F1, F2, A>{y}); }, x);
    auto r =
        Adjunction<F2, U2>::leftAdjunct([](const base::App<F2, A>& y) { return S(::comonad::InR<F1, F2, A>{y}); }, x);
    return base::functor::Product<U1, U2, S>{std::move(l), std::move(r)};
  }
  template <class A>
  static A counit(const ::comonad::Sum<F1, F2, base::functor::Product<U1, U2, A>>& v) {
    using P = base::functor::Product<U1, U2, A>;
    if (const auto* l = std::get_if<0>(&v.value))
      return Adjunction<F1, U1>::rightAdjunct([](const P& p) { return p.first; }, l->value);
    return Adjunction<F2, U2>::rightAdjunct([](const P& p) { return p.second; }, std::get<1>(v.value).value);
  }
};

/// The free monad against the cofree comonad: a term's layers are a path through the tree.
template <class F1, class U1>
requires IsAdjunction<F1, U1>
struct Adjunction<base::FreeF<F1>, base::CofreeF<U1>> : AdjunctionDefaults<base::FreeF<F1>, base::CofreeF<U1>> {
  using Shape = base::App<F1, base::Unit>;

  /// The node reached by the shapes s1 ... sn is labelled with the term whose layers are s1
  /// (outermost) ... sn around Pure x; the tree is built as it is read.
  template <class A>
  static base::Cofree<U1, base::Free<F1, A>> unit(const A& x) {
    return grow(x, nullptr);
  }
  /// Walks the tree along the term's layers, outermost first, in a loop.
  template <class A>
  static A counit(const base::Free<F1, base::Cofree<U1, A>>& v) {
    using Term = base::Free<F1, base::Cofree<U1, A>>;
    std::vector<base::App<F1, Term>> layers;  // outermost first
    Term t = v;
    while (!t.isPure()) {
      base::App<F1, Term> k = t.layer();
      Term next = extractL<F1, U1>(k);
      layers.push_back(std::move(k));
      t = std::move(next);
    }
    base::Cofree<U1, A> node = t.pureValue();
    for (const auto& k : layers) node = indexAdjunction<F1, U1>(node.unwrap(), k);
    return node.extract();
  }

 private:
  struct FAMILY_EXPORT Step {
    Shape shape;
    std::shared_ptr<const Step> inner;  // the step taken before this one, nearer the root
    Step(Shape s, std::shared_ptr<const Step> i) : shape(std::move(s)), inner(std::move(i)) {}
    ~Step() {
      if (inner) base::detail::releaseShared(std::move(inner));
    }
  };
  template <class A>
  static base::Free<F1, A> label(const A& x, const Step* path) {
    base::Free<F1, A> t = base::Free<F1, A>::pure(x);
    for (; path != nullptr; path = path->inner.get())
      t = base::Free<F1, A>::wrap(base::Functor<F1>::replaceWith(t, path->shape));
    return t;
  }
  template <class A>
  static base::Cofree<U1, base::Free<F1, A>> grow(const A& x, std::shared_ptr<const Step> path) {
    using T = base::Free<F1, A>;
    using Tree = base::Cofree<U1, T>;
    using C = base::App<U1, Tree>;
    return Tree(base::Lazy<T>([x, path] { return label(x, path.get()); }), base::Lazy<C>([x, path] {
                  return tabulateAdjunction<F1, U1>(
                      [x, path](const Shape& k) { return grow(x, std::make_shared<const Step>(k, path)); });
                }));
  }
};

/// The empty shape against the unit shape: unit never looks at x, counit never returns.
template <>
struct Adjunction<base::V1F, base::U1F> : AdjunctionDefaults<base::V1F, base::U1F> {
  template <class A>
  static base::U1<base::V1<A>> unit(const A&) {
    return {};
  }
  template <class A>
  [[noreturn]] static A counit(const base::V1<base::U1<A>>&) {
    std::terminate();  // unreachable: no V1 value exists
  }
};

template <>
struct Adjunction<base::Par1F, base::Par1F> : AdjunctionDefaults<base::Par1F, base::Par1F> {
  template <class Fn, class A>
  static base::Par1<base::Result<Fn&, const base::Par1<A>&>> leftAdjunct(Fn h, const A& x) {
    return {h(base::Par1<A>{x})};
  }
  template <class G, class A>
  static auto rightAdjunct(G g, const base::Par1<A>& v) {
    return g(v.unPar1).unPar1;
  }
};

template <class F1, class U1>
requires IsAdjunction<F1, U1>
struct Adjunction<base::Rec1F<F1>, base::Rec1F<U1>> : AdjunctionDefaults<base::Rec1F<F1>, base::Rec1F<U1>> {
  template <class A>
  static auto unit(const A& x) {
    auto inner = Adjunction<F1, U1>::leftAdjunct([](const base::App<F1, A>& y) { return base::Rec1<F1, A>{y}; }, x);
    return base::Rec1<U1, base::Rec1<F1, A>>{std::move(inner)};
  }
  template <class A>
  static A counit(const base::Rec1<F1, base::Rec1<U1, A>>& v) {
    return Adjunction<F1, U1>::rightAdjunct([](const base::Rec1<U1, A>& r) { return r.unRec1; }, v.unRec1);
  }
};

/// F2 :.: F1 (F2 outside) against U1 :.: U2 (U1 outside).
template <class F1, class F2, class U1, class U2>
requires IsAdjunction<F1, U1> && IsAdjunction<F2, U2>
struct Adjunction<base::Comp1F<F2, F1>, base::Comp1F<U1, U2>>
    : AdjunctionDefaults<base::Comp1F<F2, F1>, base::Comp1F<U1, U2>> {
  template <class A>
  static auto unit(const A& x) {
    using FA = base::App<F1, A>;
    using C = base::Comp1<F2, F1, A>;
    auto inner = Adjunction<F1, U1>::leftAdjunct(
        [](const FA& y) { return Adjunction<F2, U2>::leftAdjunct([](const base::App<F2, FA>& z) { return C{z}; }, y); },
        x);
    return base::Comp1<U1, U2, C>{std::move(inner)};
  }
  template <class A>
  static A counit(const base::Comp1<F2, F1, base::Comp1<U1, U2, A>>& v) {
    using CU = base::Comp1<U1, U2, A>;
    return Adjunction<F2, U2>::rightAdjunct(
        [](const base::App<F1, CU>& y) {
          return Adjunction<F1, U1>::rightAdjunct([](const CU& c) { return c.unComp1; }, y);
        },
        v.unComp1);
  }
};

/// F1 :+: F2 against U1 :*: U2: each case consults only its own adjunction and field.
template <class F1, class F2, class U1, class U2>
requires IsAdjunction<F1, U1> && IsAdjunction<F2, U2>
struct Adjunction<base::Sum1F<F1, F2>, base::Product1F<U1, U2>>
    : AdjunctionDefaults<base::Sum1F<F1, F2>, base::Product1F<U1, U2>> {
  template <class A>
  static auto unit(const A& x) {
    using S = base::Sum1<F1, F2, A>;
    auto l = Adjunction<F1, U1>::leftAdjunct([](const base::App<F1, A>& y) { return S(base::L1<F1, F2, A>{y}); }, x);
    auto r = Adjunction<F2, U2>::leftAdjunct([](const base::App<F2, A>& y) { return S(base::R1<F1, F2, A>{y}); }, x);
    return base::Product1<U1, U2, S>{std::move(l), std::move(r)};
  }
  template <class A>
  static A counit(const base::Sum1<F1, F2, base::Product1<U1, U2, A>>& v) {
    using P = base::Product1<U1, U2, A>;
    if (const auto* l = std::get_if<0>(&v.value))
      return Adjunction<F1, U1>::rightAdjunct([](const P& p) { return p.first; }, l->value);
    return Adjunction<F2, U2>::rightAdjunct([](const P& p) { return p.second; }, std::get<1>(v.value).value);
  }
};

}  // namespace adjunctions::functor::adjunction
