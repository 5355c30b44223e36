#pragma once
// Results as a container: its elements are the list's, in order, then the early value if any.
// Map, folds, traversal and lifted comparison and display through base's interfaces.
#include <string>
#include <utility>
#include <vector>

#include "base/applicative.hpp"
#include "base/classes1.hpp"
#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/lazy_list.hpp"
#include "base/read.hpp"
#include "base/traversable.hpp"
#include "scheduler/types.hpp"

namespace scheduler {
/// The tag of Results<A> in A.
struct ResultsF {
  template <class A>
  using apply = Results<A>;
};
}  // namespace scheduler

template <class A>
struct base::TagTraits<scheduler::Results<A>> {
  using tag = scheduler::ResultsF;
  using elem = A;
};

namespace base {

/// The list is mapped on demand; the early value at once.
template <>
struct Functor<scheduler::ResultsF> : FunctorDefaults<scheduler::ResultsF> {
  template <class Fn, class A>
  static scheduler::Results<Result<Fn&, const A&>> fmap(Fn&& f, const scheduler::Results<A>& r) {
    using B = Result<Fn&, const A&>;
    using F = std::decay_t<Fn>;
    // The whole list deferred: mapping makes its first cell, which runs f on the first element.
    auto mapped = [&f](const scheduler::ResultsList<A>& xs) {
      return scheduler::ResultsList<B>(
          base::Lazy<LazyList<B>>([xs, g = F(f)]() -> LazyList<B> { return xs.get().map(g); }));
    };
    if (auto* x = std::get_if<scheduler::Finished<A>>(&r)) return scheduler::Finished<B>{mapped(x->list)};
    if (auto* x = std::get_if<scheduler::FinishedEarly<A>>(&r)) {
      B v = f(x->value);
      return scheduler::FinishedEarly<B>{mapped(x->list), std::move(v)};
    }
    return scheduler::FinishedEarlyWith<B>{f(std::get<scheduler::FinishedEarlyWith<A>>(r).value)};
  }
};

/// Folds visit the list, then the early value; the empty-structure errors are base's.
template <>
struct Foldable<scheduler::ResultsF> : FoldableDefaults<scheduler::ResultsF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const scheduler::Results<A>& r) {
    std::vector<A> xs = toList(r);
    for (std::size_t i = xs.size(); i-- > 0;) z = f(xs[i], std::move(z));
    return z;
  }
  template <class A>
  static std::vector<A> toList(const scheduler::Results<A>& r) {
    std::vector<A> out;
    if (auto* x = std::get_if<scheduler::FinishedEarlyWith<A>>(&r)) return {x->value};
    const LazyList<A>& xs = std::holds_alternative<scheduler::Finished<A>>(r)
                                ? std::get<scheduler::Finished<A>>(r).list
                                : std::get<scheduler::FinishedEarly<A>>(r).list;
    for (const A& a : xs) out.push_back(a);
    if (auto* x = std::get_if<scheduler::FinishedEarly<A>>(&r)) out.push_back(x->value);
    return out;
  }
  template <class A>
  static bool null(const scheduler::Results<A>& r) {
    auto* x = std::get_if<scheduler::Finished<A>>(&r);
    return x && x->list.empty();
  }
};

/// The list's effects in order, then the early value's.
template <>
struct Traversable<scheduler::ResultsF> : TraversableDefaults<scheduler::ResultsF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const scheduler::Results<A>& r) {
    using B = ElemOf<Result<Fn&, const A&>>;
    using RB = scheduler::Results<B>;
    auto listOf = [&](const LazyList<A>& xs) {
      return Functor<G>::fmap([](const std::vector<B>& v) { return LazyList<B>::fromVector(v); },
                              Traversable<VectorF>::template traverse<G>(f, xs.toVector()));
    };
    if (auto* x = std::get_if<scheduler::Finished<A>>(&r))
      return Functor<G>::fmap([](const LazyList<B>& l) { return RB(scheduler::Finished<B>{l}); }, listOf(x->list));
    if (auto* x = std::get_if<scheduler::FinishedEarly<A>>(&r)) {
      auto list = listOf(x->list);  // the list's effects come before the early value's
      auto value = f(x->value);
      return Applicative<G>::liftA2(
          [](const LazyList<B>& l, const B& v) {
            return RB(scheduler::FinishedEarly<B>{l, v});
          },
          list, value);
    }
    return Functor<G>::fmap([](const B& v) { return RB(scheduler::FinishedEarlyWith<B>{v}); },
                            f(std::get<scheduler::FinishedEarlyWith<A>>(r).value));
  }
};

template <>
struct Eq1<scheduler::ResultsF> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const scheduler::Results<A>& x, const scheduler::Results<B>& y) {
    if (x.index() != y.index()) return false;
    auto lists = [&](const LazyList<A>& a, const LazyList<B>& b) {
      return Eq1<VectorF>::liftEq(eq, a.toVector(), b.toVector());
    };
    if (x.index() == 0) return lists(std::get<0>(x).list, std::get<0>(y).list);
    if (x.index() == 1)
      return lists(std::get<1>(x).list, std::get<1>(y).list) && eq(std::get<1>(x).value, std::get<1>(y).value);
    return eq(std::get<2>(x).value, std::get<2>(y).value);
  }
};

/// As the plain text form, but parenthesised from precedence 2.
template <>
struct Show1<scheduler::ResultsF> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp sp, Sl sl, int d, const scheduler::Results<A>& r, std::string& out) {
    showParen(out, d >= 2, [&] {
      if (auto* x = std::get_if<scheduler::Finished<A>>(&r)) {
        out.append("Finished ");
        sl(x->list.toVector(), out);
      } else if (auto* x = std::get_if<scheduler::FinishedEarly<A>>(&r)) {
        out.append("FinishedEarly ");
        sl(x->list.toVector(), out);
        out.push_back(' ');
        sp(11, x->value, out);
      } else {
        out.append("FinishedEarlyWith ");
        sp(11, std::get<scheduler::FinishedEarlyWith<A>>(r).value, out);
      }
    });
  }
  /// The common list form, "[" values "," "]", each value as liftShowsPrec at precedence 0.
  template <class Sp, class Sl, class A>
  static void liftShowList(Sp sp, Sl sl, const std::vector<scheduler::Results<A>>& rs, std::string& out) {
    out.push_back('[');
    for (std::size_t i = 0; i < rs.size(); ++i) {
      if (i > 0) out.push_back(',');
      liftShowsPrec(sp, sl, 0, rs[i], out);
    }
    out.push_back(']');
  }
};

}  // namespace base

/// The text form read back: `Finished [..]`, `FinishedEarly [..] x` or `FinishedEarlyWith x`, in
/// any number of parentheses.
template <class R>
requires base::IsRead<R>
struct base::Read<scheduler::Results<R>> {
  static std::optional<scheduler::Results<R>> readPrec(base::ReadInput& in, int d) {
    if (auto r = base::readCon<R>(in, d, "FinishedEarlyWith"))
      return scheduler::Results<R>(scheduler::FinishedEarlyWith<R>{std::move(std::get<0>(*r))});
    if (auto r = base::readCon<std::vector<R>, R>(in, d, "FinishedEarly"))
      return scheduler::Results<R>(scheduler::FinishedEarly<R>{
          base::LazyList<R>::fromVector(std::move(std::get<0>(*r))), std::move(std::get<1>(*r))});
    if (auto r = base::readCon<std::vector<R>>(in, d, "Finished"))
      return scheduler::Results<R>(scheduler::Finished<R>{base::LazyList<R>::fromVector(std::move(std::get<0>(*r)))});
    return std::nullopt;
  }
};
