/*
 * Supplies two small layer types together with the class instances that operations on fixed points
 * look up by tag. Each tag's apply gives the layer for an element type, and TagTraits leads back
 * from a layer to its tag and element. In the instances, the function passed in handles the
 * element position and the instance handles the rest, so recursion through a fixed point enters
 * there. The list tag has the wide set of instances; the wrap tag has just mapping, equality and
 * showing. Specializations must be declared before anything instantiates them, so tests include
 * this header first.
 */
#pragma once
// Functors the tests build fixed points of: the list layer `Nil | Cons Int r`, and `Wrap r | Stop`
// whose printer writes its constructor word whatever the precedence.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/applicative.hpp"
#include "base/classes1.hpp"
#include "base/functor.hpp"
#include "base/traversable.hpp"
#include "foldknot/foldknot.hpp"

namespace fktest {

template <class R>
struct ListF {
  std::optional<std::pair<int, R>> cell;  // empty: Nil
};
// An ordinary type standing for the ListF template, so that it can be passed where a type argument
// is expected.
struct ListTag {
  template <class R>
  using apply = ListF<R>;
};
template <class R>
ListF<R> nil() {
  return {};
}
template <class R>
ListF<R> cons(int h, R t) {
  return {std::make_pair(h, std::move(t))};
}

using IntList = foldknot::Fix<ListTag>;

/// The Fix list of xs.
inline IntList fromVector(const std::vector<int>& xs) {
  IntList acc(nil<IntList>());
  // Runs from the back because a cell needs its finished tail: {1, 2} builds Nil, then 2 on Nil,
  // then 1 on that.
  for (auto it = xs.rbegin(); it != xs.rend(); ++it) acc = IntList(cons(*it, acc));
  return acc;
}

template <class R>
struct WrapF {
  std::optional<R> inner;  // empty: Stop
};
struct WrapTag {
  template <class R>
  using apply = WrapF<R>;
};

}  // namespace fktest

template <class R>
struct base::TagTraits<fktest::ListF<R>> {
  using tag = fktest::ListTag;
  using elem = R;
};
template <class R>
struct base::TagTraits<fktest::WrapF<R>> {
  using tag = fktest::WrapTag;
  using elem = R;
};

namespace base {
template <>
struct Functor<fktest::ListTag> : FunctorDefaults<fktest::ListTag> {
  // Calls f once for Cons and not at all for Nil. The count depends on the layer alone, so
  // repeated passes visit the same elements.
  template <class Fn, class A>
  static fktest::ListF<Result<Fn&, const A&>> fmap(Fn&& f, const fktest::ListF<A>& l) {
    if (!l.cell) return {};
    return {std::make_pair(l.cell->first, f(l.cell->second))};
  }
};
template <>
struct Traversable<fktest::ListTag> : TraversableDefaults<fktest::ListTag> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const fktest::ListF<A>& l) {
    using B = ElemOf<Result<Fn&, const A&>>;
    // Nil has no element to run an effect for, so the empty layer is lifted as it is.
    if (!l.cell) return Applicative<G>::pure(fktest::ListF<B>{});
    // Copied out so that the lambda holds the head by value and does not depend on l still
    // existing when it runs.
    int h = l.cell->first;
    return Functor<G>::fmap([h](const B& b) { return fktest::cons(h, b); }, f(l.cell->second));
  }
};
template <>
struct Eq1<fktest::ListTag> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const fktest::ListF<A>& x, const fktest::ListF<B>& y) {
    // With a Nil on either side the answer is whether both are Nil; past this line both cells can
    // be dereferenced.
    if (!x.cell || !y.cell) return !x.cell && !y.cell;
    return x.cell->first == y.cell->first && eq(x.cell->second, y.cell->second);
  }
};
template <>
struct Ord1<fktest::ListTag> {
  template <class Cmp, class A, class B>
  static Ordering liftCompare(Cmp cmp, const fktest::ListF<A>& x, const fktest::ListF<B>& y) {
    if (!x.cell) return y.cell ? LT : EQ;
    if (!y.cell) return GT;
    // The tail comparison runs only when the heads are equal, so a difference stops the walk
    // there.
    Ordering o = base::compare(x.cell->first, y.cell->first);
    return o != EQ ? o : cmp(x.cell->second, y.cell->second);
  }
};
template <>
struct Show1<fktest::ListTag> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp sp, Sl, int d, const fktest::ListF<A>& l, std::string& out) {
    if (!l.cell) {
      out.append("Nil");
      return;
    }
    // Nil takes no arguments and returned above without parentheses; Cons needs them above 10. Its
    // head is shown at 11 too, so -2 comes out as (-2).
    if (d > 10) out.push_back('(');
    out.append("Cons ");
    Show<int>::showsPrec(11, l.cell->first, out);
    out.push_back(' ');
    sp(11, l.cell->second, out);
    if (d > 10) out.push_back(')');
  }
};

template <>
struct Functor<fktest::WrapTag> : FunctorDefaults<fktest::WrapTag> {
  template <class Fn, class A>
  static fktest::WrapF<Result<Fn&, const A&>> fmap(Fn&& f, const fktest::WrapF<A>& w) {
    if (!w.inner) return {};
    return {f(*w.inner)};
  }
};
template <>
struct Eq1<fktest::WrapTag> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const fktest::WrapF<A>& x, const fktest::WrapF<B>& y) {
    if (!x.inner || !y.inner) return !x.inner && !y.inner;
    return eq(*x.inner, *y.inner);
  }
};
template <>
struct Show1<fktest::WrapTag> {
  // The precedence is left unnamed and unused, so Wrap gets no parentheses even as an argument:
  // "Fix Wrap (Fix Stop)".
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp sp, Sl, int, const fktest::WrapF<A>& w, std::string& out) {
    if (!w.inner) {
      out.append("Stop");
      return;
    }
    out.append("Wrap ");
    sp(11, *w.inner, out);
  }
};
}  // namespace base

namespace foldknot {
template <>
struct Read1<fktest::ListTag> {
  template <class A, class Rp, class Rl>
  static std::optional<fktest::ListF<A>> liftReadPrec(Rp rp, Rl, base::ReadInput& in, int d) {
    // Every failing path returns to this mark, so a refused read consumes nothing and the caller
    // can try another form.
    std::size_t m = in.mark();
    if (in.ident("Nil")) return fktest::ListF<A>{};
    // Nil was accepted at any precedence, but a bare Cons above 10 is refused before its word is
    // read.
    if (d > 10 || !in.ident("Cons")) {
      in.reset(m);
      return std::nullopt;
    }
    auto h = base::readPrec<int>(in, 11);
    if (!h) {
      in.reset(m);
      return std::nullopt;
    }
    auto t = rp(in, 11);
    if (!t) {
      in.reset(m);
      return std::nullopt;
    }
    return fktest::cons(*h, std::move(*t));
  }
};
template <>
struct Hashable1<fktest::ListTag> {
  template <class H, class A>
  static std::uint64_t liftHashWithSalt(H h, std::uint64_t salt, const fktest::ListF<A>& l) {
    // Mixing in 0 for Nil and 1 for Cons separates the two cases. The salt then runs through the
    // head into the tail, which makes the hash depend on order.
    if (!l.cell) return base::hashCombine(salt, 0);
    return h(base::hashWithSalt(base::hashCombine(salt, 1), l.cell->first), l.cell->second);
  }
};
template <>
struct NFData1<fktest::ListTag> {
  template <class R, class A>
  static void liftRnf(R r, const fktest::ListF<A>& l) {
    // The head is a plain int with nothing to force, so only the tail is passed on.
    if (l.cell) r(l.cell->second);
  }
};
template <>
struct TypeIdentity<fktest::ListTag> {
  static TypeRep typeRep() { return TypeRep{"ListF", "Test.List", {}}; }
};
}  // namespace foldknot
