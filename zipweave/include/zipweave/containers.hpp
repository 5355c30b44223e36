#pragma once
// Aligning and zipping of vectors (std::vector), boxed vectors (base::Vector of deferred values,
// tag BoxedVectorF) and hash maps (std::unordered_map, posiwalk's HashMapF). std::vector and hash
// maps are strict: results are built in full, each element once, so a function that raises on
// one position raises as the result is built. A boxed vector stores every element as a value
// computed on demand: its results have their full length at once and an element raises only
// when it is read.
//
// Vectors align by position into one allocation of the longer length; hash maps align by key
// union and zip by key intersection, the first map's value always first in `These`.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/functor.hpp"
#include "base/lazy.hpp"
#include "base/these.hpp"
#include "base/vector.hpp"
#include "posiwalk/containers.hpp"
#include "posiwalk/instances.hpp"
#include "zipweave/class.hpp"

namespace zipweave {

/// `f` over the aligned positions of two vectors, written into one vector of the longer length.
template <class Fn, class A, class B>
auto alignVectorWith(Fn&& f, const std::vector<A>& xs, const std::vector<B>& ys)
    -> std::vector<base::Result<Fn&, const These<A, B>&>> {
  using T = These<A, B>;
  std::vector<base::Result<Fn&, const T&>> out;
  const std::size_t n = xs.size();
  const std::size_t m = ys.size();
  out.reserve(std::max(n, m));
  const std::size_t both = std::min(n, m);
  for (std::size_t i = 0; i < both; ++i) out.push_back(f(T::these(xs[i], ys[i])));
  for (std::size_t i = both; i < n; ++i) out.push_back(f(T::This(xs[i])));
  for (std::size_t i = both; i < m; ++i) out.push_back(f(T::That(ys[i])));
  return out;
}

// ---------------------------------------------------------------------------
// Vectors

template <>
struct Zipweave<base::VectorF> : ZipweaveDefaults<base::VectorF> {
  template <class A, class B>
  static std::vector<These<A, B>> align(const std::vector<A>& xs, const std::vector<B>& ys) {
    return alignVectorWith([](const These<A, B>& t) { return t; }, xs, ys);
  }
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& f, const std::vector<A>& xs, const std::vector<B>& ys) {
    return alignVectorWith(std::forward<Fn>(f), xs, ys);
  }
};
template <>
struct Align<base::VectorF> {
  /// The empty vector.
  template <class A>
  static std::vector<A> nil() {
    return {};
  }
};
template <>
struct Zip<base::VectorF> : ZipDefaults<base::VectorF> {
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& f, const std::vector<A>& xs, const std::vector<B>& ys) {
    std::vector<base::Result<Fn&, const A&, const B&>> out;
    const std::size_t n = std::min(xs.size(), ys.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(f(xs[i], ys[i]));
    return out;
  }
  template <class A, class B>
  static std::vector<std::pair<A, B>> zip(const std::vector<A>& xs, const std::vector<B>& ys) {
    return zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, xs, ys);
  }
};
template <>
struct Unzip<base::VectorF> : UnzipDefaults<base::VectorF> {
  template <class Fn, class C>
  static auto unzipWith(Fn&& f, const std::vector<C>& xs) {
    using P = base::Result<Fn&, const C&>;
    std::pair<std::vector<typename P::first_type>, std::vector<typename P::second_type>> out;
    out.first.reserve(xs.size());
    out.second.reserve(xs.size());
    for (const C& x : xs) {
      P p = f(x);
      out.first.push_back(std::move(p.first));
      out.second.push_back(std::move(p.second));
    }
    return out;
  }
  template <class A, class B>
  static std::pair<std::vector<A>, std::vector<B>> unzip(const std::vector<std::pair<A, B>>& xs) {
    return unzipWith([](const std::pair<A, B>& p) { return p; }, xs);
  }
};
template <>
struct ZipweaveWithIndex<base::VectorF> : ZipweaveWithIndexDefaults<base::VectorF> {
  /// One pass: element k is f(k, t) for the aligned value t at k.
  template <class Fn, class A, class B>
  static auto ialignWith(Fn f, const std::vector<A>& xs, const std::vector<B>& ys) {
    std::size_t k = 0;
    return alignVectorWith([&f, &k](const These<A, B>& t) { return f(k++, t); }, xs, ys);
  }
};
template <>
struct ZipWithIndex<base::VectorF> : ZipWithIndexDefaults<base::VectorF> {
  template <class Fn, class A, class B>
  static auto izipWith(Fn f, const std::vector<A>& xs, const std::vector<B>& ys) {
    std::vector<base::Result<Fn&, const std::size_t&, const A&, const B&>> out;
    const std::size_t n = std::min(xs.size(), ys.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(f(i, xs[i], ys[i]));
    return out;
  }
};

// ---------------------------------------------------------------------------
// Boxed vectors: base::Vector<base::Lazy<A>>, every element a value computed on demand

/// The tag of the boxed vector of A: the kernel's boxed-kind vector of deferred A values.
struct BoxedVectorF {
  template <class A>
  using apply = base::Vector<base::Lazy<A>>;
};

namespace detail {
template <class C, class G>
base::Vector<base::Lazy<C>> boxedOf(std::size_t n, G get) {
  std::vector<base::Lazy<C>> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(get(i));
  return base::Vector<base::Lazy<C>>::fromList(std::move(out));
}
}  // namespace detail

template <>
struct Zipweave<BoxedVectorF> : ZipweaveDefaults<BoxedVectorF> {
  template <class A, class B>
  static base::Vector<base::Lazy<These<A, B>>> align(const base::Vector<base::Lazy<A>>& xs,
                                                     const base::Vector<base::Lazy<B>>& ys) {
    return alignWith([](const These<A, B>& t) { return t; }, xs, ys);
  }
  /// max(n, m) elements, each f of its aligned value when first read.
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& f, const base::Vector<base::Lazy<A>>& xs, const base::Vector<base::Lazy<B>>& ys) {
    using T = These<A, B>;
    using C = std::decay_t<base::Result<Fn&, const T&>>;
    using L = base::Lazy<C>;
    auto h = std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(f));
    const std::size_t n = xs.length();
    const std::size_t m = ys.length();
    const std::size_t both = std::min(n, m);
    return detail::boxedOf<C>(std::max(n, m), [&](std::size_t i) {
      if (i < both) {
        const auto& x = xs[i];
        const auto& y = ys[i];
        return L::after([h, x, y] { return (*h)(T::these(x.force(), y.force())); }, x, y);
      }
      if (i < n) {
        const auto& x = xs[i];
        return L::after([h, x] { return (*h)(T::This(x.force())); }, x);
      }
      const auto& y = ys[i];
      return L::after([h, y] { return (*h)(T::That(y.force())); }, y);
    });
  }
};
template <>
struct Align<BoxedVectorF> {
  /// The empty vector.
  template <class A>
  static base::Vector<base::Lazy<A>> nil() {
    return {};
  }
};
template <>
struct Zip<BoxedVectorF> : ZipDefaults<BoxedVectorF> {
  /// min(n, m) elements, each f of the two elements when first read.
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& f, const base::Vector<base::Lazy<A>>& xs, const base::Vector<base::Lazy<B>>& ys) {
    using C = std::decay_t<base::Result<Fn&, const A&, const B&>>;
    auto h = std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(f));
    return detail::boxedOf<C>(std::min(xs.length(), ys.length()), [&](std::size_t i) {
      const auto& x = xs[i];
      const auto& y = ys[i];
      return base::Lazy<C>::after([h, x, y] { return (*h)(x.force(), y.force()); }, x, y);
    });
  }
  template <class A, class B>
  static base::Vector<base::Lazy<std::pair<A, B>>> zip(const base::Vector<base::Lazy<A>>& xs,
                                                       const base::Vector<base::Lazy<B>>& ys) {
    return zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, xs, ys);
  }
};

// ---------------------------------------------------------------------------
// Hash maps: keys are the positions

template <class K, class H, class Eq>
struct Zipweave<posiwalk::HashMapF<K, H, Eq>> : ZipweaveDefaults<posiwalk::HashMapF<K, H, Eq>> {
  template <class V>
  using Map = std::unordered_map<K, V, H, Eq>;

  /// Every key of either map.
  template <class A, class B>
  static Map<These<A, B>> align(const Map<A>& m, const Map<B>& n) {
    return alignWith([](const These<A, B>& t) { return t; }, m, n);
  }
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& f, const Map<A>& m, const Map<B>& n) {
    using T = These<A, B>;
    Map<base::Result<Fn&, const T&>> out;
    out.reserve(m.size() + n.size());
    for (const auto& [k, x] : m) {
      auto it = n.find(k);
      out.emplace(k, f(it == n.end() ? T::This(x) : T::these(x, it->second)));
    }
    for (const auto& [k, y] : n)
      if (!m.count(k)) out.emplace(k, f(T::That(y)));
    return out;
  }
};
template <class K, class H, class Eq>
struct Align<posiwalk::HashMapF<K, H, Eq>> {
  /// The empty map.
  template <class A>
  static std::unordered_map<K, A, H, Eq> nil() {
    return {};
  }
};
template <class K, class H, class Eq>
struct Unalign<posiwalk::HashMapF<K, H, Eq>> : UnalignDefaults<posiwalk::HashMapF<K, H, Eq>> {
  template <class V>
  using Map = std::unordered_map<K, V, H, Eq>;
  /// The keys with a first-side value, and those with a second-side value.
  template <class Fn, class C>
  static auto unalignWith(Fn&& f, const Map<C>& m) {
    using T = base::Result<Fn&, const C&>;
    using A = std::remove_cvref_t<decltype(*std::declval<const T&>().here())>;
    using B = std::remove_cvref_t<decltype(*std::declval<const T&>().there())>;
    std::pair<Map<A>, Map<B>> out;
    for (const auto& [k, c] : m) {
      const T t = f(c);
      if (const A* a = t.here()) out.first.emplace(k, *a);
      if (const B* b = t.there()) out.second.emplace(k, *b);
    }
    return out;
  }
  template <class A, class B>
  static std::pair<Map<A>, Map<B>> unalign(const Map<These<A, B>>& m) {
    return unalignWith([](const These<A, B>& t) { return t; }, m);
  }
};
template <class K, class H, class Eq>
struct Zip<posiwalk::HashMapF<K, H, Eq>> : ZipDefaults<posiwalk::HashMapF<K, H, Eq>> {
  template <class V>
  using Map = std::unordered_map<K, V, H, Eq>;
  /// The keys of both maps; `f` runs for every common key as the map is built.
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& f, const Map<A>& m, const Map<B>& n) {
    Map<base::Result<Fn&, const A&, const B&>> out;
    for (const auto& [k, x] : m)
      if (auto it = n.find(k); it != n.end()) out.emplace(k, f(x, it->second));
    return out;
  }
  template <class A, class B>
  static Map<std::pair<A, B>> zip(const Map<A>& m, const Map<B>& n) {
    return zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, m, n);
  }
};
template <class K, class H, class Eq>
struct Unzip<posiwalk::HashMapF<K, H, Eq>> : UnzipDefaults<posiwalk::HashMapF<K, H, Eq>> {
  template <class V>
  using Map = std::unordered_map<K, V, H, Eq>;
  template <class Fn, class C>
  static auto unzipWith(Fn&& f, const Map<C>& m) {
    using P = base::Result<Fn&, const C&>;
    std::pair<Map<typename P::first_type>, Map<typename P::second_type>> out;
    for (const auto& [k, c] : m) {
      P p = f(c);
      out.first.emplace(k, std::move(p.first));
      out.second.emplace(k, std::move(p.second));
    }
    return out;
  }
  template <class A, class B>
  static std::pair<Map<A>, Map<B>> unzip(const Map<std::pair<A, B>>& m) {
    return unzipWith([](const std::pair<A, B>& p) { return p; }, m);
  }
};
template <class K, class H, class Eq>
struct ZipweaveWithIndex<posiwalk::HashMapF<K, H, Eq>> : ZipweaveWithIndexDefaults<posiwalk::HashMapF<K, H, Eq>> {};
template <class K, class H, class Eq>
struct ZipWithIndex<posiwalk::HashMapF<K, H, Eq>> : ZipWithIndexDefaults<posiwalk::HashMapF<K, H, Eq>> {
  template <class V>
  using Map = std::unordered_map<K, V, H, Eq>;
  /// `f(k, x, y)` for every common key, as the map is built.
  template <class Fn, class A, class B>
  static auto izipWith(Fn&& f, const Map<A>& m, const Map<B>& n) {
    Map<base::Result<Fn&, const K&, const A&, const B&>> out;
    for (const auto& [k, x] : m)
      if (auto it = n.find(k); it != n.end()) out.emplace(k, f(k, x, it->second));
    return out;
  }
};

}  // namespace zipweave

namespace base {
/// The boxed vector's Functor: each element mapped when first read.
template <>
struct Functor<zipweave::BoxedVectorF> : FunctorDefaults<zipweave::BoxedVectorF> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const Vector<Lazy<A>>& xs) {
    using C = std::decay_t<Result<Fn&, const A&>>;
    auto h = std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(f));
    return zipweave::detail::boxedOf<C>(
        xs.length(), [&](std::size_t i) { return xs[i].map([h](const A& a) -> C { return (*h)(a); }); });
  }
};
template <class A>
struct TagTraits<Vector<Lazy<A>>> {
  using tag = zipweave::BoxedVectorF;
  using elem = A;
};
}  // namespace base
