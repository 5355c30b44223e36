#pragma once
// Semigroup: an associative combination `<>` on a value type, plus the wrappers of
// Data.Semigroup (Min, Max, First, Last) and Data.Monoid (Sum, Product, Dual, Endo, All, Any).
//
//   template <> struct Semigroup<MyT> : SemigroupDefaults<MyT> {
//     static MyT sappend(const MyT& x, const MyT& y);         // `<>`, required
//   };
//
// Slots, in order: `sappend` (`<>`, required), `sconcat` (a non-empty sequence folded from the
// right: x1 <> (x2 <> (... <> xn))), `stimes` (n copies by repeated doubling; n <= 0 raises
// base::ErrorCall "stimes: positive multiplier expected"). Instances are per value type (not per
// tag); the second template parameter allows constrained partial specialisations.
// Free functions: sappend (also reachable as mappend, monoid.hpp), sconcat, stimes.
#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include "base/export.hpp"

#include "base/hkt.hpp"

namespace base {

/// The Semigroup table of T: `sappend` (`<>`), with `sconcat` and `stimes` defaulted; the second
/// parameter admits constrained partial specialisations.
template <class T, class Enable = void>
struct Semigroup;

namespace detail {
/// Raises base::ErrorCall with `message` (src/interfaces.cpp).
[[noreturn]] FAMILY_EXPORT void raiseErrorCall(const char* message);
}  // namespace detail

/// The shared default of `stimes` (repeated doubling): `n` of any integral type (or any type
/// with `<=`, `%`, `/`, `==` and construction from int, such as Integer); `op` is the `<>`.
template <class N, class T, class Op>
T stimesDefault(const N& n0, const T& s, Op op) {
  if (n0 <= N(0)) detail::raiseErrorCall("stimes: positive multiplier expected");
  T x = s;
  N y = n0;
  while (y % N(2) == N(0)) {
    x = op(x, x);
    y = y / N(2);
  }
  if (y == N(1)) return x;
  T z = x;
  x = op(x, x);
  y = y / N(2);
  for (;;) {
    while (y % N(2) == N(0)) {
      x = op(x, x);
      y = y / N(2);
    }
    if (y == N(1)) return op(x, z);
    z = op(x, z);
    x = op(x, x);
    y = y / N(2);
  }
}

/// Defaults for a Semigroup instance `Self` of type `T`, inherited as a CRTP base.
template <class T, class Self = Semigroup<T>>
struct SemigroupDefaults {
  /// x1 <> (x2 <> (... <> xn)) over any non-empty sequence with begin/end
  /// (NonEmpty, or a non-empty vector).
  template <class Seq>
  static T sconcat(const Seq& xs) {
    auto first = std::begin(xs);
    auto last = std::end(xs);
    std::vector<const T*> items;
    for (; first != last; ++first) items.push_back(&*first);
    if (items.empty()) detail::raiseErrorCall("sconcat: empty structure");
    T acc = *items.back();
    for (std::size_t i = items.size() - 1; i-- > 0;) acc = Self::sappend(*items[i], acc);
    return acc;
  }
  /// `n` copies of `x` combined, by repeated doubling; n <= 0 raises.
  template <class N>
  static T stimes(const N& n, const T& x) {
    return stimesDefault(n, x, [](const T& a, const T& b) { return Self::sappend(a, b); });
  }
};

/// T has a Semigroup instance.
template <class T>
concept IsSemigroup = requires(const T& x) {
  { Semigroup<T>::sappend(x, x) } -> std::convertible_to<T>;
};

/// `x <> y`
template <class T>
T sappend(const T& x, const T& y) {
  return Semigroup<T>::sappend(x, y);
}
/// `sconcat xs` for a non-empty sequence of T (NonEmpty<T>, or a non-empty vector).
template <class Seq>
auto sconcat(const Seq& xs) {
  using T = std::remove_cvref_t<decltype(*std::begin(xs))>;
  return Semigroup<T>::sconcat(xs);
}
/// `stimes n x`
template <class N, class T>
T stimes(const N& n, const T& x) {
  return Semigroup<T>::stimes(n, x);
}

// ---------------------------------------------------------------------------
// Wrappers. Each is an aggregate whose one field has the conventional accessor's name.

/// Addition.
template <class T>
struct Sum {
  T getSum;
  friend bool operator==(const Sum&, const Sum&) = default;
  friend auto operator<=>(const Sum&, const Sum&) = default;
};
/// Multiplication.
template <class T>
struct Product {
  T getProduct;
  friend bool operator==(const Product&, const Product&) = default;
  friend auto operator<=>(const Product&, const Product&) = default;
};
/// The lesser (the left one on ties).
template <class T>
struct Min {
  T getMin;
  friend bool operator==(const Min&, const Min&) = default;
  friend auto operator<=>(const Min&, const Min&) = default;
};
/// The greater (the left one on ties).
template <class T>
struct Max {
  T getMax;
  friend bool operator==(const Max&, const Max&) = default;
  friend auto operator<=>(const Max&, const Max&) = default;
};
/// Data.Semigroup.First: the left operand.
template <class T>
struct First {
  T getFirst;
  friend bool operator==(const First&, const First&) = default;
  friend auto operator<=>(const First&, const First&) = default;
};
/// Data.Semigroup.Last: the right operand.
template <class T>
struct Last {
  T getLast;
  friend bool operator==(const Last&, const Last&) = default;
  friend auto operator<=>(const Last&, const Last&) = default;
};
/// The operands swapped: Dual x <> Dual y = Dual (y <> x).
template <class T>
struct Dual {
  T getDual;
  friend bool operator==(const Dual&, const Dual&) = default;
  friend auto operator<=>(const Dual&, const Dual&) = default;
};
/// Endomorphisms under composition: Endo f <> Endo g = Endo (f . g), g applied first.
template <class A>
struct Endo {
  std::function<A(A)> appEndo;
};
/// Conjunction.
struct All {
  bool getAll;
  friend bool operator==(const All&, const All&) = default;
  friend auto operator<=>(const All&, const All&) = default;
};
/// Disjunction.
struct Any {
  bool getAny;
  friend bool operator==(const Any&, const Any&) = default;
  friend auto operator<=>(const Any&, const Any&) = default;
};

// ---------------------------------------------------------------------------
// Instances

/// Strings (std::string, std::u32string, ...): concatenation.
template <class C, class Tr, class Al>
struct Semigroup<std::basic_string<C, Tr, Al>> : SemigroupDefaults<std::basic_string<C, Tr, Al>> {
  static std::basic_string<C, Tr, Al> sappend(const std::basic_string<C, Tr, Al>& x,
                                              const std::basic_string<C, Tr, Al>& y) {
    std::basic_string<C, Tr, Al> r;
    r.reserve(x.size() + y.size());
    r.append(x);
    r.append(y);
    return r;
  }
};

/// Lists: concatenation.
template <class A, class Al>
struct Semigroup<std::vector<A, Al>> : SemigroupDefaults<std::vector<A, Al>> {
  static std::vector<A, Al> sappend(const std::vector<A, Al>& x, const std::vector<A, Al>& y) {
    std::vector<A, Al> r;
    r.reserve(x.size() + y.size());
    r.insert(r.end(), x.begin(), x.end());
    r.insert(r.end(), y.begin(), y.end());
    return r;
  }
};

/// Maybe: Nothing is neutral; two Justs combine their contents.
template <class A>
struct Semigroup<std::optional<A>, std::enable_if_t<IsSemigroup<A>>> : SemigroupDefaults<std::optional<A>> {
  static std::optional<A> sappend(const std::optional<A>& x, const std::optional<A>& y) {
    if (!x) return y;
    if (!y) return x;
    return Semigroup<A>::sappend(*x, *y);
  }
};

/// Pairs and tuples: componentwise.
template <class A, class B>
struct Semigroup<std::pair<A, B>, std::enable_if_t<IsSemigroup<A> && IsSemigroup<B>>>
    : SemigroupDefaults<std::pair<A, B>> {
  static std::pair<A, B> sappend(const std::pair<A, B>& x, const std::pair<A, B>& y) {
    return {Semigroup<A>::sappend(x.first, y.first), Semigroup<B>::sappend(x.second, y.second)};
  }
};
template <class... Ts>
struct Semigroup<std::tuple<Ts...>, std::enable_if_t<(IsSemigroup<Ts> && ...)>> : SemigroupDefaults<std::tuple<Ts...>> {
  static std::tuple<Ts...> sappend(const std::tuple<Ts...>& x, const std::tuple<Ts...>& y) {
    return sappendAt(x, y, std::index_sequence_for<Ts...>{});
  }

 private:
  template <std::size_t... I>
  static std::tuple<Ts...> sappendAt(const std::tuple<Ts...>& x, const std::tuple<Ts...>& y,
                                     std::index_sequence<I...>) {
    return std::tuple<Ts...>(Semigroup<Ts>::sappend(std::get<I>(x), std::get<I>(y))...);
  }
};

/// Functions into a semigroup: pointwise.
template <class R, class A>
struct Semigroup<std::function<A(R)>, std::enable_if_t<IsSemigroup<A>>> : SemigroupDefaults<std::function<A(R)>> {
  static std::function<A(R)> sappend(const std::function<A(R)>& f, const std::function<A(R)>& g) {
    return [f, g](R r) { return Semigroup<A>::sappend(f(r), g(r)); };
  }
};

template <class T>
struct Semigroup<Sum<T>> : SemigroupDefaults<Sum<T>> {
  static Sum<T> sappend(const Sum<T>& x, const Sum<T>& y) { return {x.getSum + y.getSum}; }
};
template <class T>
struct Semigroup<Product<T>> : SemigroupDefaults<Product<T>> {
  static Product<T> sappend(const Product<T>& x, const Product<T>& y) { return {x.getProduct * y.getProduct}; }
};
template <class T>
struct Semigroup<Min<T>> : SemigroupDefaults<Min<T>> {
  static Min<T> sappend(const Min<T>& x, const Min<T>& y) { return (y.getMin < x.getMin) ? y : x; }
};
template <class T>
struct Semigroup<Max<T>> : SemigroupDefaults<Max<T>> {
  static Max<T> sappend(const Max<T>& x, const Max<T>& y) { return (x.getMax < y.getMax) ? y : x; }
};
template <class T>
struct Semigroup<First<T>> : SemigroupDefaults<First<T>> {
  static First<T> sappend(const First<T>& x, const First<T>&) { return x; }
};
template <class T>
struct Semigroup<Last<T>> : SemigroupDefaults<Last<T>> {
  static Last<T> sappend(const Last<T>&, const Last<T>& y) { return y; }
};
template <class T>
struct Semigroup<Dual<T>, std::enable_if_t<IsSemigroup<T>>> : SemigroupDefaults<Dual<T>> {
  static Dual<T> sappend(const Dual<T>& x, const Dual<T>& y) { return {Semigroup<T>::sappend(y.getDual, x.getDual)}; }
};
template <class A>
struct Semigroup<Endo<A>> : SemigroupDefaults<Endo<A>> {
  static Endo<A> sappend(const Endo<A>& f, const Endo<A>& g) {
    return {[f = f.appEndo, g = g.appEndo](A a) { return f(g(std::move(a))); }};
  }
};
template <>
struct Semigroup<All> : SemigroupDefaults<All> {
  static All sappend(const All& x, const All& y) { return {x.getAll && y.getAll}; }
};
template <>
struct Semigroup<Any> : SemigroupDefaults<Any> {
  static Any sappend(const Any& x, const Any& y) { return {x.getAny || y.getAny}; }
};

/// Unit: the one value.
template <>
struct Semigroup<Unit> : SemigroupDefaults<Unit> {
  static Unit sappend(Unit, Unit) { return unit; }
};
/// Ordering: the first that is not EQ (LT <> _ = LT, EQ <> y = y, GT <> _ = GT).
template <>
struct Semigroup<Ordering> : SemigroupDefaults<Ordering> {
  static Ordering sappend(Ordering x, Ordering y) { return thenCompare(x, y); }
};
/// Either: the first Right (Left _ <> b = b, a <> _ = a).
template <class L, class R>
struct Semigroup<Either<L, R>> : SemigroupDefaults<Either<L, R>> {
  static Either<L, R> sappend(const Either<L, R>& x, const Either<L, R>& y) { return x.isLeft() ? y : x; }
};

/// Non-empty lists: concatenation.
template <class A>
struct Semigroup<NonEmpty<A>> : SemigroupDefaults<NonEmpty<A>> {
  static NonEmpty<A> sappend(const NonEmpty<A>& x, const NonEmpty<A>& y) { return x.append(y); }
};

/// Lazy lists: the left list, then the right one (on demand).
template <class A>
struct Semigroup<LazyList<A>> : SemigroupDefaults<LazyList<A>> {
  static LazyList<A> sappend(const LazyList<A>& x, const LazyList<A>& y) { return x.append(y); }
};

}  // namespace base
