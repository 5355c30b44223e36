#pragma once
// LazyList<T>: an immutable list of cons cells whose tails are Lazy, so lists may be endless and
// are produced only as far as they are walked.
//
//   auto nats = LazyList<int>::iterate([](int n) { return n + 1; }, 0);   // 0,1,2,... endless
//   nats.take(3).toVector();                                            // {0,1,2}
//   auto xs = LazyList<int>::cons(1, [] { return LazyList<int>::fromVector({2, 3}); });
//   for (int x : xs) ...                                                 // walks, forcing tails
//
// A LazyList value is always a cell (nil or head + lazy tail); the elements are strict values.
// Operations that return lists (take, map, filter, append, zipWith, iterate, ...) build their
// result lazily, one cell per demand of a tail; the walking operations (drop, foldl, toVector,
// length, ==) are loops. Copies are cheap (shared cells). A long chain of cells is destroyed in
// a loop, never by recursion, so lists of any length are safe to drop. Cells made at once from
// values (fromVector, fromFunction) share page-sized blocks instead of an allocation each.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/lazy.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"

namespace base {

namespace detail {
/// The cells a list makes at once from values are placed in blocks of this size, aligned to it,
/// so that a cell finds its block's count of live cells from its own address.
inline constexpr std::size_t kListBlock = 4096;
struct ListBlock {
  std::atomic<std::uint32_t> live;
};
/// A block from this thread's few spare ones, or a new one.
FAMILY_EXPORT void* allocListBlock();
/// Gives back a block whose cells are all gone (kept as a spare when this thread has room).
FAMILY_EXPORT void freeListBlock(void* block) noexcept;
/// Ends the use of the block that holds the cell at p, which has just been destroyed.
FAMILY_EXPORT void releaseListBlockOf(void* p) noexcept;
}  // namespace detail

/// A list whose tail is computed on demand: endless lists are allowed and long ones are freed
/// without recursion.
template <class T>
class LazyList {
 public:
  using value_type = T;
  using LazyTail = Lazy<LazyList>;

  /// The empty list.
  LazyList() noexcept = default;
  static LazyList nil() noexcept { return LazyList(); }

  /// `head : tail` with a deferred tail.
  static LazyList cons(T head, LazyTail tail) {
    return LazyList(new Node(std::move(head), std::move(tail), Node::Alone));
  }
  /// `head : tail` with the tail computed by f() on first demand (f returns a LazyList).
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, LazyTail> && !std::is_same_v<std::remove_cvref_t<F>, LazyList> &&
           std::is_invocable_v<std::decay_t<F>&> &&
           std::is_convertible_v<std::invoke_result_t<std::decay_t<F>&>, LazyList>) static LazyList
      cons(T head, F&& f) {
    using Fn = std::decay_t<F>;
    if constexpr (std::is_same_v<std::invoke_result_t<Fn&>, LazyList>) {
      return joined<detail::ThunkCell<LazyList, Fn>>(std::move(head), Fn(std::forward<F>(f)));
    } else {
      auto g = [fn = Fn(std::forward<F>(f))]() mutable -> LazyList { return std::invoke(fn); };
      return joined<detail::ThunkCell<LazyList, decltype(g)>>(std::move(head), std::move(g));
    }
  }
  /// `head : tail` with an evaluated tail.
  static LazyList cons(T head, LazyList tail) {
    return joined<detail::ReadyCell<LazyList>>(std::move(head), std::move(tail));
  }

  static LazyList singleton(T x) { return cons(std::move(x), LazyList()); }

  /// get(0), get(1), ..., get(n - 1), then rest: the n cells are made now, from the back, many to
  /// an allocation. get(i) returns a T or something a T is made from.
  template <class Get>
  static LazyList fromFunction(std::size_t n, Get&& get, LazyTail rest) {
    if (n == 0) return rest.force();
    // From the back, a block at a time; a run too short to fill half a block (a short list, or
    // the front of a long one) takes an allocation a cell, so that a block never holds more than
    // twice the memory its cells need.
    std::size_t to = n;
    LazyTail* end = &rest;
    LazyList acc;
    if constexpr (kPerBlock >= 2) {
      while (to > 0 && to >= kPerBlock / 2) {
        const std::size_t from = to > kPerBlock ? to - kPerBlock : 0;
        acc = blockOf(from, to, get, end, std::move(acc));
        end = nullptr;
        to = from;
      }
    }
    if (to > 0 && end) {
      acc = cons(T(get(to - 1)), std::move(*end));
      --to;
    }
    for (; to > 0; --to) acc = cons(T(get(to - 1)), std::move(acc));
    return acc;
  }

  /// The elements of a range, in order (built at once, from the back).
  template <class It>
  static LazyList fromRange(It first, It last) {
    if constexpr (std::is_base_of_v<std::random_access_iterator_tag,
                                    typename std::iterator_traits<It>::iterator_category>) {
      return fromFunction(
          std::size_t(last - first), [first](std::size_t i) -> decltype(auto) { return first[i]; },
          LazyTail::ready(LazyList()));
    } else {
      std::vector<T> tmp(first, last);
      return fromVector(std::move(tmp));
    }
  }
  static LazyList fromVector(const std::vector<T>& v) {
    return fromFunction(
        v.size(), [&v](std::size_t i) -> const T& { return v[i]; }, LazyTail::ready(LazyList()));
  }
  static LazyList fromVector(std::vector<T>&& v) {
    return fromFunction(
        v.size(), [&v](std::size_t i) -> T&& { return std::move(v[i]); }, LazyTail::ready(LazyList()));
  }
  static LazyList of(std::initializer_list<T> xs) { return fromRange(xs.begin(), xs.end()); }

  /// `iterate f x`: x, f x, f (f x), ... (endless).
  template <class F>
  static LazyList iterate(F f, T x) {
    return iterateImpl(std::make_shared<F>(std::move(f)), std::move(x));
  }
  /// `repeat x`: x, x, x, ... (endless; cells are made as walked).
  static LazyList repeat(T x) {
    return iterate([](const T& y) { return y; }, std::move(x));
  }
  /// `replicate n x`.
  static LazyList replicate(std::size_t n, T x) { return repeat(std::move(x)).take(n); }
  /// f(0), f(1), f(2), ... (endless); f takes a std::size_t index.
  template <class F>
  static LazyList generate(F f) {
    return generateImpl(std::make_shared<F>(std::move(f)), 0);
  }
  /// `unfoldr f s`: while f(s) gives (x, s'), x then the unfolding of s'. f returns
  /// std::optional<std::pair<T, S>>.
  template <class F, class S>
  static LazyList unfoldr(F f, S seed) {
    return unfoldrImpl(std::make_shared<F>(std::move(f)), std::move(seed));
  }

  LazyList(const LazyList& o) noexcept : node_(o.node_) {
    if (node_) node_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  LazyList(LazyList&& o) noexcept : node_(std::exchange(o.node_, nullptr)) {}
  LazyList& operator=(LazyList&& o) noexcept {
    LazyList old(std::move(o));
    std::swap(node_, old.node_);
    return *this;  // the old cells die in old's destructor, in a loop
  }
  LazyList& operator=(const LazyList& o) noexcept {
    // `xs = xs.tail()` on cells nobody else holds: the next cell is taken out of the tail, which
    // is about to die, instead of being shared and then let go (two atomic steps a cell).
    if (node_ && node_->refs.load(std::memory_order_acquire) == 1) {
      if (LazyList* next = node_->tail.uniqueValue(); next == &o) {
        releaseChain(std::exchange(node_, std::exchange(next->node_, nullptr)));
        return *this;
      }
    }
    LazyList copy(o);
    std::swap(node_, copy.node_);
    return *this;
  }
  ~LazyList() {
    if (node_) releaseChain(node_);
  }

  bool isNil() const noexcept { return node_ == nullptr; }
  bool empty() const noexcept { return node_ == nullptr; }
  explicit operator bool() const noexcept { return node_ != nullptr; }

  /// The first element; raises ErrorCall "Prelude.head: empty list" on nil.
  const T& head() const {
    if (!node_) error("Prelude.head: empty list");
    return node_->head;
  }
  /// The rest, forcing the tail; raises ErrorCall "Prelude.tail: empty list" on nil.
  const LazyList& tail() const {
    if (!node_) error("Prelude.tail: empty list");
    return node_->tail.force();
  }
  /// The rest, not forced.
  const LazyTail& tailLazy() const {
    if (!node_) error("Prelude.tail: empty list");
    return node_->tail;
  }
  /// (head, tail) or nothing for nil.
  std::optional<std::pair<T, LazyList>> uncons() const {
    if (!node_) return std::nullopt;
    return std::make_pair(node_->head, node_->tail.force());
  }

  /// The first n elements (lazy: works on endless lists).
  LazyList take(std::size_t n) const {
    if (n == 0 || !node_) return LazyList();
    if (n == 1) return singleton(node_->head);
    return cons(node_->head, [t = node_->tail, n] { return t.force().take(n - 1); });
  }
  /// The list without its first n elements. Walks (forces) n tails now.
  LazyList drop(std::size_t n) const {
    const LazyList* p = this;
    for (; n > 0 && p->node_; --n) p = &p->node_->tail.force();
    return *p;
  }
  /// The longest prefix whose elements satisfy pred (lazy).
  template <class P>
  LazyList takeWhile(P pred) const {
    return takeWhileImpl(*this, std::make_shared<P>(std::move(pred)));
  }
  /// The rest after the longest prefix that satisfies pred (walks now).
  template <class P>
  LazyList dropWhile(P pred) const {
    const LazyList* p = this;
    while (p->node_ && std::invoke(pred, p->node_->head)) p = &p->node_->tail.force();
    return *p;
  }

  /// f over every element (lazy; f runs when a cell is produced).
  template <class F>
  auto map(F f) const -> LazyList<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    return mapImpl(*this, std::make_shared<F>(std::move(f)));
  }
  /// The elements that satisfy pred (lazy; producing a cell skips the others in a loop).
  template <class P>
  LazyList filter(P pred) const {
    return filterImpl(*this, std::make_shared<P>(std::move(pred)));
  }
  /// `xs ++ ys` (lazy).
  LazyList append(LazyList ys) const { return appendImpl(*this, LazyTail::ready(std::move(ys))); }
  /// `xs ++ ys` with ys deferred until xs is exhausted.
  LazyList append(LazyTail ys) const { return appendImpl(*this, std::move(ys)); }
  /// f applied pairwise, as long as the shorter list (lazy).
  template <class U, class F>
  auto zipWith(F f, const LazyList<U>& ys) const
      -> LazyList<std::decay_t<std::invoke_result_t<F&, const T&, const U&>>> {
    return zipWithImpl(*this, ys, std::make_shared<F>(std::move(f)));
  }

  /// Left fold, in a loop: f(...f(f(z, x0), x1)..., xn).
  template <class Acc, class F>
  Acc foldl(F f, Acc z) const {
    for (const LazyList* p = this; p->node_; p = &p->node_->tail.force())
      z = std::invoke(f, std::move(z), p->node_->head);
    return z;
  }
  /// The number of elements (walks the whole list).
  std::size_t length() const {
    std::size_t n = 0;
    for (const LazyList* p = this; p->node_; p = &p->node_->tail.force()) ++n;
    return n;
  }
  /// All elements (walks the whole list).
  std::vector<T> toVector() const {
    std::vector<T> out;
    for (const LazyList* p = this; p->node_; p = &p->node_->tail.force()) out.push_back(p->node_->head);
    return out;
  }

  /// Input iteration; ++ forces the next tail. Compare with end() (std::default_sentinel).
  class iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using pointer = const T*;
    using iterator_category = std::input_iterator_tag;
    using iterator_concept = std::input_iterator_tag;

    iterator() noexcept = default;
    explicit iterator(LazyList l) noexcept : anchor_(std::move(l)) {}
    iterator(const iterator& o) noexcept : anchor_(o.anchor_), pos_(o.pos_ == &o.anchor_ ? &anchor_ : o.pos_) {}
    iterator& operator=(const iterator& o) noexcept {
      if (this != &o) {
        anchor_ = o.anchor_;
        pos_ = o.pos_ == &o.anchor_ ? &anchor_ : o.pos_;
      }
      return *this;
    }
    iterator(iterator&& o) noexcept
        : anchor_(std::move(o.anchor_)), pos_(o.pos_ == &o.anchor_ ? &anchor_ : std::exchange(o.pos_, &o.anchor_)) {}
    iterator& operator=(iterator&& o) noexcept {
      if (this != &o) {
        const bool atAnchor = o.pos_ == &o.anchor_;
        anchor_ = std::move(o.anchor_);
        pos_ = atAnchor ? &anchor_ : std::exchange(o.pos_, &o.anchor_);
      }
      return *this;
    }
    const T& operator*() const { return pos_->node_->head; }
    const T* operator->() const { return &pos_->node_->head; }
    iterator& operator++() {
      const LazyList& next = pos_->node_->tail.force();
      // Cells passed that nobody else holds are let go now; while someone else holds them, the
      // walk moves on without touching a count.
      if (anchor_.node_->refs.load(std::memory_order_acquire) == 1) {
        Node* to = next.node_;
        while (anchor_.node_ != to) anchor_ = anchor_.node_->tail.force();
        pos_ = &anchor_;
      } else {
        pos_ = &next;
      }
      return *this;
    }
    void operator++(int) { ++*this; }
    /// The list from this position on.
    const LazyList& rest() const noexcept { return *pos_; }
    friend bool operator==(const iterator& it, std::default_sentinel_t) noexcept { return it.pos_->isNil(); }
    friend bool operator==(const iterator& a, const iterator& b) noexcept { return a.cell() == b.cell(); }

   private:
    // A friend of the iterator is none of the list's: it reaches the cell through a member.
    const void* cell() const noexcept { return pos_->node_; }
    // anchor_ keeps alive every cell from itself to pos_, the current one.
    LazyList anchor_;
    const LazyList* pos_ = &anchor_;
  };
  using const_iterator = iterator;
  iterator begin() const { return iterator(*this); }
  std::default_sentinel_t end() const noexcept { return std::default_sentinel; }

  /// Element-wise equality (walks until a difference or the end).
  friend bool operator==(const LazyList& a, const LazyList& b) requires std::equality_comparable<T> {
    const LazyList* p = &a;
    const LazyList* q = &b;
    while (p->node_ && q->node_) {
      if (p->node_ == q->node_) return true;  // shared rest
      if (!(p->node_->head == q->node_->head)) return false;
      p = &p->node_->tail.force();
      q = &q->node_->tail.force();
    }
    return p->node_ == q->node_;
  }
  /// Lexicographic order (a proper prefix is less).
  friend auto operator<=>(const LazyList& a, const LazyList& b) requires requires(const T& x) {
    detail::synthThreeWay(x, x);
  }
  {
    using Cat = detail::SynthThreeWayResult<T>;
    const LazyList* p = &a;
    const LazyList* q = &b;
    while (p->node_ && q->node_) {
      if (p->node_ == q->node_) return Cat(std::strong_ordering::equal);
      auto c = detail::synthThreeWay(p->node_->head, q->node_->head);
      if (c != 0) return Cat(c);
      p = &p->node_->tail.force();
      q = &q->node_->tail.force();
    }
    return Cat((p->node_ != nullptr) <=> (q->node_ != nullptr));
  }

 private:
  template <class U>
  friend class LazyList;

  struct Node {
    /// Where the cell was allocated: alone, inside its tail's cell (Joined), or in a block.
    enum Where : std::uint8_t { Alone, InTail, InBlock };
    Node(T h, LazyTail t, Where w) : where(w), head(std::move(h)), tail(std::move(t)) {}
    std::atomic<std::uint32_t> refs{1};
    Where where;
    T head;
    LazyTail tail;
  };

  // A tail cell with the list cell in front of it allocated inside it, so that a cell costs one
  // allocation. The list cell holds a handle on its tail: the block lives until that handle and
  // every copy of it are gone, while the list cell itself ends (its head destroyed) as soon as its
  // own count drops.
  // In a block (InBlock), the pair's memory goes back to the block instead.
  template <class Cell, bool InBlock = false>
  class Joined final : public Cell {
   public:
    template <class... A>
    explicit Joined(A&&... a) : Cell(std::forward<A>(a)...) {}
    void* nodeStorage() noexcept { return &node_; }

   protected:
    void destroy() noexcept override {
      if constexpr (InBlock) {
        this->~Joined();
        detail::releaseListBlockOf(this);
      } else {
        delete this;
      }
    }

   private:
    alignas(Node) unsigned char node_[sizeof(Node)];
  };

  template <class Cell, class... A>
  static LazyList joined(T head, A&&... a) {
    auto* c = new Joined<Cell>(std::forward<A>(a)...);
    void* at = c->nodeStorage();
    // The handle takes the cell's first count; should the head's move throw, it frees the block.
    LazyTail tail(static_cast<detail::LazyCell<LazyList>*>(c));
    return LazyList(::new (at) Node(std::move(head), std::move(tail), Node::InTail));
  }

  // A block holds cells whose tails are the next cell, each a Joined pair in one slot; the last
  // slot may hold a lone cell whose tail is the list given after them.
  using BlockPair = Joined<detail::ReadyCell<LazyList>, true>;
  static constexpr std::size_t kSlot =
      (sizeof(BlockPair) + alignof(BlockPair) - 1) / alignof(BlockPair) * alignof(BlockPair);
  static constexpr std::size_t kHead = alignof(BlockPair) > 16 ? alignof(BlockPair) : 16;
  static constexpr std::size_t kPerBlock = alignof(BlockPair) > detail::kListBlock / 4
                                               ? 0
                                               : (detail::kListBlock - kHead) / kSlot;

  // Cells for get(from) ... get(to - 1) in one block, followed by *end when given (then the last
  // is a lone cell) or else by next. The block's count starts with a hold of the builder's own,
  // and each slot adds one before its cell is made: a cell that fails half-way gives its one back
  // as it dies, like every cell made before it.
  template <class Get>
  static LazyList blockOf(std::size_t from, std::size_t to, Get& get, LazyTail* end, LazyList next) {
    auto* base = static_cast<unsigned char*>(detail::allocListBlock());
    auto* block = ::new (base) detail::ListBlock{{1}};
    auto slot = [base](std::size_t k) { return base + kHead + k * kSlot; };
    // Nobody else sees the block yet: its count changes only on this thread.
    auto add = [block](std::uint32_t d) {
      block->live.store(block->live.load(std::memory_order_relaxed) + d, std::memory_order_relaxed);
    };
    std::size_t k = to - from;  // slots still to fill, from the back
    try {
      if (end) {
        --k;
        T x(get(to - 1));
        add(1);
        try {
          next = LazyList(::new (slot(k)) Node(std::move(x), std::move(*end), Node::InBlock));
        } catch (...) {
          add(std::uint32_t(-1));
          throw;
        }
      }
      while (k > 0) {
        --k;
        T x(get(from + k));
        add(1);
        auto* c = ::new (slot(k)) BlockPair(std::move(next));
        LazyTail tail(static_cast<detail::LazyCell<LazyList>*>(c));
        next = LazyList(::new (c->nodeStorage()) Node(std::move(x), std::move(tail), Node::InTail));
      }
    } catch (...) {
      next = LazyList();
      detail::releaseListBlockOf(base);
      throw;
    }
    add(std::uint32_t(-1));  // at least one cell is left
    return next;
  }

  // Ends a list cell whose count has dropped to zero.
  static void freeNode(Node* n) noexcept {
    switch (n->where) {
      case Node::Alone:
        delete n;
        return;
      case Node::InTail: {
        LazyTail keep = std::move(n->tail);  // the block must outlive the cell's destructor
        n->~Node();
        return;
      }
      case Node::InBlock:
        n->~Node();
        detail::releaseListBlockOf(n);
        return;
    }
  }

  explicit LazyList(Node* n) noexcept : node_(n) {}

  // Drops one reference to n; when it was the last, frees the chain behind it in a loop for as
  // long as each next cell is evaluated and owned only by the cell being freed.
  static void releaseChain(Node* n) noexcept {
    while (n) {
      if (n->refs.load(std::memory_order_acquire) != 1 && n->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
      LazyTail tail = std::move(n->tail);
      freeNode(n);  // the head goes; the tail was moved out
      n = nullptr;
      if (LazyList* next = tail.uniqueValue()) n = std::exchange(next->node_, nullptr);
      // tail dies here: an emptied list, or a shared/unevaluated cell whose own
      // destruction is bounded (a thunk's captured lists free themselves the same way)
    }
  }

  // The thunks hand their function on to the next cell by move once it has been called (a thunk
  // interrupted inside f is run again, so nothing is moved before f returns).
  template <class F>
  static LazyList iterateImpl(std::shared_ptr<F> f, T x) {
    T first = x;
    return cons(std::move(first), [f = std::move(f), x = std::move(x)]() mutable {
      T y = std::invoke(*f, x);
      return iterateImpl(std::move(f), std::move(y));
    });
  }
  template <class F>
  static LazyList generateImpl(std::shared_ptr<F> f, std::size_t i) {
    T y = std::invoke(*f, i);
    return cons(std::move(y), [f = std::move(f), i]() mutable { return generateImpl(std::move(f), i + 1); });
  }
  template <class F, class S>
  static LazyList unfoldrImpl(std::shared_ptr<F> f, S seed) {
    auto r = std::invoke(*f, std::move(seed));
    if (!r) return LazyList();
    auto next = std::move(r->second);
    return cons(std::move(r->first), [f, s = std::move(next)] { return unfoldrImpl(f, s); });
  }
  template <class P>
  static LazyList takeWhileImpl(const LazyList& xs, std::shared_ptr<P> pred) {
    if (!xs.node_ || !std::invoke(*pred, xs.node_->head)) return LazyList();
    return cons(xs.node_->head, [t = xs.node_->tail, pred] { return takeWhileImpl(t.force(), pred); });
  }
  template <class F>
  static auto mapImpl(const LazyList& xs, std::shared_ptr<F> f)
      -> LazyList<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    if (!xs.node_) return LazyList<U>();
    return LazyList<U>::cons(std::invoke(*f, xs.node_->head),
                             [t = xs.node_->tail, f] { return mapImpl(t.force(), f); });
  }
  template <class P>
  static LazyList filterImpl(const LazyList& xs, std::shared_ptr<P> pred) {
    const LazyList* p = &xs;
    while (p->node_ && !std::invoke(*pred, p->node_->head)) p = &p->node_->tail.force();
    if (!p->node_) return LazyList();
    return cons(p->node_->head, [t = p->node_->tail, pred] { return filterImpl(t.force(), pred); });
  }
  static LazyList appendImpl(const LazyList& xs, LazyTail ys) {
    if (!xs.node_) return ys.force();
    return cons(xs.node_->head, [t = xs.node_->tail, ys = std::move(ys)] { return appendImpl(t.force(), ys); });
  }
  template <class U, class F>
  static auto zipWithImpl(const LazyList& xs, const LazyList<U>& ys, std::shared_ptr<F> f)
      -> LazyList<std::decay_t<std::invoke_result_t<F&, const T&, const U&>>> {
    using V = std::decay_t<std::invoke_result_t<F&, const T&, const U&>>;
    if (!xs.node_ || !ys.node_) return LazyList<V>();
    return LazyList<V>::cons(
        std::invoke(*f, xs.node_->head, ys.node_->head),
        [a = xs.node_->tail, b = ys.node_->tail, f] { return zipWithImpl(a.force(), b.force(), f); });
  }

  Node* node_ = nullptr;
};

/// A (finite) lazy list shows as a list: `[1,2,3]` (a list of characters as a string).
template <IsShow T>
struct Show<LazyList<T>> {
  static void showsPrec(int, const LazyList<T>& xs, std::string& out) {
    std::vector<T> v = xs.toVector();
    showListOf<T>(out, v.begin(), v.end());
  }
};

}  // namespace base
