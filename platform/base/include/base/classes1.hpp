#pragma once
// The lifted comparison and display interfaces over tags (Data.Functor.Classes): Eq1, Ord1,
// Show1. A transformer or a composition shows, compares and tests its inner structure through
// them, passing the function for the elements.
//
//   template <> struct Eq1<MyF>   { template <class Eq, class A, class B>
//                                   static bool liftEq(Eq eq, const App<MyF, A>&, const App<MyF, B>&); };
//   template <> struct Ord1<MyF>  { template <class Cmp, class A, class B>
//                                   static Ordering liftCompare(Cmp cmp, const App<MyF, A>&, const App<MyF, B>&); };
//   template <> struct Show1<MyF> { template <class Sp, class Sl, class A>
//                                   static void liftShowsPrec(Sp sp, Sl sl, int d, const App<MyF, A>&, std::string&
//                                   out); };
//
// `eq(a, b) -> bool`, `cmp(a, b) -> Ordering`, `sp(int d, const A&, std::string& out)` shows one
// element at precedence d, `sl(const std::vector<A>&, std::string& out)` shows a list of them
// (the element type's showList: a string for characters).
// Free functions with the element type's own Eq/Ord/Show: eq1, compare1, showsPrec1; and the
// helpers showsUnaryWith / showsBinaryWith for constructor forms.
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hkt.hpp"
#include "base/identity.hpp"
#include "base/show.hpp"

namespace base {

/// Equality lifted over a tag: `liftEq(eq, fa, fb)` with the element equality given.
template <class F>
struct Eq1;
/// Ordering lifted over a tag: `liftCompare(cmp, fa, fb)`, an `Ordering`.
template <class F>
struct Ord1;
/// Display lifted over a tag: `liftShowsPrec(sp, sl, d, fa, out)`.
template <class F>
struct Show1;

namespace detail {
struct ProbeEq {
  bool operator()(const Probe&, const Probe&) const { return true; }
};
struct ProbeCmp {
  Ordering operator()(const Probe&, const Probe&) const { return EQ; }
};
}  // namespace detail

/// F has an Eq1 instance.
template <class F>
concept IsEq1 = requires(const App<F, detail::Probe>& x) {
  { Eq1<F>::liftEq(detail::ProbeEq{}, x, x) } -> std::same_as<bool>;
};
/// F has Eq1 and Ord1 instances.
template <class F>
concept IsOrd1 = IsEq1<F> && requires(const App<F, detail::Probe>& x) {
  { Ord1<F>::liftCompare(detail::ProbeCmp{}, x, x) } -> std::same_as<Ordering>;
};

// ---------------------------------------------------------------------------
// Helpers for instance writers

/// `Name x` with x shown by sp at 11, in parentheses when d >= 11.
template <class Sp, class A>
void showsUnaryWith(Sp&& sp, std::string_view name, int d, const A& x, std::string& out) {
  if (d >= 11) out.push_back('(');
  out.append(name);
  out.push_back(' ');
  sp(11, x, out);
  if (d >= 11) out.push_back(')');
}
/// `Name x y` with x shown by sp1 and y by sp2, both at 11.
template <class Sp1, class Sp2, class A, class B>
void showsBinaryWith(Sp1&& sp1, Sp2&& sp2, std::string_view name, int d, const A& x, const B& y, std::string& out) {
  if (d >= 11) out.push_back('(');
  out.append(name);
  out.push_back(' ');
  sp1(11, x, out);
  out.push_back(' ');
  sp2(11, y, out);
  if (d >= 11) out.push_back(')');
}

/// The element functions built from A's own Show.
template <class A>
struct ShowFns {
  static void sp(int d, const A& x, std::string& out) { Show<A>::showsPrec(d, x, out); }
  static void sl(const std::vector<A>& xs, std::string& out) { showListOf<A>(out, xs.begin(), xs.end()); }
};

// ---------------------------------------------------------------------------
// Free functions with the element type's own instances

/// `eq1 x y` = liftEq (==)
template <class FA>
bool eq1(const FA& x, const FA& y) {
  using A = ElemOf<FA>;
  return Eq1<TagOf<FA>>::liftEq([](const A& a, const A& b) { return a == b; }, x, y);
}
/// `compare1 x y` = liftCompare compare
template <class FA>
Ordering compare1(const FA& x, const FA& y) {
  using A = ElemOf<FA>;
  return Ord1<TagOf<FA>>::liftCompare([](const A& a, const A& b) { return base::compare(a, b); }, x, y);
}
/// `showsPrec1 d x` = liftShowsPrec showsPrec showList d x
template <class FA>
void showsPrec1(int d, const FA& x, std::string& out) {
  using A = ElemOf<FA>;
  Show1<TagOf<FA>>::liftShowsPrec(&ShowFns<A>::sp, &ShowFns<A>::sl, d, x, out);
}
/// The text of x at precedence 0, its elements shown by their own Show.
template <class FA>
std::string show1(const FA& x) {
  std::string out;
  showsPrec1(0, x, out);
  return out;
}

// ---------------------------------------------------------------------------
// Instances

template <>
struct Eq1<OptionalF> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const std::optional<A>& x, const std::optional<B>& y) {
    if (!x || !y) return !x && !y;
    return eq(*x, *y);
  }
};
template <>
struct Ord1<OptionalF> {
  /// Nothing < Just.
  template <class Cmp, class A, class B>
  static Ordering liftCompare(Cmp cmp, const std::optional<A>& x, const std::optional<B>& y) {
    if (!x) return y ? LT : EQ;
    if (!y) return GT;
    return cmp(*x, *y);
  }
};
template <>
struct Show1<OptionalF> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp sp, Sl, int d, const std::optional<A>& x, std::string& out) {
    if (!x)
      out.append("Nothing");
    else
      showsUnaryWith(sp, "Just", d, *x, out);
  }
};

template <>
struct Eq1<VectorF> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const std::vector<A>& x, const std::vector<B>& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!eq(x[i], y[i])) return false;
    return true;
  }
};
template <>
struct Ord1<VectorF> {
  /// Lexicographic; a proper prefix is less.
  template <class Cmp, class A, class B>
  static Ordering liftCompare(Cmp cmp, const std::vector<A>& x, const std::vector<B>& y) {
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
      Ordering o = cmp(x[i], y[i]);
      if (o != EQ) return o;
    }
    return base::compare(x.size(), y.size());
  }
};
template <>
struct Show1<VectorF> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp, Sl sl, int, const std::vector<A>& x, std::string& out) {
    sl(x, out);
  }
};

template <class L>
struct Eq1<EitherF<L>> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const Either<L, A>& x, const Either<L, B>& y) {
    if (x.isLeft() != y.isLeft()) return false;
    if (x.isLeft()) return *x.leftIf() == *y.leftIf();
    return eq(*x.rightIf(), *y.rightIf());
  }
};
template <class L>
struct Ord1<EitherF<L>> {
  /// Every Left is less than every Right.
  template <class Cmp, class A, class B>
  static Ordering liftCompare(Cmp cmp, const Either<L, A>& x, const Either<L, B>& y) {
    if (x.isLeft() && y.isLeft()) return base::compare(*x.leftIf(), *y.leftIf());
    if (x.isLeft()) return LT;
    if (y.isLeft()) return GT;
    return cmp(*x.rightIf(), *y.rightIf());
  }
};
template <class L>
struct Show1<EitherF<L>> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp sp, Sl, int d, const Either<L, A>& x, std::string& out) {
    if (const L* l = x.leftIf())
      showsUnaryWith(&ShowFns<L>::sp, "Left", d, *l, out);
    else
      showsUnaryWith(sp, "Right", d, *x.rightIf(), out);
  }
};

template <class X>
struct Eq1<PairF<X>> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const std::pair<X, A>& x, const std::pair<X, B>& y) {
    return x.first == y.first && eq(x.second, y.second);
  }
};
template <class X>
struct Ord1<PairF<X>> {
  template <class Cmp, class A, class B>
  static Ordering liftCompare(Cmp cmp, const std::pair<X, A>& x, const std::pair<X, B>& y) {
    Ordering o = base::compare(x.first, y.first);
    return o != EQ ? o : cmp(x.second, y.second);
  }
};
template <class X>
struct Show1<PairF<X>> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp sp, Sl, int, const std::pair<X, A>& x, std::string& out) {
    out.push_back('(');
    Show<X>::showsPrec(0, x.first, out);
    out.push_back(',');
    sp(0, x.second, out);
    out.push_back(')');
  }
};

template <>
struct Eq1<IdentityF> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const Identity<A>& x, const Identity<B>& y) {
    return eq(x.runIdentity, y.runIdentity);
  }
};
template <>
struct Ord1<IdentityF> {
  template <class Cmp, class A, class B>
  static Ordering liftCompare(Cmp cmp, const Identity<A>& x, const Identity<B>& y) {
    return cmp(x.runIdentity, y.runIdentity);
  }
};
template <>
struct Show1<IdentityF> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp sp, Sl, int d, const Identity<A>& x, std::string& out) {
    showsUnaryWith(sp, "Identity", d, x.runIdentity, out);
  }
};

template <class C>
struct Eq1<ConstF<C>> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq, const Const<C, A>& x, const Const<C, B>& y) {
    return x.getConst == y.getConst;
  }
};
template <class C>
struct Ord1<ConstF<C>> {
  template <class Cmp, class A, class B>
  static Ordering liftCompare(Cmp, const Const<C, A>& x, const Const<C, B>& y) {
    return base::compare(x.getConst, y.getConst);
  }
};
template <class C>
struct Show1<ConstF<C>> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp, Sl, int d, const Const<C, A>& x, std::string& out) {
    showsUnaryWith(&ShowFns<C>::sp, "Const", d, x.getConst, out);
  }
};

/// Compose lifts through both layers.
template <class F, class G>
struct Eq1<ComposeF<F, G>> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const Compose<F, G, A>& x, const Compose<F, G, B>& y) {
    return Eq1<F>::liftEq([&eq](const App<G, A>& a, const App<G, B>& b) { return Eq1<G>::liftEq(eq, a, b); },
                          x.getCompose, y.getCompose);
  }
};
template <class F, class G>
struct Ord1<ComposeF<F, G>> {
  template <class Cmp, class A, class B>
  static Ordering liftCompare(Cmp cmp, const Compose<F, G, A>& x, const Compose<F, G, B>& y) {
    return Ord1<F>::liftCompare(
        [&cmp](const App<G, A>& a, const App<G, B>& b) { return Ord1<G>::liftCompare(cmp, a, b); }, x.getCompose,
        y.getCompose);
  }
};
template <class F, class G>
struct Show1<ComposeF<F, G>> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp sp, Sl sl, int d, const Compose<F, G, A>& x, std::string& out) {
    auto spG = [&](int dd, const App<G, A>& ga, std::string& o) { Show1<G>::liftShowsPrec(sp, sl, dd, ga, o); };
    auto slG = [&](const std::vector<App<G, A>>& gas, std::string& o) {
      o.push_back('[');
      for (std::size_t i = 0; i < gas.size(); ++i) {
        if (i) o.push_back(',');
        Show1<G>::liftShowsPrec(sp, sl, 0, gas[i], o);
      }
      o.push_back(']');
    };
    auto inner = [&](int dd, const App<F, App<G, A>>& fga, std::string& o) {
      Show1<F>::liftShowsPrec(spG, slG, dd, fga, o);
    };
    showsUnaryWith(inner, "Compose", d, x.getCompose, out);
  }
};

template <>
struct Eq1<NonEmptyF> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const NonEmpty<A>& x, const NonEmpty<B>& y) {
    return eq(x.head(), y.head()) && Eq1<VectorF>::liftEq(eq, x.tail(), y.tail());
  }
};
template <>
struct Ord1<NonEmptyF> {
  template <class Cmp, class A, class B>
  static Ordering liftCompare(Cmp cmp, const NonEmpty<A>& x, const NonEmpty<B>& y) {
    Ordering o = cmp(x.head(), y.head());
    return o != EQ ? o : Ord1<VectorF>::liftCompare(cmp, x.tail(), y.tail());
  }
};
/// `a :| [b,c]`: infixr 5, both sides at 6, parenthesised above 5.
template <>
struct Show1<NonEmptyF> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp sp, Sl sl, int d, const NonEmpty<A>& x, std::string& out) {
    if (d > 5) out.push_back('(');
    sp(6, x.head(), out);
    out.append(" :| ");
    sl(x.tail(), out);
    if (d > 5) out.push_back(')');
  }
};

/// Rose trees, walked with explicit stacks (any depth).
template <>
struct Eq1<TreeF> {
  template <class Eq, class A, class B>
  static bool liftEq(Eq eq, const Tree<A>& x, const Tree<B>& y) {
    std::vector<std::pair<const Tree<A>*, const Tree<B>*>> work{{&x, &y}};
    while (!work.empty()) {
      auto [a, b] = work.back();
      work.pop_back();
      if (!eq(a->rootLabel, b->rootLabel) || a->subForest.size() != b->subForest.size()) return false;
      for (std::size_t i = 0; i < a->subForest.size(); ++i) work.emplace_back(&a->subForest[i], &b->subForest[i]);
    }
    return true;
  }
};
template <>
struct Ord1<TreeF> {
  /// Labels first, then the forests lexicographically (a shorter forest is less).
  template <class Cmp, class A, class B>
  static Ordering liftCompare(Cmp cmp, const Tree<A>& x, const Tree<B>& y) {
    struct Frame {
      const std::vector<Tree<A>>* a;
      const std::vector<Tree<B>>* b;
      std::size_t i;
    };
    if (Ordering o = cmp(x.rootLabel, y.rootLabel); o != EQ) return o;
    std::vector<Frame> stack{{&x.subForest, &y.subForest, 0}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.i == f.a->size() || f.i == f.b->size()) {
        if (Ordering o = base::compare(f.a->size() - f.i, f.b->size() - f.i); o != EQ) return o;
        stack.pop_back();
        continue;
      }
      const Tree<A>& s = (*f.a)[f.i];
      const Tree<B>& t = (*f.b)[f.i];
      ++f.i;
      if (Ordering o = cmp(s.rootLabel, t.rootLabel); o != EQ) return o;
      stack.push_back({&s.subForest, &t.subForest, 0});
    }
    return EQ;
  }
};
/// `Node {rootLabel = 1, subForest = [...]}`, parenthesised at 11; labels at 0.
template <>
struct Show1<TreeF> {
  template <class Sp, class Sl, class A>
  static void liftShowsPrec(Sp sp, Sl, int d, const Tree<A>& x, std::string& out) {
    struct Frame {
      const Tree<A>* node;
      std::size_t next;
      bool paren;
    };
    auto open = [&](const Tree<A>* n, bool paren, std::vector<Frame>& st) {
      if (paren) out.push_back('(');
      out.append("Node {rootLabel = ");
      sp(0, n->rootLabel, out);
      out.append(", subForest = [");
      st.push_back({n, 0, paren});
    };
    std::vector<Frame> stack;
    open(&x, d >= 11, stack);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.node->subForest.size()) {
        out.append("]}");
        if (f.paren) out.push_back(')');
        stack.pop_back();
        continue;
      }
      if (f.next > 0) out.push_back(',');
      const Tree<A>* child = &f.node->subForest[f.next++];
      open(child, false, stack);
    }
  }
};

}  // namespace base
