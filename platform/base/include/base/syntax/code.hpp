#pragma once
// Typed code: an expression known to denote a value of type A (TExp), and typed code over a
// computation type M (Code), with the operations that build, run and convert them; and Lift, the
// values that can be turned into the expression that rebuilds them.
#include <string>
#include <utility>

#include "base/syntax/q.hpp"

namespace base::syntax {

/// An expression known to denote an A.
template <class A>
struct TExp {
  ExpP unType;
  friend bool operator==(const TExp&, const TExp&) = default;
};

/// Typed code over the computation type M: the computation of a typed expression.
template <class M, class A>
struct Code {
  App<M, TExp<A>> examineCode;
};

/// The computation under typed code.
template <class M, class A>
App<M, TExp<A>> examineCode(const Code<M, A>& c) {
  return c.examineCode;
}
/// A computation of a typed expression, as typed code.
template <class M, class A>
Code<M, A> liftCode(App<M, TExp<A>> m) {
  return Code<M, A>{std::move(m)};
}
/// `unTypeQ`: the untyped expression of a computed typed one.
template <class M, class A>
App<M, ExpP> unTypeQ(const App<M, TExp<A>>& m) {
  return Functor<M>::fmap([](const TExp<A>& t) { return t.unType; }, m);
}
/// `unsafeTExpCoerce`: a computed expression taken, unchecked, as one of type A.
template <class A, class M>
App<M, TExp<A>> unsafeTExpCoerce(const App<M, ExpP>& m) {
  return Functor<M>::fmap([](const ExpP& e) { return TExp<A>{e}; }, m);
}
/// The computation of the untyped expression under typed code.
template <class M, class A>
App<M, ExpP> unTypeCode(const Code<M, A>& c) {
  return unTypeQ<M, A>(c.examineCode);
}
/// A computed expression as typed code of type A, unchecked.
template <class A, class M>
Code<M, A> unsafeCodeCoerce(const App<M, ExpP>& m) {
  return Code<M, A>{unsafeTExpCoerce<A, M>(m)};
}
/// `hoistCode f c`: the computation under c converted by f into another computation type N.
template <class N, class M, class A, class Fn>
Code<N, A> hoistCode(Fn&& f, const Code<M, A>& c) {
  return Code<N, A>{std::forward<Fn>(f)(c.examineCode)};
}
/// `bindCode m k`: runs m, applies k to its result and runs the code k gives.
template <class M, class X, class K>
auto bindCode(const App<M, X>& m, K k) {
  using C = std::invoke_result_t<K&, const X&>;
  return C{Monad<M>::bind(m, [k = std::move(k)](const X& x) mutable { return k(x).examineCode; })};
}
/// `bindCode_ m c`: runs m, drops its result, and runs c.
template <class M, class X, class A>
Code<M, A> bindCode_(const App<M, X>& m, const Code<M, A>& c) {
  return Code<M, A>{Monad<M>::then(m, c.examineCode)};
}
/// `joinCode m`: runs m and then the code it gives.
template <class M, class A>
Code<M, A> joinCode(const App<M, Code<M, A>>& m) {
  return Code<M, A>{Monad<M>::bind(m, [](const Code<M, A>& c) { return c.examineCode; })};
}

/// Values that can be turned into the expression that rebuilds them. A specialisation gives
///   static Q<ExpP> lift(const T&);  static Code<QF, T> liftTyped(const T&);
/// A lift only makes names and pure values, so it runs in any Quote computation as well.
template <class T>
struct Lift;

/// `lift x`
template <class T>
Q<ExpP> lift(const T& x) {
  return Lift<T>::lift(x);
}
/// `liftTyped x`
template <class T>
Code<QF, T> liftTyped(const T& x) {
  return Lift<T>::liftTyped(x);
}
/// `liftString s`: the string literal of s.
inline Q<ExpP> liftString(const std::u32string& s) { return pureQ(litE(StringL{s})); }

}  // namespace base::syntax
