#pragma once
// The representation of a difference list: an immutable tree with one node per building
// operation, read by walkers that keep what is still to come on an explicit stack. Elements
// added by `snoc` go into runs: shared blocks that the holder of a run's last element extends
// in place, so that a chain of snocs costs no allocation per element and is read by a plain
// loop. Nothing recurses on the shape of the tree: a million left-nested appends are read and
// dropped in loops.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/lazy.hpp"
#include "base/lazy_list.hpp"

namespace hopseq {

template <class T>
class Hopseq;

namespace detail {

[[noreturn]] FAMILY_EXPORT void throwEmptyHead();
[[noreturn]] FAMILY_EXPORT void throwEmptyTail();
[[noreturn]] FAMILY_EXPORT void throwNegativeMultiplier();
[[noreturn]] FAMILY_EXPORT void throwEndless(const char* op);
[[noreturn]] FAMILY_EXPORT void throwEmptyNonEmptyList();

/// What a node is; a walker dispatches on it.
enum class Kind : std::uint8_t {
  Single,
  FromList,
  Append,
  Cons,
  Run,
  Concat,
  Replicate,
  Deferred,
  Wrapped,
  Frame,
  Mapped
};

/// The type-independent part of every node and walker frame: a reference count and up to two
/// owned children, which the compiled `releaseDead` frees in a loop and the compiled `Walk`
/// opens.
struct Counted {
  explicit Counted(Kind k, void (*d)(Counted*) noexcept) noexcept : kind(k), destroy(d) {}
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

  /// The reference count in the low half; a run keeps its count of taken slots in the high
  /// half, so that taking a slot and the reference to it is one atomic step.
  std::atomic<std::uint64_t> word{1};
  Kind kind;
  Counted* kids[2] = {nullptr, nullptr};
  /// How much of each child, when it is a run, this node sees.
  std::size_t lens[2] = {0, 0};
  /// Frees the node itself; the children have been taken out of `kids` by then.
  void (*destroy)(Counted*) noexcept;
};

constexpr std::uint64_t kRefMask = 0xffffffffu;
constexpr std::uint64_t kSlot = std::uint64_t{1} << 32;

inline Counted* retain(Counted* n) noexcept {
  if (n) n->word.fetch_add(1, std::memory_order_relaxed);
  return n;
}
/// True when the caller, holding refs references, holds every one (so nobody else can take one
/// meanwhile).
inline bool holdsAll(const Counted* n, std::uint32_t refs) noexcept {
  return (n->word.load(std::memory_order_acquire) & kRefMask) == refs;
}
/// True when the caller's refs references were the last.
inline bool dropRef(Counted* n, std::uint32_t refs = 1) noexcept {
  // The only holder needs no atomic decrement.
  return holdsAll(n, refs) || (n->word.fetch_sub(refs, std::memory_order_acq_rel) & kRefMask) == refs;
}
/// Frees n, whose last reference is gone, and every child that dies with it, in a loop; a
/// release from inside a node's destructor joins the loop already running on this thread.
FAMILY_EXPORT void releaseDead(Counted* n) noexcept;
inline void release(Counted* n, std::uint32_t refs = 1) noexcept {
  if (n && dropRef(n, refs)) releaseDead(n);
}

/// An owning handle to a node or frame of type X.
template <class X>
class Own {
 public:
  Own() noexcept = default;
  explicit Own(X* p) noexcept : p_(p) {}
  Own(const Own& o) noexcept : p_(o.p_) { retain(p_); }
  Own(Own&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Own& operator=(Own o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Own() { release(p_); }
  X* get() const noexcept { return p_; }
  X* operator->() const noexcept { return p_; }
  X& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  X* take() noexcept { return std::exchange(p_, nullptr); }

 private:
  X* p_ = nullptr;
};

/// A node of payload P; the payload's own members die with it, its children are in `kids`.
template <class P>
struct NodeOf final : Counted {
  template <class... A>
  explicit NodeOf(A&&... a) : Counted(P::kind, &destroyFn), p{std::forward<A>(a)...} {}
  static void destroyFn(Counted* c) noexcept { delete static_cast<NodeOf*>(c); }
  P p;
};

/// A list of some element type, held without its type, for the chain of maps below.
using ErasedList = std::shared_ptr<const void>;

/// `map f` over the child (kids[0], seen with run length lens[0]; null for the empty list): its
/// read-out is the child's, mapped. A chain of these, each over the next, is read in a loop from
/// the innermost child outwards, so reading a list mapped a million times takes no stack per map.
struct Mapped {
  static constexpr Kind kind = Kind::Mapped;
  /// The child's list (used by the innermost map of a chain, whose child is no map).
  ErasedList (*open)(const Counted* child, std::size_t len);
  /// The child's list mapped.
  std::function<ErasedList(const ErasedList&)> step;
};

/// The list a map node (and the chain of maps below it) reads out, erased.
FAMILY_EXPORT ErasedList readMapped(const Counted* n);

template <class T>
struct Node {
  using List = base::LazyList<T>;
  using Tail = typename List::LazyTail;
  /// A wrapped function from the list that follows to the whole list.
  using Function = std::function<List(Tail)>;

  struct Single {
    static constexpr Kind kind = Kind::Single;
    T x;
  };
  struct FromList {
    static constexpr Kind kind = Kind::FromList;
    List xs;
  };
  /// kids: p, q.
  struct Append {
    static constexpr Kind kind = Kind::Append;
  };
  /// x in front of the child q.
  struct Cons {
    static constexpr Kind kind = Kind::Cons;
    T x;
  };
  struct Concat {
    static constexpr Kind kind = Kind::Concat;
    base::LazyList<Hopseq<T>> pieces;
  };
  struct Replicate {
    static constexpr Kind kind = Kind::Replicate;
    std::int64_t n;
    T x;
  };
  /// A plain list computed afresh on each read-out (map, unfoldr).
  struct Deferred {
    static constexpr Kind kind = Kind::Deferred;
    std::function<List()> make;
  };
  struct Wrapped {
    static constexpr Kind kind = Kind::Wrapped;
    Function f;
  };

  /// The child p (the prefix) followed by a block of elements. A value sees the block's first `len`
  /// elements (its run length); `used()` counts the slots taken so far, each built by the value
  /// that took it before that value is handed out. Slots are only ever added: a value that ends
  /// where the taken slots end may take the next one, every other value keeps its own prefix.
  static constexpr std::size_t kRunAlign = alignof(T) > alignof(Counted) ? alignof(T) : alignof(Counted);
  struct alignas(kRunAlign) Run final : Counted {
    /// A run with room for `capacity` elements, which follow it in the same allocation.
    static Run* make(std::size_t capacity) {
      static_assert(kRunAlign > 64 || sizeof(Run) <= 64, "kMaxRun leaves 64 bytes for the header");
      return ::new (allocate(capacity)) Run(capacity);
    }
    ~Run() {
      if constexpr (!std::is_trivially_destructible_v<T>) {
        std::size_t n = used();
        for (std::size_t i = 0; i < n; ++i) at(i).~T();
      }
    }
    std::size_t used() const noexcept { return std::size_t(word.load(std::memory_order_acquire) >> 32); }
    static void destroyFn(Counted* c) noexcept {
      auto* r = static_cast<Run*>(c);
      r->~Run();
      deallocate(r);
    }
    const T& at(std::size_t i) const noexcept {
      return *std::launder(
          reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(this + 1) + i * sizeof(T)));
    }
    T& at(std::size_t i) noexcept {
      return *std::launder(reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(this + 1) + i * sizeof(T)));
    }
    void* slot(std::size_t i) noexcept { return reinterpret_cast<unsigned char*>(this + 1) + i * sizeof(T); }

    std::size_t cap;

   private:
    explicit Run(std::size_t capacity) : Counted(Kind::Run, &destroyFn), cap(capacity) {}
    static constexpr bool kOverAligned = kRunAlign > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    static void* allocate(std::size_t capacity) {
      const std::size_t bytes = sizeof(Run) + capacity * sizeof(T);
      if constexpr (kOverAligned) return ::operator new(bytes, std::align_val_t(kRunAlign));
      return ::operator new(bytes);
    }
    static void deallocate(Run* r) noexcept {
      // Unsized: clang declares the sized forms only with -fsized-deallocation.
      if constexpr (kOverAligned)
        ::operator delete(static_cast<void*>(r), std::align_val_t(kRunAlign));
      else
        ::operator delete(static_cast<void*>(r));
    }
  };

  template <class P>
  static const P& payload(const Counted* n) noexcept {
    return static_cast<const NodeOf<P>*>(n)->p;
  }
};

/// The most one block holds, and the first block of a chain of snocs: blocks double up to 944
/// bytes, so that a long chain costs an allocation per block and leaves at most half a block
/// unused. A block and its 64-byte header stay below the size (1 KiB with malloc's own word) at
/// which glibc's malloc first sweeps every small free chunk into its sorted bins, which is what a
/// dropped read-out of a million cells leaves: a larger block made the next read-out of the same
/// length five times slower.
template <class T>
constexpr std::size_t kMaxRun = std::max<std::size_t>(1, 944 / sizeof(T));
template <class T>
constexpr std::size_t kFirstRun = std::min<std::size_t>(4, kMaxRun<T>);

/// What the lazy walker still has to produce, top first. Shared between the tails it hands out,
/// so each is immutable; kids: the frame below, and the node it reads.
template <class T>
struct Frame final : Counted {
  enum What : std::uint8_t { Whole, Slice, Pieces, Repeat };
  using PiecesTail = typename base::LazyList<Hopseq<T>>::LazyTail;

  Frame(What w, Counted* below, Counted* node, std::size_t from, std::size_t to)
      : Counted(Kind::Frame, &destroyFn), what(w), a(from), b(to) {
    kids[0] = below;
    kids[1] = node;
  }
  static void destroyFn(Counted* c) noexcept { delete static_cast<Frame*>(c); }
  Counted* below() const noexcept { return kids[0]; }
  Counted* node() const noexcept { return kids[1]; }

  /// Whole: the node with run length a. Slice: elements [a, b) of the run. Repeat: a more copies
  /// of the replicate node's element. Pieces: what `pieces` holds.
  What what;
  std::size_t a, b;
  std::optional<PiecesTail> pieces;
};

template <class T>
using Stack = Own<Frame<T>>;

/// A new top over s (whose reference it takes), reading node n (retained here).
template <class T>
Stack<T> push(Stack<T> s, typename Frame<T>::What w, Counted* n, std::size_t a, std::size_t b = 0) {
  return Stack<T>(new Frame<T>(w, s.take(), retain(n), a, b));
}
template <class T>
Stack<T> pushNode(Stack<T> s, Counted* n, std::size_t len) {
  if (!n) return s;
  return push<T>(std::move(s), Frame<T>::Whole, n, len);
}

template <class T>
base::LazyList<T> run(Stack<T> stack, typename base::LazyList<T>::LazyTail end);

/// The list of what `stack` holds followed by `end`, computed when demanded.
template <class T>
typename base::LazyList<T>::LazyTail deferRun(Stack<T> stack, typename base::LazyList<T>::LazyTail end) {
  if (!stack) return end;
  return typename base::LazyList<T>::LazyTail(
      [stack = std::move(stack), end = std::move(end)] { return run<T>(stack, end); });
}

/// How many cells the walker builds at once from elements that are already values: as many as
/// share one allocation, and fewer for large elements, which a consumer that stops early would
/// have copied for nothing.
template <class T>
constexpr std::size_t kBatch = std::clamp<std::size_t>(std::min(base::LazyList<T>::blockCells(), 2048 / sizeof(T)), 1,
                                                       256);

/// Cells for the elements get(i), i in [from, to), in front of `rest`, made together.
template <class T, class Get>
base::LazyList<T> cells(std::size_t from, std::size_t to, typename base::LazyList<T>::LazyTail rest, Get get) {
  return base::LazyList<T>::fromFunction(
      to - from, [&get, from](std::size_t i) -> decltype(auto) { return get(from + i); }, std::move(rest));
}

/// Produces the first cell of what `stack` holds followed by `end`; each later cell comes from
/// the tail it leaves behind. Frames are never changed, so a tail may be forced again after an
/// interruption.
template <class T>
base::LazyList<T> run(Stack<T> stack, typename base::LazyList<T>::LazyTail end) {
  using List = base::LazyList<T>;
  using N = Node<T>;
  using F = Frame<T>;
  while (stack) {
    const F& top = *stack;
    Stack<T> rest(static_cast<F*>(retain(top.below())));
    const Counted* n = top.node();
    switch (top.what) {
      case F::Slice: {
        const auto* r = static_cast<const typename N::Run*>(n);
        // A slice a little longer than a batch is cut in halves, not into a batch and a short
        // rest, whose cells would each take an allocation.
        const std::size_t left = top.b - top.a;
        const std::size_t to = top.a + (left <= kBatch<T>                  ? left
                                        : left - kBatch<T> < kBatch<T> / 2 ? left / 2
                                                                           : kBatch<T>);
        auto more = to < top.b ? deferRun<T>(push<T>(std::move(rest), F::Slice, top.node(), to, top.b), std::move(end))
                               : deferRun<T>(std::move(rest), std::move(end));
        return cells<T>(top.a, to, std::move(more), [r](std::size_t i) -> const T& { return r->at(i); });
      }
      case F::Repeat: {
        const T& x = N::template payload<typename N::Replicate>(n).x;
        std::size_t k = std::min(top.a, kBatch<T>);
        auto more = k < top.a ? deferRun<T>(push<T>(std::move(rest), F::Repeat, top.node(), top.a - k), std::move(end))
                              : deferRun<T>(std::move(rest), std::move(end));
        return cells<T>(0, k, std::move(more), [&x](std::size_t) -> const T& { return x; });
      }
      case F::Pieces: {
        const auto& pieces = top.pieces->force();
        if (pieces.isNil()) {
          stack = std::move(rest);
          continue;
        }
        auto next = push<T>(std::move(rest), F::Pieces, nullptr, 0);
        next->pieces = pieces.tailLazy();
        stack = pushNode<T>(std::move(next), pieces.head().root(), pieces.head().runLength());
        continue;
      }
      case F::Whole:
        break;
    }
    switch (n->kind) {
      case Kind::Single:
        return List::cons(N::template payload<typename N::Single>(n).x, deferRun<T>(std::move(rest), std::move(end)));
      case Kind::FromList: {
        const List& xs = N::template payload<typename N::FromList>(n).xs;
        if (xs.isNil()) break;
        return xs.append(deferRun<T>(std::move(rest), std::move(end)));
      }
      case Kind::Append: {
        stack = pushNode<T>(pushNode<T>(std::move(rest), n->kids[1], n->lens[1]), n->kids[0], n->lens[0]);
        continue;
      }
      case Kind::Cons: {
        return List::cons(N::template payload<typename N::Cons>(n).x,
                          deferRun<T>(pushNode<T>(std::move(rest), n->kids[0], n->lens[0]), std::move(end)));
      }
      case Kind::Run: {
        if (top.a > 0) rest = push<T>(std::move(rest), F::Slice, top.node(), 0, top.a);
        stack = pushNode<T>(std::move(rest), n->kids[0], n->lens[0]);
        continue;
      }
      case Kind::Concat: {
        const auto& pieces = N::template payload<typename N::Concat>(n).pieces;
        if (pieces.isNil()) break;
        auto next = push<T>(std::move(rest), F::Pieces, nullptr, 0);
        next->pieces = pieces.tailLazy();
        stack = pushNode<T>(std::move(next), pieces.head().root(), pieces.head().runLength());
        continue;
      }
      case Kind::Replicate: {
        std::int64_t m = N::template payload<typename N::Replicate>(n).n;
        if (m <= 0) break;
        stack = push<T>(std::move(rest), F::Repeat, top.node(), std::size_t(m));
        continue;
      }
      case Kind::Deferred: {
        List xs = N::template payload<typename N::Deferred>(n).make();
        if (xs.isNil()) break;
        return xs.append(deferRun<T>(std::move(rest), std::move(end)));
      }
      case Kind::Mapped: {
        List xs = *static_cast<const List*>(readMapped(n).get());
        if (xs.isNil()) break;
        return xs.append(deferRun<T>(std::move(rest), std::move(end)));
      }
      default:
        // A wrapped function gets the rest unevaluated, as a well-formed one expects.
        return N::template payload<typename N::Wrapped>(n).f(deferRun<T>(std::move(rest), std::move(end)));
    }
    stack = std::move(rest);
  }
  return end.force();
}

/// The elements of the node n (run length len) followed by end.
template <class T>
base::LazyList<T> runFrom(Counted* n, std::size_t len, typename base::LazyList<T>::LazyTail end) {
  if (!n) return end.force();
  return run<T>(pushNode<T>(Stack<T>(), n, len), std::move(end));
}

/// The order in which a strict walk meets the tree, over a plain stack of borrowed nodes (the
/// root keeps them alive). The compiled `next` opens appends, runs and conses itself and stops
/// at what only the typed face can read: an element or list of a node, a run's slice, or a
/// marker for the pieces of a concat, which the face keeps by index.
class FAMILY_EXPORT Walk {
 public:
  struct Step {
    enum What : std::uint8_t { Whole, Slice, Pieces };
    const Counted* n;
    /// Whole: the node's run length. Slice: how many of the run's elements. Pieces: the index.
    std::size_t len;
    What what;
  };
  /// Takes this thread's spare stack, if no other walk holds it, so that walks one after
  /// another do not grow a stack afresh each time.
  Walk(const Counted* root, std::size_t len);
  ~Walk();
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  /// The next step, in element order; false at the end. A cons is returned after its rest is
  /// pushed: its element comes first.
  bool next(Step& out);
  void push(const Counted* n, std::size_t len) {
    if (n) stack_.push_back({n, len, Step::Whole});
  }
  void pushPieces(std::size_t index) { stack_.push_back({nullptr, index, Step::Pieces}); }
  /// What is still to come, bottom first.
  const std::vector<Step>& pending() const noexcept { return stack_; }

 private:
  std::vector<Step> stack_;
};

/// Visits every element in order without building the lazy list. `visit` returns false to stop.
/// A wrapped function hands what is left over to the lazy road, since it needs the rest as a
/// list.
template <class T, class V>
void walkStrict(const Counted* root, std::size_t rootLen, V&& visit) {
  using N = Node<T>;
  using F = Frame<T>;
  using List = base::LazyList<T>;
  using Pieces = base::LazyList<Hopseq<T>>;
  Walk walk(root, rootLen);
  std::vector<Pieces> pieces;
  auto visitList = [&visit](const List& xs) {
    for (const T& x : xs)
      if (!visit(x)) return false;
    return true;
  };
  Walk::Step s;
  while (walk.next(s)) {
    const Counted* n = s.n;
    if (s.what == Walk::Step::Slice) {
      const auto* r = static_cast<const typename N::Run*>(n);
      for (std::size_t i = 0; i < s.len; ++i)
        if (!visit(r->at(i))) return;
      continue;
    }
    if (s.what == Walk::Step::Pieces) {
      Pieces& ps = pieces[s.len];
      if (ps.isNil()) continue;
      // The pieces stay alive in the concat node's list, which keeps every cell it has forced.
      const Counted* first = ps.head().root();
      std::size_t firstLen = ps.head().runLength();
      Pieces after = ps.tail();
      ps = std::move(after);
      walk.pushPieces(s.len);
      walk.push(first, firstLen);
      continue;
    }
    switch (n->kind) {
      case Kind::Single:
        if (!visit(N::template payload<typename N::Single>(n).x)) return;
        break;
      case Kind::FromList:
        if (!visitList(N::template payload<typename N::FromList>(n).xs)) return;
        break;
      case Kind::Cons:
        if (!visit(N::template payload<typename N::Cons>(n).x)) return;
        break;
      case Kind::Concat:
        pieces.push_back(N::template payload<typename N::Concat>(n).pieces);
        walk.pushPieces(pieces.size() - 1);
        break;
      case Kind::Replicate: {
        const auto& r = N::template payload<typename N::Replicate>(n);
        for (std::int64_t m = r.n; m > 0; --m)
          if (!visit(r.x)) return;
        break;
      }
      case Kind::Deferred:
        if (!visitList(N::template payload<typename N::Deferred>(n).make())) return;
        break;
      case Kind::Mapped:
        if (!visitList(*static_cast<const List*>(readMapped(n).get()))) return;
        break;
      default: {
        Stack<T> rest;
        for (const Walk::Step& p : walk.pending()) {
          auto* pn = const_cast<Counted*>(p.n);
          if (p.what == Walk::Step::Whole) {
            rest = pushNode<T>(std::move(rest), pn, p.len);
          } else if (p.what == Walk::Step::Slice) {
            rest = push<T>(std::move(rest), F::Slice, pn, 0, p.len);
          } else {
            rest = push<T>(std::move(rest), F::Pieces, nullptr, 0);
            rest->pieces = F::PiecesTail::ready(pieces[p.len]);
          }
        }
        const auto& f = N::template payload<typename N::Wrapped>(n).f;
        visitList(f(deferRun<T>(std::move(rest), List::LazyTail::ready(List()))));
        return;
      }
    }
  }
}

}  // namespace detail
}  // namespace hopseq
