#pragma once
// The parsers as instances of the kernel's Functor, Applicative, Monad and Alternative, over the
// tag `ParserF<In>`. Kept apart from parser.hpp, so that users of the combinators alone do not
// compile the kernel's interfaces.

#include <memory>
#include <type_traits>
#include <utility>

#include "attotessel/parser.hpp"
#include "base/alternative.hpp"
#include "base/applicative.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/monad.hpp"

namespace attotessel {

/// The tag of parsers over input In: `App<ParserF<In>, A>` is `Parser<In, A>`.
template <class In>
struct ParserF {
  template <class A>
  using apply = Parser<In, A>;
};

/// p then q, their values combined by f.
template <class Fn, class In, class A, class B>
Parser<In, base::Result<Fn&, const A&, const B&>> liftA2(Fn f, const Parser<In, A>& p, const Parser<In, B>& q) {
  using C = base::Result<Fn&, const A&, const B&>;
  return Parser<In, C>::fromNode(
      std::make_shared<detail::SeqNode>(p.node(), q.node(), detail::SeqNode::Both,
                                        [f = std::move(f)](const detail::Value& a, const detail::Value& b) mutable {
                                          return detail::hold<C>(f(detail::get<A>(a), detail::get<B>(b)));
                                        }));
}

}  // namespace attotessel

namespace base {

template <class In, class A>
struct TagTraits<attotessel::Parser<In, A>> {
  using tag = attotessel::ParserF<In>;
  using elem = A;
};

template <class In>
struct Functor<attotessel::ParserF<In>> : FunctorDefaults<attotessel::ParserF<In>> {
  template <class Fn, class A>
  static attotessel::Parser<In, Result<Fn&, const A&>> fmap(Fn&& f, const attotessel::Parser<In, A>& p) {
    return attotessel::fmap(std::decay_t<Fn>(std::forward<Fn>(f)), p);
  }
  template <class B, class A>
  static attotessel::Parser<In, B> replaceWith(const B& b, const attotessel::Parser<In, A>& p) {
    return attotessel::replaceWith(b, p);
  }
};

/// Sequencing: the left parser runs first; a failure of either is the parser's failure.
template <class In>
struct Applicative<attotessel::ParserF<In>> : ApplicativeDefaults<attotessel::ParserF<In>> {
  template <class A>
  static attotessel::Parser<In, std::decay_t<A>> pure(A&& x) {
    return attotessel::pure<In>(std::forward<A>(x));
  }
  template <class Fn, class A, class B>
  static attotessel::Parser<In, Result<Fn&, const A&, const B&>> liftA2(Fn f, const attotessel::Parser<In, A>& p,
                                                                        const attotessel::Parser<In, B>& q) {
    return attotessel::liftA2(std::move(f), p, q);
  }
  template <class A, class B>
  static attotessel::Parser<In, B> apRight(const attotessel::Parser<In, A>& p, const attotessel::Parser<In, B>& q) {
    return attotessel::apRight(p, q);
  }
  template <class A, class B>
  static attotessel::Parser<In, A> apLeft(const attotessel::Parser<In, A>& p, const attotessel::Parser<In, B>& q) {
    return attotessel::apLeft(p, q);
  }
};

template <class In>
struct Monad<attotessel::ParserF<In>> : MonadDefaults<attotessel::ParserF<In>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const attotessel::Parser<In, A>& p, K k) {
    return attotessel::bind(p, std::move(k));
  }
  template <class A, class B>
  static attotessel::Parser<In, B> then(const attotessel::Parser<In, A>& p, const attotessel::Parser<In, B>& q) {
    return attotessel::apRight(p, q);
  }
};

/// `empty` fails at once with "empty", as an empty `choice` does; `alt` backtracks.
template <class In>
struct Alternative<attotessel::ParserF<In>> : AlternativeDefaults<attotessel::ParserF<In>> {
  template <class A>
  static attotessel::Parser<In, A> empty() {
    return attotessel::choice(std::vector<attotessel::Parser<In, A>>{});
  }
  template <class A>
  static attotessel::Parser<In, A> alt(const attotessel::Parser<In, A>& p, const attotessel::Parser<In, A>& q) {
    return attotessel::alt(p, q);
  }
};

}  // namespace base
