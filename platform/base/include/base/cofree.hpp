#pragma once
// Cofree<F, A>: the cofree comonad, a label and an F of subtrees (constructor `:<`, label first).
// Label and subtrees are Lazy: an endless tree is built as it is read, each part once. Freeing a
// long path runs in a loop, never by recursion.
#include <memory>
#include <utility>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/lazy.hpp"

namespace base {

/// A label and an F of subtrees, each computed when first read and then kept.
template <class F, class A>
class Cofree {
 public:
  using Children = App<F, Cofree>;

  Cofree(Lazy<A> label, Lazy<Children> children)
      : node_(std::make_shared<const Node>(Node{std::move(label), std::move(children)})) {}
  Cofree(A label, Children children)
      : Cofree(Lazy<A>::ready(std::move(label)), Lazy<Children>::ready(std::move(children))) {}
  Cofree(const Cofree&) = default;
  Cofree(Cofree&&) noexcept = default;
  Cofree& operator=(const Cofree&) = default;
  Cofree& operator=(Cofree&&) noexcept = default;
  ~Cofree() {
    if (node_) detail::releaseShared(std::move(node_));
  }

  /// The root's label.
  const A& extract() const { return node_->label.force(); }
  /// The root's subtrees.
  const Children& unwrap() const { return node_->children.force(); }
  /// The label, pending.
  const Lazy<A>& lazyLabel() const { return node_->label; }
  /// The subtrees, pending.
  const Lazy<Children>& lazyChildren() const { return node_->children; }

 private:
  struct Node {
    Lazy<A> label;
    Lazy<Children> children;
  };
  std::shared_ptr<const Node> node_;
};

/// The tag of Cofree over F.
template <class F>
struct CofreeF {
  template <class A>
  using apply = Cofree<F, A>;
};
template <class F, class A>
struct TagTraits<Cofree<F, A>> {
  using tag = CofreeF<F>;
  using elem = A;
};

/// `a :< cs`
template <class F, class A>
Cofree<F, A> cofree(A label, App<F, Cofree<F, A>> children) {
  return Cofree<F, A>(std::move(label), std::move(children));
}

/// Every label mapped, each when it is read; the shape is built as it is read.
template <class F>
requires IsFunctor<F>
struct Functor<CofreeF<F>> : FunctorDefaults<CofreeF<F>> {
  template <class Fn, class A>
  static Cofree<F, Result<Fn&, const A&>> fmap(Fn f, const Cofree<F, A>& x) {
    using B = Result<Fn&, const A&>;
    using C = App<F, Cofree<F, B>>;
    return Cofree<F, B>(Lazy<B>([f, l = x.lazyLabel()]() mutable { return f(l.force()); }),
                        Lazy<C>([f, cs = x.lazyChildren()] {
                          return Functor<F>::fmap([f](const Cofree<F, A>& c) { return fmap(f, c); }, cs.force());
                        }));
  }
};

/// ComonadCofree: comonads whose values unfold one layer of a branching functor (`unwrap`). The
/// instance names the branching tag as `branch_tag`.
template <class W>
struct ComonadCofree;

/// The cofree comonad unwraps to its subtrees.
template <class F>
struct ComonadCofree<CofreeF<F>> {
  using branch_tag = F;
  template <class A>
  static const App<F, Cofree<F, A>>& unwrap(const Cofree<F, A>& x) {
    return x.unwrap();
  }
};

}  // namespace base
