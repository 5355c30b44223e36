#pragma once
// The Eval computation and the basic strategies. A value is a base::Lazy<T>: a strategy says how
// far it is evaluated (not at all, to head form, deeply) and where (here, or in a spark), and
// yields the value itself or a deferred value that stands for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/identity.hpp"
#include "base/lazy.hpp"
#include "base/lazy_list.hpp"
#include "base/monad.hpp"
#include "base/nfdata.hpp"
#include "base/traversable.hpp"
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

/// The box in which the fixed point hands out its result.
template <class A>
struct Evret {
  A value;
};

/// `mfix f`: runs f on a deferred reference to its own result. f may store or pass the reference
/// on; demanding it while f runs raises base's NonTermination ("<<loop>>").
template <class A, class F>
Eval<A> mfix(F f) {
  return {[f] {
    // The reference reaches the result through a cell filled right after; a result that holds the
    // reference forms a cycle of shared cells, which is never freed.
    auto cell = std::make_shared<std::optional<base::Lazy<Evret<A>>>>();
    base::Lazy<A> self([cell] { return (**cell).force().value; });
    base::Lazy<Evret<A>> knot([f, self] { return Evret<A>{f(self).unEval_()}; });
    *cell = knot;
    return knot.force().value;
  }};
}

/// The tag of Eval.
struct EvalF {
  template <class A>
  using apply = Eval<A>;
};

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
      // Each chunk is sparked as soon as the walk has cut it, so the workers start while the
      // calling thread walks the rest of the spine.
      const Strategy<List<T>> each = evalList(s);
      auto parts = std::make_shared<std::vector<base::Lazy<List<T>>>>();
      std::vector<base::Lazy<T>> cur;
      auto cut = [&] {
        parts->push_back(runEval(rparWith(each, base::Lazy<List<T>>::ready(List<T>::fromVector(std::move(cur))))));
        cur.clear();
      };
      for (const base::Lazy<T>& x : xs.force()) {
        cur.push_back(x);
        if (static_cast<std::int64_t>(cur.size()) == n) cut();
      }
      if (!cur.empty()) cut();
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

/// `seqList`: evalList under its second name.
template <class T>
Strategy<List<T>> seqList(Strategy<T> s) {
  return evalList(std::move(s));
}

namespace detail {
/// The sparked form of s.
template <class T>
Strategy<T> sparked(Strategy<T> s) {
  return [s](base::Lazy<T> x) { return rparWith(s, std::move(x)); };
}
/// xs followed by the deferred `rest`, the elements of xs in order.
template <class T>
List<T> prependAll(std::vector<base::Lazy<T>>& xs, typename List<T>::LazyTail rest) {
  if (xs.empty()) return rest.force();
  List<T> out = List<T>::cons(std::move(xs.back()), std::move(rest));
  for (std::size_t i = xs.size() - 1; i-- > 0;) out = List<T>::cons(std::move(xs[i]), std::move(out));
  return out;
}
/// The first min(n, length) elements of xs, and the deferred list after them; walks n cells.
template <class T>
std::pair<std::vector<base::Lazy<T>>, typename List<T>::LazyTail> splitAt(std::int64_t n,
                                                                          const base::Lazy<List<T>>& xs) {
  std::vector<base::Lazy<T>> prefix;
  if (n <= 0) return {std::move(prefix), typename List<T>::LazyTail([xs] { return xs.force(); })};
  const List<T>* cell = &xs.force();
  while (true) {
    if (cell->empty()) return {std::move(prefix), List<T>::LazyTail::ready(List<T>())};
    prefix.push_back(cell->head());
    if (static_cast<std::int64_t>(prefix.size()) == n) return {std::move(prefix), cell->tailLazy()};
    cell = &cell->tail();
  }
}
}  // namespace detail

/// s on each of the first n elements in order; the rest is left untouched and shared. n <= 0
/// yields the list as it is.
template <class T>
Strategy<List<T>> evalListN(std::int64_t n, Strategy<T> s) {
  return [n, s](base::Lazy<List<T>> xs) {
    return Eval<base::Lazy<List<T>>>{[n, s, xs] {
      if (n <= 0) return xs;
      auto [prefix, rest] = detail::splitAt<T>(n, xs);
      for (auto& x : prefix) x = runEval(s(x));
      return base::Lazy<List<T>>::ready(detail::prependAll<T>(prefix, std::move(rest)));
    }};
  };
}
/// evalListN with one spark per element of the prefix.
template <class T>
Strategy<List<T>> parListN(std::int64_t n, Strategy<T> s) {
  return evalListN(n, detail::sparked(std::move(s)));
}

/// s on the element at index n (the first one for a negative n), after walking the cells before
/// it; nothing else is touched.
template <class T>
Strategy<List<T>> evalListNth(std::int64_t n, Strategy<T> s) {
  return [n, s](base::Lazy<List<T>> xs) {
    return Eval<base::Lazy<List<T>>>{[n, s, xs] {
      auto [prefix, rest] = detail::splitAt<T>(n, xs);
      List<T> after = rest.force();
      if (!after.empty()) after = List<T>::cons(runEval(s(after.head())), after.tailLazy());
      return base::Lazy<List<T>>::ready(detail::prependAll<T>(prefix, List<T>::LazyTail::ready(std::move(after))));
    }};
  };
}
/// evalListNth with the element sparked.
template <class T>
Strategy<List<T>> parListNth(std::int64_t n, Strategy<T> s) {
  return evalListNth(n, detail::sparked(std::move(s)));
}

namespace detail {
struct SplitParts {
  template <class T>
  static auto make(std::int64_t n, base::Lazy<List<T>> xs) {
    using Split = std::pair<std::vector<base::Lazy<T>>, typename List<T>::LazyTail>;
    base::Lazy<Split> split([n, xs] { return splitAt<T>(n, xs); });
    base::Lazy<List<T>> first([split] {
      std::vector<base::Lazy<T>> v = split.force().first;
      return List<T>::fromVector(std::move(v));
    });
    base::Lazy<List<T>> rest([split] { return split.force().second.force(); });
    return std::pair{std::move(first), std::move(rest)};
  }
  template <class T>
  static base::Lazy<List<T>> join(base::Lazy<List<T>> a, base::Lazy<List<T>> b) {
    return base::Lazy<List<T>>(
        [a, b] { return a.force().append(typename List<T>::LazyTail([b] { return b.force(); })); });
  }
};
}  // namespace detail

/// sp on the first n elements and then ss on the rest, both as deferred lists, nothing of the
/// list evaluated beforehand; yields their deferred concatenation.
template <class T>
Strategy<List<T>> evalListSplitAt(std::int64_t n, Strategy<List<T>> sp, Strategy<List<T>> ss) {
  return [n, sp, ss](base::Lazy<List<T>> xs) {
    return Eval<base::Lazy<List<T>>>{[n, sp, ss, xs] {
      auto [first, rest] = detail::SplitParts::make<T>(n, xs);
      base::Lazy<List<T>> a = runEval(sp(first));
      base::Lazy<List<T>> b = runEval(ss(rest));
      return detail::SplitParts::join<T>(std::move(a), std::move(b));
    }};
  };
}
/// evalListSplitAt with two sparks, the prefix's first; the calling thread runs neither strategy.
template <class T>
Strategy<List<T>> parListSplitAt(std::int64_t n, Strategy<List<T>> sp, Strategy<List<T>> ss) {
  return evalListSplitAt(n, detail::sparked(std::move(sp)), detail::sparked(std::move(ss)));
}

/// The cuts of xs into lists of n elements, the last one shorter; for n >= 1 (a smaller n would
/// give endless empty chunks).
template <class T>
base::LazyList<base::LazyList<T>> chunk(std::int64_t n, const base::LazyList<T>& xs) {
  using L = base::LazyList<T>;
  using LL = base::LazyList<L>;
  if (xs.empty()) return LL();
  if (n < 1) base::error("chunk: chunk size must be positive");
  std::vector<T> first;
  const L* cell = &xs;
  while (!cell->empty() && static_cast<std::int64_t>(first.size()) < n) {
    first.push_back(cell->head());
    if (static_cast<std::int64_t>(first.size()) < n) cell = &cell->tail();
  }
  typename L::LazyTail rest =
      static_cast<std::int64_t>(first.size()) == n && !cell->empty() ? cell->tailLazy() : L::LazyTail::ready(L());
  return LL::cons(L::fromVector(std::move(first)),
                  typename LL::LazyTail([n, rest] { return chunk<T>(n, rest.force()); }));
}

namespace detail {
template <bool Par, class T>
List<T> buffered(typename List<T>::LazyTail current, List<T> ahead, const std::shared_ptr<const Strategy<T>>& s);

template <bool Par, class T>
void handle(const base::Lazy<T>& y) {
  if constexpr (Par)
    rt::spark(y);
  else
    (void)y.force();
}
// One cell of the rolling window: the current element, having handled the one `ahead`.
template <bool Par, class T>
List<T> bufferedCell(List<T> current, List<T> ahead, std::shared_ptr<const Strategy<T>> s) {
  if (current.empty()) return current;
  if (ahead.empty()) return current;
  handle<Par, T>(ahead.head());
  return List<T>::cons(current.head(), typename List<T>::LazyTail([cur = current.tailLazy(), la = ahead.tailLazy(), s] {
                         return bufferedCell<Par, T>(cur.force(), la.force(), s);
                       }));
}
template <bool Par, class T>
Strategy<List<T>> buffer(std::int64_t n, Strategy<T> s) {
  auto shared = std::make_shared<const Strategy<T>>(std::move(s));
  return [n, shared](base::Lazy<List<T>> xs) {
    return parallel::strategies::pure(base::Lazy<List<T>>([n, shared, xs] {
      // Each element through the strategy, brought to head form when evaluated.
      List<T> ys = xs.force().map([shared](const base::Lazy<T>& x) {
        return base::Lazy<T>([shared, x] { return runEval((*shared)(x)).force(); });
      });
      List<T> ahead = ys;
      for (std::int64_t left = n; left != 0 && !ahead.empty(); --left) {
        handle<Par, T>(ahead.head());
        List<T> next = ahead.tail();
        ahead = std::move(next);
      }
      return bufferedCell<Par, T>(std::move(ys), std::move(ahead), shared);
    }));
  };
}
}  // namespace detail

/// A rolling window over the list as it is consumed: yields at once; each cell the consumer
/// reaches has the element n places ahead evaluated here (the first cell: the first n + 1).
/// Serves endless lists when n >= 0.
template <class T>
Strategy<List<T>> evalBuffer(std::int64_t n, Strategy<T> s) {
  return detail::buffer<false, T>(n, std::move(s));
}
/// evalBuffer with the element n places ahead sparked instead.
template <class T>
Strategy<List<T>> parBuffer(std::int64_t n, Strategy<T> s) {
  return detail::buffer<true, T>(n, std::move(s));
}

/// The container's own traversal: s on every element in traversal order, the results in a
/// container of the same shape. The elements are base::Lazy values.
template <class C>
Strategy<C> evalTraversable(Strategy<typename base::ElemOf<C>::value_type> s) {
  using T = typename base::ElemOf<C>::value_type;
  return [s](base::Lazy<C> c) {
    return Eval<base::Lazy<C>>{[s, c] {
      auto r = base::traverse<base::IdentityF>(
          [&s](const base::Lazy<T>& x) { return base::Identity<base::Lazy<T>>{runEval(s(x))}; }, c.force());
      return base::Lazy<C>::ready(std::move(r.runIdentity));
    }};
  };
}
/// evalTraversable with one spark per element, in traversal order.
template <class C>
Strategy<C> parTraversable(Strategy<typename base::ElemOf<C>::value_type> s) {
  return evalTraversable<C>(detail::sparked(std::move(s)));
}
/// `seqTraverse`: evalTraversable under its second name.
template <class C>
Strategy<C> seqTraverse(Strategy<typename base::ElemOf<C>::value_type> s) {
  return evalTraversable<C>(std::move(s));
}
/// `parTraverse`: parTraversable under its second name.
template <class C>
Strategy<C> parTraverse(Strategy<typename base::ElemOf<C>::value_type> s) {
  return parTraversable<C>(std::move(s));
}

/// The tuple to head form, then each component's strategy run to completion in component order;
/// yields the tuple of the results.
template <class... A>
Strategy<std::tuple<base::Lazy<A>...>> evalTuple(Strategy<A>... s) {
  using Tup = std::tuple<base::Lazy<A>...>;
  return [s...](base::Lazy<Tup> t) {
    return Eval<base::Lazy<Tup>>{[s..., t] {
      return std::apply(
          [&](const base::Lazy<A>&... c) {
            // A braced list runs its parts left to right.
            return base::Lazy<Tup>::ready(Tup{runEval(s(c))...});
          },
          t.force());
    }};
  };
}
/// The tuple to head form, then one spark per component, in component order; yields the tuple
/// of the projections at once.
template <class... A>
Strategy<std::tuple<base::Lazy<A>...>> parTuple(Strategy<A>... s) {
  return evalTuple<A...>(detail::sparked(std::move(s))...);
}

/// `evalTuple2` to `evalTuple9`, `parTuple2` to `parTuple9`: the tuple strategies with a fixed
/// number of components; `seqPair`, `seqTriple`, `parPair`, `parTriple` their second names.
template <class... A>
requires(sizeof...(A) == 2) auto evalTuple2(Strategy<A>... s) { return evalTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 3) auto evalTuple3(Strategy<A>... s) { return evalTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 4) auto evalTuple4(Strategy<A>... s) { return evalTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 5) auto evalTuple5(Strategy<A>... s) { return evalTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 6) auto evalTuple6(Strategy<A>... s) { return evalTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 7) auto evalTuple7(Strategy<A>... s) { return evalTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 8) auto evalTuple8(Strategy<A>... s) { return evalTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 9) auto evalTuple9(Strategy<A>... s) { return evalTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 2) auto parTuple2(Strategy<A>... s) { return parTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 3) auto parTuple3(Strategy<A>... s) { return parTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 4) auto parTuple4(Strategy<A>... s) { return parTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 5) auto parTuple5(Strategy<A>... s) { return parTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 6) auto parTuple6(Strategy<A>... s) { return parTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 7) auto parTuple7(Strategy<A>... s) { return parTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 8) auto parTuple8(Strategy<A>... s) { return parTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 9) auto parTuple9(Strategy<A>... s) { return parTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 2) auto seqPair(Strategy<A>... s) { return evalTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 3) auto seqTriple(Strategy<A>... s) { return evalTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 2) auto parPair(Strategy<A>... s) { return parTuple<A...>(std::move(s)...); }
template <class... A>
requires(sizeof...(A) == 3) auto parTriple(Strategy<A>... s) { return parTuple<A...>(std::move(s)...); }

extern template struct Eval<base::Lazy<int>>;

}  // namespace parallel::strategies

template <class A>
struct base::TagTraits<parallel::strategies::Eval<A>> {
  using tag = parallel::strategies::EvalF;
  using elem = A;
};
/// The operations of actions: each step runs when the computation runs, in written order.
template <>
struct base::Functor<parallel::strategies::EvalF> : base::FunctorDefaults<parallel::strategies::EvalF> {
  template <class Fn, class A>
  static auto fmap(Fn f, const parallel::strategies::Eval<A>& m) {
    return parallel::strategies::fmap(std::move(f), m);
  }
};
template <>
struct base::Applicative<parallel::strategies::EvalF> : base::ApplicativeDefaults<parallel::strategies::EvalF> {
  template <class A>
  static auto pure(A&& x) {
    return parallel::strategies::pure(std::decay_t<A>(std::forward<A>(x)));
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const parallel::strategies::Eval<A>& a, const parallel::strategies::Eval<B>& b) {
    return parallel::strategies::liftA2(std::move(f), a, b);
  }
};
template <>
struct base::Monad<parallel::strategies::EvalF> : base::MonadDefaults<parallel::strategies::EvalF> {
  template <class A, class K>
  static auto bind(const parallel::strategies::Eval<A>& m, K k) {
    return parallel::strategies::bind(m, std::move(k));
  }
};
