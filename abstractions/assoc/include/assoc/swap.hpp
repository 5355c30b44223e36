#pragma once
// `Swap` (Data.Bifunctor.Swap): exchange the two parameters of a pair or an alternative; for
// tuples of three to seven components, exchange the last two and keep the others in place.
//
// Example:
//   auto p = assoc::swap(std::pair{1, 'a'});                         // {'a', 1}
//   auto e = assoc::swap(base::Either<int, char>(base::Left(1)));    // Either<char, int>, Right(1)
//   auto t = assoc::swap(std::tuple{1, 2, 3});                       // {1, 3, 2}
#include <cstddef>
#include <tuple>
#include <utility>

#include "assoc/bifunctor.hpp"
#include "assoc/info.hpp"
#include "base/prelude.hpp"

namespace assoc {

/// The `Swap` table of a two-parameter tag: its one operation.
template <class P>
struct Swap;

template <>
struct Swap<PairB> {
  template <class A, class B>
  static std::pair<B, A> swap(const std::pair<A, B>& p) {
    return {p.second, p.first};
  }
};
template <>
struct Swap<EitherB> {
  template <class A, class B>
  static base::Either<B, A> swap(const base::Either<A, B>& e) {
    if (const A* a = e.leftIf()) return base::Right(*a);
    return base::Left(*e.rightIf());
  }
};

/// (a, b) as (b, a).
template <class A, class B>
std::pair<B, A> swap(const std::pair<A, B>& p) {
  return Swap<PairB>::swap(p);
}
/// Left a as Right a, Right b as Left b.
template <class A, class B>
base::Either<B, A> swap(const base::Either<A, B>& e) {
  return Swap<EitherB>::swap(e);
}

namespace detail {
template <class Tuple, std::size_t... I>
auto swapLastTwo(const Tuple& t, std::index_sequence<I...>) {
  constexpr std::size_t n = sizeof...(I) + 2;
  return std::tuple<std::tuple_element_t<I, Tuple>..., std::tuple_element_t<n - 1, Tuple>,
                    std::tuple_element_t<n - 2, Tuple>>(std::get<I>(t)..., std::get<n - 1>(t), std::get<n - 2>(t));
}
}  // namespace detail

/// Tuples of three to seven components: the last two exchanged.
template <class... Ts>
requires(sizeof...(Ts) >= 3 && sizeof...(Ts) <= 7) auto swap(const std::tuple<Ts...>& t) {
  return detail::swapLastTwo(t, std::make_index_sequence<sizeof...(Ts) - 2>{});
}

}  // namespace assoc
