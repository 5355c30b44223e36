#pragma once
// Non-empty difference lists: a first element kept apart, then a difference list of the rest,
// so that `head` never fails while appends stay constant time.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/non_empty.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
#include "hopseq/internal.hpp"

namespace hopseq {
namespace detail {
[[noreturn]] void throwEmptyNonEmptyList();
}

namespace dnonempty {

/// A first element and the rest (the constructor `:|`).
template <class T>
struct DNonEmpty {
  T first;
  Hopseq<T> rest;
};

/// `x :| r`.
template <class T>
DNonEmpty<T> make(T x, Hopseq<T> r) {
  return {std::move(x), std::move(r)};
}

/// From the platform's non-empty list.
template <class T>
DNonEmpty<T> fromNonEmpty(const base::NonEmpty<T>& ne) {
  return {ne.head(), hopseq::fromList(base::LazyList<T>::fromVector(ne.tail()))};
}

/// To the platform's non-empty list (walks the whole rest).
template <class T>
base::NonEmpty<T> toNonEmpty(const DNonEmpty<T>& d) {
  return base::NonEmpty<T>(d.first, hopseq::toList(d.rest).toVector());
}

/// The first element in front of the rest.
template <class T>
Hopseq<T> toHopseq(const DNonEmpty<T>& d) {
  return hopseq::cons(d.first, d.rest);
}

/// All elements, produced as walked.
template <class T>
base::LazyList<T> toList(const DNonEmpty<T>& d) {
  return hopseq::toList(toHopseq(d));
}

/// The first element and the rest of xs; raises "Data.Hopseq.DNonEmpty.fromList: empty list"
/// for an empty list.
template <class T>
DNonEmpty<T> fromList(const base::LazyList<T>& xs) {
  if (xs.isNil()) detail::throwEmptyNonEmptyList();
  return {xs.head(), hopseq::fromList(xs.tail())};
}

template <class T>
DNonEmpty<std::decay_t<T>> singleton(T&& x) {
  return {std::forward<T>(x), Hopseq<std::decay_t<T>>()};
}

template <class T>
DNonEmpty<T> cons(T x, const DNonEmpty<T>& d) {
  return {std::move(x), hopseq::cons(d.first, d.rest)};
}

template <class T>
DNonEmpty<T> snoc(const DNonEmpty<T>& d, T y) {
  return {d.first, hopseq::snoc(d.rest, std::move(y))};
}

template <class T>
DNonEmpty<T> append(const DNonEmpty<T>& a, const DNonEmpty<T>& b) {
  return {a.first, hopseq::append(a.rest, toHopseq(b))};
}

/// The first element; never fails.
template <class T>
const T& head(const DNonEmpty<T>& d) {
  return d.first;
}

/// The rest, possibly empty.
template <class T>
const Hopseq<T>& tail(const DNonEmpty<T>& d) {
  return d.rest;
}

/// f(b) gives (x, next seed or nothing): x, then the unfolding from the next seed if any. f
/// returns std::pair<T, std::optional<B>>; each later step runs when the consumer gets there.
template <class F, class B>
auto unfoldr(F f, B b) {
  using T = typename std::invoke_result_t<F&, B>::first_type;
  auto step = f(b);
  auto rest = hopseq::unfoldr(
      [f](std::optional<B> s) -> std::optional<std::pair<T, std::optional<B>>> {
        if (!s) return std::nullopt;
        auto r = f(*s);
        return std::pair{std::move(r.first), std::move(r.second)};
      },
      std::move(step.second));
  return DNonEmpty<T>{std::move(step.first), std::move(rest)};
}

/// g over every element.
template <class G, class T>
auto map(G g, const DNonEmpty<T>& d) {
  using U = std::decay_t<std::invoke_result_t<G&, const T&>>;
  return DNonEmpty<U>{g(d.first), hopseq::map(g, d.rest)};
}

template <class T>
bool operator==(const DNonEmpty<T>& a, const DNonEmpty<T>& b) requires std::equality_comparable<T> {
  return a.first == b.first && a.rest == b.rest;
}

/// The order of the whole element lists; differing first elements decide without the rests.
template <class T>
auto operator<=>(const DNonEmpty<T>& a, const DNonEmpty<T>& b) requires requires(const Hopseq<T>& h) {
  h <=> h;
}
{
  using R = decltype(a.rest <=> b.rest);
  auto c = base::detail::synthThreeWay(a.first, b.first);
  if (c != 0) return R(c);
  return a.rest <=> b.rest;
}

/// d appended to itself n times, by doubling; n <= 0 raises "stimes: positive multiplier
/// expected".
template <class N, class T>
DNonEmpty<T> stimes(const N& n, const DNonEmpty<T>& d) {
  return base::stimesDefault(n, d, [](const DNonEmpty<T>& a, const DNonEmpty<T>& b) { return append(a, b); });
}

}  // namespace dnonempty
}  // namespace hopseq

/// "fromNonEmpty " and the non-empty list at precedence 10; in parentheses above 10.
template <class T>
struct base::Show<hopseq::dnonempty::DNonEmpty<T>> {
  static void showsPrec(int d, const hopseq::dnonempty::DNonEmpty<T>& x, std::string& out) {
    base::showParen(out, d > 10, [&] {
      out.append("fromNonEmpty ");
      base::Show<base::NonEmpty<T>>::showsPrec(10, hopseq::dnonempty::toNonEmpty(x), out);
    });
  }
};

template <class T>
struct base::Semigroup<hopseq::dnonempty::DNonEmpty<T>> : base::SemigroupDefaults<hopseq::dnonempty::DNonEmpty<T>> {
  static hopseq::dnonempty::DNonEmpty<T> sappend(const hopseq::dnonempty::DNonEmpty<T>& a,
                                                 const hopseq::dnonempty::DNonEmpty<T>& b) {
    return hopseq::dnonempty::append(a, b);
  }
};
