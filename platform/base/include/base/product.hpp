#pragma once
// Proxy<A>: a container with no position. functor::Product<F, G, A>: an F-container followed by
// a G-container of the same element type (its constructor is `Pair`); the namespace keeps it
// apart from the monoid wrapper base::Product.
#include <string>
#include <utility>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/show.hpp"

namespace base {

/// No value at all; every Proxy of one type is the same.
template <class A>
struct Proxy {
  friend bool operator==(const Proxy&, const Proxy&) = default;
};
/// The tag of Proxy.
struct ProxyF {
  template <class A>
  using apply = Proxy<A>;
};
template <class A>
struct TagTraits<Proxy<A>> {
  using tag = ProxyF;
  using elem = A;
};

namespace functor {
/// The functor product: the positions of `first`, then those of `second`.
template <class F, class G, class A>
struct Product {
  App<F, A> first;
  App<G, A> second;
  friend bool operator==(const Product&, const Product&) = default;
};
/// The tag of Product over F and G.
template <class F, class G>
struct ProductF {
  template <class A>
  using apply = Product<F, G, A>;
};
}  // namespace functor
template <class F, class G, class A>
struct TagTraits<functor::Product<F, G, A>> {
  using tag = functor::ProductF<F, G>;
  using elem = A;
};

template <>
struct Functor<ProxyF> : FunctorDefaults<ProxyF> {
  template <class Fn, class A>
  static Proxy<Result<Fn&, const A&>> fmap(Fn&&, const Proxy<A>&) {
    return {};
  }
};
template <class F, class G>
requires IsFunctor<F> && IsFunctor<G>
struct Functor<functor::ProductF<F, G>> : FunctorDefaults<functor::ProductF<F, G>> {
  template <class Fn, class A>
  static functor::Product<F, G, Result<Fn&, const A&>> fmap(Fn&& f, const functor::Product<F, G, A>& x) {
    return {Functor<F>::fmap(f, x.first), Functor<G>::fmap(f, x.second)};
  }
};

/// `Proxy`
template <class A>
struct Show<Proxy<A>> {
  static void showsPrec(int, const Proxy<A>&, std::string& out) { out += "Proxy"; }
};
/// `Pair x y`
template <class F, class G, class A>
requires(IsShow<decltype(std::declval<const functor::Product<F, G, A>&>().first)>&& IsShow<
         decltype(std::declval<const functor::Product<F, G, A>&>().second)>) struct Show<functor::Product<F, G, A>> {
  static void showsPrec(int d, const functor::Product<F, G, A>& x, std::string& out) {
    showCon(out, d, "Pair", x.first, x.second);
  }
};

}  // namespace base

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace base::functor {
using base::operator<<;
}
