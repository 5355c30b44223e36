#pragma once
// Free<F, A>: the free monad's terms, either a leaf `Pure` holding a value or one layer of F
// holding subterms (`Free`). The layer is Lazy, so a term is built as it is read; freeing a long
// term runs in a loop, never by recursion. Bind grafts a computation onto every leaf, layer by
// layer as they are read; binds of the same type piled on an unread layer join one list of
// pending grafts, applied in a loop when the layer is read. A continuation should be pure: two
// terms bound onto the same unread term each apply the grafts they share.
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/exception.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/lazy.hpp"
#include "base/monad.hpp"
#include "base/monad_free.hpp"

namespace base {

/// A leaf or one layer of F over further terms.
template <class F, class A>
class Free {
 public:
  using Layer = App<F, Free>;

  /// `Pure a`
  static Free pure(A value) { return Free(std::in_place_index<0>, std::move(value)); }
  /// `Free layer`, the layer pending.
  static Free wrap(Lazy<Layer> layer) { return Free(std::in_place_index<1>, std::move(layer)); }
  /// `Free layer`
  static Free wrap(Layer layer) { return wrap(Lazy<Layer>::ready(std::move(layer))); }

  Free(const Free&) = default;
  Free(Free&&) noexcept = default;
  Free& operator=(const Free&) = default;
  Free& operator=(Free&&) noexcept = default;
  ~Free() {
    if (node_) detail::releaseShared(std::move(node_));
  }

  bool isPure() const { return node_->index() == 0; }
  /// The leaf's value; a layer raises "Free.pureValue: a layer, not a leaf".
  const A& pureValue() const {
    if (!isPure()) error("Free.pureValue: a layer, not a leaf");
    return std::get<0>(*node_);
  }
  /// The layer; a leaf raises "Free.layer: a leaf, not a layer".
  const Layer& layer() const {
    if (isPure()) error("Free.layer: a leaf, not a layer");
    return std::get<1>(*node_).force();
  }
  /// The layer, pending.
  const Lazy<Layer>& lazyLayer() const {
    if (isPure()) error("Free.layer: a leaf, not a layer");
    return std::get<1>(*node_);
  }

 private:
  using Node = std::variant<A, Lazy<Layer>>;
  template <std::size_t I, class X>
  Free(std::in_place_index_t<I> i, X&& x) : node_(std::make_shared<const Node>(i, std::forward<X>(x))) {}
  std::shared_ptr<const Node> node_;
};

/// The tag of Free over F.
template <class F>
struct FreeF {
  template <class A>
  using apply = Free<F, A>;
};
template <class F, class A>
struct TagTraits<Free<F, A>> {
  using tag = FreeF<F>;
  using elem = A;
};

/// Every leaf mapped; each layer mapped when it is read.
template <class F>
requires IsFunctor<F>
struct Functor<FreeF<F>> : FunctorDefaults<FreeF<F>> {
  template <class Fn, class A>
  static Free<F, Result<Fn&, const A&>> fmap(Fn f, const Free<F, A>& x) {
    using B = Result<Fn&, const A&>;
    using T = Free<F, B>;
    if (x.isPure()) return T::pure(f(x.pureValue()));
    return T::wrap(Lazy<typename T::Layer>([f, l = x.lazyLayer()] {
      return Functor<F>::fmap([f](const Free<F, A>& t) { return fmap(f, t); }, l.force());
    }));
  }
};

/// pure is a leaf; `<*>` grafts the mapped arguments onto the functions' leaves.
template <class F>
requires IsFunctor<F>
struct Applicative<FreeF<F>> : ApplicativeDefaults<FreeF<F>> {
  template <class X>
  static Free<F, std::decay_t<X>> pure(X&& x) {
    return Free<F, std::decay_t<X>>::pure(std::forward<X>(x));
  }
  template <class Fn, class A>
  static auto ap(const Free<F, Fn>& ff, const Free<F, A>& fa) {
    return Monad<FreeF<F>>::bind(ff, [fa](const Fn& f) { return Functor<FreeF<F>>::fmap(f, fa); });
  }
};

/// `x >>= k`: k's computation in place of every leaf of x.
template <class F>
requires IsFunctor<F>
struct Monad<FreeF<F>> : MonadDefaults<FreeF<F>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const Free<F, A>& x, K k) {
    using T = Result<K&, const A&>;
    if (x.isPure()) return k(x.pureValue());
    auto graft = [k](const typename Free<F, A>::Layer& layer) {
      return Functor<F>::fmap([k](const Free<F, A>& t) { return bind(t, k); }, layer);
    };
    if constexpr (std::is_same_v<T, Free<F, A>>) {
      return T::wrap(x.lazyLayer().thenApply(std::move(graft)));
    } else {
      return T::wrap(Lazy<typename T::Layer>([graft, l = x.lazyLayer()] { return graft(l.force()); }));
    }
  }
};

/// A layer of terms is a term.
template <class F>
requires IsFunctor<F>
struct MonadFree<FreeF<F>> {
  using monad_table = Monad<FreeF<F>>;
  using layer_tag = F;
  template <class A>
  static Free<F, A> wrap(const App<F, Free<F, A>>& layer) {
    return Free<F, A>::wrap(layer);
  }
};

}  // namespace base
