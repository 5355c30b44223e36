#pragma once
// Indexed mapping, folding and traversing: `FunctorWithIndex`, `FoldableWithIndex` and
// `TraversableWithIndex`, tables per type-constructor tag (see docs/INTERFACES.md). The tag
// determines the index type, which every table names as its member type `index`.
//
//   template <> struct FunctorWithIndex<MyF> {
//     using index = std::size_t;
//     template <class Fn, class A> static App<MyF, Result<Fn&, const index&, const A&>> imap(Fn&&, const App<MyF, A>&);
//   };
//
// Slots, in order:
//   FunctorWithIndex      (superclass base::Functor)   imap f t, f(i, a)
//   FoldableWithIndex     (superclass base::Foldable)  ifoldMap f t      f(i, a) into a monoid, right-nested
//                                                      ifoldMapPrime f t the same from the left, strict
//                                                      ifoldr f z t      f(i, a, acc), from the last element
//                                                      ifoldl f z t      f(i, acc, a), from the first
//                                                      ifoldrPrime, ifoldlPrime (strict forms)
//   TraversableWithIndex  (superclasses the two above and base::Traversable)  itraverse f t
// `ifoldMap` and `ifoldr` default to each other (an instance defining neither is rejected at
// compile time); the other folds default through `ifoldr`. No default recurses with the size.
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/monoid.hpp"
#include "base/traversable.hpp"

namespace posiwalk {

/// The FunctorWithIndex table of a tag: `imap`; `index` names the index type.
template <class F>
struct FunctorWithIndex;
/// The FoldableWithIndex table of a tag: the indexed folds, `ifoldr`/`ifoldMap` defaulted
/// from each other.
template <class F>
struct FoldableWithIndex;
/// The TraversableWithIndex table of a tag: `itraverse`.
template <class F>
struct TraversableWithIndex;

namespace detail {
template <class S>
concept DefinesIfoldr = base::detail::Complete<S> && !requires {
  S::ifoldr(base::detail::Inherited{});
};
template <class S>
concept DefinesIfoldMap = base::detail::Complete<S> && !requires {
  S::ifoldMap(base::detail::Inherited{});
};
}  // namespace detail

/// Defaults of a FoldableWithIndex instance `Self` of tag `F`, inherited as a CRTP base.
template <class F, class Self = FoldableWithIndex<F>>
struct FoldableWithIndexDefaults {
  static void ifoldr(base::detail::Inherited);    // marker
  static void ifoldMap(base::detail::Inherited);  // marker

  /// f(i0, a0) <> (f(i1, a1) <> (... <> mempty)); f is called in container order.
  template <class Fn, class TA>
  static auto ifoldMap(Fn f, const TA& t) {
    static_assert(detail::DefinesIfoldr<Self>,
                  "FoldableWithIndex instance defines neither ifoldr nor ifoldMap: define at least one of them");
    using I = typename Self::index;
    using A = base::ElemOf<TA>;
    using M = base::Result<Fn&, const I&, const A&>;
    std::vector<M> parts = Self::ifoldl(
        [&f](const I& i, std::vector<M> acc, const A& a) {
          acc.push_back(f(i, a));
          return acc;
        },
        std::vector<M>{}, t);
    M acc = base::Monoid<M>::mempty();
    for (std::size_t k = parts.size(); k-- > 0;) acc = base::Monoid<M>::mappend(parts[k], acc);
    return acc;
  }
  /// f(i0, a0, f(i1, a1, ... f(in, an, z))). Default: through `ifoldMap` into a rope of entries.
  template <class Fn, class B, class TA>
  static B ifoldr(Fn f, B z, const TA& t) {
    static_assert(detail::DefinesIfoldMap<Self>,
                  "FoldableWithIndex instance defines neither ifoldr nor ifoldMap: define at least one of them");
    using I = typename Self::index;
    using A = base::ElemOf<TA>;
    using Entry = std::pair<I, A>;
    auto rope =
        Self::ifoldMap([](const I& i, const A& a) { return base::detail::Rope<Entry>::single(Entry(i, a)); }, t);
    auto items = rope.elements();
    for (std::size_t k = items.size(); k-- > 0;) z = f(items[k]->first, items[k]->second, std::move(z));
    return z;
  }
  /// f(in, ... f(i1, f(i0, z, a0), a1) ..., an).
  template <class Fn, class B, class TA>
  static B ifoldl(Fn f, B z, const TA& t) {
    using I = typename Self::index;
    using A = base::ElemOf<TA>;
    using Entry = std::pair<I, A>;
    auto entries = Self::ifoldr(
        [](const I& i, const A& a, std::vector<Entry> acc) {
          acc.emplace_back(i, a);
          return acc;
        },
        std::vector<Entry>{}, t);
    for (std::size_t k = entries.size(); k-- > 0;) z = f(entries[k].first, std::move(z), entries[k].second);
    return z;
  }
  /// Left to right from mempty: acc <> f(i, a) at each step.
  template <class Fn, class TA>
  static auto ifoldMapPrime(Fn f, const TA& t) {
    using I = typename Self::index;
    using A = base::ElemOf<TA>;
    using M = base::Result<Fn&, const I&, const A&>;
    return Self::ifoldlPrime([&f](const I& i, M acc, const A& a) { return base::Monoid<M>::mappend(acc, f(i, a)); },
                             base::Monoid<M>::mempty(), t);
  }
  template <class Fn, class B, class TA>
  static B ifoldrPrime(Fn f, B z, const TA& t) {
    return Self::ifoldr(std::move(f), std::move(z), t);
  }
  template <class Fn, class B, class TA>
  static B ifoldlPrime(Fn f, B z, const TA& t) {
    return Self::ifoldl(std::move(f), std::move(z), t);
  }
};

// ---------------------------------------------------------------------------
// Concepts

namespace detail {
using base::detail::Probe;
using base::detail::Probe2;
struct ProbeIMap {
  template <class I>
  Probe2 operator()(const I&, const Probe&) const {
    return {};
  }
};
struct ProbeIFold {
  template <class I>
  int operator()(const I&, const Probe&, int acc) const {
    return acc;
  }
};
struct ProbeITraverse {
  template <class I>
  std::optional<Probe2> operator()(const I&, const Probe&) const {
    return std::nullopt;
  }
};
}  // namespace detail

/// `F` is a Functor whose instance maps with the index.
template <class F>
concept IsFunctorWithIndex = base::IsFunctor<F> && requires(const base::App<F, detail::Probe>& x) {
  typename FunctorWithIndex<F>::index;
  { FunctorWithIndex<F>::imap(detail::ProbeIMap{}, x) } -> std::same_as<base::App<F, detail::Probe2>>;
};

/// `F` is Foldable and its instance folds with the index (defining ifoldr or ifoldMap).
template <class F>
concept IsFoldableWithIndex = base::IsFoldable<F> &&
    (detail::DefinesIfoldr<FoldableWithIndex<F>> ||
     detail::DefinesIfoldMap<FoldableWithIndex<F>>)&&requires(const base::App<F, detail::Probe>& t) {
  typename FoldableWithIndex<F>::index;
  { FoldableWithIndex<F>::ifoldr(detail::ProbeIFold{}, 0, t) } -> std::same_as<int>;
};

/// `F` is Traversable, FunctorWithIndex and FoldableWithIndex with one index type, and traverses
/// with the index.
template <class F>
concept IsTraversableWithIndex = IsFunctorWithIndex<F> && IsFoldableWithIndex<F> && base::IsTraversable<F> &&
                                 std::same_as < typename FunctorWithIndex<F>::index,
typename FoldableWithIndex<F>::index > &&requires(const base::App<F, detail::Probe>& t) {
  {
    TraversableWithIndex<F>::template itraverse<base::OptionalF>(detail::ProbeITraverse{}, t)
    } -> std::same_as<std::optional<base::App<F, detail::Probe2>>>;
};

// ---------------------------------------------------------------------------
// Free functions: the tag comes from the value type (a std::span<const A> is a vector slice,
// numbered from 0).

namespace detail {
/// The table tag and element type of a container type: its kernel tag, or VectorF for a slice.
template <class T>
struct Table {
  using tag = base::TagOf<T>;
  using elem = base::ElemOf<T>;
};
template <class A, std::size_t N>
struct Table<std::span<const A, N>> {
  using tag = base::VectorF;
  using elem = A;
};
template <class A, std::size_t N>
struct Table<std::span<A, N>> : Table<std::span<const A, N>> {};

/// The argument as the instances take it: a slice over mutable elements as a read-only slice.
template <class T>
const T& view(const T& t) {
  return t;
}
template <class A, std::size_t N>
requires(!std::is_const_v<A>) std::span<const A, N> view(std::span<A, N> s) { return s; }

template <class G, class Fn, class I, class A>
struct ITraverseTag {
  using type = G;
};
template <class Fn, class I, class A>
struct ITraverseTag<void, Fn, I, A> {
  using type = base::TagOf<base::Result<Fn&, const I&, const A&>>;
};
}  // namespace detail
template <class T>
using TableTagOf = typename detail::Table<std::remove_cvref_t<T>>::tag;
template <class T>
using TableElemOf = typename detail::Table<std::remove_cvref_t<T>>::elem;

/// The index type of the container type T.
template <class T>
using IndexOf = typename FunctorWithIndex<TableTagOf<T>>::index;

/// f of each index and element.
template <class Fn, class TA>
auto imap(Fn&& f, const TA& t) {
  return FunctorWithIndex<TableTagOf<TA>>::imap(std::forward<Fn>(f), detail::view(t));
}
/// f of each index and element, combined in a monoid, left to right.
template <class Fn, class TA>
auto ifoldMap(Fn&& f, const TA& t) {
  return FoldableWithIndex<TableTagOf<TA>>::ifoldMap(std::forward<Fn>(f), detail::view(t));
}
/// ifoldMap combining from the left, strictly.
template <class Fn, class TA>
auto ifoldMapPrime(Fn&& f, const TA& t) {
  return FoldableWithIndex<TableTagOf<TA>>::ifoldMapPrime(std::forward<Fn>(f), detail::view(t));
}
template <class Fn, class B, class TA>
B ifoldr(Fn&& f, B z, const TA& t) {
  return FoldableWithIndex<TableTagOf<TA>>::ifoldr(std::forward<Fn>(f), std::move(z), detail::view(t));
}
template <class Fn, class B, class TA>
B ifoldl(Fn&& f, B z, const TA& t) {
  return FoldableWithIndex<TableTagOf<TA>>::ifoldl(std::forward<Fn>(f), std::move(z), detail::view(t));
}
template <class Fn, class B, class TA>
B ifoldrPrime(Fn&& f, B z, const TA& t) {
  return FoldableWithIndex<TableTagOf<TA>>::ifoldrPrime(std::forward<Fn>(f), std::move(z), detail::view(t));
}
template <class Fn, class B, class TA>
B ifoldlPrime(Fn&& f, B z, const TA& t) {
  return FoldableWithIndex<TableTagOf<TA>>::ifoldlPrime(std::forward<Fn>(f), std::move(z), detail::view(t));
}

/// `itraverse f t`; the applicative G from f's result type unless named (`itraverse<OptionalF>`),
/// which an empty container needs only when f's result type has no tag.
template <class G = void, class Fn, class TA>
auto itraverse(Fn&& f, const TA& t) {
  using T = TableTagOf<TA>;
  using I = typename FoldableWithIndex<T>::index;
  using GT = typename detail::ITraverseTag<G, Fn, I, TableElemOf<TA>>::type;
  return TraversableWithIndex<T>::template itraverse<GT>(std::forward<Fn>(f), detail::view(t));
}

}  // namespace posiwalk
