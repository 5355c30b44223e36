#pragma once
// The Eval computation and the basic strategies. A value is a base::Lazy<T>: a strategy says how
// far it is evaluated (not at all, to head form, deeply) and where (here, or in a spark), and
// yields the value itself or a deferred value that stands for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/lazy.hpp"
#include "base/lazy_list.hpp"
#include "base/nfdata.hpp"
#include "parallel/control.hpp"
#include "parallel/seq.hpp"
#include "rt/spark.hpp"

namespace parallel::strategies {

/// A computation that, when run, creates sparks and evaluates values in order and yields a result.
template <class A>
struct Eval {
  /// The action that runs the steps.
  std::function<A()> unEval_;
};

/// A strategy for deferred values of T.
template <class T>
using Strategy = std::function<Eval<base::Lazy<T>>(base::Lazy<T>)>;

/// Holds a value without evaluating it, so that a sparked computation does exactly its own work.
template <class T>
struct Lift {
  base::Lazy<T> value;
};

/// Runs m in the calling thread and yields its result.
template <class A>
A runEval(const Eval<A>& m) {
  return m.unEval_();
}
/// `runEval` under its second name.
template <class A>
A unEval(const Eval<A>& m) {
  return runEval(m);
}
/// m's own action.
template <class A>
std::function<A()> runEvalIO(Eval<A> m) {
  return std::move(m.unEval_);
}

/// `pure`: yields v, not evaluated.
template <class A>
Eval<A> pure(A v) {
  return {[v] { return v; }};
}
/// Runs m, then yields f of its result.
template <class F, class A, class B = std::decay_t<std::invoke_result_t<F&, A>>>
Eval<B> fmap(F f, Eval<A> m) {
  return {[f, m] { return f(m.unEval_()); }};
}
/// Runs m, then the computation k builds from its result.
template <class A, class K>
auto bind(Eval<A> m, K k) -> std::invoke_result_t<K&, A> {
  using MB = std::invoke_result_t<K&, A>;
  return MB{[m, k] { return k(m.unEval_()).unEval_(); }};
}
/// Runs a, then b, and combines the results.
template <class F, class A, class B, class C = std::decay_t<std::invoke_result_t<F&, A, B>>>
Eval<C> liftA2(F f, Eval<A> a, Eval<B> b) {
  return {[f, a, b] {
    A x = a.unEval_();
    return f(std::move(x), b.unEval_());
  }};
}

/// Applies s to x and runs it now; the result stands for x.
template <class T>
base::Lazy<T> using_(base::Lazy<T> x, const Strategy<T>& s) {
  return runEval(s(std::move(x)));
}
/// `using_` with the arguments swapped.
template <class T>
base::Lazy<T> withStrategy(const Strategy<T>& s, base::Lazy<T> x) {
  return using_(std::move(x), s);
}
/// The action that applies s to x.
template <class T>
std::function<base::Lazy<T>()> usingIO(base::Lazy<T> x, const Strategy<T>& s) {
  return runEvalIO(s(std::move(x)));
}
/// `usingIO` with the arguments swapped.
template <class T>
std::function<base::Lazy<T>()> withStrategyIO(const Strategy<T>& s, base::Lazy<T> x) {
  return usingIO(std::move(x), s);
}

/// Evaluates nothing.
template <class T>
Eval<base::Lazy<T>> r0(base::Lazy<T> x) {
  return pure(std::move(x));
}
/// Evaluates the value to head form.
template <class T>
Eval<base::Lazy<T>> rseq(base::Lazy<T> x) {
  return {[x] {
    (void)x.force();
    return x;
  }};
}
/// `rseq` under its second name.
template <class T>
Eval<base::Lazy<T>> rwhnf(base::Lazy<T> x) {
  return rseq(std::move(x));
}
/// Evaluates the value deeply.
template <class T>
Eval<base::Lazy<T>> rdeepseq(base::Lazy<T> x) {
  return {[x] {
    base::rnf(x);
    return x;
  }};
}
/// Sparks the value and yields it, not evaluated.
template <class T>
Eval<base::Lazy<T>> rpar(base::Lazy<T> x) {
  return {[x] {
    rt::spark(x);
    return x;
  }};
}
/// Sparks m as a whole; yields a deferred projection that runs m where it is first demanded unless
/// the spark has.
template <class T>
Eval<base::Lazy<T>> parEval(Eval<base::Lazy<T>> m) {
  return {[m] {
    base::Lazy<Lift<T>> box([m] { return Lift<T>{m.unEval_()}; });
    rt::spark(box);
    return base::Lazy<T>([box] { return box.force().value.force(); });
  }};
}
/// Sparks the application of s to x.
template <class T>
Eval<base::Lazy<T>> rparWith(Strategy<T> s, base::Lazy<T> x) {
  return parEval(Eval<base::Lazy<T>>{[s, x] { return s(x).unEval_(); }});
}
/// `dot s2 s1`: s2 applied to a deferred value that runs s1 when (and only when) it is demanded.
template <class T>
Strategy<T> dot(Strategy<T> s2, Strategy<T> s1) {
  return [s2, s1](base::Lazy<T> x) {
    base::Lazy<T> d([s1, x] { return runEval(s1(x)).force(); });
    return s2(std::move(d));
  };
}

/// The strategies as values.
template <class T>
Strategy<T> r0S() {
  return [](base::Lazy<T> x) { return r0(std::move(x)); };
}
template <class T>
Strategy<T> rseqS() {
  return [](base::Lazy<T> x) { return rseq(std::move(x)); };
}
template <class T>
Strategy<T> rdeepseqS() {
  return [](base::Lazy<T> x) { return rdeepseq(std::move(x)); };
}
template <class T>
Strategy<T> rparS() {
  return [](base::Lazy<T> x) { return rpar(std::move(x)); };
}

/// `f $| s`: applies s to x, evaluates the result to head form here, then f.
template <class F, class T>
auto applySeq(F f, const Strategy<T>& s, base::Lazy<T> x) {
  base::Lazy<T> z = using_(std::move(x), s);
  (void)z.force();
  return f(z);
}
/// `f $|| s`: f applied at once to a sparked `using_ x s`.
template <class F, class T>
auto applyPar(F f, Strategy<T> s, base::Lazy<T> x) {
  base::Lazy<T> z([x, s] { return using_(x, s).force(); });
  rt::spark(z);
  return f(z);
}
namespace detail {
template <class G, class A, class T = std::decay_t<std::invoke_result_t<G&, const base::Lazy<A>&>>>
base::Lazy<T> deferApply(G g, base::Lazy<A> x) {
  return base::Lazy<T>([g = std::move(g), x = std::move(x)] { return g(x); });
}
template <class F, class T>
auto seqThenApply(F& f, const Strategy<T>& s, base::Lazy<T> d) {
  base::Lazy<T> z = using_(std::move(d), s);
  (void)z.force();
  return f(z);
}
template <class F, class T>
auto sparkThenApply(F& f, Strategy<T> s, base::Lazy<T> d) {
  base::Lazy<T> z([d, s] { return using_(d, s).force(); });
  rt::spark(z);
  return f(z);
}
}  // namespace detail
/// `(f .| s) g x`: the deferred g x through s, evaluated here, then f.
template <class F, class T, class G, class A>
auto composeSeq(F f, const Strategy<T>& s, G g, base::Lazy<A> x) {
  return detail::seqThenApply(f, s, detail::deferApply(std::move(g), std::move(x)));
}
/// `(f .|| s) g x`: f at once on the sparked `using_ (g x) s`.
template <class F, class T, class G, class A>
auto composePar(F f, Strategy<T> s, G g, base::Lazy<A> x) {
  return detail::sparkThenApply(f, std::move(s), detail::deferApply(std::move(g), std::move(x)));
}
/// `(f -| s) g x`: the deferred f x through s, evaluated here, then g.
template <class F, class T, class G, class A>
auto pipeSeq(F f, const Strategy<T>& s, G g, base::Lazy<A> x) {
  return detail::seqThenApply(g, s, detail::deferApply(std::move(f), std::move(x)));
}
/// `(f -|| s) g x`: g at once on the sparked `using_ (f x) s`.
template <class F, class T, class G, class A>
auto pipePar(F f, Strategy<T> s, G g, base::Lazy<A> x) {
  return detail::sparkThenApply(g, std::move(s), detail::deferApply(std::move(f), std::move(x)));
}
/// `demanding x u`: evaluates u, then yields x.
template <class A, class U>
A demanding(A x, const base::Lazy<U>& u) {
  return pseq(u, std::move(x));
}
/// `sparking x u`: sparks u, yields x.
template <class A, class U>
A sparking(A x, const base::Lazy<U>& u) {
  return par(u, std::move(x));
}
/// `u >| v`: evaluates u to head form, then yields v.
template <class U, class V>
V seqThen(const base::Lazy<U>& u, V v) {
  return pseq(u, std::move(v));
}
/// `u >|| v`: sparks u, yields v.
template <class U, class V>
V parThen(const base::Lazy<U>& u, V v) {
  return par(u, std::move(v));
}

/// A list of deferred elements.
template <class T>
using List = base::LazyList<base::Lazy<T>>;

/// Walks the whole list and applies s to every element in order; the list that comes out holds
/// the strategy's results. A loop, so lists of any finite length are fine.
template <class T>
Strategy<List<T>> evalList(Strategy<T> s) {
  return [s](base::Lazy<List<T>> xs) {
    return Eval<base::Lazy<List<T>>>{[s, xs] {
      std::vector<base::Lazy<T>> out;
      for (const base::Lazy<T>& x : xs.force()) out.push_back(runEval(s(x)));
      return base::Lazy<List<T>>::ready(List<T>::fromVector(std::move(out)));
    }};
  };
}
/// evalList with every element's strategy sparked, in element order.
template <class T>
Strategy<List<T>> parList(Strategy<T> s) {
  return evalList(Strategy<T>([s](base::Lazy<T> x) { return rparWith(s, std::move(x)); }));
}
/// Applies the sequential strategy s to x now, when the computation is built; yields x.
template <class T>
Eval<base::Lazy<T>> evalSeq(const seq::Strategy<T>& s, base::Lazy<T> x) {
  s(x);
  return pure(std::move(x));
}

namespace detail {
// The chunks of n >= 2 elements (the last one shorter), walking the whole spine.
template <class T>
List<List<T>> chunk(std::int64_t n, const List<T>& xs) {
  std::vector<base::Lazy<List<T>>> chunks;
  std::vector<base::Lazy<T>> cur;
  for (const base::Lazy<T>& x : xs) {
    cur.push_back(x);
    if (static_cast<std::int64_t>(cur.size()) == n) {
      chunks.push_back(base::Lazy<List<T>>::ready(List<T>::fromVector(std::move(cur))));
      cur.clear();
    }
  }
  if (!cur.empty()) chunks.push_back(base::Lazy<List<T>>::ready(List<T>::fromVector(std::move(cur))));
  return List<List<T>>::fromVector(std::move(chunks));
}
// The concatenation of the lists from `parts`, each demanded only when the walk reaches it.
template <class T>
List<T> concatFrom(std::shared_ptr<const std::vector<base::Lazy<List<T>>>> parts, std::size_t i) {
  while (i < parts->size() && (*parts)[i].force().empty()) ++i;
  if (i == parts->size()) return List<T>();
  return (*parts)[i].force().append(typename List<T>::LazyTail([parts, i] { return concatFrom<T>(parts, i + 1); }));
}
}  // namespace detail

/// parList over chunks of n elements: one spark per chunk, which runs s on its elements in order.
/// With n of 1 or less it is parList.
template <class T>
Strategy<List<T>> parListChunk(std::int64_t n, Strategy<T> s) {
  if (n <= 1) return parList(std::move(s));
  return [n, s](base::Lazy<List<T>> xs) {
    return Eval<base::Lazy<List<T>>>{[n, s, xs] {
      base::Lazy<List<List<T>>> chunks = base::Lazy<List<List<T>>>::ready(detail::chunk(n, xs.force()));
      List<List<T>> done = runEval(parList(evalList(s))(chunks)).force();
      auto parts = std::make_shared<std::vector<base::Lazy<List<T>>>>(done.toVector());
      return base::Lazy<List<T>>([parts] { return detail::concatFrom<T>(parts, 0); });
    }};
  };
}

/// f over the list, each result evaluated by s in a spark.
template <class F, class A, class B = std::decay_t<std::invoke_result_t<F&, const A&>>>
List<B> parMap(Strategy<B> s, F f, const List<A>& xs) {
  auto shared = std::make_shared<F>(std::move(f));
  List<B> ys =
      xs.map([shared](const base::Lazy<A>& x) { return base::Lazy<B>([shared, x] { return (*shared)(x.force()); }); });
  return using_(base::Lazy<List<B>>::ready(std::move(ys)), parList(std::move(s))).force();
}

extern template struct Eval<base::Lazy<int>>;

}  // namespace parallel::strategies
