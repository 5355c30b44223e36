#pragma once
// IO<A>: an action as a value, run by calling it. With its tag IOF it is a Functor, Applicative
// and Monad of the kernel, so code written over any monad runs actions too.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/monad.hpp"
#include "base/trans/class.hpp"

namespace rt {

template <class A>
class IO {
 public:
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, IO> && std::is_invocable_r_v<A, std::decay_t<F>&>) IO(F&& f)
      : fn_(std::make_shared<const std::function<A()>>(std::forward<F>(f))) {}
  /// Runs the action.
  A operator()() const { return (*fn_)(); }

 private:
  std::shared_ptr<const std::function<A()>> fn_;
};

struct IOF {
  template <class A>
  using apply = IO<A>;
};

}  // namespace rt

template <class A>
struct base::TagTraits<rt::IO<A>> {
  using tag = rt::IOF;
  using elem = A;
};

namespace base {

template <>
struct Functor<rt::IOF> : FunctorDefaults<rt::IOF> {
  template <class Fn, class A>
  static rt::IO<Result<Fn&, const A&>> fmap(Fn&& f, const rt::IO<A>& x) {
    return [f = std::decay_t<Fn>(std::forward<Fn>(f)), x]() mutable { return f(x()); };
  }
};
template <>
struct Applicative<rt::IOF> : ApplicativeDefaults<rt::IOF> {
  template <class X>
  static rt::IO<std::decay_t<X>> pure(X&& x) {
    return [x = std::decay_t<X>(std::forward<X>(x))] { return x; };
  }
  /// Left action first.
  template <class Fn, class A, class B>
  static rt::IO<std::invoke_result_t<Fn&, const A&, const B&>> liftA2(Fn f, const rt::IO<A>& a, const rt::IO<B>& b) {
    return [f = std::move(f), a, b]() mutable {
      A x = a();
      return f(x, b());
    };
  }
};
template <>
struct Monad<rt::IOF> : MonadDefaults<rt::IOF> {
  template <class A, class K>
  static Result<K&, const A&> bind(const rt::IO<A>& m, K k) {
    using MB = Result<K&, const A&>;
    return MB([m, k = std::move(k)]() mutable { return k(m())(); });
  }
};
/// An action is already one: `liftIO` gives it back.
template <>
struct MonadIO<rt::IOF> {
  template <class A>
  static rt::IO<A> liftIO(const rt::IO<A>& io) {
    return io;
  }
};

}  // namespace base
