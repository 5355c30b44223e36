/*
 * Gives each sequence shape its aligning, zipping, repeating, unzipping and numbering operations,
 * mostly by reducing one shape to another. The `detail` templates do the list work; zip lists
 * unwrap, call the list instance and wrap the result again, and non-empty lists treat the head
 * apart and the tail as a vector. Trees are walked with a stack of frames that point into both
 * inputs and into the result being filled. A repeated tree is a type of its own, and the
 * `TagTraits` entry at the end gives it the tree tag, so that calls choosing an instance by tag
 * reach the overloads taking it.
 */
#pragma once
// Aligning and zipping of lists (base::LazyList), zip lists, non-empty lists, rose trees and
// optional values, with the indexed forms of the sequences (index: position from the front).
//
// What is lazy: list and zip-list results are produced one cell per demand of a tail, so endless
// lists align, zip and repeat; `NonEmpty`, `Tree` and optional values are strict containers and
// their results are built at once (trees with an explicit stack, any depth). Unzipping applies its
// function once per element and shares the result between the two sides.
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/functor.hpp"
#include "base/lazy_list.hpp"
#include "base/non_empty.hpp"
#include "base/these.hpp"
#include "base/tree.hpp"
#include "base/zip_list.hpp"
#include "posiwalk/with_index.hpp"
#include "zipweave/class.hpp"

namespace zipweave::detail {

// Produces the first cell at once and defers the rest. `h` sits behind a shared pointer because
// each deferred tail needs the function after the caller has returned; all cells use that one
// object, so any state in it is shared. For [1, 2, 3] and [a] the cells are `h(these(1, a))`,
// `h(This(2))`, `h(This(3))`.
template <class Fn, class A, class B>
auto alignWithList(std::shared_ptr<Fn> h, const base::LazyList<A>& xs, const base::LazyList<B>& ys)
    -> base::LazyList<base::Result<Fn&, const These<A, B>&>> {
  using T = These<A, B>;
  using L = base::LazyList<base::Result<Fn&, const T&>>;
  // Once one side ends, the other is mapped directly and the recursion stops. Two empty lists also
  // end here, as mapping the empty `xs` gives an empty list.
  if (ys.isNil()) return xs.map([h](const A& x) { return (*h)(T::This(x)); });
  if (xs.isNil()) return ys.map([h](const B& y) { return (*h)(T::That(y)); });
  // The tail names the two rests it reads, so that a chain of alignments is forced in a loop.
  auto a = xs.tailLazy();
  auto b = ys.tailLazy();
  // The head is computed now, so `h` has already run for this position when the cell exists; the
  // positions behind it wait until the tail is forced.
  return L::cons((*h)(T::these(xs.head(), ys.head())),
                 L::LazyTail::after([h, a, b] { return alignWithList(h, a.force(), b.force()); }, a, b));
}

// `k` is the index of the first element of `xs`. Each deferred tail captures its own `k` by value
// and passes on `k + 1`, so the numbering does not depend on when, or by whom, a tail is forced.
// As in `alignWithList`, the shared pointer keeps the function alive for those tails.
template <class Fn, class A>
auto imapList(std::shared_ptr<Fn> h, const base::LazyList<A>& xs, std::size_t k)
    -> base::LazyList<base::Result<Fn&, const std::size_t&, const A&>> {
  using L = base::LazyList<base::Result<Fn&, const std::size_t&, const A&>>;
  if (xs.isNil()) return L();
  auto t = xs.tailLazy();
  // Naming `t` as what the tail depends on serves the same purpose as in `alignWithList`: a long
  // chain of numbered cells is forced in a loop, not by nesting.
  return L::cons((*h)(k, xs.head()), L::LazyTail::after([h, t, k] { return imapList(h, t.force(), k + 1); }, t));
}

// One shared list of f's results, read by both sides: f runs once per element.
template <class Fn, class C>
auto unzipWithList(Fn&& f, const base::LazyList<C>& xs) {
  // Both projections must read this one `ps`. Mapping `xs` separately for each side would run `f`
  // twice per element, which shows if `f` is costly or has side effects.
  auto ps = xs.map(std::forward<Fn>(f));
  using P = base::ElemOf<decltype(ps)>;
  return std::make_pair(ps.map([](const P& p) { return p.first; }), ps.map([](const P& p) { return p.second; }));
}

// The strict counterpart of `alignWithList`, used for the tails of non-empty lists. The result is
// as long as the longer input: sizes 3 and 1 give one `these` followed by two `This`.
template <class A, class B>
std::vector<These<A, B>> alignVectors(const std::vector<A>& xs, const std::vector<B>& ys) {
  using T = These<A, B>;
  std::vector<T> out;
  out.reserve(std::max(xs.size(), ys.size()));
  const std::size_t both = std::min(xs.size(), ys.size());
  for (std::size_t i = 0; i < both; ++i) out.push_back(T::these(xs[i], ys[i]));
  // At most one of this loop and the next does any work, because `both` equals the size of the
  // shorter vector. With equal sizes neither runs.
  for (std::size_t i = both; i < xs.size(); ++i) out.push_back(T::This(xs[i]));
  for (std::size_t i = both; i < ys.size(); ++i) out.push_back(T::That(ys[i]));
  return out;
}

}  // namespace zipweave::detail

namespace posiwalk {

/// Lists numbered 0, 1, 2, ... from the front; each element mapped as its cell is produced.
template <>
struct FunctorWithIndex<base::LazyListF> {
  using index = std::size_t;
  // The function is decayed and moved or copied into shared storage, since cells are computed
  // after this call returns and must not refer to the caller's object.
  template <class Fn, class A>
  static auto imap(Fn&& h, const base::LazyList<A>& xs) {
    return zipweave::detail::imapList(std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(h)), xs, 0);
  }
};
/// Zip lists numbered as their lists.
template <>
struct FunctorWithIndex<base::ZipListF> {
  using index = std::size_t;
  template <class Fn, class A>
  static auto imap(Fn&& h, const base::ZipList<A>& xs) {
    // The element type of the wrapper is read off the resulting list, so it follows whatever `h`
    // returns.
    auto l = FunctorWithIndex<base::LazyListF>::imap(std::forward<Fn>(h), xs.getZipList);
    return base::ZipList<base::ElemOf<decltype(l)>>{std::move(l)};
  }
};
/// Non-empty lists: the head is 0, the further elements 1, 2, ...
template <>
struct FunctorWithIndex<base::NonEmptyF> {
  using index = std::size_t;
  template <class Fn, class A>
  static auto imap(Fn&& h, const base::NonEmpty<A>& xs) {
    using C = base::Result<Fn&, const std::size_t&, const A&>;
    std::vector<C> rest;
    rest.reserve(xs.tail().size());
    // Element `i` of the tail is position `i + 1` of the whole list, because the head takes 0. For
    // a list of three, `h` gets 1 and 2 here and 0 below. The tail is mapped before the head, so a
    // stateful `h` does not see the indices in rising order.
    for (std::size_t i = 0; i < xs.tail().size(); ++i) rest.push_back(h(i + 1, xs.tail()[i]));
    return base::NonEmpty<C>(h(std::size_t{0}, xs.head()), std::move(rest));
  }
};

}  // namespace posiwalk

namespace zipweave {

// ---------------------------------------------------------------------------
// Lists

/// The longer list's positions; the one-sided rest is marked as it is walked.
template <>
struct Zipweave<base::LazyListF> : ZipweaveDefaults<base::LazyListF> {
  template <class A, class B>
  static base::LazyList<These<A, B>> align(const base::LazyList<A>& xs, const base::LazyList<B>& ys) {
    // Aligning is `alignWith` with the identity, so the two cannot disagree on length or on which
    // side a leftover element is marked.
    return alignWith([](const These<A, B>& t) { return t; }, xs, ys);
  }
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& h, const base::LazyList<A>& xs, const base::LazyList<B>& ys) {
    return detail::alignWithList(std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(h)), xs, ys);
  }
};
template <>
struct Align<base::LazyListF> {
  /// The empty list.
  template <class A>
  static base::LazyList<A> nil() {
    return {};
  }
};
/// The shorter list's positions.
template <>
struct Zip<base::LazyListF> : ZipDefaults<base::LazyListF> {
  template <class A, class B>
  static base::LazyList<std::pair<A, B>> zip(const base::LazyList<A>& xs, const base::LazyList<B>& ys) {
    return xs.zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, ys);
  }
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& h, const base::LazyList<A>& xs, const base::LazyList<B>& ys) {
    // Hands over a decayed temporary instead of the caller's object, since cells are worked out on
    // demand, after this call has ended.
    return xs.zipWith(std::decay_t<Fn>(std::forward<Fn>(h)), ys);
  }
};
/// The endless list of one value.
template <>
struct Repeat<base::LazyListF> {
  template <class A>
  static base::LazyList<std::decay_t<A>> repeat(A&& a) {
    return base::LazyList<std::decay_t<A>>::repeat(std::forward<A>(a));
  }
};
template <>
struct Unzip<base::LazyListF> : UnzipDefaults<base::LazyListF> {
  template <class Fn, class C>
  static auto unzipWith(Fn&& f, const base::LazyList<C>& xs) {
    return detail::unzipWithList(std::forward<Fn>(f), xs);
  }
  template <class A, class B>
  static std::pair<base::LazyList<A>, base::LazyList<B>> unzip(const base::LazyList<std::pair<A, B>>& xs) {
    // With the identity as function the pairs themselves form the shared list, and the two results
    // are its projections.
    return unzipWith([](const std::pair<A, B>& p) { return p; }, xs);
  }
};
// The body is empty: whatever this instance offers comes from the defaults. The same holds for the
// list and zip-list instances of this kind below.
template <>
struct ZipweaveWithIndex<base::LazyListF> : ZipweaveWithIndexDefaults<base::LazyListF> {};
template <>
struct ZipWithIndex<base::LazyListF> : ZipWithIndexDefaults<base::LazyListF> {};
template <>
struct RepeatWithIndex<base::LazyListF> : RepeatWithIndexDefaults<base::LazyListF> {
  /// `h 0, h 1, h 2, ...`, each computed as its cell is produced.
  template <class Fn>
  static auto irepeat(Fn h) {
    using C = base::Result<Fn&, const std::size_t&>;
    // `h` is moved into the closure, which keeps it alive for as long as cells can still be
    // produced. The lambda is not `mutable`, so `h` must be callable as a const object.
    return base::LazyList<C>::generate([h = std::move(h)](std::size_t k) { return h(k); });
  }
};

// ---------------------------------------------------------------------------
// Zip lists: the list operations on the wrapped lists

template <>
struct Zipweave<base::ZipListF> : ZipweaveDefaults<base::ZipListF> {
  template <class A, class B>
  static base::ZipList<These<A, B>> align(const base::ZipList<A>& xs, const base::ZipList<B>& ys) {
    return {Zipweave<base::LazyListF>::align(xs.getZipList, ys.getZipList)};
  }
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& h, const base::ZipList<A>& xs, const base::ZipList<B>& ys) {
    // `h` is forwarded once and ends up in the shared storage made by the list instance; nothing
    // is stored at this level.
    auto l = Zipweave<base::LazyListF>::alignWith(std::forward<Fn>(h), xs.getZipList, ys.getZipList);
    return base::ZipList<base::ElemOf<decltype(l)>>{std::move(l)};
  }
};
template <>
struct Align<base::ZipListF> {
  /// The empty zip list.
  template <class A>
  static base::ZipList<A> nil() {
    return {};
  }
};
template <>
struct Zip<base::ZipListF> : ZipDefaults<base::ZipListF> {
  template <class A, class B>
  static base::ZipList<std::pair<A, B>> zip(const base::ZipList<A>& xs, const base::ZipList<B>& ys) {
    return {Zip<base::LazyListF>::zip(xs.getZipList, ys.getZipList)};
  }
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& h, const base::ZipList<A>& xs, const base::ZipList<B>& ys) {
    auto l = Zip<base::LazyListF>::zipWith(std::forward<Fn>(h), xs.getZipList, ys.getZipList);
    return base::ZipList<base::ElemOf<decltype(l)>>{std::move(l)};
  }
};
template <>
struct Repeat<base::ZipListF> {
  template <class A>
  static base::ZipList<std::decay_t<A>> repeat(A&& a) {
    return {Repeat<base::LazyListF>::repeat(std::forward<A>(a))};
  }
};
template <>
struct Unzip<base::ZipListF> : UnzipDefaults<base::ZipListF> {
  template <class Fn, class C>
  static auto unzipWith(Fn&& f, const base::ZipList<C>& xs) {
    // The bindings name the two lists inside one local pair, so they can be moved into their
    // wrappers below. The halves still share the list of `f`'s results after the move.
    auto [a, b] = detail::unzipWithList(std::forward<Fn>(f), xs.getZipList);
    return std::make_pair(base::ZipList<base::ElemOf<decltype(a)>>{std::move(a)},
                          base::ZipList<base::ElemOf<decltype(b)>>{std::move(b)});
  }
  template <class A, class B>
  static std::pair<base::ZipList<A>, base::ZipList<B>> unzip(const base::ZipList<std::pair<A, B>>& xs) {
    return unzipWith([](const std::pair<A, B>& p) { return p; }, xs);
  }
};
template <>
struct ZipweaveWithIndex<base::ZipListF> : ZipweaveWithIndexDefaults<base::ZipListF> {};
template <>
struct ZipWithIndex<base::ZipListF> : ZipWithIndexDefaults<base::ZipListF> {};
template <>
struct RepeatWithIndex<base::ZipListF> : RepeatWithIndexDefaults<base::ZipListF> {
  template <class Fn>
  static auto irepeat(Fn h) {
    auto l = RepeatWithIndex<base::LazyListF>::irepeat(std::move(h));
    return base::ZipList<base::ElemOf<decltype(l)>>{std::move(l)};
  }
};

// ---------------------------------------------------------------------------
// Non-empty lists (strict)

template <>
struct Zipweave<base::NonEmptyF> : ZipweaveDefaults<base::NonEmptyF> {
  template <class A, class B>
  static base::NonEmpty<These<A, B>> align(const base::NonEmpty<A>& xs, const base::NonEmpty<B>& ys) {
    // Both heads exist, so the first position is a `these` and the result cannot be empty; only
    // the tails can differ in length. Lists of 3 and 1 elements give `these`, `This`, `This`.
    return base::NonEmpty<These<A, B>>(These<A, B>::these(xs.head(), ys.head()),
                                       detail::alignVectors(xs.tail(), ys.tail()));
  }
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& h, const base::NonEmpty<A>& xs, const base::NonEmpty<B>& ys) {
    // Builds the complete list of `These` values first and then maps `h` over it, so an
    // intermediate list as long as the longer input exists for a moment.
    return align(xs, ys).map(h);
  }
};
template <>
struct Zip<base::NonEmptyF> : ZipDefaults<base::NonEmptyF> {
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& h, const base::NonEmpty<A>& xs, const base::NonEmpty<B>& ys) {
    using C = base::Result<Fn&, const A&, const B&>;
    // Only the tails are measured, as the heads pair up regardless. Tails of 4 and 2 give `n` = 2
    // and a result of 3 elements; if either tail is empty the result is just the head.
    const std::size_t n = std::min(xs.tail().size(), ys.tail().size());
    std::vector<C> rest;
    rest.reserve(n);
    // The tail is combined before the head, so the first call of `h` is not for the first
    // position. This matters only to a function with side effects.
    for (std::size_t i = 0; i < n; ++i) rest.push_back(h(xs.tail()[i], ys.tail()[i]));
    return base::NonEmpty<C>(h(xs.head(), ys.head()), std::move(rest));
  }
  template <class A, class B>
  static base::NonEmpty<std::pair<A, B>> zip(const base::NonEmpty<A>& xs, const base::NonEmpty<B>& ys) {
    return zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, xs, ys);
  }
};
template <>
struct Unzip<base::NonEmptyF> : UnzipDefaults<base::NonEmptyF> {
  template <class Fn, class C>
  static auto unzipWith(Fn&& f, const base::NonEmpty<C>& xs) {
    // `f` runs in this single pass, and both results are then projected from the finished `ps`, as
    // `unzipWithList` does for lists.
    auto ps = xs.map(f);
    using P = base::ElemOf<decltype(ps)>;
    return std::make_pair(ps.map([](const P& p) { return p.first; }), ps.map([](const P& p) { return p.second; }));
  }
  template <class A, class B>
  static std::pair<base::NonEmpty<A>, base::NonEmpty<B>> unzip(const base::NonEmpty<std::pair<A, B>>& xs) {
    return unzipWith([](const std::pair<A, B>& p) { return p; }, xs);
  }
};
template <>
struct ZipweaveWithIndex<base::NonEmptyF> : ZipweaveWithIndexDefaults<base::NonEmptyF> {};
template <>
struct ZipWithIndex<base::NonEmptyF> : ZipWithIndexDefaults<base::NonEmptyF> {};

// ---------------------------------------------------------------------------
// Rose trees (strict): positions are paths; aligned as shape union, zipped as intersection

/// `repeat x` for rose trees: the cyclic tree whose root holds x and every child of which is
/// that same tree, unbounded in depth and breadth, in constant space. A strict `base::Tree`
/// cannot hold it, so it is its own type; it zips with any tree (either side), giving that
/// tree's shape, and with another repeated tree, giving a repeated tree.
template <class A>
struct TreeRepeat {
  // The one stored value stands for the label at every path; `child` ignores its index and returns
  // the same object, so going down neither allocates nor ends.
  A rootLabel;
  /// Every child is the tree itself.
  const TreeRepeat& child(std::size_t) const noexcept { return *this; }
};

template <>
struct Zipweave<base::TreeF> : ZipweaveDefaults<base::TreeF> {
  // Every frame on the stack names two input nodes at the same path and the output node for that
  // path, whose label is already set and whose children are still to be made. An explicit stack
  // replaces recursion, so the depth of the shared part does not use up the call stack.
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& h, const base::Tree<A>& s, const base::Tree<B>& t) {
    using T = These<A, B>;
    using C = base::Result<Fn&, const T&>;
    base::Tree<C> out(h(T::these(s.rootLabel, t.rootLabel)));
    struct Frame {
      const base::Tree<A>* a;
      const base::Tree<B>* b;
      base::Tree<C>* o;
    };
    // The frames hold plain pointers and own nothing: the inputs outlive the call, and `out` stays
    // in place until the loop has finished.
    std::vector<Frame> work{{&s, &t, &out}};
    while (!work.empty()) {
      // The frame is copied before the pop, which destroys the stack's own copy; the later pushes
      // may also move the stack's storage.
      Frame f = work.back();
      work.pop_back();
      const auto& as = f.a->subForest;
      const auto& bs = f.b->subForest;
      const std::size_t both = std::min(as.size(), bs.size());
      auto& os = f.o->subForest;
      os.reserve(std::max(as.size(), bs.size()));
      // Only the labels of paired children are set here; their own children are filled when their
      // frame is popped.
      for (std::size_t i = 0; i < both; ++i) os.emplace_back(h(T::these(as[i].rootLabel, bs[i].rootLabel)));
      // A subtree present on one side has no partner further down, so it is mapped whole and needs
      // no frame. With 3 children against 1, child 0 is paired and children 1 and 2 become `This`
      // throughout.
      for (std::size_t i = both; i < as.size(); ++i)
        os.push_back(as[i].map([&h](const A& x) { return h(T::This(x)); }));
      for (std::size_t i = both; i < bs.size(); ++i)
        os.push_back(bs[i].map([&h](const B& y) { return h(T::That(y)); }));
      // The frames are pushed only after `os` has all its children. Growing the vector later could
      // move its elements and leave the stored `o` pointers dangling. The last child is handled
      // first, which changes the order of the calls to `h` but not the result, as each frame knows
      // its own output node.
      for (std::size_t i = 0; i < both; ++i) work.push_back({&as[i], &bs[i], &os[i]});
    }
    return out;
  }
  template <class A, class B>
  static base::Tree<These<A, B>> align(const base::Tree<A>& s, const base::Tree<B>& t) {
    return alignWith([](const These<A, B>& x) { return x; }, s, t);
  }
};
template <>
struct Zip<base::TreeF> : ZipDefaults<base::TreeF> {
  // The same stack walk as `alignWith`, but limited to paths found in both trees. A child without
  // a partner is dropped with everything below it, and `h` is not called for it: 3 children
  // against 1 leave a single child.
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& h, const base::Tree<A>& s, const base::Tree<B>& t) {
    using C = base::Result<Fn&, const A&, const B&>;
    base::Tree<C> out(h(s.rootLabel, t.rootLabel));
    struct Frame {
      const base::Tree<A>* a;
      const base::Tree<B>* b;
      base::Tree<C>* o;
    };
    std::vector<Frame> work{{&s, &t, &out}};
    while (!work.empty()) {
      Frame f = work.back();
      work.pop_back();
      const auto& as = f.a->subForest;
      const auto& bs = f.b->subForest;
      const std::size_t both = std::min(as.size(), bs.size());
      auto& os = f.o->subForest;
      os.reserve(both);
      for (std::size_t i = 0; i < both; ++i) os.emplace_back(h(as[i].rootLabel, bs[i].rootLabel));
      // A second loop, again so that the pointers into `os` are taken once it has stopped growing.
      for (std::size_t i = 0; i < both; ++i) work.push_back({&as[i], &bs[i], &os[i]});
    }
    return out;
  }
  template <class A, class B>
  static base::Tree<std::pair<A, B>> zip(const base::Tree<A>& s, const base::Tree<B>& t) {
    return zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, s, t);
  }
  // With `repeat y`: every position of the other tree, paired with y.
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& h, const base::Tree<A>& s, const TreeRepeat<B>& t) {
    // Capturing `h` and the label by reference is enough because the tree is strict: the map has
    // finished before this call returns. The result has the shape of `s`, however large, since a
    // repeated tree has a node at every path.
    return s.map([&h, &y = t.rootLabel](const A& x) { return h(x, y); });
  }
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& h, const TreeRepeat<A>& s, const base::Tree<B>& t) {
    // The repeated value stays the first argument of `h`, so functions that are not symmetric keep
    // their sides.
    return t.map([&h, &x = s.rootLabel](const B& y) { return h(x, y); });
  }
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& h, const TreeRepeat<A>& s, const TreeRepeat<B>& t) {
    // `h` runs once, and its result stands for all positions of the new repeated tree.
    return TreeRepeat<std::decay_t<base::Result<Fn&, const A&, const B&>>>{h(s.rootLabel, t.rootLabel)};
  }
  template <class A, class B>
  static base::Tree<std::pair<A, B>> zip(const base::Tree<A>& s, const TreeRepeat<B>& t) {
    return zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, s, t);
  }
  template <class A, class B>
  static base::Tree<std::pair<A, B>> zip(const TreeRepeat<A>& s, const base::Tree<B>& t) {
    return zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, s, t);
  }
  template <class A, class B>
  static TreeRepeat<std::pair<A, B>> zip(const TreeRepeat<A>& s, const TreeRepeat<B>& t) {
    return {std::pair<A, B>(s.rootLabel, t.rootLabel)};
  }
};
template <>
struct Repeat<base::TreeF> {
  template <class A>
  static TreeRepeat<std::decay_t<A>> repeat(A&& a) {
    // The result is a `TreeRepeat`, not a `base::Tree`, so code written for a strict tree must
    // first zip it with one to get a finite shape.
    return {std::forward<A>(a)};
  }
};
template <>
struct Unzip<base::TreeF> : UnzipDefaults<base::TreeF> {
  template <class Fn, class C>
  static auto unzipWith(Fn&& f, const base::Tree<C>& t) {
    // `f` is applied once per node here; the two trees returned are projections of `ps` and have
    // the shape of `t`.
    auto ps = t.map(f);
    using P = base::ElemOf<decltype(ps)>;
    return std::make_pair(ps.map([](const P& p) { return p.first; }), ps.map([](const P& p) { return p.second; }));
  }
  template <class A, class B>
  static std::pair<base::Tree<A>, base::Tree<B>> unzip(const base::Tree<std::pair<A, B>>& t) {
    return unzipWith([](const std::pair<A, B>& p) { return p; }, t);
  }
};

// ---------------------------------------------------------------------------
// Optional values: at most one position

template <>
struct Zipweave<base::OptionalF> : ZipweaveDefaults<base::OptionalF> {
  template <class A, class B>
  static std::optional<These<A, B>> align(const std::optional<A>& x, const std::optional<B>& y) {
    using T = These<A, B>;
    // The case with both values has to come first: the tests below look at one side only and would
    // otherwise drop the other value.
    if (x && y) return T::these(*x, *y);
    if (x) return T::This(*x);
    if (y) return T::That(*y);
    return std::nullopt;
  }
};
template <>
struct Align<base::OptionalF> {
  /// Nothing.
  template <class A>
  static std::optional<A> nil() {
    return std::nullopt;
  }
};
template <>
struct Unalign<base::OptionalF> : UnalignDefaults<base::OptionalF> {
  template <class A, class B>
  static std::pair<std::optional<A>, std::optional<B>> unalign(const std::optional<These<A, B>>& x) {
    // No value gives a pair of two empty optionals, not an empty result as a whole.
    if (!x) return {};
    return {base::justHere(*x), base::justThere(*x)};
  }
};
template <>
struct Zip<base::OptionalF> : ZipDefaults<base::OptionalF> {
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& h, const std::optional<A>& x, const std::optional<B>& y)
      -> std::optional<base::Result<Fn&, const A&, const B&>> {
    // `h` is called only when both values are present; if either is missing, it does not run and
    // the result is empty.
    if (x && y) return h(*x, *y);
    return std::nullopt;
  }
};
template <>
struct Repeat<base::OptionalF> {
  template <class A>
  static std::optional<std::decay_t<A>> repeat(A&& a) {
    // The result holds a value in every case, so zipping with it keeps the other optional's
    // presence or absence.
    return std::forward<A>(a);
  }
};
template <>
struct Unzip<base::OptionalF> : UnzipDefaults<base::OptionalF> {
  template <class A, class B>
  static std::pair<std::optional<A>, std::optional<B>> unzip(const std::optional<std::pair<A, B>>& x) {
    // The two sides are present or absent together: an empty input gives two empty optionals, a
    // pair gives two filled ones.
    if (!x) return {};
    return {x->first, x->second};
  }
};

}  // namespace zipweave

namespace base {
/// A repeated tree counts as a tree for the calls that find the instance from their arguments.
template <class A>
struct TagTraits<zipweave::TreeRepeat<A>> {
  using tag = TreeF;
  using elem = A;
};
}  // namespace base
