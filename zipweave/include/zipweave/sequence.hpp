#pragma once
// Aligning and zipping of sequences (base::Seq). A sequence knows its length, so the shape of an
// aligned result comes from one comparison of the two lengths and one split of the longer side:
// no element is looked at to find where the shorter one ends. Like the sequence itself, results
// are strict: each element is computed once, when the result is built (so a function that raises
// on one position raises then). Results whose elements are computed on demand come from the
// boxed vector, base::Vector of deferred values (BoxedVectorF, zipweave/containers.hpp).
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/functor.hpp"
#include "base/seq.hpp"
#include "base/these.hpp"
#include "posiwalk/instances.hpp"
#include "zipweave/class.hpp"

namespace zipweave {

namespace detail {
// h over the pairs at equal positions of a and b (as many as the shorter has), then g over the
// rest of `rest`, all into one sequence.
template <class C, class A, class B, class R, class H, class G>
base::Seq<C> zipThenMap(const base::Seq<A>& a, const base::Seq<B>& b, const base::Seq<R>& rest, H& h, G& g) {
  std::vector<C> out;
  const std::size_t both = std::min(a.size(), b.size());
  out.reserve(both + rest.size());
  for (std::size_t i = 0; i < both; ++i) out.push_back(h(a[i], b[i]));
  for (const R& r : rest) out.push_back(g(r));
  return base::Seq<C>(std::move(out));
}
}  // namespace detail

template <>
struct Zipweave<base::SeqF> : ZipweaveDefaults<base::SeqF> {
  template <class A, class B>
  static base::Seq<These<A, B>> align(const base::Seq<A>& xs, const base::Seq<B>& ys) {
    return alignWith([](const These<A, B>& t) { return t; }, xs, ys);
  }
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& f, const base::Seq<A>& xs, const base::Seq<B>& ys) {
    using T = These<A, B>;
    using C = base::Result<Fn&, const T&>;
    auto both = [&f](const A& x, const B& y) { return f(T::these(x, y)); };
    const std::size_t m = ys.size();
    const std::size_t n = xs.size();
    if (n >= m) {
      auto [xs1, xs2] = xs.splitAt(m);
      auto first = [&f](const A& x) { return f(T::This(x)); };
      return detail::zipThenMap<C>(xs1, ys, xs2, both, first);
    }
    auto [ys1, ys2] = ys.splitAt(n);
    auto second = [&f](const B& y) { return f(T::That(y)); };
    return detail::zipThenMap<C>(xs, ys1, ys2, both, second);
  }
};
template <>
struct Align<base::SeqF> {
  /// The empty sequence.
  template <class A>
  static base::Seq<A> nil() {
    return {};
  }
};
/// The shorter sequence's positions.
template <>
struct Zip<base::SeqF> : ZipDefaults<base::SeqF> {
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& f, const base::Seq<A>& xs, const base::Seq<B>& ys) {
    std::vector<base::Result<Fn&, const A&, const B&>> out;
    const std::size_t n = std::min(xs.size(), ys.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(f(xs[i], ys[i]));
    return base::Seq<base::Result<Fn&, const A&, const B&>>(std::move(out));
  }
  template <class A, class B>
  static base::Seq<std::pair<A, B>> zip(const base::Seq<A>& xs, const base::Seq<B>& ys) {
    return zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, xs, ys);
  }
};
template <>
struct Unzip<base::SeqF> : UnzipDefaults<base::SeqF> {
  template <class Fn, class C>
  static auto unzipWith(Fn&& f, const base::Seq<C>& xs) {
    using P = base::Result<Fn&, const C&>;
    using A = typename P::first_type;
    using B = typename P::second_type;
    std::vector<A> as;
    std::vector<B> bs;
    as.reserve(xs.size());
    bs.reserve(xs.size());
    for (const C& x : xs) {
      P p = f(x);
      as.push_back(std::move(p.first));
      bs.push_back(std::move(p.second));
    }
    return std::pair<base::Seq<A>, base::Seq<B>>(base::Seq<A>(std::move(as)), base::Seq<B>(std::move(bs)));
  }
  template <class A, class B>
  static std::pair<base::Seq<A>, base::Seq<B>> unzip(const base::Seq<std::pair<A, B>>& xs) {
    return unzipWith([](const std::pair<A, B>& p) { return p; }, xs);
  }
};
/// Positions count from the front, from 0.
template <>
struct ZipweaveWithIndex<base::SeqF> : ZipweaveWithIndexDefaults<base::SeqF> {};
template <>
struct ZipWithIndex<base::SeqF> : ZipWithIndexDefaults<base::SeqF> {};

}  // namespace zipweave
