#pragma once
// NFData: deep evaluation (Control.DeepSeq), kept minimal. `rnf(x)` evaluates x completely:
// every Lazy inside is forced and its value evaluated in turn; a failing Lazy raises here.
//
//   template <> struct NFData<MyT> { static void rnf(const MyT& x); };
//
// Strict values need nothing: the primary template accepts every type whose parts are not
// listed below (numbers, strings, records of strict fields) and does nothing. Instances that
// look inside: Lazy, LazyList (walks the whole list: an endless one never ends, as deepseq),
// vector, optional, pairs, tuples, Either, NonEmpty, Tree. Deep structures are walked with loops.
// `deepseq(a, b)`: rnf(a) then b; `force(x)`: rnf(x) then x.
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/lazy.hpp"
#include "base/lazy_list.hpp"
#include "base/non_empty.hpp"
#include "base/prelude.hpp"
#include "base/tree.hpp"

namespace base {

/// Default: a strict value, already in normal form.
template <class T, class Enable = void>
struct NFData {
  static void rnf(const T&) {}
};

/// Evaluates x deeply: every `Lazy` inside it is forced.
template <class T>
void rnf(const T& x) {
  NFData<T>::rnf(x);
}
/// Evaluates a deeply, then gives b.
template <class A, class B>
B deepseq(const A& a, B b) {
  NFData<A>::rnf(a);
  return b;
}
/// x, evaluated deeply.
template <class T>
const T& force(const T& x) {
  NFData<T>::rnf(x);
  return x;
}

template <class T>
struct NFData<Lazy<T>> {
  static void rnf(const Lazy<T>& x) { NFData<T>::rnf(x.force()); }
};
template <class T>
struct NFData<LazyList<T>> {
  static void rnf(const LazyList<T>& xs) {
    for (const T& x : xs) NFData<T>::rnf(x);
  }
};
template <class A, class Al>
struct NFData<std::vector<A, Al>> {
  static void rnf(const std::vector<A, Al>& xs) {
    for (const auto& x : xs) NFData<A>::rnf(x);
  }
};
template <class A>
struct NFData<NonEmpty<A>> {
  static void rnf(const NonEmpty<A>& xs) {
    for (const auto& x : xs) NFData<A>::rnf(x);
  }
};
template <class A>
struct NFData<std::optional<A>> {
  static void rnf(const std::optional<A>& x) {
    if (x) NFData<A>::rnf(*x);
  }
};
template <class A, class B>
struct NFData<std::pair<A, B>> {
  static void rnf(const std::pair<A, B>& p) {
    NFData<A>::rnf(p.first);
    NFData<B>::rnf(p.second);
  }
};
template <class... Ts>
struct NFData<std::tuple<Ts...>> {
  static void rnf(const std::tuple<Ts...>& t) {
    std::apply([](const Ts&... xs) { (NFData<Ts>::rnf(xs), ...); }, t);
  }
};
template <class L, class R>
struct NFData<Either<L, R>> {
  static void rnf(const Either<L, R>& e) {
    if (const L* l = e.leftIf())
      NFData<L>::rnf(*l);
    else
      NFData<R>::rnf(*e.rightIf());
  }
};
template <class A>
struct NFData<Tree<A>> {
  static void rnf(const Tree<A>& t) {
    std::vector<const Tree<A>*> stack{&t};
    while (!stack.empty()) {
      const Tree<A>* n = stack.back();
      stack.pop_back();
      NFData<A>::rnf(n->rootLabel);
      for (const auto& c : n->subForest) stack.push_back(&c);
    }
  }
};

}  // namespace base
