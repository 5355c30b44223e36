#pragma once
// Type-constructor tags: the way the kernel speaks of "a type with a hole", such as
// `Maybe`, `[]` or `Either e`, so that an interface (`Functor`, `Monad`, `Comonad`, ...)
// is written once over any of them.
//
// Example at file scope:
//   #include <optional>
//   #include <vector>
//   struct VectorF { template <class A> using apply = std::vector<A>; };   // a tag of one's own
//   static_assert(std::is_same_v<base::App<VectorF, int>, std::vector<int>>);
//   static_assert(std::is_same_v<base::TagOf<std::optional<int>>, base::OptionalF>);
//   static_assert(std::is_same_v<base::ElemOf<std::optional<int>>, int>);
//
// A tag is an empty struct with a member alias template `apply`. `TagOf` maps a value type
// back to its tag through the trait `TagTraits<T>` (specialise it next to a new type:
// `using tag = ...; using elem = ...;`). Tags whose type has more parameters carry the fixed
// ones (`EitherF<L>`, `PairF<A>`, `ConstF<C>`, `FunctionF<R>`, `ComposeF<F, G>`).
// See docs/INTERFACES.md.
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/lazy_list.hpp"
#include "base/non_empty.hpp"
#include "base/prelude.hpp"
#include "base/tree.hpp"

namespace base {

/// `F` applied to `A`: `App<VectorF, int>` is `std::vector<int>`.
template <class F, class A>
using App = typename F::template apply<A>;

/// A type is a tag when it has a member alias template `apply`.
template <class F>
concept TypeConstructor = requires {
  typename F::template apply<int>;
};

/// Maps a value type back to its tag and element type. Specialise for new types.
template <class T>
struct TagTraits {};

/// The tag of a value type: `TagOf<std::optional<int>>` is OptionalF.
template <class T>
using TagOf = typename TagTraits<std::remove_cvref_t<T>>::tag;
/// The element type of a value type: `ElemOf<std::optional<int>>` is int.
template <class T>
using ElemOf = typename TagTraits<std::remove_cvref_t<T>>::elem;

/// True when `T` is an application of a known tag.
template <class T>
concept HasTag = requires {
  typename TagTraits<std::remove_cvref_t<T>>::tag;
  typename TagTraits<std::remove_cvref_t<T>>::elem;
};

// ---------------------------------------------------------------------------
// Value types of the tags defined here (Identity, Const, Compose live in identity.hpp).

template <class A>
struct Identity;
template <class C, class A>
struct Const;
template <class F, class G, class A>
struct Compose;

// ---------------------------------------------------------------------------
// Tags

/// `Maybe`: std::optional.
struct OptionalF {
  template <class A>
  using apply = std::optional<A>;
};
/// Lists: std::vector (strict; LazyList has its own tag in lazy_list.hpp when needed).
struct VectorF {
  template <class A>
  using apply = std::vector<A>;
};
/// `Either l`: a functor in the right side.
template <class L>
struct EitherF {
  template <class A>
  using apply = Either<L, A>;
};
/// `(,) x`: pairs are a functor in their second component.
template <class X>
struct PairF {
  template <class A>
  using apply = std::pair<X, A>;
};
/// Lazy lists (endless allowed): Functor maps on demand; the folds walk the list.
struct LazyListF {
  template <class A>
  using apply = LazyList<A>;
};
/// Non-empty lists.
struct NonEmptyF {
  template <class A>
  using apply = NonEmpty<A>;
};
/// Rose trees.
struct TreeF {
  template <class A>
  using apply = Tree<A>;
};
/// The identity functor: `Identity<A>` holds one A.
struct IdentityF {
  template <class A>
  using apply = Identity<A>;
};
/// `Const c`: holds a `C`, phantom in `A`.
template <class C>
struct ConstF {
  template <class A>
  using apply = Const<C, A>;
};
/// The reader `(->) r`: functions from `R`.
template <class R>
struct FunctionF {
  template <class A>
  using apply = std::function<A(R)>;
};
/// Composition of two functors: `Compose F G A` holds `F (G A)`.
template <class F, class G>
struct ComposeF {
  template <class A>
  using apply = Compose<F, G, A>;
};

template <class A>
struct TagTraits<std::optional<A>> {
  using tag = OptionalF;
  using elem = A;
};
template <class A, class Alloc>
struct TagTraits<std::vector<A, Alloc>> {
  using tag = VectorF;
  using elem = A;
};
template <class L, class A>
struct TagTraits<Either<L, A>> {
  using tag = EitherF<L>;
  using elem = A;
};
template <class X, class A>
struct TagTraits<std::pair<X, A>> {
  using tag = PairF<X>;
  using elem = A;
};
template <class A>
struct TagTraits<LazyList<A>> {
  using tag = LazyListF;
  using elem = A;
};
template <class A>
struct TagTraits<NonEmpty<A>> {
  using tag = NonEmptyF;
  using elem = A;
};
template <class A>
struct TagTraits<Tree<A>> {
  using tag = TreeF;
  using elem = A;
};
template <class A>
struct TagTraits<Identity<A>> {
  using tag = IdentityF;
  using elem = A;
};
template <class C, class A>
struct TagTraits<Const<C, A>> {
  using tag = ConstF<C>;
  using elem = A;
};
template <class R, class A>
struct TagTraits<std::function<A(R)>> {
  using tag = FunctionF<R>;
  using elem = A;
};
template <class F, class G, class A>
struct TagTraits<Compose<F, G, A>> {
  using tag = ComposeF<F, G>;
  using elem = A;
};

/// The function type of a lambda's call result, decayed: `Result<F, A...>`.
template <class Fn, class... Args>
using Result = std::remove_cvref_t<std::invoke_result_t<Fn, Args...>>;

namespace detail {
/// Stand-ins used by the concepts to probe an instance at one element type.
struct Probe {
  bool operator==(const Probe&) const = default;
  auto operator<=>(const Probe&) const = default;
};
struct Probe2 {
  bool operator==(const Probe2&) const = default;
};
struct ProbeFn {
  Probe2 operator()(const Probe&) const { return {}; }
};
/// The argument type of the marker overloads that the defaults bases declare, so that a
/// concept can ask whether an instance defines an operation itself or inherits the default.
struct Inherited {};
/// The instance `T` has been defined (not only declared).
template <class T>
concept Complete = requires {
  sizeof(T);
};
}  // namespace detail

}  // namespace base
