/*
 * Supplies the instances through which these containers take part in the library's align, zip,
 * repeat and unzip operations. Where an interface pairs a plain member with a function-taking one,
 * an instance writes one of the two and inherits the other from its Defaults base. Products and
 * compositions hold no logic of their own about positions: they call the instances of their
 * components and regroup the results. The posiwalk block in the middle gives the position-aware
 * maps, and the indexed instances after it are mostly empty bodies filled by their bases. No state
 * is shared; functions handed in live on only inside the closures that capture them.
 */
#pragma once
// Aligning and zipping of the empty container (Proxy), the one-position containers (Identity,
// Tagged), functions from a fixed argument type (one position per argument value), products of
// two containers (the first's positions, then the second's) and compositions of two containers
// (positions are pairs of an outer and an inner position).
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "base/functor.hpp"
#include "base/identity.hpp"
#include "base/prelude.hpp"
#include "base/product.hpp"
#include "base/tagged.hpp"
#include "base/these.hpp"
#include "posiwalk/instances.hpp"
#include "zipweave/class.hpp"
#include "zipweave/lists.hpp"

namespace zipweave {

template <>
struct Zipweave<base::IdentityF> : ZipweaveDefaults<base::IdentityF> {
  // Each side has exactly one value, so the result is two-sided here and This or That never
  // arises.
  template <class A, class B>
  static base::Identity<These<A, B>> align(const base::Identity<A>& x, const base::Identity<B>& y) {
    return {These<A, B>::these(x.runIdentity, y.runIdentity)};
  }
};
template <>
struct Zip<base::IdentityF> : ZipDefaults<base::IdentityF> {
  // h is called as an lvalue, which is why the element type is computed from Fn& and not from Fn.
  template <class Fn, class A, class B>
  static base::Identity<base::Result<Fn&, const A&, const B&>> zipWith(Fn&& h, const base::Identity<A>& x,
                                                                       const base::Identity<B>& y) {
    return {h(x.runIdentity, y.runIdentity)};
  }
};
template <>
struct Repeat<base::IdentityF> {
  // The decayed type makes the container own its value: an lvalue argument is copied in, a
  // temporary is moved in.
  template <class A>
  static base::Identity<std::decay_t<A>> repeat(A&& a) {
    return {std::forward<A>(a)};
  }
};
template <>
struct Unzip<base::IdentityF> : UnzipDefaults<base::IdentityF> {
  template <class A, class B>
  static std::pair<base::Identity<A>, base::Identity<B>> unzip(const base::Identity<std::pair<A, B>>& x) {
    // Each inner brace pair builds one Identity. x is const, so both halves of the pair are copied
    // out.
    return {{x.runIdentity.first}, {x.runIdentity.second}};
  }
};

template <class S>
struct Zipweave<base::TaggedF<S>> : ZipweaveDefaults<base::TaggedF<S>> {
  // S appears in both arguments and in the result, so values tagged with different types do not
  // fit this signature.
  template <class A, class B>
  static base::Tagged<S, These<A, B>> align(const base::Tagged<S, A>& x, const base::Tagged<S, B>& y) {
    return {These<A, B>::these(x.unTagged, y.unTagged)};
  }
};
template <class S>
struct Zip<base::TaggedF<S>> : ZipDefaults<base::TaggedF<S>> {
  template <class Fn, class A, class B>
  static base::Tagged<S, base::Result<Fn&, const A&, const B&>> zipWith(Fn&& h, const base::Tagged<S, A>& x,
                                                                        const base::Tagged<S, B>& y) {
    return {h(x.unTagged, y.unTagged)};
  }
};
template <class S>
struct Repeat<base::TaggedF<S>> {
  // The argument says nothing about S; it comes from the instance the caller selects.
  template <class A>
  static base::Tagged<S, std::decay_t<A>> repeat(A&& a) {
    return {std::forward<A>(a)};
  }
};
template <class S>
struct Unzip<base::TaggedF<S>> : UnzipDefaults<base::TaggedF<S>> {
  template <class A, class B>
  static std::pair<base::Tagged<S, A>, base::Tagged<S, B>> unzip(const base::Tagged<S, std::pair<A, B>>& x) {
    return {{x.unTagged.first}, {x.unTagged.second}};
  }
};
/// The one position's index is the unit value.
template <class S>
struct ZipweaveWithIndex<base::TaggedF<S>> : ZipweaveWithIndexDefaults<base::TaggedF<S>> {};
template <class S>
struct ZipWithIndex<base::TaggedF<S>> : ZipWithIndexDefaults<base::TaggedF<S>> {};
template <class S>
struct RepeatWithIndex<base::TaggedF<S>> : RepeatWithIndexDefaults<base::TaggedF<S>> {};

/// Functions: both results at every argument.
template <class R>
struct Zipweave<base::FunctionF<R>> : ZipweaveDefaults<base::FunctionF<R>> {
  // Nothing runs when align returns. Each call of the result runs x and y once, in an unspecified
  // order, and remembers nothing. With x adding 1 and y doubling, the argument 3 gives These 4 6.
  template <class A, class B>
  static std::function<These<A, B>(R)> align(const std::function<A(R)>& x, const std::function<B(R)>& y) {
    // x and y are captured by value because the returned function can outlive the arguments.
    return [x, y](R v) { return These<A, B>::these(x(v), y(v)); };
  }
};
template <class R>
struct Zip<base::FunctionF<R>> : ZipDefaults<base::FunctionF<R>> {
  // h is taken by value because the result keeps it. std::function needs a copyable target, so h
  // must be copyable, and the closure is not mutable, so h must also be callable when const.
  template <class Fn, class A, class B>
  static std::function<base::Result<Fn&, const A&, const B&>(R)> zipWith(Fn h, const std::function<A(R)>& x,
                                                                         const std::function<B(R)>& y) {
    return [h = std::move(h), x, y](R v) { return h(x(v), y(v)); };
  }
};
/// The constant function.
template <class R>
struct Repeat<base::FunctionF<R>> {
  template <class A>
  static std::function<std::decay_t<A>(R)> repeat(A&& a) {
    // The closure holds one decayed copy of the value, and every call hands out a fresh copy of
    // it, whatever the argument.
    return [a = std::decay_t<A>(std::forward<A>(a))](R) { return a; };
  }
};

/// Compositions: the outer containers aligned, then the inner ones at each two-sided position.
template <class F, class G>
requires IsZipweave<F> && IsZipweave<G>
struct Zipweave<base::ComposeF<F, G>> : ZipweaveDefaults<base::ComposeF<F, G>> {
  // Two-sided outer positions go on to the inner alignment; one-sided ones keep their whole inner
  // container. With lists aligned from the front, [[1,2],[3]] against [[a]] calls h on These 1 a
  // and This 2 in the first inner list, and on This 3 in the second.
  template <class Fn, class A, class B>
  static auto alignWith(Fn h, const base::Compose<F, G, A>& x, const base::Compose<F, G, B>& y) {
    using T = These<A, B>;
    using GA = base::App<G, A>;
    using GB = base::App<G, B>;
    using C = base::Result<Fn&, const T&>;
    // The return type is spelled out so that all three cases below yield the same inner container
    // of C.
    auto outer = Zipweave<F>::alignWith(
        [h = std::move(h)](const These<GA, GB>& t) -> base::App<G, C> {
          // An inner container without a partner is mapped and not dropped: each element is
          // wrapped as This or That before h sees it, so h has one argument type in every case.
          return t.these_(
              [&h](const GA& u) { return base::Functor<G>::fmap([&h](const A& v) { return h(T::This(v)); }, u); },
              [&h](const GB& w) { return base::Functor<G>::fmap([&h](const B& v) { return h(T::That(v)); }, w); },
              [&h](const GA& u, const GB& w) { return Zipweave<G>::alignWith(h, u, w); });
        },
        x.getCompose, y.getCompose);
    return base::Compose<F, G, C>{std::move(outer)};
  }
};
template <class F, class G>
requires IsZip<F> && IsZip<G>
struct Zip<base::ComposeF<F, G>> : ZipDefaults<base::ComposeF<F, G>> {
  // A position survives only if both outer containers have it and both inner ones have it too.
  // With lists, [[1,2],[3]] and [[a]] leave one call, h(1, a).
  template <class Fn, class A, class B>
  static auto zipWith(Fn h, const base::Compose<F, G, A>& x, const base::Compose<F, G, B>& y) {
    using C = base::Result<Fn&, const A&, const B&>;
    // The outer zip gets a step that zips two inner containers. The step takes h over by move, so
    // it does not depend on this call's parameter.
    auto outer = Zip<F>::zipWith(
        [h = std::move(h)](const base::App<G, A>& u, const base::App<G, B>& w) { return Zip<G>::zipWith(h, u, w); },
        x.getCompose, y.getCompose);
    return base::Compose<F, G, C>{std::move(outer)};
  }
};
/// The outer empty container: no inner container is needed.
template <class F, class G>
requires IsAlign<F> && IsZipweave<G>
struct Align<base::ComposeF<F, G>> {
  template <class A>
  static base::Compose<F, G, A> nil() {
    // The element type of the outer container is the whole inner container, so for lists this is
    // [] and not [[]]. A cannot be deduced from an argument, hence the explicit type and the
    // template keyword.
    return {Align<F>::template nil<base::App<G, A>>()};
  }
};
/// The outer unzip over the inner ones: one outer walk, `h` once per element.
template <class F, class G>
requires IsUnzip<F> && IsUnzip<G>
struct Unzip<base::ComposeF<F, G>> : UnzipDefaults<base::ComposeF<F, G>> {
  // h must return a pair type, since the two element types are read from its first_type and
  // second_type. With lists, [[1,2],[3]] and an h giving (n * 10, n is even) become [[10,20],[30]]
  // and [[false,true],[false]].
  template <class Fn, class C>
  static auto unzipWith(Fn h, const base::Compose<F, G, C>& x) {
    using P = base::Result<Fn&, const C&>;
    using A = typename P::first_type;
    using B = typename P::second_type;
    // Lazy outer containers call the step after this returns: it owns h.
    auto hp = std::make_shared<Fn>(std::move(h));
    // The inner unzip turns one inner container into a pair of them, and the outer unzip then
    // separates those pairs. Copies of the step share one h through the pointer, which also lets
    // the const closure call h as non-const.
    auto [as, bs] = Unzip<F>::unzipWith([hp](const base::App<G, C>& inner) { return Unzip<G>::unzipWith(*hp, inner); },
                                        x.getCompose);
    return std::pair<base::Compose<F, G, A>, base::Compose<F, G, B>>({std::move(as)}, {std::move(bs)});
  }
};
template <class F, class G>
requires IsRepeat<F> && IsRepeat<G>
struct Repeat<base::ComposeF<F, G>> {
  template <class A>
  static base::Compose<F, G, std::decay_t<A>> repeat(A&& a) {
    // The inner container is built first and then repeated as a single value, so every (outer,
    // inner) position holds a.
    return {Repeat<F>::repeat(Repeat<G>::repeat(std::forward<A>(a)))};
  }
};

/// Proxy: no position, so nothing is examined and no function runs.
template <>
struct Zipweave<base::ProxyF> : ZipweaveDefaults<base::ProxyF> {
  // h is never called, yet it must be callable with a These, because the element type of the
  // result is computed from that call.
  template <class Fn, class A, class B>
  static base::Proxy<base::Result<Fn&, const These<A, B>&>> alignWith(Fn&&, const base::Proxy<A>&,
                                                                      const base::Proxy<B>&) {
    return {};
  }
};
template <>
struct Align<base::ProxyF> {
  template <class A>
  static base::Proxy<A> nil() {
    return {};
  }
};
template <>
struct Unalign<base::ProxyF> : UnalignDefaults<base::ProxyF> {
  // The two element types are read from what here() and there() of h's result dereference to.
  // declval stays inside decltype, so no value is made, and remove_cvref_t strips the reference
  // and const that dereferencing brings.
  template <class Fn, class C>
  static auto unalignWith(Fn&&, const base::Proxy<C>&) {
    using T = base::Result<Fn&, const C&>;
    using A = std::remove_cvref_t<decltype(*std::declval<const T&>().here())>;
    using B = std::remove_cvref_t<decltype(*std::declval<const T&>().there())>;
    return std::pair<base::Proxy<A>, base::Proxy<B>>();
  }
};
template <>
struct Zip<base::ProxyF> : ZipDefaults<base::ProxyF> {
  template <class Fn, class A, class B>
  static base::Proxy<base::Result<Fn&, const A&, const B&>> zipWith(Fn&&, const base::Proxy<A>&,
                                                                    const base::Proxy<B>&) {
    return {};
  }
};
template <>
struct Repeat<base::ProxyF> {
  // The argument serves only to fix the element type; its value is dropped.
  template <class A>
  static base::Proxy<std::decay_t<A>> repeat(A&&) {
    return {};
  }
};
template <>
struct Unzip<base::ProxyF> : UnzipDefaults<base::ProxyF> {
  // h is not run, but its result type must still have first_type and second_type.
  template <class Fn, class C>
  static auto unzipWith(Fn&&, const base::Proxy<C>&) {
    using P = base::Result<Fn&, const C&>;
    return std::pair<base::Proxy<typename P::first_type>, base::Proxy<typename P::second_type>>();
  }
};

/// Products: each component by its own instance.
template <class F, class G>
requires IsZipweave<F> && IsZipweave<G>
struct Zipweave<base::functor::ProductF<F, G>> : ZipweaveDefaults<base::functor::ProductF<F, G>> {
  // The components never mix. With lists, ([1,2], [3]) against ([a], [b,c]) gives ([These 1 a,
  // This 2], [These 3 b, That c]): the leftover 2 is not paired with b.
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& h, const base::functor::Product<F, G, A>& x, const base::functor::Product<F, G, B>& y) {
    using C = base::Result<Fn&, const These<A, B>&>;
    // h is passed as an lvalue both times; forwarding it into the first call could leave a
    // moved-from function for the second. Braces also fix the order, F before G.
    return base::functor::Product<F, G, C>{Zipweave<F>::alignWith(h, x.first, y.first),
                                           Zipweave<G>::alignWith(h, x.second, y.second)};
  }
};
template <class F, class G>
requires IsAlign<F> && IsAlign<G>
struct Align<base::functor::ProductF<F, G>> {
  template <class A>
  static base::functor::Product<F, G, A> nil() {
    // A product is empty only when both of its components are, so both instances are needed.
    return {Align<F>::template nil<A>(), Align<G>::template nil<A>()};
  }
};
template <class F, class G>
requires IsUnalign<F> && IsUnalign<G>
struct Unalign<base::functor::ProductF<F, G>> : UnalignDefaults<base::functor::ProductF<F, G>> {
  template <class A, class B>
  static std::pair<base::functor::Product<F, G, A>, base::functor::Product<F, G, B>> unalign(
      const base::functor::Product<F, G, These<A, B>>& x) {
    auto [a1, a2] = Unalign<F>::unalign(x.first);
    auto [b1, b2] = Unalign<G>::unalign(x.second);
    // The results arrive grouped by component and must leave grouped by side: a1 and b1 form the
    // first product, a2 and b2 the second.
    return {{std::move(a1), std::move(b1)}, {std::move(a2), std::move(b2)}};
  }
};
template <class F, class G>
requires IsZip<F> && IsZip<G>
struct Zip<base::functor::ProductF<F, G>> : ZipDefaults<base::functor::ProductF<F, G>> {
  // Lengths are matched within each component: ([1,2], [3]) with ([a], [b,c]) pairs 1 with a and 3
  // with b, and drops 2 and c.
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& h, const base::functor::Product<F, G, A>& x, const base::functor::Product<F, G, B>& y) {
    using C = base::Result<Fn&, const A&, const B&>;
    return base::functor::Product<F, G, C>{Zip<F>::zipWith(h, x.first, y.first),
                                           Zip<G>::zipWith(h, x.second, y.second)};
  }
};
template <class F, class G>
requires IsRepeat<F> && IsRepeat<G>
struct Repeat<base::functor::ProductF<F, G>> {
  template <class A>
  static base::functor::Product<F, G, std::decay_t<A>> repeat(A&& a) {
    // a is deliberately not forwarded, since it is used twice: moving it into the first component
    // could leave the second a moved-from value.
    return {Repeat<F>::repeat(a), Repeat<G>::repeat(a)};
  }
};
template <class F, class G>
requires IsUnzip<F> && IsUnzip<G>
struct Unzip<base::functor::ProductF<F, G>> : UnzipDefaults<base::functor::ProductF<F, G>> {
  template <class A, class B>
  static std::pair<base::functor::Product<F, G, A>, base::functor::Product<F, G, B>> unzip(
      const base::functor::Product<F, G, std::pair<A, B>>& x) {
    auto [a1, a2] = Unzip<F>::unzip(x.first);
    auto [b1, b2] = Unzip<G>::unzip(x.second);
    // The same regrouping as in unalign. Two Identity components holding (1, a) and (2, b) give
    // the products (1, 2) and (a, b).
    return {{std::move(a1), std::move(b1)}, {std::move(a2), std::move(b2)}};
  }
};

// ---------------------------------------------------------------------------
// Indexed instances. Each index names a position: unit for the one position of an optional value
// or identity, Void for Proxy (which has none), the argument for functions, Left/Right of the
// component's index for products, (outer, inner) for compositions.

}  // namespace zipweave

namespace posiwalk {

// The zipweave namespace is closed for this block because a specialisation must be declared in a
// namespace enclosing its primary template.
template <>
struct FunctorWithIndex<base::OptionalF> {
  using index = base::Unit;
  template <class Fn, class A>
  static std::optional<base::Result<Fn&, const base::Unit&, const A&>> imap(Fn&& f, const std::optional<A>& x) {
    // An empty optional stays empty and f is not called; otherwise f runs once.
    if (!x) return std::nullopt;
    return f(base::Unit{}, *x);
  }
};
template <>
struct FunctorWithIndex<base::IdentityF> {
  using index = base::Unit;
  template <class Fn, class A>
  static base::Identity<base::Result<Fn&, const base::Unit&, const A&>> imap(Fn&& f, const base::Identity<A>& x) {
    return {f(base::Unit{}, x.runIdentity)};
  }
};
template <>
struct FunctorWithIndex<base::ProxyF> {
  using index = base::Void;
  // f must accept a Void for the result type to be computed, though no Void is ever made and f is
  // never called.
  template <class Fn, class A>
  static base::Proxy<base::Result<Fn&, const base::Void&, const A&>> imap(Fn&&, const base::Proxy<A>&) {
    return {};
  }
};
template <class R>
struct FunctorWithIndex<base::FunctionF<R>> {
  using index = R;
  /// The argument is the index: v gives f(v, x(v)).
  template <class Fn, class A>
  static std::function<base::Result<Fn&, const R&, const A&>(R)> imap(Fn f, const std::function<A(R)>& x) {
    // The result keeps its own f and x, as it can outlive both arguments. With x doubling and f
    // adding index and value, the argument 3 gives 3 + 6 = 9.
    return [f = std::move(f), x](R v) { return f(v, x(v)); };
  }
};
template <class F, class G>
requires base::IsFunctor<F> && base::IsFunctor<G>
struct FunctorWithIndex<base::functor::ProductF<F, G>> {
  using index = base::Either<typename FunctorWithIndex<F>::index, typename FunctorWithIndex<G>::index>;
  // Left and Right keep equal component indices apart: for two Identity components both indices
  // are unit, and only the side tells the positions from each other.
  template <class Fn, class A>
  static auto imap(Fn f, const base::functor::Product<F, G, A>& x) {
    using I = typename FunctorWithIndex<F>::index;
    using J = typename FunctorWithIndex<G>::index;
    using C = base::Result<Fn&, const index&, const A&>;
    // Each lambda holds its own copy of f, so a component that maps lazily can still call it after
    // imap returns.
    return base::functor::Product<F, G, C>{
        FunctorWithIndex<F>::imap([f](const I& k, const A& a) { return f(index(base::Left(k)), a); }, x.first),
        FunctorWithIndex<G>::imap([f](const J& k, const A& a) { return f(index(base::Right(k)), a); }, x.second)};
  }
};
template <class F, class G>
requires base::IsFunctor<F> && base::IsFunctor<G>
struct FunctorWithIndex<base::ComposeF<F, G>> {
  using index = std::pair<typename FunctorWithIndex<F>::index, typename FunctorWithIndex<G>::index>;
  // The outer index comes first in the pair. With lists counted from 0, [[a,b],[c]] is visited
  // with (0,0), (0,1) and (1,0).
  template <class Fn, class A>
  static auto imap(Fn f, const base::Compose<F, G, A>& x) {
    using I = typename FunctorWithIndex<F>::index;
    using J = typename FunctorWithIndex<G>::index;
    using C = base::Result<Fn&, const index&, const A&>;
    auto outer = FunctorWithIndex<F>::imap(
        [f](const I& i, const base::App<G, A>& inner) {
          // i is copied along with f because it is a reference into the outer walk, while the
          // inner map may run later.
          return FunctorWithIndex<G>::imap([f, i](const J& j, const A& a) { return f(index(i, j), a); }, inner);
        },
        x.getCompose);
    return base::Compose<F, G, C>{std::move(outer)};
  }
};

}  // namespace posiwalk

namespace zipweave {

// Stamps out three empty instances for one tag. It opens with template <>, so it suits only tags
// without parameters; FunctionF<R> needs its own parameter and is written out below.
#define ZIPWEAVE_INDEXED_(TAG)                                       \
  template <>                                                        \
  struct ZipweaveWithIndex<TAG> : ZipweaveWithIndexDefaults<TAG> {}; \
  template <>                                                        \
  struct ZipWithIndex<TAG> : ZipWithIndexDefaults<TAG> {};           \
  template <>                                                        \
  struct RepeatWithIndex<TAG> : RepeatWithIndexDefaults<TAG> {};
// The macro is undefined after its last use so that it does not reach the files that include this
// header.
ZIPWEAVE_INDEXED_(base::OptionalF)
ZIPWEAVE_INDEXED_(base::IdentityF)
ZIPWEAVE_INDEXED_(base::ProxyF)
#undef ZIPWEAVE_INDEXED_

template <class R>
struct ZipweaveWithIndex<base::FunctionF<R>> : ZipweaveWithIndexDefaults<base::FunctionF<R>> {};
template <class R>
struct ZipWithIndex<base::FunctionF<R>> : ZipWithIndexDefaults<base::FunctionF<R>> {};
/// `h` itself: the function is already the container.
template <class R>
struct RepeatWithIndex<base::FunctionF<R>> : RepeatWithIndexDefaults<base::FunctionF<R>> {
  // h is a by-value parameter, so the return moves it into the std::function, which needs it to be
  // copyable.
  template <class Fn>
  static std::function<base::Result<Fn&, const R&>(R)> irepeat(Fn h) {
    return h;
  }
};

/// Products and compositions: built from the components' indexed instances.
template <class F, class G>
requires IsZipweaveWithIndex<F> && IsZipweaveWithIndex<G>
struct ZipweaveWithIndex<base::functor::ProductF<F, G>> : ZipweaveWithIndexDefaults<base::functor::ProductF<F, G>> {
};
template <class F, class G>
requires IsZipWithIndex<F> && IsZipWithIndex<G>
struct ZipWithIndex<base::functor::ProductF<F, G>> : ZipWithIndexDefaults<base::functor::ProductF<F, G>> {
};
// Both components must be indexed, since each of them supplies a part of the positions.
template <class F, class G>
requires IsRepeatWithIndex<F> && IsRepeatWithIndex<G>
struct RepeatWithIndex<base::functor::ProductF<F, G>> : RepeatWithIndexDefaults<base::functor::ProductF<F, G>> {
};
// Here an index is a pair, so it cannot be formed unless F and G each provide their half.
template <class F, class G>
requires IsZipweaveWithIndex<F> && IsZipweaveWithIndex<G>
struct ZipweaveWithIndex<base::ComposeF<F, G>> : ZipweaveWithIndexDefaults<base::ComposeF<F, G>> {
};
template <class F, class G>
requires IsZipWithIndex<F> && IsZipWithIndex<G>
struct ZipWithIndex<base::ComposeF<F, G>> : ZipWithIndexDefaults<base::ComposeF<F, G>> {
};
template <class F, class G>
requires IsRepeatWithIndex<F> && IsRepeatWithIndex<G>
struct RepeatWithIndex<base::ComposeF<F, G>> : RepeatWithIndexDefaults<base::ComposeF<F, G>> {
};

}  // namespace zipweave
