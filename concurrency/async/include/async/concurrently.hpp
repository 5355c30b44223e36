#pragma once
// Racing and concurrent pairs: two actions in two child threads reporting through one cell; every
// operation returns or raises only after both children have reported. The applicative wrappers
// `Concurrently` and `ConcurrentlyE` and the traversals build nests of such pairs.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "async/detail/core.hpp"
#include "async/internal.hpp"
#include "base/alternative.hpp"
#include "base/applicative.hpp"
#include "base/exception.hpp"
#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/monoid.hpp"
#include "base/prelude.hpp"
#include "base/semigroup.hpp"
#include "base/traversable.hpp"
#include "rt/exception.hpp"

namespace async {

/// One outcome taken from a pair: failure, or success with the left or the right value.
template <class A, class B>
using PairOutcome = base::Either<rt::SomeException, base::Either<A, B>>;

/// Runs left and right as a concurrent pair and returns collect(next), where each call of next
/// blocks for the next outcome (call it at most twice). Outcomes not taken are drained after the
/// children still running have been cancelled, the right one first.
template <class L, class R, class C>
auto concurrentlyPrime(L left, R right, C collect) {
  using A = ResultOf<L>;
  using B = ResultOf<R>;
  using Out = std::invoke_result_t<C&, const std::function<PairOutcome<A, B>()>&>;
  std::optional<std::conditional_t<std::is_void_v<Out>, base::Unit, Out>> result;
  detail::concurrentlyPrime([l = std::move(left)]() mutable { return detail::runErased<A>(l); },
                            [r = std::move(right)]() mutable { return detail::runErased<B>(r); },
                            [&](const detail::NextOutcome& raw) {
                              std::function<PairOutcome<A, B>()> next = [&raw]() -> PairOutcome<A, B> {
                                detail::PairOutcome o = raw();
                                if (o.failure) return base::Left(std::move(*o.failure));
                                using E = base::Either<A, B>;
                                if (o.left) return base::Right(E(base::Left(*static_cast<const A*>(o.value.get()))));
                                return base::Right(E(base::Right(*static_cast<const B*>(o.value.get()))));
                              };
                              if constexpr (std::is_void_v<Out>) {
                                collect(next);
                                result.emplace();
                              } else {
                                result.emplace(collect(next));
                              }
                            });
  if constexpr (!std::is_void_v<Out>) return std::move(*result);
}

namespace detail {
template <class X>
X successOf(base::Either<rt::SomeException, X> o) {
  if (o.isLeft()) o.left().rethrow();
  return std::move(o).right();
}
}  // namespace detail

/// The first outcome of the two: a failure is raised, a value returned; the other is cancelled.
template <class L, class R>
base::Either<ResultOf<L>, ResultOf<R>> race(L left, R right) {
  return concurrentlyPrime(std::move(left), std::move(right),
                           [](const auto& next) { return detail::successOf(next()); });
}
/// race without the value.
template <class L, class R>
void race_(L left, R right) {
  (void)race(std::move(left), std::move(right));
}
/// Both values; the first failure is raised after the other child has been cancelled.
template <class L, class R>
std::pair<ResultOf<L>, ResultOf<R>> concurrently(L left, R right) {
  using A = ResultOf<L>;
  using B = ResultOf<R>;
  return concurrentlyPrime(std::move(left), std::move(right), [](const auto& next) {
    std::optional<A> a;
    std::optional<B> b;
    while (!a || !b) {
      base::Either<A, B> x = detail::successOf(next());
      if (x.isLeft())
        a.emplace(std::move(x).left());
      else
        b.emplace(std::move(x).right());
    }
    return std::pair<A, B>(std::move(*a), std::move(*b));
  });
}
/// Both actions, results dropped.
template <class L, class R>
void concurrently_(L left, R right) {
  concurrentlyPrime(std::move(left), std::move(right), [](const auto& next) {
    for (int done = 0; done < 2; ++done) (void)detail::successOf(next());
  });
}
/// Both values, or the first error either action returns (the other then cancelled).
template <class L, class R, class EA = typename ResultOf<L>::left_type, class A = typename ResultOf<L>::right_type,
          class B = typename ResultOf<R>::right_type>
base::Either<EA, std::pair<A, B>> concurrentlyE(L left, R right) {
  using Res = base::Either<EA, std::pair<A, B>>;
  return concurrentlyPrime(std::move(left), std::move(right), [](const auto& next) -> Res {
    std::optional<A> a;
    std::optional<B> b;
    while (!a || !b) {
      auto x = detail::successOf(next());
      if (x.isLeft()) {
        auto& ea = x.left();
        if (ea.isLeft()) return base::Left(ea.left());
        a.emplace(ea.right());
      } else {
        auto& eb = x.right();
        if (eb.isLeft()) return base::Left(eb.left());
        b.emplace(eb.right());
      }
    }
    return base::Right(std::pair<A, B>(std::move(*a), std::move(*b)));
  });
}

namespace detail {
// Copies i..n-1 of a chain of pairs: copy i is the left child, the rest the right child. Results
// go straight into their own place, so a long chain costs linear time.
template <class F, class A>
void replicateFrom(std::int64_t i, std::int64_t n, const F& action,
                   const std::shared_ptr<std::vector<std::optional<A>>>& out) {
  concurrently_(
      [&action, &out, i] {
        if (out)
          (*out)[i].emplace(runAction<A>(action));
        else
          (void)runAction<A>(action);
      },
      [&action, &out, i, n] {
        if (i + 1 < n) replicateFrom(i + 1, n, action, out);
      });
}
}  // namespace detail

/// n copies of action as a right-nested chain of pairs; their results in copy order. None for n <= 0.
template <class F, class A = ResultOf<F>>
std::vector<A> replicateConcurrently(std::int64_t n, F action) {
  if (n <= 0) return {};
  auto out = std::make_shared<std::vector<std::optional<A>>>(static_cast<std::size_t>(n));
  detail::replicateFrom<F, A>(0, n, action, out);
  std::vector<A> r;
  r.reserve(out->size());
  for (auto& x : *out) r.push_back(std::move(*x));
  return r;
}
/// replicateConcurrently without results.
template <class F>
void replicateConcurrently_(std::int64_t n, F action) {
  if (n <= 0) return;
  detail::replicateFrom<F, ResultOf<F>>(0, n, action, nullptr);
}

/// An action whose combinations run concurrently. Wrapping and unwrapping start nothing.
template <class A>
struct Concurrently {
  std::function<A()> runConcurrently;
};
/// An action with an error or a value; combinations run concurrently and stop at the first error.
template <class E, class A>
struct ConcurrentlyE {
  std::function<base::Either<E, A>()> runConcurrentlyE;
};

/// The tags of Concurrently and of ConcurrentlyE with its error type, for the kernel's interfaces.
struct ConcurrentlyF {
  template <class A>
  using apply = Concurrently<A>;
};
template <class E>
struct ConcurrentlyEF {
  template <class A>
  using apply = ConcurrentlyE<E, A>;
};

/// Runs x, then f on its value.
template <class F, class A, class B = std::decay_t<std::invoke_result_t<F&, A>>>
Concurrently<B> fmap(F f, Concurrently<A> x) {
  return {[f, x] { return f(x.runConcurrently()); }};
}
/// Runs x, then returns v.
template <class B, class A>
Concurrently<B> replaceWith(B v, Concurrently<A> x) {
  return {[v, x] {
    (void)x.runConcurrently();
    return v;
  }};
}
/// An action returning v at once.
template <class A>
Concurrently<A> pure(A v) {
  return {[v] { return v; }};
}
/// f's and x's actions as a pair, then f's function applied to x's value.
template <class F, class A>
auto ap(Concurrently<F> fs, Concurrently<A> xs) {
  using B = std::decay_t<std::invoke_result_t<F&, A>>;
  return Concurrently<B>{[fs, xs] {
    auto [f, x] = concurrently(fs.runConcurrently, xs.runConcurrently);
    return f(std::move(x));
  }};
}
/// a's and b's actions as a pair, then f on both values.
template <class F, class A, class B>
auto liftA2(F f, Concurrently<A> a, Concurrently<B> b) {
  using C = std::decay_t<std::invoke_result_t<F&, A, B>>;
  return Concurrently<C>{[f, a, b] {
    auto [x, y] = concurrently(a.runConcurrently, b.runConcurrently);
    return f(std::move(x), std::move(y));
  }};
}
/// Both as a pair; b's value.
template <class A, class B>
Concurrently<B> apRight(Concurrently<A> a, Concurrently<B> b) {
  return liftA2([](A, B y) { return y; }, std::move(a), std::move(b));
}
/// Both as a pair; a's value.
template <class A, class B>
Concurrently<A> apLeft(Concurrently<A> a, Concurrently<B> b) {
  return liftA2([](A x, B) { return x; }, std::move(a), std::move(b));
}
/// An action that never returns.
template <class A>
Concurrently<A> empty() {
  return {[]() -> A { detail::sleepForever(); }};
}
/// a raced against b; the winner's value.
template <class A>
Concurrently<A> alt(Concurrently<A> a, Concurrently<A> b) {
  return {[a, b] {
    base::Either<A, A> r = race(a.runConcurrently, b.runConcurrently);
    return r.isLeft() ? std::move(r).left() : std::move(r).right();
  }};
}
/// a's and b's values combined with `combine` (a's first), as a pair.
template <class A, class Op>
Concurrently<A> mappendWith(Op combine, Concurrently<A> a, Concurrently<A> b) {
  return liftA2(combine, std::move(a), std::move(b));
}
namespace detail {
// What a multiplier of zero or less gives: a value that raises when it is run, not when it is made.
template <class R>
std::function<R()> stimesFailure() {
  return []() -> R { base::error("stimes: positive multiplier expected"); };
}
}  // namespace detail

/// `stimes n x` by repeated doubling, each `<>` a pair; for n <= 0 an action that raises
/// "stimes: positive multiplier expected" when run.
template <class A, class Op>
Concurrently<A> stimesWith(Op combine, std::int64_t n, Concurrently<A> x) {
  if (n <= 0) return {detail::stimesFailure<A>()};
  auto dbl = [&](const Concurrently<A>& v) { return mappendWith(combine, v, v); };
  while (n % 2 == 0) {
    x = dbl(x);
    n /= 2;
  }
  if (n == 1) return x;
  Concurrently<A> z = x;
  x = dbl(x);
  n /= 2;
  for (;;) {
    while (n % 2 == 0) {
      x = dbl(x);
      n /= 2;
    }
    if (n == 1) return mappendWith(combine, x, z);
    z = mappendWith(combine, x, z);
    x = dbl(x);
    n /= 2;
  }
}

/// `sconcat`: x alone, or x combined with the rest as a right-nested chain of pairs.
template <class A, class Op>
Concurrently<A> sconcatWith(Op combine, const std::vector<Concurrently<A>>& xs) {
  if (xs.empty()) base::error("sconcat: empty list");
  Concurrently<A> acc = xs.back();
  for (std::size_t i = xs.size() - 1; i-- > 0;) acc = mappendWith(combine, xs[i], acc);
  return acc;
}
/// `mconcat`: the empty value at once for no element, otherwise each element paired with the
/// rest, the last one with the empty value.
template <class A, class Op>
Concurrently<A> mconcatWith(Op combine, A emptyValue, const std::vector<Concurrently<A>>& xs) {
  Concurrently<A> acc = pure(std::move(emptyValue));
  for (std::size_t i = xs.size(); i-- > 0;) acc = mappendWith(combine, xs[i], acc);
  return acc;
}
/// `some v`: v and `many v` as a pair, v's value in front.
template <class A>
Concurrently<std::vector<A>> some(Concurrently<A> v);
/// `many v`: `some v` raced against the empty list.
template <class A>
Concurrently<std::vector<A>> many(Concurrently<A> v) {
  return {[v] { return alt(some(v), pure(std::vector<A>{})).runConcurrently(); }};
}
template <class A>
Concurrently<std::vector<A>> some(Concurrently<A> v) {
  return {[v] {
    return liftA2(
               [](A x, std::vector<A> xs) {
                 xs.insert(xs.begin(), std::move(x));
                 return xs;
               },
               v, many(v))
        .runConcurrently();
  }};
}

/// Runs x; a value becomes f of it, an error stays.
template <class F, class E, class A, class B = std::decay_t<std::invoke_result_t<F&, A>>>
ConcurrentlyE<E, B> fmap(F f, ConcurrentlyE<E, A> x) {
  return {[f, x]() -> base::Either<E, B> {
    auto r = x.runConcurrentlyE();
    if (r.isLeft()) return base::Left(std::move(r).left());
    return base::Right(B(f(std::move(r).right())));
  }};
}
/// Runs x; an error becomes f of it, a value g of it.
template <class F, class G, class E, class A, class E2 = std::decay_t<std::invoke_result_t<F&, E>>,
          class B = std::decay_t<std::invoke_result_t<G&, A>>>
ConcurrentlyE<E2, B> bimap(F f, G g, ConcurrentlyE<E, A> x) {
  return {[f, g, x]() -> base::Either<E2, B> {
    auto r = x.runConcurrentlyE();
    if (r.isLeft()) return base::Left(E2(f(std::move(r).left())));
    return base::Right(B(g(std::move(r).right())));
  }};
}
/// Only an error is transformed.
template <class F, class E, class A>
auto first(F f, ConcurrentlyE<E, A> x) {
  return bimap(
      std::move(f), [](A a) { return a; }, std::move(x));
}
/// Only a value is transformed.
template <class G, class E, class A>
auto second(G g, ConcurrentlyE<E, A> x) {
  return bimap([](E e) { return e; }, std::move(g), std::move(x));
}
/// An action returning the value v at once.
template <class E, class A>
ConcurrentlyE<E, A> pureE(A v) {
  return {[v]() -> base::Either<E, A> { return base::Right(v); }};
}
/// a and b as a pair stopping at the first error; on success f on both values.
template <class F, class E, class A, class B>
auto liftA2(F f, ConcurrentlyE<E, A> a, ConcurrentlyE<E, B> b) {
  using C = std::decay_t<std::invoke_result_t<F&, A, B>>;
  return ConcurrentlyE<E, C>{[f, a, b]() -> base::Either<E, C> {
    auto r = concurrentlyE(a.runConcurrentlyE, b.runConcurrentlyE);
    if (r.isLeft()) return base::Left(std::move(r).left());
    auto& p = r.right();
    return base::Right(C(f(std::move(p.first), std::move(p.second))));
  }};
}
/// fs and xs as a pair stopping at the first error; on success the function on the value.
template <class E, class F, class A>
auto ap(ConcurrentlyE<E, F> fs, ConcurrentlyE<E, A> xs) {
  return liftA2([](F f, A x) { return f(std::move(x)); }, std::move(fs), std::move(xs));
}
/// Both as a pair; b's value.
template <class E, class A, class B>
ConcurrentlyE<E, B> apRight(ConcurrentlyE<E, A> a, ConcurrentlyE<E, B> b) {
  return liftA2([](A, B y) { return y; }, std::move(a), std::move(b));
}
/// Both as a pair; a's value.
template <class E, class A, class B>
ConcurrentlyE<E, A> apLeft(ConcurrentlyE<E, A> a, ConcurrentlyE<E, B> b) {
  return liftA2([](A x, B) { return x; }, std::move(a), std::move(b));
}

}  // namespace async

template <class A>
struct base::TagTraits<async::Concurrently<A>> {
  using tag = async::ConcurrentlyF;
  using elem = A;
};
template <class E, class A>
struct base::TagTraits<async::ConcurrentlyE<E, A>> {
  using tag = async::ConcurrentlyEF<E>;
  using elem = A;
};

template <>
struct base::Functor<async::ConcurrentlyF> : base::FunctorDefaults<async::ConcurrentlyF> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const async::Concurrently<A>& x) {
    return async::fmap(std::forward<Fn>(f), x);
  }
  template <class B, class A>
  static async::Concurrently<B> replaceWith(B v, const async::Concurrently<A>& x) {
    return async::replaceWith(std::move(v), x);
  }
};
/// Every combination runs its two sides as a concurrent pair.
template <>
struct base::Applicative<async::ConcurrentlyF> : base::ApplicativeDefaults<async::ConcurrentlyF> {
  template <class A>
  static async::Concurrently<std::decay_t<A>> pure(A&& v) {
    return async::pure(std::decay_t<A>(std::forward<A>(v)));
  }
  template <class F, class A>
  static auto ap(const async::Concurrently<F>& fs, const async::Concurrently<A>& xs) {
    return async::ap(fs, xs);
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const async::Concurrently<A>& a, const async::Concurrently<B>& b) {
    return async::liftA2(std::move(f), a, b);
  }
  template <class A, class B>
  static async::Concurrently<B> apRight(const async::Concurrently<A>& a, const async::Concurrently<B>& b) {
    return async::apRight(a, b);
  }
  template <class A, class B>
  static async::Concurrently<A> apLeft(const async::Concurrently<A>& a, const async::Concurrently<B>& b) {
    return async::apLeft(a, b);
  }
};
/// `empty` never returns; `<|>` races the two sides.
template <>
struct base::Alternative<async::ConcurrentlyF> : base::AlternativeDefaults<async::ConcurrentlyF> {
  template <class A>
  static async::Concurrently<A> empty() {
    return async::empty<A>();
  }
  template <class A>
  static async::Concurrently<A> alt(const async::Concurrently<A>& a, const async::Concurrently<A>& b) {
    return async::alt(a, b);
  }
};

template <class E>
struct base::Functor<async::ConcurrentlyEF<E>> : base::FunctorDefaults<async::ConcurrentlyEF<E>> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const async::ConcurrentlyE<E, A>& x) {
    return async::fmap(std::forward<Fn>(f), x);
  }
};
/// Every combination runs its two sides as a concurrent pair that stops at the first error.
template <class E>
struct base::Applicative<async::ConcurrentlyEF<E>> : base::ApplicativeDefaults<async::ConcurrentlyEF<E>> {
  template <class A>
  static async::ConcurrentlyE<E, std::decay_t<A>> pure(A&& v) {
    return async::pureE<E>(std::decay_t<A>(std::forward<A>(v)));
  }
  template <class F, class A>
  static auto ap(const async::ConcurrentlyE<E, F>& fs, const async::ConcurrentlyE<E, A>& xs) {
    return async::ap(fs, xs);
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const async::ConcurrentlyE<E, A>& a, const async::ConcurrentlyE<E, B>& b) {
    return async::liftA2(std::move(f), a, b);
  }
  template <class A, class B>
  static async::ConcurrentlyE<E, B> apRight(const async::ConcurrentlyE<E, A>& a, const async::ConcurrentlyE<E, B>& b) {
    return async::apRight(a, b);
  }
  template <class A, class B>
  static async::ConcurrentlyE<E, A> apLeft(const async::ConcurrentlyE<E, A>& a, const async::ConcurrentlyE<E, B>& b) {
    return async::apLeft(a, b);
  }
};

/// `<>` runs both sides as a concurrent pair and combines their values, the left one first;
/// `sconcat` and `stimes` nest such pairs (a right fold; repeated doubling).
template <class A>
requires base::IsSemigroup<A>
struct base::Semigroup<async::Concurrently<A>> : base::SemigroupDefaults<async::Concurrently<A>> {
  static async::Concurrently<A> sappend(const async::Concurrently<A>& a, const async::Concurrently<A>& b) {
    return async::liftA2([](const A& x, const A& y) { return base::sappend(x, y); }, a, b);
  }
  /// For n <= 0 an action that raises "stimes: positive multiplier expected" when run.
  template <class N>
  static async::Concurrently<A> stimes(const N& n, const async::Concurrently<A>& x) {
    if (n <= N(0)) return {async::detail::stimesFailure<A>()};
    return base::SemigroupDefaults<async::Concurrently<A>>::stimes(n, x);
  }
};
/// `mempty` returns A's empty value at once; `mconcat` pairs each element with the rest.
template <class A>
requires base::IsMonoid<A>
struct base::Monoid<async::Concurrently<A>> : base::MonoidDefaults<async::Concurrently<A>> {
  static async::Concurrently<A> mempty() { return async::pure(base::mempty<A>()); }
};
/// As for Concurrently, a pair that stops at the first error.
template <class E, class A>
requires base::IsSemigroup<A>
struct base::Semigroup<async::ConcurrentlyE<E, A>> : base::SemigroupDefaults<async::ConcurrentlyE<E, A>> {
  static async::ConcurrentlyE<E, A> sappend(const async::ConcurrentlyE<E, A>& a, const async::ConcurrentlyE<E, A>& b) {
    return async::liftA2([](const A& x, const A& y) { return base::sappend(x, y); }, a, b);
  }
  /// For n <= 0 an action that raises "stimes: positive multiplier expected" when run.
  template <class N>
  static async::ConcurrentlyE<E, A> stimes(const N& n, const async::ConcurrentlyE<E, A>& x) {
    if (n <= N(0)) return {async::detail::stimesFailure<base::Either<E, A>>()};
    return base::SemigroupDefaults<async::ConcurrentlyE<E, A>>::stimes(n, x);
  }
};
template <class E, class A>
requires base::IsMonoid<A>
struct base::Monoid<async::ConcurrentlyE<E, A>> : base::MonoidDefaults<async::ConcurrentlyE<E, A>> {
  static async::ConcurrentlyE<E, A> mempty() { return async::pureE<E>(base::mempty<A>()); }
};

namespace async {

namespace detail {
template <class F, class T, class B>
void mapFrom(std::size_t i, const F& f, const std::vector<T>& xs, std::vector<std::optional<B>>& out) {
  concurrently_([&f, &xs, &out, i] { out[i].emplace(runAction<B>([&] { return f(xs[i]); })); },
                [&f, &xs, &out, i] {
                  if (i + 1 < xs.size()) mapFrom(i + 1, f, xs, out);
                });
}
}  // namespace detail

/// f on every element, each in its own pair of a right-nested chain; the results in order.
template <class F, class T, class B = ResultOf<std::function<std::invoke_result_t<F&, const T&>()>>>
std::vector<B> mapConcurrently(F f, const std::vector<T>& xs) {
  if (xs.empty()) return {};
  std::vector<std::optional<B>> out(xs.size());
  detail::mapFrom<F, T, B>(0, f, xs, out);
  std::vector<B> r;
  r.reserve(out.size());
  for (auto& x : out) r.push_back(std::move(*x));
  return r;
}
namespace detail {
template <class T>
inline constexpr bool isVector = false;
template <class T, class Al>
inline constexpr bool isVector<std::vector<T, Al>> = true;
template <class T>
concept OtherTraversable = !isVector<T> && base::IsTraversable<base::TagOf<T>>;
template <class T>
concept OtherFoldable = !isVector<T> && base::IsFoldable<base::TagOf<T>>;
}  // namespace detail

/// f on every element of any other traversable container, through its own traversal with the
/// Concurrently applicative; the container of results, same shape.
template <class F, detail::OtherTraversable TA>
auto mapConcurrently(F f, const TA& t) {
  using T = base::ElemOf<TA>;
  using B = ResultOf<std::function<std::invoke_result_t<F&, const T&>()>>;
  auto shaped = base::traverse<ConcurrentlyF>(
      [f](const T& x) { return Concurrently<B>{[f, x] { return detail::runAction<B>([&] { return f(x); }); }}; }, t);
  return shaped.runConcurrently();
}
/// mapConcurrently with the arguments swapped.
template <class TA, class F>
auto forConcurrently(const TA& xs, F f) {
  return mapConcurrently(std::move(f), xs);
}
/// As mapConcurrently, results dropped.
template <class F, class T>
void mapConcurrently_(F f, const std::vector<T>& xs) {
  (void)mapConcurrently([&f](const T& x) { (void)f(x); }, xs);
}
/// As mapConcurrently over the elements of any other foldable container, in its fold order.
template <class F, detail::OtherFoldable TA>
void mapConcurrently_(F f, const TA& t) {
  mapConcurrently_(std::move(f), base::Foldable<base::TagOf<TA>>::toList(t));
}
/// mapConcurrently_ with the arguments swapped.
template <class TA, class F>
void forConcurrently_(const TA& xs, F f) {
  mapConcurrently_(std::move(f), xs);
}

}  // namespace async
