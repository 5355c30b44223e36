#pragma once
// The containers with indexed instances that the kernel does not describe yet: hash maps
// (std::unordered_map, tag HashMapF), `Tagged` (a value with a phantom tag type) and `Solo` (the
// one-element tuple, std::tuple<A>), each with its tag, TagTraits and plain Functor, Foldable and
// Traversable instances. Vectors are the kernel's std::vector (tag base::VectorF).
//
// Hash-map folds and traversals visit the entries in the map's own iteration order.
#include <cstddef>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/applicative.hpp"
#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/lazy_list.hpp"
#include "base/tagged.hpp"
#include "base/traversable.hpp"

namespace posiwalk {

/// `HashMap k`: a functor in the values, keys fixed.
template <class K, class H = std::hash<K>, class Eq = std::equal_to<K>>
struct HashMapF {
  template <class A>
  using apply = std::unordered_map<K, A, H, Eq>;
};

using base::Tagged;
using base::TaggedF;

/// `Solo a`: the one-element tuple.
template <class A>
using Solo = std::tuple<A>;
/// The tag of Solo<A>.
struct SoloF {
  template <class A>
  using apply = std::tuple<A>;
};

namespace detail {
/// The entries of a hash map in its iteration order, for folds that run backwards.
template <class M>
std::vector<const typename M::value_type*> entries(const M& m) {
  std::vector<const typename M::value_type*> out;
  out.reserve(m.size());
  for (const auto& kv : m) out.push_back(&kv);
  return out;
}

template <class E>
auto keys(const std::vector<const E*>& es) {
  std::vector<std::remove_const_t<typename E::first_type>> out;
  out.reserve(es.size());
  for (const E* e : es) out.push_back(e->first);
  return out;
}

/// Runs `step(acc, x)` over a sequence of effects, collecting the results in a shared list
/// (newest first) so each step is O(1) whatever the applicative, then `finish(results in order)`.
template <class G, class B, class Items, class Effect, class Finish>
auto traverseCollect(const Items& items, Effect effect, Finish finish) {
  using List = base::LazyList<B>;
  auto acc = base::Applicative<G>::pure(List());
  for (const auto& item : items)
    acc = base::Applicative<G>::liftA2([](const List& done, const B& b) { return List::cons(b, done); }, acc,
                                       effect(item));
  return base::Functor<G>::fmap(
      [finish](const List& rev) {
        std::vector<B> inOrder = rev.toVector();
        return finish(
            std::vector<B>(std::make_move_iterator(inOrder.rbegin()), std::make_move_iterator(inOrder.rend())));
      },
      acc);
}
}  // namespace detail

}  // namespace posiwalk

template <class K, class A, class H, class Eq>
struct base::TagTraits<std::unordered_map<K, A, H, Eq>> {
  using tag = posiwalk::HashMapF<K, H, Eq>;
  using elem = A;
};
template <class A>
struct base::TagTraits<std::tuple<A>> {
  using tag = posiwalk::SoloF;
  using elem = A;
};

namespace base {

// ---------------------------------------------------------------------------
// Hash maps

template <class K, class H, class Eq>
struct Functor<posiwalk::HashMapF<K, H, Eq>> : FunctorDefaults<posiwalk::HashMapF<K, H, Eq>> {
  template <class Fn, class A>
  static std::unordered_map<K, Result<Fn&, const A&>, H, Eq> fmap(Fn&& f, const std::unordered_map<K, A, H, Eq>& m) {
    std::unordered_map<K, Result<Fn&, const A&>, H, Eq> out(m.bucket_count(), m.hash_function(), m.key_eq());
    for (const auto& [k, v] : m) out.emplace(k, f(v));
    return out;
  }
};

template <class K, class H, class Eq>
struct Foldable<posiwalk::HashMapF<K, H, Eq>> : FoldableDefaults<posiwalk::HashMapF<K, H, Eq>> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const std::unordered_map<K, A, H, Eq>& m) {
    auto es = posiwalk::detail::entries(m);
    for (std::size_t i = es.size(); i-- > 0;) z = f(es[i]->second, std::move(z));
    return z;
  }
  template <class Fn, class B, class A>
  static B foldl(Fn f, B z, const std::unordered_map<K, A, H, Eq>& m) {
    for (const auto& kv : m) z = f(std::move(z), kv.second);
    return z;
  }
  template <class A>
  static bool null(const std::unordered_map<K, A, H, Eq>& m) {
    return m.empty();
  }
  template <class A>
  static std::size_t length(const std::unordered_map<K, A, H, Eq>& m) {
    return m.size();
  }
};

template <class K, class H, class Eq>
struct Traversable<posiwalk::HashMapF<K, H, Eq>> : TraversableDefaults<posiwalk::HashMapF<K, H, Eq>> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const std::unordered_map<K, A, H, Eq>& m) {
    using B = ElemOf<Result<Fn&, const A&>>;
    auto es = posiwalk::detail::entries(m);
    return posiwalk::detail::traverseCollect<G, B>(
        es, [&f](const auto* kv) { return f(kv->second); },
        // The keys are copied: with a deferred applicative (a reader) the map may be gone by then.
        [keys = posiwalk::detail::keys(es), h = m.hash_function(), eq = m.key_eq()](std::vector<B> bs) {
          std::unordered_map<K, B, H, Eq> out(keys.size(), h, eq);
          for (std::size_t i = 0; i < bs.size(); ++i) out.emplace(keys[i], std::move(bs[i]));
          return out;
        });
  }
};

// ---------------------------------------------------------------------------
// Solo

template <>
struct Functor<posiwalk::SoloF> : FunctorDefaults<posiwalk::SoloF> {
  template <class Fn, class A>
  static std::tuple<Result<Fn&, const A&>> fmap(Fn&& f, const std::tuple<A>& x) {
    return std::tuple<Result<Fn&, const A&>>(f(std::get<0>(x)));
  }
};
template <>
struct Foldable<posiwalk::SoloF> : FoldableDefaults<posiwalk::SoloF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const std::tuple<A>& x) {
    return f(std::get<0>(x), std::move(z));
  }
};
template <>
struct Traversable<posiwalk::SoloF> : TraversableDefaults<posiwalk::SoloF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const std::tuple<A>& x) {
    using B = ElemOf<Result<Fn&, const A&>>;
    return Functor<G>::fmap([](const B& b) { return std::tuple<B>(b); }, f(std::get<0>(x)));
  }
};

}  // namespace base
