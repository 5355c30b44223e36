#pragma once
// Sequential strategies: how far a deferred value is evaluated, in the calling thread, with no
// sparks. A strategy is applied for its effect; the value is never changed or replaced.
#include <concepts>
#include <cstdint>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/foldable.hpp"
#include "base/lazy.hpp"
#include "base/lazy_list.hpp"
#include "base/map.hpp"
#include "base/nfdata.hpp"

namespace parallel::seq {

/// A sequential strategy for deferred values of T.
template <class T>
using Strategy = std::function<void(const base::Lazy<T>&)>;
/// A list of deferred elements.
template <class T>
using List = base::LazyList<base::Lazy<T>>;

/// Applies s to x, then yields x.
template <class T>
base::Lazy<T> using_(base::Lazy<T> x, const Strategy<T>& s) {
  s(x);
  return x;
}
/// `using_` with the arguments swapped.
template <class T>
base::Lazy<T> withStrategy(const Strategy<T>& s, base::Lazy<T> x) {
  return using_(std::move(x), s);
}

/// Evaluates nothing.
template <class T>
void r0(const base::Lazy<T>&) {}
/// Evaluates the value to head form.
template <class T>
void rseq(const base::Lazy<T>& x) {
  (void)x.force();
}
/// Evaluates the value deeply.
template <class T>
void rdeepseq(const base::Lazy<T>& x) {
  base::rnf(x);
}

/// Walks the whole spine, applying s to every element in order.
template <class T>
Strategy<List<T>> seqList(Strategy<T> s) {
  return [s](const base::Lazy<List<T>>& xs) {
    for (const base::Lazy<T>& x : xs.force()) s(x);
  };
}
/// s on the first n elements; n of exactly zero looks at nothing, a negative n reaches every element.
template <class T>
Strategy<List<T>> seqListN(std::int64_t n, Strategy<T> s) {
  return [n, s](const base::Lazy<List<T>>& xs) {
    if (n == 0) return;
    std::int64_t left = n;
    const List<T>* cell = &xs.force();
    while (!cell->empty()) {
      s(cell->head());
      if (--left == 0) return;
      cell = &cell->tail();
    }
  };
}
/// s on the element at index n only, after walking the spine up to it; a negative n walks the
/// whole spine and applies s to nothing.
template <class T>
Strategy<List<T>> seqListNth(std::int64_t n, Strategy<T> s) {
  return [n, s](const base::Lazy<List<T>>& xs) {
    std::int64_t left = n;
    const List<T>* cell = &xs.force();
    while (!cell->empty()) {
      if (left == 0) return s(cell->head());
      --left;
      cell = &cell->tail();
    }
  };
}

/// seqList over the container's elements as its Foldable instance lists them. The elements are
/// base::Lazy values.
template <class C>
Strategy<C> seqFoldable(Strategy<typename base::ElemOf<C>::value_type> s) {
  return [s](const base::Lazy<C>& c) {
    for (const auto& x : base::toList(c.force())) s(x);
  };
}

/// For each entry in ascending key order: ks on the key, then vs on the value.
template <class K, class V, class Cmp>
Strategy<base::Map<K, V, Cmp>> seqMap(Strategy<K> ks, Strategy<V> vs) {
  return [ks, vs](const base::Lazy<base::Map<K, V, Cmp>>& m) {
    for (const auto& [k, v] : m.force().entries()) {
      ks(base::Lazy<K>::ready(k));
      vs(v);
    }
  };
}
/// seqMap for maps ordered by std::less.
template <class K, class V>
Strategy<base::Map<K, V>> seqMap(Strategy<K> ks, Strategy<V> vs) {
  return seqMap<K, V, std::less<K>>(std::move(ks), std::move(vs));
}

/// An array with bounds: `bounds()` (lower, upper), `numElements()` and `unsafeAt(p)` for the
/// position p from 0 (binary::Array has this shape).
template <class A>
concept ArrayWithBounds = requires(const A& a, std::int64_t p) {
  a.bounds().first;
  a.bounds().second;
  { a.numElements() } -> std::convertible_to<std::int64_t>;
  a.unsafeAt(p);
};

/// s on every element in index order; nothing for an empty array. The elements are base::Lazy
/// values.
template <ArrayWithBounds Arr>
Strategy<Arr> seqArray(
    Strategy<typename std::decay_t<decltype(std::declval<const Arr&>().unsafeAt(0))>::value_type> s) {
  return [s](const base::Lazy<Arr>& a) {
    const Arr& arr = a.force();
    const std::int64_t n = arr.numElements();
    for (std::int64_t p = 0; p < n; ++p) s(arr.unsafeAt(p));
  };
}
/// The array to head form, then s on the lower bound and then on the upper bound.
template <ArrayWithBounds Arr>
Strategy<Arr> seqArrayBounds(Strategy<std::decay_t<decltype(std::declval<const Arr&>().bounds().first)>> s) {
  using I = std::decay_t<decltype(std::declval<const Arr&>().bounds().first)>;
  return [s](const base::Lazy<Arr>& a) {
    auto [l, u] = a.force().bounds();
    s(base::Lazy<I>::ready(std::move(l)));
    s(base::Lazy<I>::ready(std::move(u)));
  };
}

/// The tuple to head form, then each component's strategy in component order.
template <class... A>
Strategy<std::tuple<base::Lazy<A>...>> seqTuple(Strategy<A>... s) {
  return [s...](const base::Lazy<std::tuple<base::Lazy<A>...>>& t) {
    const auto& v = t.force();
    std::apply([&](const auto&... c) { (s(c), ...); }, v);
  };
}

/// `seqTuple2` to `seqTuple9`: seqTuple with a fixed number of components.
template <class A, class B>
Strategy<std::tuple<base::Lazy<A>, base::Lazy<B>>> seqTuple2(Strategy<A> s0, Strategy<B> s1) {
  return seqTuple<A, B>(std::move(s0), std::move(s1));
}
template <class A, class B, class C>
Strategy<std::tuple<base::Lazy<A>, base::Lazy<B>, base::Lazy<C>>> seqTuple3(Strategy<A> s0, Strategy<B> s1,
                                                                            Strategy<C> s2) {
  return seqTuple<A, B, C>(std::move(s0), std::move(s1), std::move(s2));
}
template <class A, class B, class C, class D>
Strategy<std::tuple<base::Lazy<A>, base::Lazy<B>, base::Lazy<C>, base::Lazy<D>>> seqTuple4(Strategy<A> s0,
                                                                                           Strategy<B> s1,
                                                                                           Strategy<C> s2,
                                                                                           Strategy<D> s3) {
  return seqTuple<A, B, C, D>(std::move(s0), std::move(s1), std::move(s2), std::move(s3));
}
template <class A, class B, class C, class D, class E>
Strategy<std::tuple<base::Lazy<A>, base::Lazy<B>, base::Lazy<C>, base::Lazy<D>, base::Lazy<E>>> seqTuple5(
    Strategy<A> s0, Strategy<B> s1, Strategy<C> s2, Strategy<D> s3, Strategy<E> s4) {
  return seqTuple<A, B, C, D, E>(std::move(s0), std::move(s1), std::move(s2), std::move(s3), std::move(s4));
}
template <class A, class B, class C, class D, class E, class F>
Strategy<std::tuple<base::Lazy<A>, base::Lazy<B>, base::Lazy<C>, base::Lazy<D>, base::Lazy<E>, base::Lazy<F>>>
seqTuple6(Strategy<A> s0, Strategy<B> s1, Strategy<C> s2, Strategy<D> s3, Strategy<E> s4, Strategy<F> s5) {
  return seqTuple<A, B, C, D, E, F>(std::move(s0), std::move(s1), std::move(s2), std::move(s3), std::move(s4),
                                    std::move(s5));
}
template <class A, class B, class C, class D, class E, class F, class G>
Strategy<
    std::tuple<base::Lazy<A>, base::Lazy<B>, base::Lazy<C>, base::Lazy<D>, base::Lazy<E>, base::Lazy<F>, base::Lazy<G>>>
seqTuple7(Strategy<A> s0, Strategy<B> s1, Strategy<C> s2, Strategy<D> s3, Strategy<E> s4, Strategy<F> s5,
          Strategy<G> s6) {
  return seqTuple<A, B, C, D, E, F, G>(std::move(s0), std::move(s1), std::move(s2), std::move(s3), std::move(s4),
                                       std::move(s5), std::move(s6));
}
template <class A, class B, class C, class D, class E, class F, class G, class H>
Strategy<std::tuple<base::Lazy<A>, base::Lazy<B>, base::Lazy<C>, base::Lazy<D>, base::Lazy<E>, base::Lazy<F>,
                    base::Lazy<G>, base::Lazy<H>>>
seqTuple8(Strategy<A> s0, Strategy<B> s1, Strategy<C> s2, Strategy<D> s3, Strategy<E> s4, Strategy<F> s5,
          Strategy<G> s6, Strategy<H> s7) {
  return seqTuple<A, B, C, D, E, F, G, H>(std::move(s0), std::move(s1), std::move(s2), std::move(s3), std::move(s4),
                                          std::move(s5), std::move(s6), std::move(s7));
}
template <class A, class B, class C, class D, class E, class F, class G, class H, class I>
Strategy<std::tuple<base::Lazy<A>, base::Lazy<B>, base::Lazy<C>, base::Lazy<D>, base::Lazy<E>, base::Lazy<F>,
                    base::Lazy<G>, base::Lazy<H>, base::Lazy<I>>>
seqTuple9(Strategy<A> s0, Strategy<B> s1, Strategy<C> s2, Strategy<D> s3, Strategy<E> s4, Strategy<F> s5,
          Strategy<G> s6, Strategy<H> s7, Strategy<I> s8) {
  return seqTuple<A, B, C, D, E, F, G, H, I>(std::move(s0), std::move(s1), std::move(s2), std::move(s3), std::move(s4),
                                             std::move(s5), std::move(s6), std::move(s7), std::move(s8));
}

}  // namespace parallel::seq
