#pragma once
// ST: a computation with local mutable state, run to a plain value by `runST`. The strict form
// and the form whose steps run on demand share one representation; the mode keeps their types
// (and tags) apart. `S` is the state thread's phantom parameter.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/monad.hpp"

namespace base {

/// Steps run in order.
struct StrictSTMode {};
/// Steps run on demand.
struct LazySTMode {};

template <class Mode, class S, class A>
class BasicST {
 public:
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, BasicST> && std::is_invocable_r_v<A, std::decay_t<F>&>) BasicST(F&& f)
      : fn_(std::make_shared<const std::function<A()>>(std::forward<F>(f))) {}
  /// Runs the steps.
  A operator()() const { return (*fn_)(); }

 private:
  std::shared_ptr<const std::function<A()>> fn_;
};
template <class Mode, class S>
struct BasicSTF {
  template <class A>
  using apply = BasicST<Mode, S, A>;
};
template <class Mode, class S, class A>
struct TagTraits<BasicST<Mode, S, A>> {
  using tag = BasicSTF<Mode, S>;
  using elem = A;
};
template <class S, class A>
using ST = BasicST<StrictSTMode, S, A>;
template <class S, class A>
using LazyST = BasicST<LazySTMode, S, A>;

/// Runs an ST computation to its value.
template <class Mode, class S, class A>
A runST(const BasicST<Mode, S, A>& st) {
  return st();
}

template <class Mode, class S>
struct Functor<BasicSTF<Mode, S>> : FunctorDefaults<BasicSTF<Mode, S>> {
  template <class Fn, class A>
  static BasicST<Mode, S, Result<Fn&, const A&>> fmap(Fn&& f, const BasicST<Mode, S, A>& x) {
    return [f = std::decay_t<Fn>(std::forward<Fn>(f)), x]() mutable { return f(x()); };
  }
};
template <class Mode, class S>
struct Applicative<BasicSTF<Mode, S>> : ApplicativeDefaults<BasicSTF<Mode, S>> {
  template <class X>
  static BasicST<Mode, S, std::decay_t<X>> pure(X&& x) {
    return [x = std::decay_t<X>(std::forward<X>(x))] { return x; };
  }
  template <class Fn, class A, class B>
  static BasicST<Mode, S, Result<Fn&, const A&, const B&>> liftA2(Fn f, const BasicST<Mode, S, A>& a,
                                                                  const BasicST<Mode, S, B>& b) {
    return [f = std::move(f), a, b]() mutable {
      A x = a();
      return f(x, b());
    };
  }
};
template <class Mode, class S>
struct Monad<BasicSTF<Mode, S>> : MonadDefaults<BasicSTF<Mode, S>> {
  template <class A, class K>
  static Result<K&, const A&> bind(const BasicST<Mode, S, A>& m, K k) {
    return Result<K&, const A&>([m, k = std::move(k)]() mutable { return k(m())(); });
  }
};

}  // namespace base
