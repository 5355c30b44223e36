#pragma once
// LazyList<T>: an immutable list of cons cells whose tails are Lazy, so lists may be endless and
// are produced only as far as they are walked.
//
// Example:
//   auto nats = base::LazyList<int>::iterate([](int n) { return n + 1; }, 0);   // 0,1,2,... endless
//   std::vector<int> first = nats.take(3).toVector();                         // {0,1,2}
//   auto xs = base::LazyList<int>::cons(1, [] { return base::LazyList<int>::fromVector({2, 3}); });
//   int sum = 0;
//   for (int x : xs) sum += x;                                                // walks, forcing tails
//
// A LazyList value is always a cell (nil or head + tail); the elements are strict values. A tail
// that is a value from the start (cons of a list, fromVector) is a plain link, read without a
// call; a deferred one is a Lazy, forced once, on first demand.
// Operations that return lists (take, map, filter, append, zipWith, iterate, ...) build their
// result lazily, one cell per demand of a tail; the walking operations (drop, foldl, toVector,
// length, ==) are loops. Copies are cheap (shared cells). A long chain of cells is destroyed in
// a loop, never by recursion, so lists of any length are safe to drop. Cells made at once from
// values (fromVector, fromFunction) share page-sized blocks instead of an allocation each; cells
// made one at a time reuse the ones their thread freed last (a few KiB of them a thread).
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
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
  /// How many cells the block was made with, front to back, each the rest of the one before.
  std::uint16_t cells;
  /// Set once a cell of the block has had a second holder (kept only for elements without a
  /// destructor). Until then each cell is held by the one before it alone, so a free pass that
  /// reaches a cell frees the rest of the block with it, without reading those cells again.
  std::atomic<std::uint8_t> shared;
};
/// A block from this thread's few spare ones, or a new one.
FAMILY_EXPORT void* allocListBlock();
/// Gives back a block whose cells are all gone (kept as a spare when this thread has room).
FAMILY_EXPORT void freeListBlock(void* block) noexcept;
/// Ends the use of the block that holds the cell at p, and of n - 1 more cells of it, which
/// have just been destroyed.
FAMILY_EXPORT void releaseListBlockOf(void* p, std::uint32_t n = 1) noexcept;
inline ListBlock* listBlockOf(const void* p) noexcept {
  return reinterpret_cast<ListBlock*>(reinterpret_cast<std::uintptr_t>(p) & ~(kListBlock - 1));
}
/// The block this thread has freed cells of without yet taking them off its count (cells die in
/// runs from one block, and one atomic step for the run is enough), and how many.
struct ListBlockDebt {
  ListBlock* block;
  std::uint32_t cells;
};
[[gnu::tls_model("initial-exec")]] FAMILY_EXPORT extern constinit thread_local ListBlockDebt listBlockDebt;
/// releaseListBlockOf, adding to this thread's debt to the block without a call when it can.
[[gnu::always_inline]] inline void releaseListCells(void* p, std::uint32_t n) noexcept {
  ListBlockDebt& d = listBlockDebt;
  ListBlock* b = listBlockOf(p);
  if (d.block == b && b->live.load(std::memory_order_acquire) != d.cells + n) {
    d.cells += n;
    return;
  }
  releaseListBlockOf(p, n);
}

/// Cells made one at a time (a short list's, a lazily produced cell and its tail) come from a
/// per-thread cache of freed ones by size class, as a short list made and dropped in turn would
/// otherwise overrun malloc's own small per-thread cache. Each cached chunk is an ordinary
/// allocation of its class's size, so any thread may free it; a thread keeps at most
/// kCellCacheBytes a class and frees them at its exit. Under the address sanitizer nothing is
/// cached, so that a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCellCache = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kCellCache = false;
#else
inline constexpr bool kCellCache = true;
#endif
#else
inline constexpr bool kCellCache = true;
#endif
inline constexpr std::size_t kCellClasses = 8;
inline constexpr std::size_t kCellCacheBytes = 8192;
/// Class k holds chunks of 24 + 16k bytes: what malloc's chunk of 32 + 16k bytes gives, so that
/// a cell takes no more memory than its own allocation did.
inline constexpr std::size_t cellClassSize(std::size_t k) noexcept { return 24 + 16 * k; }
inline constexpr std::size_t cellClassOf(std::size_t size) noexcept { return size <= 24 ? 0 : (size - 9) / 16; }
inline constexpr bool cellCached(std::size_t size, std::size_t align) noexcept {
  return kCellCache && size <= cellClassSize(kCellClasses - 1) && align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;
}
struct CellCache {
  void* head[kCellClasses];
  /// One more than the chunks held per class once the thread is set up to free them at its
  /// exit; 0 before that and after its exit (a chunk freed then takes the slow path).
  std::uint32_t count[kCellClasses];
};
[[gnu::tls_model("initial-exec")]] FAMILY_EXPORT extern constinit thread_local CellCache cellCache;
/// Frees p, of class k, when its count is 0: sets the thread up, unless it has exited.
FAMILY_EXPORT void freeCellSlow(void* p, std::size_t k) noexcept;
template <std::size_t Size, std::size_t Align>
[[gnu::always_inline]] inline void* allocCell() {
  if constexpr (cellCached(Size, Align)) {
    constexpr std::size_t k = cellClassOf(Size);
    CellCache& c = cellCache;
    if (void* p = c.head[k]) [[likely]] {
      c.head[k] = *static_cast<void**>(p);
      --c.count[k];
      return p;
    }
    return ::operator new(cellClassSize(k));
  } else if constexpr (Align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    return ::operator new(Size, std::align_val_t(Align));
  } else {
    return ::operator new(Size);
  }
}
template <std::size_t Size, std::size_t Align>
[[gnu::always_inline]] inline void freeCell(void* p) noexcept {
  if constexpr (cellCached(Size, Align)) {
    constexpr std::size_t k = cellClassOf(Size);
    constexpr std::uint32_t kMax = kCellCacheBytes / cellClassSize(k);
    CellCache& c = cellCache;
    const std::uint32_t n = c.count[k];
    if (n - 1u < kMax) [[likely]] {
      *static_cast<void**>(p) = c.head[k];
      c.head[k] = p;
      c.count[k] = n + 1;
    } else if (n != 0) {
      ::operator delete(p);  // the cache is full
    } else {
      freeCellSlow(p, k);
    }
  } else if constexpr (Align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    ::operator delete(p, std::align_val_t(Align));
  } else {
    ::operator delete(p);
  }
}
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
  static LazyList cons(T head, LazyTail tail) { return alone(std::move(head), std::move(tail)); }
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
  static LazyList cons(T head, LazyList tail) { return alone(std::move(head), std::move(tail)); }

  static LazyList singleton(T x) { return cons(std::move(x), LazyList()); }

  /// get(0), get(1), ..., get(n - 1), then rest: the n cells are made now, from the back, many to
  /// an allocation. get(i) returns a T or something a T is made from.
  template <class Get>
  static LazyList fromFunction(std::size_t n, Get&& get, LazyTail rest) {
    if (n == 0) return rest.force();
    // From the back, a block at a time; a run too short to fill half a block (a short list)
    // takes an allocation a cell, so that a block never holds more than twice the memory its
    // cells need. A rest that is already a value is linked directly, without its Lazy.
    std::size_t to = n;
    LazyTail* end = &rest;
    LazyList acc;
    if (rest.cell_ && rest.cell_->state() == detail::LazyCore::Done) {
      acc = rest.cell_->value();
      end = nullptr;
    }
    constexpr std::size_t kPerBlock = blockCells();
    if constexpr (kPerBlock >= 2) {
      while (to > 0 && to >= kPerBlock / 2) {
        // What a full block would leave when too short for a block of its own is shared out.
        const std::size_t take = to <= kPerBlock ? to : to - kPerBlock < kPerBlock / 2 ? to / 2 : kPerBlock;
        const std::size_t from = to - take;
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
    if (node_) node_->retain();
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
    if (node_ && node_->unique()) {
      if (LazyList* next = node_->uniqueRest(); next == &o) {
        Node* old = node_;
        if (!old->deferred() && old->where() == Node::InBlock) {
          // The rest passes here without being cleared in the dying cell, which is only read.
          node_ = next->node_;
          old->endEmptied();
          detail::releaseListCells(old, 1);
        } else {
          node_ = std::exchange(next->node_, nullptr);
          freeChain(old);  // nobody else held it
        }
        return *this;
      }
    }
    LazyList copy(o);
    std::swap(node_, copy.node_);
    return *this;
  }
  ~LazyList() { releaseChain(node_); }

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
    return node_->rest();
  }
  /// The rest, not forced (a rest that was a value from the start is handed out as an evaluated
  /// Lazy of its own).
  LazyTail tailLazy() const {
    if (!node_) error("Prelude.tail: empty list");
    if (node_->deferred()) {
      node_->cell()->retain();
      return LazyTail(node_->cell());
    }
    return LazyTail::ready(node_->next);
  }
  /// True when the rest is at hand (a value from the start, or computed already), so that
  /// reading it runs nothing: a consumer may read ahead where that costs the producer nothing.
  /// False for nil, and for a rest not computed yet or whose computation failed.
  bool tailReady() const noexcept {
    return node_ && (!node_->deferred() || node_->cell()->state() == detail::LazyCore::Done);
  }
  /// (head, tail) or nothing for nil.
  std::optional<std::pair<T, LazyList>> uncons() const {
    if (!node_) return std::nullopt;
    return std::make_pair(node_->head, node_->rest());
  }

  /// The first n elements (lazy: works on endless lists).
  LazyList take(std::size_t n) const {
    if (n == 0 || !node_) return LazyList();
    if (n == 1) return singleton(node_->head);
    return consAfter(
        node_->head, [xs = *this, n] { return xs.node_->rest().take(n - 1); }, inputOf(*this));
  }
  /// The list without its first n elements. Walks (forces) n tails now.
  LazyList drop(std::size_t n) const {
    const LazyList* p = this;
    for (; n > 0 && p->node_; --n) p = &p->node_->rest();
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
    while (p->node_ && std::invoke(pred, p->node_->head)) p = &p->node_->rest();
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
    for (const LazyList* p = this; p->node_; p = &p->node_->rest()) z = std::invoke(f, std::move(z), p->node_->head);
    return z;
  }
  /// The number of elements (walks the whole list).
  std::size_t length() const {
    std::size_t n = 0;
    for (const LazyList* p = this; p->node_; p = &p->node_->rest()) ++n;
    return n;
  }
  /// All elements (walks the whole list).
  std::vector<T> toVector() const {
    std::vector<T> out;
    for (const LazyList* p = this; p->node_; p = &p->node_->rest()) out.push_back(p->node_->head);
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
      const LazyList& next = pos_->node_->rest();
      // Cells passed that nobody else holds are let go now; while someone else holds them, the
      // walk moves on without touching a count.
      if (anchor_.node_->unique()) {
        Node* to = next.node_;
        while (anchor_.node_ != to) anchor_ = anchor_.node_->rest();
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

  /// A walk that takes the list over and lets go of each cell once it is passed. A range-for
  /// holds its range until the loop ends, so one over a list keeps every cell the walk makes;
  /// `for (auto& x : f().consume())` or `for (auto& x : std::move(xs).consume())` holds only
  /// the cell it is at (when nobody else holds the list), so an endless or long list produced
  /// as it is walked is walked in constant memory. The range begins once.
  class Consuming {
   public:
    explicit Consuming(LazyList l) noexcept : list_(std::move(l)) {}
    iterator begin() noexcept { return iterator(std::move(list_)); }
    std::default_sentinel_t end() const noexcept { return std::default_sentinel; }

   private:
    LazyList list_;
  };
  Consuming consume() && noexcept { return Consuming(std::move(*this)); }

  /// Element-wise equality (walks until a difference or the end).
  friend bool operator==(const LazyList& a, const LazyList& b) requires std::equality_comparable<T> {
    const LazyList* p = &a;
    const LazyList* q = &b;
    while (p->node_ && q->node_) {
      if (p->node_ == q->node_) return true;  // shared rest
      if (!(p->node_->head == q->node_->head)) return false;
      p = &p->node_->rest();
      q = &q->node_->rest();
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
      p = &p->node_->rest();
      q = &q->node_->rest();
    }
    return Cat((p->node_ != nullptr) <=> (q->node_ != nullptr));
  }

 private:
  template <class U>
  friend class LazyList;

  // A cell: its head and its rest, either a list that was a value from the start or a Lazy
  // computing it. Defined after the class: the rest is a list.
  struct Node;

  // A tail cell with the list cell in front of it allocated inside it, so that a lazily produced
  // cell costs one allocation. The list cell holds a handle on its tail: the pair lives until that
  // handle and every copy of it are gone, while the list cell itself ends (its head destroyed) as
  // soon as its own count drops.
  template <class Cell>
  class Joined final : public Cell {
   public:
    template <class... A>
    explicit Joined(A&&... a) : Cell(std::forward<A>(a)...) {}
    void* nodeStorage() noexcept { return &node_; }

   protected:
    void destroy() noexcept override {
      this->~Joined();
      detail::freeCell<sizeof(Joined), alignof(Joined)>(this);
    }

   private:
    alignas(Node) unsigned char node_[sizeof(Node)];
  };

  template <class Cell, class... A>
  static LazyList joined(T head, A&&... a);
  // `head : rest` in a cell of its own.
  template <class R>
  static LazyList alone(T&& head, R&& rest);

 public:
  /// How many cells made at once from values share one allocation (0: each takes its own).
  static constexpr std::size_t blockCells();

 private:
  // Cells for get(from) ... get(to - 1) in one block, followed by *end when given (then the last
  // cell's rest is that Lazy) or else by next. Should an element fail, the cells made so far are
  // taken apart and the block, which nobody else has seen, goes back.
  template <class Get>
  static LazyList blockOf(std::size_t from, std::size_t to, Get& get, LazyTail* end, LazyList next);
  // The place of a block's k-th cell.
  static Node* blockSlot(void* block, std::size_t k) noexcept;

  // Ends a list cell whose count has dropped to zero and whose rest has been taken out.
  static void freeNode(Node* n) noexcept;

  explicit LazyList(Node* n) noexcept : node_(n) {}

  // Drops one reference to n; when it was the last, frees the chain behind it (freeChain).
  static void releaseChain(Node* n) noexcept;
  // Frees n, whose last reference is gone, and the chain behind it in a loop for as long as each
  // next cell is owned only by the cell being freed.
  static void freeChain(Node* n) noexcept;

  // The rest of l when it is still to be computed (a deferred rest's cell), else null: what a
  // thunk reading l's rest names as its input.
  static detail::LazyCore* inputOf(const LazyList& l) noexcept {
    return l.node_ && l.node_->deferred() ? l.node_->cell() : nullptr;
  }
  // `head : f()` where f reads first the rests `inputs` stand for (kept alive by f): forcing a
  // chain of such cells (a list mapped or zipped many times over) runs in a loop.
  template <class F, class... C>
  static LazyList consAfter(T head, F&& f, C*... inputs) {
    using Fn = std::decay_t<F>;
    return joined<detail::AfterCell<LazyList, Fn, sizeof...(C)>>(std::move(head), Fn(std::forward<F>(f)), inputs...);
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
    return consAfter(
        xs.node_->head, [xs, pred] { return takeWhileImpl(xs.node_->rest(), pred); }, inputOf(xs));
  }
  template <class F>
  static auto mapImpl(const LazyList& xs, std::shared_ptr<F> f)
      -> LazyList<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    if (!xs.node_) return LazyList<U>();
    return LazyList<U>::consAfter(
        std::invoke(*f, xs.node_->head), [xs, f] { return mapImpl(xs.node_->rest(), f); }, inputOf(xs));
  }
  template <class P>
  static LazyList filterImpl(const LazyList& xs, std::shared_ptr<P> pred) {
    const LazyList* p = &xs;
    while (p->node_ && !std::invoke(*pred, p->node_->head)) p = &p->node_->rest();
    if (!p->node_) return LazyList();
    return consAfter(
        p->node_->head, [at = *p, pred] { return filterImpl(at.node_->rest(), pred); }, inputOf(*p));
  }
  static LazyList appendImpl(const LazyList& xs, LazyTail ys) {
    if (!xs.node_) return ys.force();
    return consAfter(
        xs.node_->head, [xs, ys = std::move(ys)] { return appendImpl(xs.node_->rest(), ys); }, inputOf(xs));
  }
  template <class U, class F>
  static auto zipWithImpl(const LazyList& xs, const LazyList<U>& ys, std::shared_ptr<F> f)
      -> LazyList<std::decay_t<std::invoke_result_t<F&, const T&, const U&>>> {
    using V = std::decay_t<std::invoke_result_t<F&, const T&, const U&>>;
    if (!xs.node_ || !ys.node_) return LazyList<V>();
    return LazyList<V>::consAfter(
        std::invoke(*f, xs.node_->head, ys.node_->head),
        [xs, ys, f] { return zipWithImpl(xs.node_->rest(), ys.node_->rest(), f); }, inputOf(xs),
        LazyList<U>::inputOf(ys));
  }

  Node* node_ = nullptr;
};

template <class T>
struct LazyList<T>::Node {
  /// Where the cell was allocated: alone, inside its rest's Lazy cell, or in a block. Kept in the
  /// top bits of the count word, which the count never reaches.
  enum Where : std::uint32_t { Alone = 0, InTail = 1u << 30, InBlock = 2u << 30 };
  static constexpr std::uint32_t kCount = (1u << 30) - 1;

  // The head is made first: should it throw, the rest is still the caller's.
  template <class H>
  Node(H&& h, LazyList n, Where w) : head(std::forward<H>(h)), word(1u | w), next(std::move(n)) {}
  // A cell of a block followed by the next slot, which is not made yet: should the head throw,
  // there is no cell to let go of.
  template <class H>
  Node(H&& h, Node* n, Where w) : head(std::forward<H>(h)), word(1u | w), next(n) {}
  template <class H>
  Node(H&& h, LazyTail t, Where w) : head(std::forward<H>(h)), word(1u | w) {
    if (!t.cell_) detail::throwEmptyLazy();
    next.node_ = reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(std::exchange(t.cell_, nullptr)) | 1u);
  }
  // The rest is taken out by whoever frees the cell (releaseChain), in a loop.
  ~Node() {}
  /// Ends a cell whose rest has been taken out or handed on: only the head is left to destroy.
  /// Running the rest's destructor would cost an out-of-line call a cell, as it can recurse.
  void endEmptied() noexcept { std::destroy_at(&head); }

  Where where() const noexcept { return Where(word.load(std::memory_order_relaxed) & ~kCount); }
  /// True when this handle is the only one on the cell.
  bool unique() const noexcept { return (word.load(std::memory_order_acquire) & kCount) == 1; }
  void retain() noexcept {
    const std::uint32_t was = word.fetch_add(1, std::memory_order_relaxed);
    if constexpr (std::is_trivially_destructible_v<T>) {
      if (was == (1u | InBlock)) {
        // The cell gains its second holder. A free pass of the block sees the mark once this
        // holder lets go (its release orders it).
        std::atomic<std::uint8_t>& shared = detail::listBlockOf(this)->shared;
        if (!shared.load(std::memory_order_relaxed)) shared.store(1, std::memory_order_relaxed);
      }
    }
  }
  /// True when the caller's reference was the last.
  bool drop() noexcept { return unique() || (word.fetch_sub(1, std::memory_order_acq_rel) & kCount) == 1; }

  /// The rest is the cell of a Lazy computing it (its address tagged in `next`), rather than a
  /// list that was a value from the start. Which one never changes, so reading it takes no
  /// synchronisation.
  bool deferred() const noexcept { return reinterpret_cast<std::uintptr_t>(next.node_) & 1u; }
  detail::LazyCell<LazyList>* cell() const noexcept {
    return reinterpret_cast<detail::LazyCell<LazyList>*>(reinterpret_cast<std::uintptr_t>(next.node_) - 1u);
  }

  /// The rest, forcing it on first demand.
  const LazyList& rest() const {
    if (!deferred()) [[likely]]
      return next;
    detail::LazyCell<LazyList>* c = cell();
    if (c->state() != detail::LazyCore::Done) [[unlikely]]
      c->forceSlow();
    return c->value();
  }
  /// The rest when this cell alone may take it apart (this cell unshared, the rest evaluated
  /// and, when deferred, its Lazy held by this cell only); otherwise null.
  LazyList* uniqueRest() noexcept {
    if (!deferred()) return &next;
    detail::LazyCell<LazyList>* c = cell();
    if (c->unique() && c->state() == detail::LazyCore::Done) return &c->mutableValue();
    return nullptr;
  }

  T head;
  std::atomic<std::uint32_t> word;
  LazyList next;
};

template <class T>
template <class Cell, class... A>
LazyList<T> LazyList<T>::joined(T head, A&&... a) {
  void* m = detail::allocCell<sizeof(Joined<Cell>), alignof(Joined<Cell>)>();
  Joined<Cell>* c;
  try {
    c = ::new (m) Joined<Cell>(std::forward<A>(a)...);
  } catch (...) {
    detail::freeCell<sizeof(Joined<Cell>), alignof(Joined<Cell>)>(m);
    throw;
  }
  void* at = c->nodeStorage();
  // The handle takes the cell's first count; should the head's move throw, it frees the pair.
  LazyTail tail(static_cast<detail::LazyCell<LazyList>*>(c));
  return LazyList(::new (at) Node(std::move(head), std::move(tail), Node::InTail));
}

template <class T>
template <class R>
LazyList<T> LazyList<T>::alone(T&& head, R&& rest) {
  void* m = detail::allocCell<sizeof(Node), alignof(Node)>();
  try {
    return LazyList(::new (m) Node(std::move(head), std::forward<R>(rest), Node::Alone));
  } catch (...) {
    detail::freeCell<sizeof(Node), alignof(Node)>(m);
    throw;
  }
}

namespace detail {
inline constexpr std::size_t kListBlockHead = 16;
}  // namespace detail

template <class T>
constexpr std::size_t LazyList<T>::blockCells() {
  constexpr std::size_t slot = (sizeof(Node) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
  constexpr std::size_t head = alignof(Node) > detail::kListBlockHead ? alignof(Node) : detail::kListBlockHead;
  return alignof(Node) > detail::kListBlock / 4 ? 0 : (detail::kListBlock - head) / slot;
}

template <class T>
typename LazyList<T>::Node* LazyList<T>::blockSlot(void* block, std::size_t k) noexcept {
  constexpr std::size_t slot = (sizeof(Node) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
  constexpr std::size_t head = alignof(Node) > detail::kListBlockHead ? alignof(Node) : detail::kListBlockHead;
  return reinterpret_cast<Node*>(static_cast<unsigned char*>(block) + head + k * slot);
}

template <class T>
template <class Get>
LazyList<T> LazyList<T>::blockOf(std::size_t from, std::size_t to, Get& get, LazyTail* end, LazyList next) {
  auto* base = static_cast<unsigned char*>(detail::allocListBlock());
  const std::size_t count = to - from;
  // Nobody else sees the block until it is returned: it counts its cells from the start.
  ::new (base) detail::ListBlock{{std::uint32_t(count)}, std::uint16_t(count), {0}};
  auto slot = [base](std::size_t k) { return blockSlot(base, k); };
  // Front to back, each cell's rest the next slot.
  std::size_t k = 0;
  try {
    for (; k + 1 < count; ++k) ::new (slot(k)) Node(get(from + k), slot(k + 1), Node::InBlock);
    if (end)
      ::new (slot(k)) Node(get(from + k), std::move(*end), Node::InBlock);
    else
      ::new (slot(k)) Node(get(from + k), std::move(next), Node::InBlock);
  } catch (...) {
    for (std::size_t j = 0; j < k; ++j) {
      slot(j)->next.node_ = nullptr;  // the next slot is not a cell to let go of
      slot(j)->~Node();
    }
    detail::freeListBlock(base);
    throw;
  }
  return LazyList(slot(0));
}

template <class T>
void LazyList<T>::freeNode(Node* n) noexcept {
  switch (n->where()) {
    case Node::Alone:
      n->~Node();
      detail::freeCell<sizeof(Node), alignof(Node)>(n);
      return;
    case Node::InTail:  // the caller holds the pair until the cell is gone
      n->endEmptied();
      return;
    case Node::InBlock:
      n->endEmptied();
      detail::releaseListCells(n, 1);
      return;
  }
}

template <class T>
inline void LazyList<T>::releaseChain(Node* n) noexcept {
  if (n && n->drop()) freeChain(n);
}

template <class T>
void LazyList<T>::freeChain(Node* n) noexcept {
  // A run of cells freed from one block is given back to it in one step.
  void* block = nullptr;
  std::uint32_t inBlock = 0;
  auto count = [&block, &inBlock](void* b, std::uint32_t cells) {
    if (b == block) {
      inBlock += cells;
    } else {
      if (inBlock) detail::releaseListCells(block, inBlock);
      block = b;
      inBlock = cells;
    }
  };
  while (n) {
    if constexpr (std::is_trivially_destructible_v<T>) {
      // Cells of a block that none ever shared die with the one before them, and their heads
      // need nothing: the pass goes on from the block's last cell (see ListBlock::shared). A
      // block already being counted was found shared when the pass entered it.
      if (detail::ListBlock* b = detail::listBlockOf(n); b != block && n->where() == Node::InBlock) {
        if (Node* last = blockSlot(b, b->cells - 1u); last != n && !b->shared.load(std::memory_order_relaxed)) {
          count(b, std::uint32_t(last - n));
          n = last;
        }
      }
    }
    Node* next = nullptr;
    if (!n->deferred()) {
      next = n->next.node_;
      if (n->where() == Node::InBlock) {
        // The rest passes to the loop without being cleared in the cell: the free pass over a
        // long list then only reads its cells.
        n->endEmptied();
        count(detail::listBlockOf(n), 1);
      } else {
        n->next.node_ = nullptr;
        freeNode(n);  // the head goes; the rest was taken out
      }
    } else {
      LazyTail tail(n->cell());  // takes the cell's count; keeps an InTail pair alive meanwhile
      n->next.node_ = nullptr;
      freeNode(n);
      if (LazyList* rest = tail.uniqueValue()) next = std::exchange(rest->node_, nullptr);
      // tail dies here: an emptied list, or a shared/unevaluated cell (cells that a cell's
      // destruction lets go are freed after it, in a loop, so a chain of thunks costs no depth)
    }
    n = next && next->drop() ? next : nullptr;
  }
  if (inBlock) detail::releaseListCells(block, inBlock);
}

/// A (finite) lazy list shows as a list: `[1,2,3]` (a list of characters as a string).
template <IsShow T>
struct Show<LazyList<T>> {
  static void showsPrec(int, const LazyList<T>& xs, std::string& out) {
    std::vector<T> v = xs.toVector();
    showListOf<T>(out, v.begin(), v.end());
  }
};

}  // namespace base
