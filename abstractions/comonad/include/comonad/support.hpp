#pragma once
// Small functor types the comonad family needs and the kernel does not (yet) provide:
// `Arg` (a value with a tag that ordering ignores), `Tagged` (a value with a phantom tag),
// the identity transformer `IdentityT` and the functor sum `Sum` with its cases `InL`/`InR`.
// Each comes with its tag, `TagTraits` and `Functor` instance so the comonad interfaces can
// speak of it like any kernel type.
#include <type_traits>
#include <utility>
#include <variant>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/tagged.hpp"

namespace comonad {

/// `Arg e a`: a value `value` carrying a tag `tag`.
template <class E, class A>
struct Arg {
  E tag;
  A value;
  friend bool operator==(const Arg&, const Arg&) = default;
};
template <class E, class A>
Arg(E, A) -> Arg<E, A>;
/// The tag of Arg<E, A> in A.
template <class E>
struct ArgF {
  template <class A>
  using apply = Arg<E, A>;
};

using base::Tagged;
using base::TaggedF;

/// `IdentityT w a`: the identity transformer, a plain wrapper around a `w a`.
template <class W, class A>
struct IdentityT {
  base::App<W, A> runIdentityT;
  friend bool operator==(const IdentityT&, const IdentityT&) = default;
};
/// The tag of IdentityT<W, A> in A.
template <class W>
struct IdentityTF {
  template <class A>
  using apply = IdentityT<W, A>;
};

/// The functor sum `Sum f g a`: either an `f a` (`InL`) or a `g a` (`InR`).
template <class F, class G, class A>
struct InL {
  base::App<F, A> value;
  friend bool operator==(const InL&, const InL&) = default;
};
template <class F, class G, class A>
struct InR {
  base::App<G, A> value;
  friend bool operator==(const InR&, const InR&) = default;
};
/// Either case of the functor sum.
template <class F, class G, class A>
struct Sum {
  std::variant<InL<F, G, A>, InR<F, G, A>> value;
  Sum(InL<F, G, A> l) : value(std::move(l)) {}
  Sum(InR<F, G, A> r) : value(std::move(r)) {}
  friend bool operator==(const Sum&, const Sum&) = default;
};
/// The tag of Sum<F, G, A> in A.
template <class F, class G>
struct SumF {
  template <class A>
  using apply = Sum<F, G, A>;
};

/// `coproduct l r s`: `l` on the left case's value, `r` on the right case's.
template <class L, class R, class F, class G, class A>
auto coproduct(L&& l, R&& r, const Sum<F, G, A>& s) {
  if (const auto* x = std::get_if<0>(&s.value)) return l(x->value);
  return r(std::get<1>(s.value).value);
}

}  // namespace comonad

template <class E, class A>
struct base::TagTraits<comonad::Arg<E, A>> {
  using tag = comonad::ArgF<E>;
  using elem = A;
};
template <class W, class A>
struct base::TagTraits<comonad::IdentityT<W, A>> {
  using tag = comonad::IdentityTF<W>;
  using elem = A;
};
template <class F, class G, class A>
struct base::TagTraits<comonad::Sum<F, G, A>> {
  using tag = comonad::SumF<F, G>;
  using elem = A;
};

namespace base {

template <class E>
struct Functor<comonad::ArgF<E>> : FunctorDefaults<comonad::ArgF<E>> {
  template <class Fn, class A>
  static comonad::Arg<E, Result<Fn&, const A&>> fmap(Fn&& f, const comonad::Arg<E, A>& x) {
    return {x.tag, f(x.value)};
  }
};

template <class W>
requires IsFunctor<W>
struct Functor<comonad::IdentityTF<W>> : FunctorDefaults<comonad::IdentityTF<W>> {
  template <class Fn, class A>
  static comonad::IdentityT<W, Result<Fn&, const A&>> fmap(Fn&& f, const comonad::IdentityT<W, A>& x) {
    return {Functor<W>::fmap(std::forward<Fn>(f), x.runIdentityT)};
  }
};

template <class F, class G>
requires IsFunctor<F> && IsFunctor<G>
struct Functor<comonad::SumF<F, G>> : FunctorDefaults<comonad::SumF<F, G>> {
  template <class Fn, class A>
  static comonad::Sum<F, G, Result<Fn&, const A&>> fmap(Fn&& f, const comonad::Sum<F, G, A>& x) {
    using B = Result<Fn&, const A&>;
    if (const auto* l = std::get_if<0>(&x.value)) return comonad::InL<F, G, B>{Functor<F>::fmap(f, l->value)};
    return comonad::InR<F, G, B>{Functor<G>::fmap(f, std::get<1>(x.value).value)};
  }
};

}  // namespace base
