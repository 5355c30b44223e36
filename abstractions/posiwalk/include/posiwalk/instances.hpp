#pragma once
// The indexed instances of vectors and sequences (index: the position, from 0), hash maps (index: the key),
// `Tagged` and `Solo` (index: Unit).
//
// Example:
//   auto v = posiwalk::imap([](std::size_t i, int x) { return i * x; }, std::vector<int>{4, 5});  // {0, 5}
//
// A vector slice is a std::span over a vector's elements: its positions count from 0 whatever its
// offset in the vector, and mapping or traversing it gives a new std::vector.
// Hash maps visit their entries in the map's own iteration order; left folds start from the first
// entry, right folds from the last.
#include <cstddef>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/applicative.hpp"
#include "base/functor.hpp"
#include "base/monoid.hpp"
#include "base/prelude.hpp"
#include "base/seq.hpp"
#include "posiwalk/containers.hpp"
#include "posiwalk/with_index.hpp"

namespace posiwalk {

// ---------------------------------------------------------------------------
// Vectors

namespace detail {
// 0..n-1 for a range-for; std::views::iota over size_t does not compile with clang 14 and libstdc++ 12.
struct Indices {
  std::size_t n;
  struct It {
    std::size_t i;
    std::size_t operator*() const { return i; }
    It& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(It o) const { return i != o.i; }
  };
  It begin() const { return {0}; }
  It end() const { return {n}; }
};
/// The vector operations over a whole vector or a slice (`V` is std::vector<A> or
/// std::span<const A>): positions 0 to size - 1.
struct VectorIndexed {
  using index = std::size_t;
  template <class V>
  using Elem = std::remove_cv_t<typename V::value_type>;

  template <class Fn, class V>
  static auto imap(Fn& f, const V& v) {
    std::vector<base::Result<Fn&, const index&, const Elem<V>&>> out;
    out.reserve(v.size());
    for (index i = 0; i < v.size(); ++i) out.push_back(f(i, v[i]));
    return out;
  }
  template <class Fn, class V>
  static auto ifoldMap(Fn& f, const V& v) {
    using M = base::Result<Fn&, const index&, const Elem<V>&>;
    // f in position order; combined right-nested, ending in mempty.
    std::vector<M> parts;
    parts.reserve(v.size());
    for (index i = 0; i < v.size(); ++i) parts.push_back(f(i, v[i]));
    M acc = base::Monoid<M>::mempty();
    for (index i = parts.size(); i-- > 0;) acc = base::Monoid<M>::mappend(parts[i], acc);
    return acc;
  }
  template <class Fn, class V>
  static auto ifoldMapPrime(Fn& f, const V& v) {
    using M = base::Result<Fn&, const index&, const Elem<V>&>;
    M acc = base::Monoid<M>::mempty();
    for (index i = 0; i < v.size(); ++i) acc = base::Monoid<M>::mappend(acc, f(i, v[i]));
    return acc;
  }
  template <class Fn, class B, class V>
  static B ifoldr(Fn& f, B z, const V& v) {
    for (index i = v.size(); i-- > 0;) z = f(i, v[i], std::move(z));
    return z;
  }
  template <class Fn, class B, class V>
  static B ifoldl(Fn& f, B z, const V& v) {
    for (index i = 0; i < v.size(); ++i) z = f(i, std::move(z), v[i]);
    return z;
  }
  template <class G, class Fn, class V>
  static auto itraverse(Fn& f, const V& v) {
    using B = base::ElemOf<base::Result<Fn&, const index&, const Elem<V>&>>;
    return traverseCollect<G, B>(
        Indices{v.size()}, [&f, &v](index i) { return f(i, v[i]); }, [](std::vector<B> bs) { return bs; });
  }
};
}  // namespace detail

}  // namespace posiwalk

// Every operation comes in two forms: over a vector and over a slice (std::span<const A>).
#define POSIWALK_VECTOR_FORMS_(NAME)                    \
  template <class Fn, class A>                          \
  static auto NAME(Fn&& f, const std::vector<A>& v) {   \
    return posiwalk::detail::VectorIndexed::NAME(f, v); \
  }                                                     \
  template <class Fn, class A, std::size_t N>           \
  static auto NAME(Fn&& f, std::span<const A, N> v) {   \
    return posiwalk::detail::VectorIndexed::NAME(f, v); \
  }
#define POSIWALK_VECTOR_FOLD_FORMS_(NAME, IMPL)                       \
  template <class Fn, class B, class A>                               \
  static B NAME(Fn&& f, B z, const std::vector<A>& v) {               \
    return posiwalk::detail::VectorIndexed::IMPL(f, std::move(z), v); \
  }                                                                   \
  template <class Fn, class B, class A, std::size_t N>                \
  static B NAME(Fn&& f, B z, std::span<const A, N> v) {               \
    return posiwalk::detail::VectorIndexed::IMPL(f, std::move(z), v); \
  }

namespace posiwalk {

template <>
struct FunctorWithIndex<base::VectorF> {
  using index = std::size_t;
  /// A new vector of the same length: element i is f(i, v[i]).
  POSIWALK_VECTOR_FORMS_(imap)
};

template <>
struct FunctorWithIndex<base::SeqF> {
  using index = std::size_t;
  /// A new sequence of the same length: element i is f(i, s[i]).
  template <class Fn, class A>
  static base::Seq<base::Result<Fn&, const std::size_t&, const A&>> imap(Fn&& f, const base::Seq<A>& s) {
    std::vector<base::Result<Fn&, const std::size_t&, const A&>> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) out.push_back(f(i, s[i]));
    return base::Seq<base::Result<Fn&, const std::size_t&, const A&>>(std::move(out));
  }
};

template <>
struct FoldableWithIndex<base::VectorF> : FoldableWithIndexDefaults<base::VectorF> {
  using index = std::size_t;
  POSIWALK_VECTOR_FORMS_(ifoldMap)
  POSIWALK_VECTOR_FORMS_(ifoldMapPrime)
  /// f(0, x0, f(1, x1, ... f(n-1, x(n-1), z))).
  POSIWALK_VECTOR_FOLD_FORMS_(ifoldr, ifoldr)
  /// f(n-1, ... f(1, f(0, z, x0), x1) ..., x(n-1)).
  POSIWALK_VECTOR_FOLD_FORMS_(ifoldl, ifoldl)
  POSIWALK_VECTOR_FOLD_FORMS_(ifoldrPrime, ifoldr)
  POSIWALK_VECTOR_FOLD_FORMS_(ifoldlPrime, ifoldl)
};

template <>
struct TraversableWithIndex<base::VectorF> {
  /// The effects of f(i, v[i]) for i from 0 up, then a new vector of the results.
  template <class G, class Fn, class A>
  static auto itraverse(Fn&& f, const std::vector<A>& v) {
    return detail::VectorIndexed::itraverse<G>(f, v);
  }
  template <class G, class Fn, class A, std::size_t N>
  static auto itraverse(Fn&& f, std::span<const A, N> v) {
    return detail::VectorIndexed::itraverse<G>(f, v);
  }
};

#undef POSIWALK_VECTOR_FORMS_
#undef POSIWALK_VECTOR_FOLD_FORMS_

// ---------------------------------------------------------------------------
// Hash maps

template <class K, class H, class Eq>
struct FunctorWithIndex<HashMapF<K, H, Eq>> {
  using index = K;
  /// Map with key: the same keys, each value f(k, v).
  template <class Fn, class A>
  static std::unordered_map<K, base::Result<Fn&, const K&, const A&>, H, Eq> imap(
      Fn&& f, const std::unordered_map<K, A, H, Eq>& m) {
    std::unordered_map<K, base::Result<Fn&, const K&, const A&>, H, Eq> out(m.bucket_count(), m.hash_function(),
                                                                            m.key_eq());
    for (const auto& [k, v] : m) out.emplace(k, f(k, v));
    return out;
  }
};

template <class K, class H, class Eq>
struct FoldableWithIndex<HashMapF<K, H, Eq>> : FoldableWithIndexDefaults<HashMapF<K, H, Eq>> {
  using index = K;

  template <class Fn, class A>
  static auto ifoldMap(Fn&& f, const std::unordered_map<K, A, H, Eq>& m) {
    using M = base::Result<Fn&, const K&, const A&>;
    std::vector<M> parts;
    parts.reserve(m.size());
    for (const auto& [k, v] : m) parts.push_back(f(k, v));
    M acc = base::Monoid<M>::mempty();
    for (std::size_t i = parts.size(); i-- > 0;) acc = base::Monoid<M>::mappend(parts[i], acc);
    return acc;
  }
  template <class Fn, class A>
  static auto ifoldMapPrime(Fn&& f, const std::unordered_map<K, A, H, Eq>& m) {
    using M = base::Result<Fn&, const K&, const A&>;
    M acc = base::Monoid<M>::mempty();
    for (const auto& [k, v] : m) acc = base::Monoid<M>::mappend(acc, f(k, v));
    return acc;
  }
  /// From the last entry backwards: acc := f(k, v, acc).
  template <class Fn, class B, class A>
  static B ifoldr(Fn&& f, B z, const std::unordered_map<K, A, H, Eq>& m) {
    auto es = detail::entries(m);
    for (std::size_t i = es.size(); i-- > 0;) z = f(es[i]->first, es[i]->second, std::move(z));
    return z;
  }
  /// From the first entry: acc := f(k, acc, v).
  template <class Fn, class B, class A>
  static B ifoldl(Fn&& f, B z, const std::unordered_map<K, A, H, Eq>& m) {
    for (const auto& [k, v] : m) z = f(k, std::move(z), v);
    return z;
  }
  template <class Fn, class B, class A>
  static B ifoldrPrime(Fn&& f, B z, const std::unordered_map<K, A, H, Eq>& m) {
    return ifoldr(f, std::move(z), m);
  }
  template <class Fn, class B, class A>
  static B ifoldlPrime(Fn&& f, B z, const std::unordered_map<K, A, H, Eq>& m) {
    return ifoldl(f, std::move(z), m);
  }
};

template <class K, class H, class Eq>
struct TraversableWithIndex<HashMapF<K, H, Eq>> {
  /// Traverse with key: the effects of f(k, v) in entry order, then a map of the results.
  template <class G, class Fn, class A>
  static auto itraverse(Fn&& f, const std::unordered_map<K, A, H, Eq>& m) {
    using B = base::ElemOf<base::Result<Fn&, const K&, const A&>>;
    auto es = detail::entries(m);
    return detail::traverseCollect<G, B>(
        es, [&f](const auto* kv) { return f(kv->first, kv->second); },
        // The keys are copied: with a deferred applicative (a reader) the map may be gone by then.
        [keys = detail::keys(es), h = m.hash_function(), eq = m.key_eq()](std::vector<B> bs) {
          std::unordered_map<K, B, H, Eq> out(keys.size(), h, eq);
          for (std::size_t i = 0; i < bs.size(); ++i) out.emplace(keys[i], std::move(bs[i]));
          return out;
        });
  }
};

// ---------------------------------------------------------------------------
// Tagged and Solo: one element at the unit index; every fold applies its function once.

namespace detail {
/// The instances of a one-element wrapper, given how to open it (`Get`) and build it (`Make`).
template <class Get, class Make>
struct SingleIndexed {
  using index = base::Unit;

  template <class Fn, class W>
  static auto imap(Fn&& f, const W& w) {
    return Make{}(f(base::unit, Get{}(w)));
  }
  template <class Fn, class W>
  static auto ifoldMap(Fn&& f, const W& w) {
    return f(base::unit, Get{}(w));
  }
  template <class Fn, class W>
  static auto ifoldMapPrime(Fn&& f, const W& w) {
    using M = std::remove_cvref_t<decltype(f(base::unit, Get{}(w)))>;
    return base::Monoid<M>::mappend(base::Monoid<M>::mempty(), f(base::unit, Get{}(w)));
  }
  template <class Fn, class B, class W>
  static B ifoldr(Fn&& f, B z, const W& w) {
    return f(base::unit, Get{}(w), std::move(z));
  }
  template <class Fn, class B, class W>
  static B ifoldrPrime(Fn&& f, B z, const W& w) {
    return f(base::unit, Get{}(w), std::move(z));
  }
  template <class Fn, class B, class W>
  static B ifoldl(Fn&& f, B z, const W& w) {
    return f(base::unit, std::move(z), Get{}(w));
  }
  template <class Fn, class B, class W>
  static B ifoldlPrime(Fn&& f, B z, const W& w) {
    return f(base::unit, std::move(z), Get{}(w));
  }
  template <class G, class Fn, class W>
  static auto itraverse(Fn&& f, const W& w) {
    return base::Functor<G>::fmap([](const auto& b) { return Make{}(b); }, f(base::unit, Get{}(w)));
  }
};

template <class S>
struct TaggedOps {
  struct Get {
    template <class A>
    const A& operator()(const Tagged<S, A>& t) const {
      return t.unTagged;
    }
  };
  struct Make {
    template <class A>
    Tagged<S, std::remove_cvref_t<A>> operator()(A&& a) const {
      return {std::forward<A>(a)};
    }
  };
  using Ops = SingleIndexed<Get, Make>;
};
struct SoloGet {
  template <class A>
  const A& operator()(const std::tuple<A>& t) const {
    return std::get<0>(t);
  }
};
struct SoloMake {
  template <class A>
  std::tuple<std::remove_cvref_t<A>> operator()(A&& a) const {
    return std::tuple<std::remove_cvref_t<A>>(std::forward<A>(a));
  }
};
}  // namespace detail

template <class S>
struct FunctorWithIndex<TaggedF<S>> {
  using index = base::Unit;
  /// Tagged (f(unit, x)).
  template <class Fn, class A>
  static Tagged<S, base::Result<Fn&, const base::Unit&, const A&>> imap(Fn&& f, const Tagged<S, A>& x) {
    return detail::TaggedOps<S>::Ops::imap(f, x);
  }
};
template <class S>
struct FoldableWithIndex<TaggedF<S>> : detail::TaggedOps<S>::Ops {};
template <class S>
struct TraversableWithIndex<TaggedF<S>> {
  template <class G, class Fn, class A>
  static auto itraverse(Fn&& f, const Tagged<S, A>& x) {
    return detail::TaggedOps<S>::Ops::template itraverse<G>(f, x);
  }
};

template <>
struct FunctorWithIndex<SoloF> {
  using index = base::Unit;
  /// Solo (f(unit, x)).
  template <class Fn, class A>
  static std::tuple<base::Result<Fn&, const base::Unit&, const A&>> imap(Fn&& f, const std::tuple<A>& x) {
    return detail::SingleIndexed<detail::SoloGet, detail::SoloMake>::imap(f, x);
  }
};
template <>
struct FoldableWithIndex<SoloF> : detail::SingleIndexed<detail::SoloGet, detail::SoloMake> {};
template <>
struct TraversableWithIndex<SoloF> {
  template <class G, class Fn, class A>
  static auto itraverse(Fn&& f, const std::tuple<A>& x) {
    return detail::SingleIndexed<detail::SoloGet, detail::SoloMake>::itraverse<G>(f, x);
  }
};

}  // namespace posiwalk
