#pragma once
// Zippy: a container whose apply, applicative, semigroup and monoid combine position by position
// through Zip and Repeat, rather than through the container's own instances.
//
//   Zippy<base::LazyListF, int>{xs}   `<*>` pairs the first function with the first argument, ...
#include <compare>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "base/applicative.hpp"
#include "base/apply.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/monoid.hpp"
#include "base/read.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
#include "zipweave/class.hpp"

namespace zipweave {

/// A container of tag `F` combined position by position; wrapping costs nothing.
template <class F, class A>
struct Zippy {
  base::App<F, A> getZippy;

  friend bool operator==(const Zippy& x, const Zippy& y) requires std::equality_comparable<base::App<F, A>> {
    return x.getZippy == y.getZippy;
  }
  friend auto operator<=>(const Zippy& x, const Zippy& y) requires std::three_way_comparable<base::App<F, A>> {
    return x.getZippy <=> y.getZippy;
  }
};

/// The tag of Zippy over the container tag `F`.
template <class F>
struct ZippyF {
  template <class A>
  using apply = Zippy<F, A>;
};

}  // namespace zipweave

template <class F, class A>
struct base::TagTraits<zipweave::Zippy<F, A>> {
  using tag = zipweave::ZippyF<F>;
  using elem = A;
};

/// The wrapped container's mapping.
template <class F>
requires base::IsFunctor<F>
struct base::Functor<zipweave::ZippyF<F>> : base::FunctorDefaults<zipweave::ZippyF<F>> {
  template <class Fn, class A>
  static zipweave::Zippy<F, base::Result<Fn&, const A&>> fmap(Fn&& f, const zipweave::Zippy<F, A>& x) {
    return {base::Functor<F>::fmap(std::forward<Fn>(f), x.getZippy)};
  }
};

/// `<.>` and `liftF2` zip: any container with Zip, bounded or not.
template <class F>
requires zipweave::IsZip<F>
struct base::Apply<zipweave::ZippyF<F>> : base::ApplyDefaults<zipweave::ZippyF<F>> {
  template <class Fn, class A, class B>
  static auto liftF2(Fn f, const zipweave::Zippy<F, A>& x, const zipweave::Zippy<F, B>& y) {
    auto z = zipweave::Zip<F>::zipWith(std::move(f), x.getZippy, y.getZippy);
    return zipweave::Zippy<F, base::ElemOf<decltype(z)>>{std::move(z)};
  }
  template <class FF, class A>
  static auto apF(const zipweave::Zippy<F, FF>& fs, const zipweave::Zippy<F, A>& xs) {
    return liftF2([](const FF& g, const A& a) { return g(a); }, fs, xs);
  }
};

/// `pure` repeats; `<*>` and `liftA2` zip.
template <class F>
requires zipweave::IsRepeat<F>
struct base::Applicative<zipweave::ZippyF<F>> : base::ApplicativeDefaults<zipweave::ZippyF<F>> {
  template <class A>
  static zipweave::Zippy<F, std::decay_t<A>> pure(A&& a) {
    return {zipweave::Repeat<F>::repeat(std::forward<A>(a))};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const zipweave::Zippy<F, A>& x, const zipweave::Zippy<F, B>& y) {
    auto z = zipweave::Zip<F>::zipWith(std::move(f), x.getZippy, y.getZippy);
    return zipweave::Zippy<F, base::ElemOf<decltype(z)>>{std::move(z)};
  }
  template <class FF, class A>
  static auto ap(const zipweave::Zippy<F, FF>& fs, const zipweave::Zippy<F, A>& xs) {
    return liftA2([](const FF& g, const A& a) { return g(a); }, fs, xs);
  }
  /// The elements of `y` at the positions both have.
  template <class A, class B>
  static zipweave::Zippy<F, B> apRight(const zipweave::Zippy<F, A>& x, const zipweave::Zippy<F, B>& y) {
    return liftA2([](const A&, const B& b) { return b; }, x, y);
  }
  /// The elements of `x` at the positions both have.
  template <class A, class B>
  static zipweave::Zippy<F, A> apLeft(const zipweave::Zippy<F, A>& x, const zipweave::Zippy<F, B>& y) {
    return liftA2([](const A& a, const B&) { return a; }, x, y);
  }
};

/// `<>` of the elements at the positions both have.
template <class F, class A>
requires zipweave::IsZip<F> && base::IsSemigroup<A>
struct base::Semigroup<zipweave::Zippy<F, A>> : base::SemigroupDefaults<zipweave::Zippy<F, A>> {
  static zipweave::Zippy<F, A> sappend(const zipweave::Zippy<F, A>& x, const zipweave::Zippy<F, A>& y) {
    return {
        zipweave::Zip<F>::zipWith([](const A& a, const A& b) { return base::sappend(a, b); }, x.getZippy, y.getZippy)};
  }
};

/// `mempty` repeats the element's `mempty`; `mappend` zips with the element's `mappend`.
template <class F, class A>
requires zipweave::IsRepeat<F> && base::IsMonoid<A>
struct base::Monoid<zipweave::Zippy<F, A>> : base::MonoidDefaults<zipweave::Zippy<F, A>> {
  static zipweave::Zippy<F, A> mempty() { return {zipweave::Repeat<F>::repeat(base::Monoid<A>::mempty())}; }
  static zipweave::Zippy<F, A> mappend(const zipweave::Zippy<F, A>& x, const zipweave::Zippy<F, A>& y) {
    return {zipweave::Zip<F>::zipWith([](const A& a, const A& b) { return base::Monoid<A>::mappend(a, b); }, x.getZippy,
                                      y.getZippy)};
  }
};

/// `Zippy {getZippy = ...}`.
template <class F, class A>
struct base::Show<zipweave::Zippy<F, A>> {
  static void showsPrec(int d, const zipweave::Zippy<F, A>& z, std::string& out) {
    base::showRecord(out, d, "Zippy", {base::field("getZippy", z.getZippy)});
  }
};

/// Reads the form Show writes.
template <class F, class A>
struct base::Read<zipweave::Zippy<F, A>> {
  static std::optional<zipweave::Zippy<F, A>> readPrec(base::ReadInput& in, int d) {
    auto r = base::readRecord<base::App<F, A>>(in, d, "Zippy", {"getZippy"});
    if (!r) return std::nullopt;
    return zipweave::Zippy<F, A>{std::move(std::get<0>(*r))};
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace zipweave {
using base::operator<<;
}
