#pragma once
// Tree<T>: a rose tree, a label and a forest (vector) of subtrees.
//
// Example:
//   base::Tree<int> t(1, {base::Tree<int>(2), base::Tree<int>(3, {base::Tree<int>(4)})});
//   int root = t.rootLabel;                                // 1; t.subForest holds the two subtrees
//   std::vector<int> order = base::flatten(t);             // {1,2,3,4}, pre-order
//   std::vector<std::vector<int>> byLevel = base::levels(t);   // {{1},{2,3},{4}}
//
// Every operation walks with an explicit stack or queue, never by recursion, so trees of any
// depth (a chain of 10^6 nodes) are copied, compared, folded and destroyed safely.
#include <compare>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/prelude.hpp"
#include "base/show.hpp"

namespace base {

/// A rose tree: a label and a list of subtrees; walked and freed with explicit stacks.
template <class T>
struct Tree {
  using value_type = T;
  using Forest = std::vector<Tree>;

  T rootLabel;
  Forest subForest;

  Tree() = default;
  explicit Tree(T label, Forest forest = {}) : rootLabel(std::move(label)), subForest(std::move(forest)) {}

  Tree(const Tree& o) : rootLabel(o.rootLabel) {
    std::vector<std::pair<const Tree*, Tree*>> work{{&o, this}};
    while (!work.empty()) {
      auto [src, dst] = work.back();
      work.pop_back();
      dst->subForest.reserve(src->subForest.size());
      for (const Tree& c : src->subForest) dst->subForest.emplace_back(c.rootLabel);
      for (std::size_t i = 0; i < src->subForest.size(); ++i) work.emplace_back(&src->subForest[i], &dst->subForest[i]);
    }
  }
  Tree(Tree&&) noexcept = default;
  Tree& operator=(const Tree& o) {
    if (this != &o) {
      Tree copy(o);
      swap(copy);
    }
    return *this;
  }
  Tree& operator=(Tree&& o) noexcept {
    Tree old(std::move(*this));  // freed by ~Tree, in a loop
    rootLabel = std::move(o.rootLabel);
    subForest = std::move(o.subForest);
    return *this;
  }
  ~Tree() {
    if (subForest.empty()) return;
    // Move every node's children onto one stack before it dies: no destructor recurses deeper
    // than one level.
    Forest stack = std::move(subForest);
    while (!stack.empty()) {
      Tree t = std::move(stack.back());
      stack.pop_back();
      for (Tree& c : t.subForest) stack.push_back(std::move(c));
      t.subForest.clear();
    }
  }
  void swap(Tree& o) noexcept {
    using std::swap;
    swap(rootLabel, o.rootLabel);
    subForest.swap(o.subForest);
  }

  /// The number of nodes.
  std::size_t size() const {
    std::size_t n = 0;
    std::vector<const Tree*> stack{this};
    while (!stack.empty()) {
      const Tree* t = stack.back();
      stack.pop_back();
      ++n;
      for (const Tree& c : t->subForest) stack.push_back(&c);
    }
    return n;
  }

  /// f over every label, same shape.
  template <class F>
  auto map(F f) const -> Tree<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    Tree<U> out(std::invoke(f, rootLabel));
    std::vector<std::pair<const Tree*, Tree<U>*>> work{{this, &out}};
    while (!work.empty()) {
      auto [src, dst] = work.back();
      work.pop_back();
      dst->subForest.reserve(src->subForest.size());
      for (const Tree& c : src->subForest) dst->subForest.emplace_back(std::invoke(f, c.rootLabel));
      for (std::size_t i = 0; i < src->subForest.size(); ++i) work.emplace_back(&src->subForest[i], &dst->subForest[i]);
    }
    return out;
  }

  friend bool operator==(const Tree& a, const Tree& b) requires std::equality_comparable<T> {
    std::vector<std::pair<const Tree*, const Tree*>> work{{&a, &b}};
    while (!work.empty()) {
      auto [x, y] = work.back();
      work.pop_back();
      if (x == y) continue;
      if (!(x->rootLabel == y->rootLabel) || x->subForest.size() != y->subForest.size()) return false;
      for (std::size_t i = 0; i < x->subForest.size(); ++i) work.emplace_back(&x->subForest[i], &y->subForest[i]);
    }
    return true;
  }
  /// The derived order: labels first, then the forests lexicographically.
  friend auto operator<=>(const Tree& a, const Tree& b) requires requires(const T& x) { detail::synthThreeWay(x, x); }
  {
    using Cat = detail::SynthThreeWayResult<T>;
    // Each frame compares two forests element by element from index i on.
    struct Frame {
      const Forest* x;
      const Forest* y;
      std::size_t i;
    };
    if (auto c = detail::synthThreeWay(a.rootLabel, b.rootLabel); c != 0) return Cat(c);
    std::vector<Frame> stack{{&a.subForest, &b.subForest, 0}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.i == f.x->size() || f.i == f.y->size()) {
        auto c = f.x->size() - f.i <=> f.y->size() - f.i;  // the shorter forest is less
        if (c != 0) return Cat(c);
        stack.pop_back();
        continue;
      }
      const Tree& s = (*f.x)[f.i];
      const Tree& t = (*f.y)[f.i];
      ++f.i;
      if (auto c = detail::synthThreeWay(s.rootLabel, t.rootLabel); c != 0) return Cat(c);
      stack.push_back({&s.subForest, &t.subForest, 0});
    }
    return Cat(std::strong_ordering::equal);
  }
};

/// The labels in pre-order.
template <class T>
std::vector<T> flatten(const Tree<T>& t) {
  std::vector<T> out;
  std::vector<const Tree<T>*> stack{&t};
  while (!stack.empty()) {
    const Tree<T>* n = stack.back();
    stack.pop_back();
    out.push_back(n->rootLabel);
    for (auto it = n->subForest.rbegin(); it != n->subForest.rend(); ++it) stack.push_back(&*it);
  }
  return out;
}

/// The labels level by level, each level left to right.
template <class T>
std::vector<std::vector<T>> levels(const Tree<T>& t) {
  std::vector<std::vector<T>> out;
  std::vector<const Tree<T>*> level{&t};
  while (!level.empty()) {
    std::vector<T> labels;
    std::vector<const Tree<T>*> next;
    labels.reserve(level.size());
    for (const Tree<T>* n : level) {
      labels.push_back(n->rootLabel);
      for (const Tree<T>& c : n->subForest) next.push_back(&c);
    }
    out.push_back(std::move(labels));
    level = std::move(next);
  }
  return out;
}

/// `foldTree f t`: f(label, results of the subtrees in order), bottom-up, with an explicit stack.
/// R is the result type: foldTree<int>([](int x, std::vector<int> rs) { ... }, t).
template <class R, class T, class F>
R foldTree(F f, const Tree<T>& t) {
  struct Frame {
    const Tree<T>* node;
    std::size_t next;        // the next child to visit
    std::vector<R> results;  // results of the visited children
  };
  std::vector<Frame> stack;
  stack.push_back({&t, 0, {}});
  for (;;) {
    Frame& fr = stack.back();
    if (fr.next < fr.node->subForest.size()) {
      const Tree<T>* child = &fr.node->subForest[fr.next++];
      stack.push_back({child, 0, {}});
      continue;
    }
    R r = std::invoke(f, fr.node->rootLabel, std::move(fr.results));
    stack.pop_back();
    if (stack.empty()) return r;
    stack.back().results.push_back(std::move(r));
  }
}

/// `unfoldTree f b`: f(seed) gives (label, child seeds); built breadth-first without recursion.
template <class F, class S>
auto unfoldTree(F f, S seed) -> Tree<std::decay_t<decltype(std::invoke(f, std::declval<S>()).first)>> {
  using T = std::decay_t<decltype(std::invoke(f, std::declval<S>()).first)>;
  auto [label, seeds] = std::invoke(f, std::move(seed));
  Tree<T> root(std::move(label));
  std::vector<std::pair<Tree<T>*, std::vector<S>>> work;
  work.emplace_back(&root, std::vector<S>(seeds.begin(), seeds.end()));
  while (!work.empty()) {
    auto [node, ss] = std::move(work.back());
    work.pop_back();
    node->subForest.reserve(ss.size());
    std::vector<std::vector<S>> childSeeds;
    for (auto& s : ss) {
      auto [l, cs] = std::invoke(f, std::move(s));
      node->subForest.emplace_back(std::move(l));
      childSeeds.emplace_back(cs.begin(), cs.end());
    }
    for (std::size_t i = 0; i < childSeeds.size(); ++i)
      work.emplace_back(&node->subForest[i], std::move(childSeeds[i]));
  }
  return root;
}

/// `Node {rootLabel = 1, subForest = [Node {rootLabel = 2, subForest = []}]}`, parenthesised at
/// precedence 11; written with an explicit stack, so deep trees show without deep recursion.
template <IsShow T>
struct Show<Tree<T>> {
  static void showsPrec(int d, const Tree<T>& t, std::string& out) {
    if (d >= 11) out.push_back('(');
    struct Frame {
      const Tree<T>* node;
      std::size_t next;
    };
    std::vector<Frame> stack;
    auto open = [&](const Tree<T>* n) {
      out.append("Node {rootLabel = ");
      Show<T>::showsPrec(0, n->rootLabel, out);
      out.append(", subForest = [");
      stack.push_back({n, 0});
    };
    open(&t);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next < f.node->subForest.size()) {
        if (f.next > 0) out.push_back(',');
        const Tree<T>* child = &f.node->subForest[f.next++];
        open(child);
      } else {
        out.append("]}");
        stack.pop_back();
      }
    }
    if (d >= 11) out.push_back(')');
  }
};

}  // namespace base
