#pragma once
// Foldable: structures whose elements can be folded, over type-constructor tags.
//
//   template <> struct Foldable<MyF> : FoldableDefaults<MyF> {
//     // at least one of:
//     template <class Fn, class B, class A> static B foldr(Fn f, B z, const App<MyF, A>& t);  // f(a, acc)
//     template <class Fn, class A> static auto foldMap(Fn f, const App<MyF, A>& t);        // a Monoid
//   };
//
// The seventeen slots, in order: fold, foldMap, foldMapPrime, foldr, foldrPrime, foldl,
// foldlPrime, foldr1, foldl1, toList, null, length, elem, maximum, minimum, sum, product.
// `foldr` and `foldMap` default to each other (an instance defining neither is rejected at compile
// time). Every other slot defaults through `foldr` (strict: C++ folds run to the end; laziness
// lives in LazyList). Folds are loops: no recursion grows with the structure.
// Errors (base::ErrorCall): "foldr1: empty structure", "foldl1: empty structure",
// "maximum: empty structure", "minimum: empty structure".
// `maximum` keeps the first of equal maxima (an element replaces the running maximum only when
// the running maximum is not >= it); `minimum` likewise with <=.
// `sum`/`product`: strict left folds from A(0)/A(1), accumulator on the left.
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/functor.hpp"
#include "base/monoid.hpp"

namespace base {

/// The Foldable table of a tag, specialised per tag; define one of `foldr`/`foldMap`.
template <class F>
struct Foldable;

namespace detail {
/// True when `Self` declares `foldr` itself.
template <class Self>
concept DefinesFoldr = Complete<Self> && !requires {
  Self::foldr(Inherited{});
};
/// True when `Self` declares `foldMap` itself.
template <class Self>
concept DefinesFoldMap = Complete<Self> && !requires {
  Self::foldMap(Inherited{});
};

/// The free monoid used to build `foldr` from an instance's `foldMap`: a rope of elements,
/// appended in O(1), walked and destroyed without recursion.
template <class A>
struct Rope {
  struct Node {
    std::optional<A> leaf;
    std::shared_ptr<Node> left, right;
    ~Node() {
      std::vector<std::shared_ptr<Node>> stack;
      if (left) stack.push_back(std::move(left));
      if (right) stack.push_back(std::move(right));
      while (!stack.empty()) {
        std::shared_ptr<Node> n = std::move(stack.back());
        stack.pop_back();
        if (n.use_count() == 1) {
          if (n->left) stack.push_back(std::move(n->left));
          if (n->right) stack.push_back(std::move(n->right));
        }
      }
    }
  };
  std::shared_ptr<Node> root;

  static Rope single(const A& a) {
    auto n = std::make_shared<Node>();
    n->leaf.emplace(a);
    return {std::move(n)};
  }
  /// The elements in order (pointers into the rope).
  std::vector<const A*> elements() const {
    std::vector<const A*> out;
    std::vector<const Node*> stack;
    if (root) stack.push_back(root.get());
    while (!stack.empty()) {
      const Node* n = stack.back();
      stack.pop_back();
      if (n->leaf) out.push_back(&*n->leaf);
      if (n->right) stack.push_back(n->right.get());
      if (n->left) stack.push_back(n->left.get());
    }
    return out;
  }
};
}  // namespace detail

template <class A>
struct Semigroup<detail::Rope<A>> : SemigroupDefaults<detail::Rope<A>> {
  static detail::Rope<A> sappend(const detail::Rope<A>& x, const detail::Rope<A>& y) {
    if (!x.root) return y;
    if (!y.root) return x;
    auto n = std::make_shared<typename detail::Rope<A>::Node>();
    n->left = x.root;
    n->right = y.root;
    return {std::move(n)};
  }
};
template <class A>
struct Monoid<detail::Rope<A>> : MonoidDefaults<detail::Rope<A>> {
  static detail::Rope<A> mempty() { return {}; }
};

/// Defaults for every Foldable slot, written through `Self`; the O(n) ones loop over
/// `toList` or `foldr` and never recurse with the size of the structure.
template <class F, class Self = Foldable<F>>
struct FoldableDefaults {
  static void foldr(detail::Inherited);    // marker
  static void foldMap(detail::Inherited);  // marker

  /// Right fold: f(x1, f(x2, ... f(xn, z))). Default: through `foldMap` into a rope.
  template <class Fn, class B, class TA>
  static B foldr(Fn f, B z, const TA& t) {
    static_assert(detail::DefinesFoldMap<Self>,
                  "Foldable instance defines neither foldr nor foldMap: define at least one of them");
    using A = ElemOf<TA>;
    auto rope = Self::foldMap([](const A& a) { return detail::Rope<A>::single(a); }, t);
    auto items = rope.elements();
    for (std::size_t i = items.size(); i-- > 0;) z = f(*items[i], std::move(z));
    return z;
  }
  /// Map every element into a monoid and combine, right-nested. Default: through `foldr`.
  template <class Fn, class TA>
  static auto foldMap(Fn f, const TA& t) {
    static_assert(detail::DefinesFoldr<Self>,
                  "Foldable instance defines neither foldr nor foldMap: define at least one of them");
    using A = ElemOf<TA>;
    using M = Result<Fn&, const A&>;
    return Self::foldr([&f](const A& a, M acc) { return Monoid<M>::mappend(f(a), acc); }, Monoid<M>::mempty(), t);
  }
  /// The elements combined with their monoid.
  template <class TA>
  static auto fold(const TA& t) {
    using M = ElemOf<TA>;
    return Self::foldMap([](const M& m) { return m; }, t);
  }
  /// Left fold, strict in the accumulator, from mempty: acc <> f a.
  template <class Fn, class TA>
  static auto foldMapPrime(Fn f, const TA& t) {
    using A = ElemOf<TA>;
    using M = Result<Fn&, const A&>;
    return Self::foldlPrime([&f](M acc, const A& a) { return Monoid<M>::mappend(acc, f(a)); }, Monoid<M>::mempty(), t);
  }
  template <class Fn, class B, class TA>
  static B foldrPrime(Fn f, B z, const TA& t) {
    return Self::foldr(std::move(f), std::move(z), t);
  }
  /// The elements in order.
  template <class TA>
  static std::vector<ElemOf<TA>> toList(const TA& t) {
    using A = ElemOf<TA>;
    auto rev = Self::foldr(
        [](const A& a, std::vector<A> acc) {
          acc.push_back(a);
          return acc;
        },
        std::vector<A>{}, t);
    return std::vector<A>(std::make_move_iterator(rev.rbegin()), std::make_move_iterator(rev.rend()));
  }
  /// Left fold: f(... f(f(z, x1), x2) ..., xn).
  template <class Fn, class B, class TA>
  static B foldl(Fn f, B z, const TA& t) {
    for (const auto& a : Self::toList(t)) z = f(std::move(z), a);
    return z;
  }
  /// Left fold, strict in the accumulator (a loop).
  template <class Fn, class B, class TA>
  static B foldlPrime(Fn f, B z, const TA& t) {
    return Self::foldl(std::move(f), std::move(z), t);
  }
  /// Right fold from the last element; empty raises "foldr1: empty structure".
  template <class Fn, class TA>
  static ElemOf<TA> foldr1(Fn f, const TA& t) {
    auto xs = Self::toList(t);
    if (xs.empty()) detail::raiseErrorCall("foldr1: empty structure");
    ElemOf<TA> acc = std::move(xs.back());
    for (std::size_t i = xs.size() - 1; i-- > 0;) acc = f(xs[i], std::move(acc));
    return acc;
  }
  /// Left fold from the first element; empty raises "foldl1: empty structure".
  template <class Fn, class TA>
  static ElemOf<TA> foldl1(Fn f, const TA& t) {
    auto xs = Self::toList(t);
    if (xs.empty()) detail::raiseErrorCall("foldl1: empty structure");
    ElemOf<TA> acc = std::move(xs.front());
    for (std::size_t i = 1; i < xs.size(); ++i) acc = f(std::move(acc), xs[i]);
    return acc;
  }
  template <class TA>
  static bool null(const TA& t) {
    return Self::foldr([](const ElemOf<TA>&, bool) { return false; }, true, t);
  }
  template <class TA>
  static std::size_t length(const TA& t) {
    return Self::foldlPrime([](std::size_t n, const ElemOf<TA>&) { return n + 1; }, std::size_t{0}, t);
  }
  template <class A, class TA>
  static bool elem(const A& x, const TA& t) {
    return Self::foldlPrime([&x](bool found, const ElemOf<TA>& a) { return found || a == x; }, false, t);
  }
  /// The first of the greatest elements; empty raises "maximum: empty structure".
  template <class TA>
  static ElemOf<TA> maximum(const TA& t) {
    using A = ElemOf<TA>;
    auto best = Self::foldlPrime(
        [](std::optional<A> m, const A& a) {
          if (!m || !(*m >= a)) m = a;
          return m;
        },
        std::optional<A>{}, t);
    if (!best) detail::raiseErrorCall("maximum: empty structure");
    return std::move(*best);
  }
  /// The first of the least elements; empty raises "minimum: empty structure".
  template <class TA>
  static ElemOf<TA> minimum(const TA& t) {
    using A = ElemOf<TA>;
    auto best = Self::foldlPrime(
        [](std::optional<A> m, const A& a) {
          if (!m || !(*m <= a)) m = a;
          return m;
        },
        std::optional<A>{}, t);
    if (!best) detail::raiseErrorCall("minimum: empty structure");
    return std::move(*best);
  }
  template <class TA>
  static ElemOf<TA> sum(const TA& t) {
    using A = ElemOf<TA>;
    return Self::foldlPrime([](A acc, const A& a) { return acc + a; }, A(0), t);
  }
  template <class TA>
  static ElemOf<TA> product(const TA& t) {
    using A = ElemOf<TA>;
    return Self::foldlPrime([](A acc, const A& a) { return acc * a; }, A(1), t);
  }
};

namespace detail {
struct ProbeFold {
  int operator()(const Probe&, int acc) const { return acc; }
};
}  // namespace detail

/// `F` has a Foldable instance defining at least one of foldr and foldMap.
template <class F>
concept IsFoldable = TypeConstructor<F> &&
    (detail::DefinesFoldr<Foldable<F>> ||
     detail::DefinesFoldMap<Foldable<F>>)&&requires(const App<F, detail::Probe>& t) {
  { Foldable<F>::foldr(detail::ProbeFold{}, 0, t) } -> std::same_as<int>;
  { Foldable<F>::toList(t) } -> std::same_as<std::vector<detail::Probe>>;
};

// ---------------------------------------------------------------------------
// Free functions (tag from the value type)

/// `foldr f z t`: right fold.
template <class Fn, class B, class TA>
B foldr(Fn&& f, B z, const TA& t) {
  return Foldable<TagOf<TA>>::foldr(std::forward<Fn>(f), std::move(z), t);
}
/// `foldr' f z t`: right fold, strict in the accumulator.
template <class Fn, class B, class TA>
B foldrPrime(Fn&& f, B z, const TA& t) {
  return Foldable<TagOf<TA>>::foldrPrime(std::forward<Fn>(f), std::move(z), t);
}
/// `foldl f z t`: left fold.
template <class Fn, class B, class TA>
B foldl(Fn&& f, B z, const TA& t) {
  return Foldable<TagOf<TA>>::foldl(std::forward<Fn>(f), std::move(z), t);
}
/// `foldl' f z t`: left fold, strict in the accumulator.
template <class Fn, class B, class TA>
B foldlPrime(Fn&& f, B z, const TA& t) {
  return Foldable<TagOf<TA>>::foldlPrime(std::forward<Fn>(f), std::move(z), t);
}
/// `foldMap f t`: every element mapped into a monoid and combined, left to right.
template <class Fn, class TA>
auto foldMap(Fn&& f, const TA& t) {
  return Foldable<TagOf<TA>>::foldMap(std::forward<Fn>(f), t);
}
/// `foldMap' f t`: foldMap combining from the left, strictly.
template <class Fn, class TA>
auto foldMapPrime(Fn&& f, const TA& t) {
  return Foldable<TagOf<TA>>::foldMapPrime(std::forward<Fn>(f), t);
}
/// `fold t`: the monoid elements combined.
template <class TA>
auto fold(const TA& t) {
  return Foldable<TagOf<TA>>::fold(t);
}
/// `foldr1 f t`: right fold without a start value; an empty structure raises.
template <class Fn, class TA>
auto foldr1(Fn&& f, const TA& t) {
  return Foldable<TagOf<TA>>::foldr1(std::forward<Fn>(f), t);
}
/// `foldl1 f t`: left fold without a start value; an empty structure raises.
template <class Fn, class TA>
auto foldl1(Fn&& f, const TA& t) {
  return Foldable<TagOf<TA>>::foldl1(std::forward<Fn>(f), t);
}
/// The elements, in order, as a vector.
template <class TA>
auto toList(const TA& t) {
  return Foldable<TagOf<TA>>::toList(t);
}
/// Whether the structure has no element.
template <class TA>
bool null(const TA& t) {
  return Foldable<TagOf<TA>>::null(t);
}
/// The number of elements.
template <class TA>
std::size_t length(const TA& t) {
  return Foldable<TagOf<TA>>::length(t);
}
/// Whether some element equals x.
template <class A, class TA>
bool elem(const A& x, const TA& t) {
  return Foldable<TagOf<TA>>::elem(x, t);
}
/// Whether no element equals x.
template <class A, class TA>
bool notElem(const A& x, const TA& t) {
  return !Foldable<TagOf<TA>>::elem(x, t);
}
/// The largest element; an empty structure raises.
template <class TA>
auto maximum(const TA& t) {
  return Foldable<TagOf<TA>>::maximum(t);
}
/// The smallest element; an empty structure raises.
template <class TA>
auto minimum(const TA& t) {
  return Foldable<TagOf<TA>>::minimum(t);
}
/// The sum of the elements (0 for none).
template <class TA>
auto sum(const TA& t) {
  return Foldable<TagOf<TA>>::sum(t);
}
/// The product of the elements (1 for none).
template <class TA>
auto product(const TA& t) {
  return Foldable<TagOf<TA>>::product(t);
}
/// Whether some element satisfies `p`.
template <class P, class TA>
bool any(P p, const TA& t) {
  return Foldable<TagOf<TA>>::foldlPrime([&p](bool b, const ElemOf<TA>& a) { return b || static_cast<bool>(p(a)); },
                                         false, t);
}
/// Whether every element satisfies `p`.
template <class P, class TA>
bool all(P p, const TA& t) {
  return Foldable<TagOf<TA>>::foldlPrime([&p](bool b, const ElemOf<TA>& a) { return b && static_cast<bool>(p(a)); },
                                         true, t);
}
/// The first element satisfying `p`.
template <class P, class TA>
std::optional<ElemOf<TA>> find(P p, const TA& t) {
  for (const auto& a : Foldable<TagOf<TA>>::toList(t))
    if (p(a)) return a;
  return std::nullopt;
}
/// The lists `f a` concatenated.
template <class Fn, class TA>
auto concatMap(Fn f, const TA& t) {
  return Foldable<TagOf<TA>>::foldMap(std::move(f), t);
}

// ---------------------------------------------------------------------------
// Instances

template <>
struct Foldable<OptionalF> : FoldableDefaults<OptionalF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const std::optional<A>& t) {
    if (t) return f(*t, std::move(z));
    return z;
  }
};

template <>
struct Foldable<VectorF> : FoldableDefaults<VectorF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const std::vector<A>& t) {
    for (std::size_t i = t.size(); i-- > 0;) z = f(t[i], std::move(z));
    return z;
  }
  template <class Fn, class B, class A>
  static B foldl(Fn f, B z, const std::vector<A>& t) {
    for (const auto& a : t) z = f(std::move(z), a);
    return z;
  }
  template <class A>
  static std::vector<A> toList(const std::vector<A>& t) {
    return t;
  }
  template <class A>
  static bool null(const std::vector<A>& t) {
    return t.empty();
  }
  template <class A>
  static std::size_t length(const std::vector<A>& t) {
    return t.size();
  }
};

/// Pairs fold their second component only.
template <class X>
struct Foldable<PairF<X>> : FoldableDefaults<PairF<X>> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const std::pair<X, A>& t) {
    return f(t.second, std::move(z));
  }
};

template <>
struct Foldable<IdentityF> : FoldableDefaults<IdentityF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const Identity<A>& t) {
    return f(t.runIdentity, std::move(z));
  }
};

/// `Const c` has no elements.
template <class C>
struct Foldable<ConstF<C>> : FoldableDefaults<ConstF<C>> {
  template <class Fn, class B, class A>
  static B foldr(Fn, B z, const Const<C, A>&) {
    return z;
  }
};

template <class F, class G>
struct Foldable<ComposeF<F, G>> : FoldableDefaults<ComposeF<F, G>> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const Compose<F, G, A>& t) {
    return Foldable<F>::foldr([&f](const App<G, A>& ga, B acc) { return Foldable<G>::foldr(f, std::move(acc), ga); },
                              std::move(z), t.getCompose);
  }
};

/// `Either l` folds its Right value only.
template <class L>
struct Foldable<EitherF<L>> : FoldableDefaults<EitherF<L>> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const Either<L, A>& t) {
    if (const A* a = t.rightIf()) return f(*a, std::move(z));
    return z;
  }
};

template <>
struct Foldable<NonEmptyF> : FoldableDefaults<NonEmptyF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const NonEmpty<A>& t) {
    for (std::size_t i = t.size(); i-- > 0;) z = f(t[i], std::move(z));
    return z;
  }
  template <class Fn, class B, class A>
  static B foldl(Fn f, B z, const NonEmpty<A>& t) {
    for (const auto& a : t) z = f(std::move(z), a);
    return z;
  }
  template <class A>
  static std::vector<A> toList(const NonEmpty<A>& t) {
    return t.toList();
  }
  template <class A>
  static bool null(const NonEmpty<A>&) {
    return false;
  }
  template <class A>
  static std::size_t length(const NonEmpty<A>& t) {
    return t.size();
  }
};

/// Rose trees fold their labels in pre-order.
template <>
struct Foldable<TreeF> : FoldableDefaults<TreeF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const Tree<A>& t) {
    std::vector<const A*> labels;
    std::vector<const Tree<A>*> stack{&t};
    while (!stack.empty()) {
      const Tree<A>* n = stack.back();
      stack.pop_back();
      labels.push_back(&n->rootLabel);
      for (auto it = n->subForest.rbegin(); it != n->subForest.rend(); ++it) stack.push_back(&*it);
    }
    for (std::size_t i = labels.size(); i-- > 0;) z = f(*labels[i], std::move(z));
    return z;
  }
  template <class Fn, class B, class A>
  static B foldl(Fn f, B z, const Tree<A>& t) {
    std::vector<const Tree<A>*> stack{&t};
    while (!stack.empty()) {
      const Tree<A>* n = stack.back();
      stack.pop_back();
      z = f(std::move(z), n->rootLabel);
      for (auto it = n->subForest.rbegin(); it != n->subForest.rend(); ++it) stack.push_back(&*it);
    }
    return z;
  }
  template <class A>
  static std::vector<A> toList(const Tree<A>& t) {
    return flatten(t);
  }
  template <class A>
  static bool null(const Tree<A>&) {
    return false;
  }
  template <class A>
  static std::size_t length(const Tree<A>& t) {
    return t.size();
  }
};

/// Lazy lists: the folds walk the whole list (an endless one never ends);
/// `null` looks at the first cell only.
template <>
struct Foldable<LazyListF> : FoldableDefaults<LazyListF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const LazyList<A>& t) {
    std::vector<const A*> items;
    for (const A& a : t) items.push_back(&a);
    for (std::size_t i = items.size(); i-- > 0;) z = f(*items[i], std::move(z));
    return z;
  }
  template <class Fn, class B, class A>
  static B foldl(Fn f, B z, const LazyList<A>& t) {
    for (const A& a : t) z = f(std::move(z), a);
    return z;
  }
  template <class A>
  static std::vector<A> toList(const LazyList<A>& t) {
    return t.toVector();
  }
  template <class A>
  static bool null(const LazyList<A>& t) {
    return t.isNil();
  }
  template <class A>
  static std::size_t length(const LazyList<A>& t) {
    return t.length();
  }
};

}  // namespace base
