#pragma once
// The annotation-erased core of documents and laid-out streams. The typed surface in
// lineform/internal.hpp wraps these nodes; everything that other libraries must call as
// compiled code (the layouts, the panics) works on this level.
#include <sys/single_threaded.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/export.hpp"
#include "base/lazy.hpp"
#include "base/text.hpp"

namespace lineform {

/// The constructors of a document, in declaration order.
enum class DocKind : std::uint8_t {
  Fail,
  Empty,
  Char,
  Text,
  Line,
  FlatAlt,
  Cat,
  Nest,
  Union,
  Column,
  WithPageWidth,
  Nesting,
  Annotated
};

/// The elements of a laid-out stream, in declaration order.
enum class SKind : std::uint8_t { SFail, SEmpty, SChar, SText, SLine, SAnnPush, SAnnPop };

/// Lines hold at most `width` columns; the ribbon is `ribbonFraction` of the width.
struct AvailablePerLine {
  std::int64_t width;
  double ribbonFraction;
  friend bool operator==(const AvailablePerLine& a, const AvailablePerLine& b) noexcept {
    return a.width == b.width && a.ribbonFraction == b.ribbonFraction;
  }
};
/// Lines of any length.
struct Unbounded {
  friend bool operator==(Unbounded, Unbounded) noexcept { return true; }
};
using PageWidth = std::variant<AvailablePerLine, Unbounded>;

/// Whether fusion also enters the documents that callbacks compute.
enum class FusionDepth : std::uint8_t { Shallow, Deep };

namespace detail {

// ---- iterative destruction -------------------------------------------------------------------

/// Drops a reference; when it was the last one, the object is destroyed from a loop instead of
/// from inside the destructor of its owner, so long chains never nest destructor calls.
inline void reclaimErased(std::shared_ptr<const void>&& p) noexcept { base::detail::releaseShared(std::move(p)); }

/// Drops a reference that others still held a moment ago (see reclaim).
FAMILY_EXPORT void dropShared(std::shared_ptr<const void>&& p) noexcept;

/// Drops a reference to a cell of a stream. The count only says where the drop happens, never
/// whether the cell may be taken apart: both branches just let go of `p`, so a count that is
/// stale by the time it is used is harmless. It can be stale one way only: a cell has no weak
/// references (a block's own is used by holders of its cells), so nobody can take a new
/// reference to a cell whose only one is `p`, while another thread may let go of its own after
/// the count was read. Then the cell is freed in `dropShared`, inside the release of its parent;
/// dropShared bounds how deep such frees nest.
template <class T>
inline void reclaim(std::shared_ptr<T>& p) noexcept {
  if (!p) return;
  if (p.use_count() == 1)
    reclaimErased(std::shared_ptr<const void>(std::move(p)));
  else
    dropShared(std::shared_ptr<const void>(std::move(p)));
}

FAMILY_EXPORT int& callbackDropDepth() noexcept;

/// Destroys a callback whose closure may hold a document, which may hold a callback again: past
/// a few nested levels the closure goes to the same release queue as nested documents, so a long
/// chain of callbacks is freed at constant depth.
template <class F>
void dropCallback(F& f) noexcept {
  if (!f) return;
  int& depth = callbackDropDepth();
  if (depth < 32) {
    ++depth;
    {
      [[maybe_unused]] F gone(std::move(f));
      f = nullptr;
    }
    --depth;
    return;
  }
  try {
    reclaimErased(std::shared_ptr<const void>(std::make_shared<F>(std::move(f))));
  } catch (...) {  // no memory to defer it: freed here after all
    f = nullptr;
  }
}

// ---- node memory -----------------------------------------------------------------------------

/// Nodes come from per-thread chunks in the order they are made, whatever the state of the
/// general heap: a document is then laid out in memory roughly in the order it is walked, and a
/// node is smaller by the heap's own header. A chunk goes back when its last node does.
/// Memory for anything but a node: preceded by its chunk's address.
FAMILY_EXPORT void* nodeAllocate(std::size_t bytes);
FAMILY_EXPORT void nodeDeallocate(void* p, std::size_t bytes) noexcept;
/// Memory for a node, which records `at` in its header to find its chunk again (0: the general
/// heap).
FAMILY_EXPORT void* nodeMemory(std::size_t bytes, std::uint16_t& at);
FAMILY_EXPORT void freeNodeMemory(void* p, std::size_t bytes, std::uint16_t at) noexcept;

template <class T>
struct NodeAllocator {
  using value_type = T;
  NodeAllocator() noexcept = default;
  template <class U>
  NodeAllocator(const NodeAllocator<U>&) noexcept {}  // NOLINT: rebinding
  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= alignof(void*), "node memory is aligned for pointers");
    return static_cast<T*>(nodeAllocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { nodeDeallocate(p, n * sizeof(T)); }
  friend bool operator==(const NodeAllocator&, const NodeAllocator&) noexcept { return true; }
};

/// A shared object other than a node, made in node memory.
template <class T, class... Args>
std::shared_ptr<T> makeShared(Args&&... args) {
  return std::allocate_shared<T>(NodeAllocator<T>(), std::forward<Args>(args)...);
}

// ---- documents -------------------------------------------------------------------------------

using AnnP = std::shared_ptr<const void>;

struct Node;

/// Takes apart a node whose last reference went: from a loop, so long chains never nest
/// destructor calls.
FAMILY_EXPORT void destroyNode(const Node* n) noexcept;

/// A counted reference to a node; the count lives in the node's header.
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}  // NOLINT: as a null pointer
  Ref(const Ref& o) noexcept : p_(o.p_) { retain(p_); }
  Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o)
  noexcept : p_(o.get()) {  // NOLINT: upcast
    retain(p_);
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(Ref<U>&& o)
  noexcept : p_(o.release()) {}  // NOLINT: upcast
  ~Ref() { drop(p_); }
  Ref& operator=(const Ref& o) noexcept {
    retain(o.p_);
    T* old = p_;
    p_ = o.p_;
    drop(old);
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      T* old = p_;
      p_ = o.p_;
      o.p_ = nullptr;
      drop(old);
    }
    return *this;
  }
  Ref& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  /// Takes over a reference already counted in p.
  static Ref adopt(T* p) noexcept {
    Ref r;
    r.p_ = p;
    return r;
  }
  /// Gives up the reference uncounted.
  T* release() noexcept {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  void reset() noexcept {
    T* p = p_;
    p_ = nullptr;
    drop(p);
  }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  /// The number of references (a large one for a constant).
  long use_count() const noexcept;
  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  static void retain(T* p) noexcept;
  static void drop(T* p) noexcept;
  T* p_ = nullptr;
};

using NodeP = Ref<const Node>;

/// Kind 13 marks a sub-document produced on demand; it is never seen by users.
inline constexpr std::uint8_t kDelay = 13;

// What the checks know of a document laid out flattened, without walking it: its width, or
// that it fails, or nothing (it calls back or is produced on demand).
inline constexpr std::int32_t kFlatUnknown = -1;
inline constexpr std::int32_t kFlatFails = -2;

/// No tail known (none, or too wide to record).
inline constexpr std::uint16_t kTailUnknown = 0xFFFF;

/// Which struct a node is, for taking it apart.
enum class Shape : std::uint8_t {
  Plain,
  Char,
  Text,
  WideText,
  Pair,
  Nest,
  IntFn,
  IntFnCallback,
  PageWidthFn,
  Ann,
  FnDelay,
  View,
  Join,
  List
};

struct Node {
  static constexpr Shape kShape = Shape::Plain;
  std::uint8_t kind;
  std::uint8_t view : 2 = 0;  // a ViewNode (kFlattenView or kGroupView), a JoinNode or ListNode (kJoinView)
  /// The flattened form that group builds has the same width (or fails the same way).
  std::uint8_t groupSame : 1 = 0;
  /// A constant, never counted nor freed: shared by every document, touched by no thread.
  std::uint8_t immortal : 1 = 0;
  std::uint8_t shape : 4 = 0;
  // The bits above are read by every thread that counts a reference; those below may be written
  // while the node is shared, so they are a memory location of their own.
  std::uint16_t : 0;
  /// Where the node sits in its chunk of node memory, in 8-byte steps; 0: the general heap.
  std::uint16_t chunkAt : 12 = 0;
  /// A TabledNode whose document was asked for, which is then in the table. Written once, under
  /// the table's lock, and read when the node is taken apart: nothing else reads these bits
  /// while the node is shared.
  mutable std::uint16_t asked : 1 = 0;
  mutable std::atomic<std::uint32_t> refs{1};
  // Once the references are gone, the second word links the node into the queue of nodes being
  // taken apart: nothing in it is needed to take a node apart.
  /// Width of the flattened form, kFlatFails or kFlatUnknown.
  alignas(8) std::int32_t flatW = kFlatUnknown;
  /// Flattened, the width after the last place where a check looks for room: a check without
  /// room for the rest runs out inside.
  std::uint16_t flatTail = kTailUnknown;

  explicit Node(std::uint8_t k) noexcept : kind(k) {
    if (k == static_cast<std::uint8_t>(DocKind::Empty)) setFlat(0, true);
    if (k == static_cast<std::uint8_t>(DocKind::Fail) || k == static_cast<std::uint8_t>(DocKind::Line))
      setFlat(kFlatFails, true);
  }
  DocKind docKind() const noexcept { return static_cast<DocKind>(kind); }
  void setFlat(std::int32_t w, bool same, std::uint16_t tail = kTailUnknown) noexcept {
    flatW = w;
    groupSame = same && w != kFlatUnknown;
    flatTail = w >= 0 ? tail : kTailUnknown;
  }
  static std::uint16_t tailOf(std::int64_t n) noexcept {
    return n >= 0 && n < kTailUnknown ? static_cast<std::uint16_t>(n) : kTailUnknown;
  }
  /// x then y: a failure counts only where it is reached before anything unknown.
  static std::int32_t flatSum(std::int32_t x, std::int32_t y) noexcept {
    if (x < 0) return x;
    if (y < 0) return y;
    const std::int64_t s = static_cast<std::int64_t>(x) + y;
    return s > INT32_MAX ? kFlatUnknown : static_cast<std::int32_t>(s);
  }
  static std::int32_t flatLen(std::int64_t n) noexcept {
    return n >= 0 && n <= INT32_MAX ? static_cast<std::int32_t>(n) : kFlatUnknown;
  }
};

static_assert(sizeof(Node) == 16, "a node's header is two words");

// While the program runs one thread, the count is kept without locked instructions, as the
// standard library does for its own shared pointers.
template <class T>
inline void Ref<T>::retain(T* p) noexcept {
  if (p == nullptr || p->immortal) return;
  if (__libc_single_threaded)
    p->refs.store(p->refs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  else
    p->refs.fetch_add(1, std::memory_order_relaxed);
}
template <class T>
inline void Ref<T>::drop(T* p) noexcept {
  if (p == nullptr || p->immortal) return;
  if (__libc_single_threaded) {
    const std::uint32_t n = p->refs.load(std::memory_order_relaxed);
    if (n != 1) {
      p->refs.store(n - 1, std::memory_order_relaxed);
      return;
    }
  } else if (p->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) {
    return;
  }
  destroyNode(p);
}
template <class T>
inline long Ref<T>::use_count() const noexcept {
  if (p_ == nullptr) return 0;
  return p_->immortal ? LONG_MAX : static_cast<long>(p_->refs.load(std::memory_order_relaxed));
}

/// A node made in node memory.
template <class T, class... Args>
Ref<T> makeNode(Args&&... args) {
  std::uint16_t at = 0;
  void* m = nodeMemory(sizeof(T), at);
  T* n;
  try {
    n = ::new (m) T(std::forward<Args>(args)...);
  } catch (...) {
    freeNodeMemory(m, sizeof(T), at);
    throw;
  }
  n->chunkAt = at;
  n->shape = static_cast<std::uint8_t>(T::kShape);
  return Ref<T>::adopt(n);
}

/// Makes a node a constant: it lives as long as the program, and its count is never touched.
FAMILY_EXPORT NodeP immortalNode(NodeP n) noexcept;

struct CharNode : Node {
  static constexpr Shape kShape = Shape::Char;
  char32_t c;
  explicit CharNode(char32_t ch) noexcept : Node(static_cast<std::uint8_t>(DocKind::Char)), c(ch) {
    setFlat(1, true, 1);
  }
};

/// A text whose length is its flattened width; one of another length is a WideTextNode.
struct TextNode : Node {
  static constexpr Shape kShape = Shape::Text;
  base::Text text;
  TextNode(std::int64_t n, base::Text t) noexcept : Node(static_cast<std::uint8_t>(DocKind::Text)), text(std::move(t)) {
    setFlat(flatLen(n), true, tailOf(n));
  }
  /// Bytes known to be ASCII, at most base::Text::kInline of them: the text is made in place.
  explicit TextNode(std::string_view ascii) noexcept
      : Node(static_cast<std::uint8_t>(DocKind::Text)), text(base::Text::unsafeFromAscii(ascii)) {
    const auto n = static_cast<std::int32_t>(ascii.size());
    setFlat(n, true, static_cast<std::uint16_t>(n));
  }
  inline std::int64_t len() const noexcept;
};

/// A text whose length is negative or wider than a flattened width records.
struct WideTextNode : TextNode {
  static constexpr Shape kShape = Shape::WideText;
  std::int64_t n;
  WideTextNode(std::int64_t w, base::Text t) noexcept : TextNode(w, std::move(t)), n(w) {}
};

inline std::int64_t TextNode::len() const noexcept {
  return flatW >= 0 ? flatW : static_cast<const WideTextNode*>(this)->n;
}

/// Drops a reference to a node: the node, once its last reference goes, is taken apart from a
/// loop.
inline void reclaim(NodeP& p) noexcept { p.reset(); }

/// FlatAlt, Cat and Union.
struct FAMILY_EXPORT PairNode : Node {
  static constexpr Shape kShape = Shape::Pair;
  NodeP a, b;
  PairNode(DocKind k, NodeP x, NodeP y) noexcept
      : Node(static_cast<std::uint8_t>(k)), a(std::move(x)), b(std::move(y)) {
    switch (k) {
      case DocKind::Cat:
        setFlat(flatSum(a->flatW, b->flatW), a->groupSame && b->groupSame, b->flatTail);
        break;
      case DocKind::FlatAlt:
        setFlat(b->flatW, true, b->flatTail);
        break;
      default: {
        // Flattened, a choice is its preferred side; group's form keeps that side as written,
        // which is the same where it is a plain element or itself a flattened form.
        const std::uint8_t ak = a->kind;
        const bool plain = ak == static_cast<std::uint8_t>(DocKind::Fail) ||
                           ak == static_cast<std::uint8_t>(DocKind::Empty) ||
                           ak == static_cast<std::uint8_t>(DocKind::Char) ||
                           ak == static_cast<std::uint8_t>(DocKind::Text) || a->view == 1 || a->view == 2;
        setFlat(a->flatW, plain && a->groupSame, a->flatTail);
      }
    }
  }
  ~PairNode();
};

struct FAMILY_EXPORT NestNode : Node {
  static constexpr Shape kShape = Shape::Nest;
  std::int64_t i;
  NodeP d;
  NestNode(std::int64_t amount, NodeP x) noexcept
      : Node(static_cast<std::uint8_t>(DocKind::Nest)), i(amount), d(std::move(x)) {
    setFlat(d->flatW, d->groupSame, d->flatTail);
  }
  ~NestNode();
};

/// Column and Nesting.
struct FAMILY_EXPORT IntFnNode : Node {
  static constexpr Shape kShape = Shape::IntFn;
  /// An IntFnNode itself is made by align: `aligned` is the document laid out with its nesting
  /// at the column, which the layouts put there directly; the function only stands for that.
  /// Other callbacks are CallbackIntFnNodes, `aligned` null.
  NodeP aligned;
  IntFnNode(DocKind k, NodeP d) noexcept : Node(static_cast<std::uint8_t>(k)), aligned(std::move(d)) {}
  /// The document for v.
  NodeP call(std::int64_t v) const;
};

struct FAMILY_EXPORT CallbackIntFnNode : IntFnNode {
  static constexpr Shape kShape = Shape::IntFnCallback;
  std::function<NodeP(std::int64_t)> f;
  CallbackIntFnNode(DocKind k, std::function<NodeP(std::int64_t)> fn) : IntFnNode(k, nullptr), f(std::move(fn)) {}
  ~CallbackIntFnNode();
};

struct FAMILY_EXPORT PageWidthFnNode : Node {
  static constexpr Shape kShape = Shape::PageWidthFn;
  std::function<NodeP(const PageWidth&)> f;
  explicit PageWidthFnNode(std::function<NodeP(const PageWidth&)> fn)
      : Node(static_cast<std::uint8_t>(DocKind::WithPageWidth)), f(std::move(fn)) {}
  ~PageWidthFnNode();
};

struct FAMILY_EXPORT AnnNode : Node {
  static constexpr Shape kShape = Shape::Ann;
  AnnP ann;
  NodeP d;
  AnnNode(AnnP a, NodeP x) noexcept
      : Node(static_cast<std::uint8_t>(DocKind::Annotated)), ann(std::move(a)), d(std::move(x)) {
    setFlat(d->flatW, d->groupSame, 0);  // the end of an annotation is looked at too
  }
  ~AnnNode();
};

/// A memoised cell: computed at most once, shared by every holder, safe to demand from several
/// threads (one computes, the others wait); a failure is kept and raised again.
template <class T, class F = std::function<T()>>
class Memo {
 public:
  explicit Memo(F f) : thunk_(std::move(f)) {}
  Memo(const Memo&) = delete;
  Memo& operator=(const Memo&) = delete;
  ~Memo() {
    if constexpr (requires { value_.use_count(); }) reclaim(value_);
    dropCallback(thunk_);
  }

  const T& get() const {
    if (state_.load(std::memory_order_acquire) == kDone) return value_;
    return slow();
  }

 private:
  enum : std::uint8_t { kPending, kRunning, kDone, kFailed };
  const T& slow() const {
    std::uint8_t s = kPending;
    if (state_.compare_exchange_strong(s, kRunning, std::memory_order_acq_rel)) {
      try {
        T v = thunk_();
        value_ = std::move(v);
        F gone = std::move(thunk_);
        thunk_ = nullptr;
        dropCallback(gone);
        state_.store(kDone, std::memory_order_release);
        state_.notify_all();
        return value_;
      } catch (...) {
        error_ = std::current_exception();
        dropCallback(thunk_);
        state_.store(kFailed, std::memory_order_release);
        state_.notify_all();
        throw;
      }
    }
    while ((s = state_.load(std::memory_order_acquire)) == kRunning) state_.wait(kRunning);
    if (s == kDone) return value_;
    std::rethrow_exception(error_);
  }

  mutable std::atomic<std::uint8_t> state_{kPending};
  mutable F thunk_;
  mutable T value_{};
  mutable std::exception_ptr error_;
};

/// A node that stands for a document computed on first demand.
struct DelayNode : Node {
  DelayNode() noexcept : Node(kDelay) {}
  DelayNode(const DelayNode&) = delete;
  DelayNode& operator=(const DelayNode&) = delete;
  /// The document, computed at most once and shared (one thread computes, the others wait); a
  /// failure is kept and raised again.
  inline const NodeP& value() const;
};

/// A sub-document produced on demand by a callback, dropped once it has run.
struct FnDelayNode final : DelayNode {
  static constexpr Shape kShape = Shape::FnDelay;
  Memo<NodeP> memo;
  explicit FnDelayNode(std::function<NodeP()> fn) : memo(std::move(fn)) {}
};

/// A node whose document is computed only if someone inspects it, which is rare: the layouts
/// walk its parts instead. The computed document is kept in a table beside the nodes, so the
/// node carries one flag for it instead of a memo.
struct FAMILY_EXPORT TabledNode : DelayNode {
  TabledNode() noexcept = default;
  ~TabledNode();
};

/// The document of a TabledNode, from the table.
FAMILY_EXPORT const NodeP& tabledValue(const TabledNode& d);

inline constexpr std::uint8_t kFlattenView = 1;  // flatten src
inline constexpr std::uint8_t kGroupView = 2;    // the flattened form that group builds for src

/// A form of `src` built only when inspected: the layouts walk `src` in the matching mode
/// instead, so laying out a flattened side allocates nothing and reads the same nodes as the
/// side that is not flattened.
struct FAMILY_EXPORT ViewNode : TabledNode {
  static constexpr Shape kShape = Shape::View;
  NodeP src;
  ViewNode(std::uint8_t v, NodeP x) noexcept;
  /// The form itself.
  NodeP build() const;
};

inline constexpr std::uint8_t kJoinView = 3;

/// The chain of concatenations that encloseSep builds between its delimiters,
///   Cat (Cat l d0) (Cat line' (Cat (Cat s d1) (Cat line' ... (Cat s dn)))),
/// held as its parts: the layouts walk them in order, and the chain itself is built only when
/// inspected. A long list then costs one reference per element instead of three nodes.
struct FAMILY_EXPORT JoinNode : TabledNode {
  static constexpr Shape kShape = Shape::Join;
  /// The elements are documents of their own nodes (not texts): the layout reads ahead more.
  bool nested = false;
  const std::uint32_t count;  // of elements, at least two, held right after the node
  NodeP l, s;
  static const NodeP* const brk;  // line'
  /// Made by joinNode only, which places the elements.
  JoinNode(NodeP open, NodeP sep, std::uint32_t n) noexcept;
  ~JoinNode();
  const NodeP* items() const noexcept { return reinterpret_cast<const NodeP*>(this + 1); }
  /// The chain itself.
  NodeP build() const;
  /// The parts in layout order: l d0 (line' s dk)...
  std::uint32_t parts() const noexcept { return 3 * count - 1; }
  const NodeP& part(std::uint32_t k) const noexcept {
    if (k < 2) return k == 0 ? l : items()[0];
    const std::uint32_t q = (k - 2) / 3, r = (k - 2) % 3;
    return r == 0 ? *brk : r == 1 ? s : items()[q + 1];
  }
};
static_assert(sizeof(JoinNode) % alignof(NodeP) == 0, "the elements follow the node");

/// What list and tupled make of a join j and their closing delimiter r where grouping j gives a
/// choice:
///   Union (group view of c) c,  c = Cat (Union (group view of j) j) r,
/// held as j and r. The layouts walk it as those five nodes, told apart by the entry's part (0
/// the outer choice, 1 the concatenation, 2 the inner choice); the nodes themselves are built
/// only when inspected. Its header records what the outer choice would, the same as c's; the
/// inner choice records what j does.
struct ListNode : TabledNode {
  static constexpr Shape kShape = Shape::List;
  NodeP j, r;
  ListNode(NodeP join, NodeP close) noexcept;
  /// The choices themselves.
  NodeP build() const;
};

/// The join of two or more documents, in one block of node memory with them.
FAMILY_EXPORT NodeP joinNode(NodeP open, NodeP sep, std::vector<NodeP>&& ds);

inline const NodeP& DelayNode::value() const {
  if (shape == static_cast<std::uint8_t>(Shape::FnDelay)) return static_cast<const FnDelayNode*>(this)->memo.get();
  return tabledValue(static_cast<const TabledNode&>(*this));
}

/// The document itself with every on-demand layer computed.
inline const Node* resolvePtr(const Node* p) {
  while (p->kind == kDelay) p = static_cast<const DelayNode*>(p)->value().get();
  return p;
}
FAMILY_EXPORT NodeP resolve(const NodeP& p);

// Shared constants and node builders (exported).
FAMILY_EXPORT const NodeP& failNode();
FAMILY_EXPORT const NodeP& emptyNode();
FAMILY_EXPORT const NodeP& lineNode();
FAMILY_EXPORT NodeP charNode(char32_t c);
FAMILY_EXPORT NodeP textNode(std::int64_t n, base::Text t);
FAMILY_EXPORT NodeP pairNode(DocKind k, NodeP a, NodeP b);
FAMILY_EXPORT NodeP nestNode(std::int64_t i, NodeP d);
FAMILY_EXPORT NodeP columnNode(std::function<NodeP(std::int64_t)> f);
FAMILY_EXPORT NodeP nestingNode(std::function<NodeP(std::int64_t)> f);
FAMILY_EXPORT NodeP pageWidthNode(std::function<NodeP(const PageWidth&)> f);
FAMILY_EXPORT NodeP annNode(AnnP a, NodeP d);
FAMILY_EXPORT NodeP delayNode(std::function<NodeP()> f);
/// The flattened form of x as a view (x itself for documents that flattening keeps).
FAMILY_EXPORT NodeP flattenNode(const NodeP& x);
/// The preferred side that group builds for x, as a view; x must be Flattened by analysis.
FAMILY_EXPORT NodeP groupViewNode(const NodeP& x);
inline bool isJoin(const Node* d) noexcept {
  return d->kind == kDelay && d->view == kJoinView && d->shape == static_cast<std::uint8_t>(Shape::Join);
}
inline bool isList(const Node* d) noexcept {
  return d->kind == kDelay && d->view == kJoinView && d->shape == static_cast<std::uint8_t>(Shape::List);
}

// ---- laid-out streams ------------------------------------------------------------------------

struct Cell;
using CellP = std::shared_ptr<const Cell>;

struct LayoutCtx;

/// How the rest of a stream is still to be computed.
struct FAMILY_EXPORT Thunk {
  virtual ~Thunk();
  virtual CellP run() = 0;
};

struct CellBlock;

FAMILY_EXPORT inline const base::Text kNoText{};

/// One element of a stream. Its rest is computed on first demand, once, and shared.
struct FAMILY_EXPORT Cell {
  SKind kind;

 private:
  enum : std::uint8_t { kPending, kRunning, kDone, kFailed };
  mutable std::atomic<std::uint8_t> state_{kDone};  // beside the kind: a cell is 80 bytes
  // SLine: the indentation is kept only if the rest does not start with a line break or end;
  // settled when the rest is computed.
  bool indentByRest_ = false;

 public:
  char32_t ch = 0;

 private:
  mutable std::int64_t n_ = 0;  // text length or line indentation

 public:
  AnnP ann;

  /// SText: the length; SLine: the indentation (which may compute the rest first).
  std::int64_t n() const {
    if (indentByRest_) [[unlikely]] {
      if (state_.load(std::memory_order_acquire) != kDone) forceRest();
    }
    return n_;
  }
  void setN(std::int64_t v) noexcept { n_ = v; }
  /// An SLine whose indentation `v` holds only where its rest, still to be computed, starts with
  /// something other than a line break or the end: a reader of the kind alone never forces the
  /// rest. Set after setThunk.
  void setIndentByRest(std::int64_t v) noexcept {
    n_ = v;
    indentByRest_ = true;
  }

  /// SText: the text. A layout's cells point at the text of the document's node, which their
  /// block keeps alive; cells made on their own hold theirs (TextCell).
  const base::Text& text() const noexcept { return *text_; }
  void setText(const base::Text* t) noexcept { text_ = t; }

  explicit Cell(SKind k) noexcept : kind(k) {}
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;
  ~Cell();

  /// The rest of the stream (null for SFail and SEmpty).
  CellP rest() const {
    if (block_ != nullptr) return restInBlock();
    if (state_.load(std::memory_order_acquire) == kDone) return rest_;
    return forceRest();
  }
  /// The rest when it is the next cell of the same block: valid while this cell is held, so a
  /// reader may step through a block without touching reference counts. Null otherwise.
  const Cell* nextInBlock() const noexcept { return block_ != nullptr ? this + 1 : nullptr; }
  bool restComputed() const noexcept { return block_ != nullptr || state_.load(std::memory_order_acquire) == kDone; }

  void setRest(CellP r) noexcept {
    rest_ = std::move(r);
    state_.store(kDone, std::memory_order_relaxed);
  }
  void setThunk(std::unique_ptr<Thunk> t) noexcept {
    thunk_ = std::move(t);
    state_.store(kPending, std::memory_order_relaxed);
  }
  /// Makes the next cell of block b this cell's rest (b holds both).
  void setRestInBlock(const CellBlock* b) noexcept { block_ = b; }
  /// Ends a cell of a block: one followed in its block holds nothing but its annotation.
  void destroyInBlock() noexcept {
    if (block_ == nullptr || ann) this->~Cell();
  }

 private:
  const CellP& forceRest() const;
  CellP restInBlock() const;
  const base::Text* text_ = &kNoText;
  const CellBlock* block_ = nullptr;
  mutable CellP rest_;
  mutable std::unique_ptr<Thunk> thunk_;
  mutable std::exception_ptr error_;
};

/// A cell that holds its own text.
struct TextCell final : Cell {
  base::Text own;
  explicit TextCell(base::Text t) noexcept : Cell(SKind::SText), own(std::move(t)) { setText(&own); }
};

/// Cells laid out together share one allocation and one reference count; a reference to any of
/// them keeps the whole block, and the block's last cell holds the rest of the stream.
struct CellBlock : std::enable_shared_from_this<CellBlock> {
  Cell* const cells;
  const std::uint32_t capacity;
  std::uint32_t count = 0;
  /// Documents whose texts cells of this block or an earlier one point at, once the layout has
  /// let go of them: the last block of a batch keeps them, and every earlier cell reaches it.
  std::vector<NodeP> retained;

  CellBlock(const CellBlock&) = delete;
  CellBlock& operator=(const CellBlock&) = delete;
  Cell& add(SKind k) { return *new (cells + count++) Cell(k); }

 protected:
  CellBlock(Cell* storage, std::uint32_t cap) noexcept : cells(storage), capacity(cap) {}
  ~CellBlock() {
    for (NodeP& p : retained) reclaim(p);
  }
  void destroyCells() noexcept {
    for (std::uint32_t k = count; k-- > 0;) cells[k].destroyInBlock();
  }
};

template <std::uint32_t N>
struct SizedCellBlock final : CellBlock {
  SizedCellBlock() noexcept : CellBlock(reinterpret_cast<Cell*>(storage_), N) {}
  ~SizedCellBlock() { destroyCells(); }

 private:
  alignas(Cell) unsigned char storage_[N * sizeof(Cell)];
};

inline CellP Cell::restInBlock() const { return CellP(block_->shared_from_this(), this + 1); }

/// A reading position in a stream that steps through a block without reference counting.
class CellCursor {
 public:
  explicit CellCursor(CellP s) noexcept : hold_(std::move(s)), c_(hold_.get()) {}
  const Cell* operator->() const noexcept { return c_; }
  const Cell& operator*() const noexcept { return *c_; }
  /// Moves to the rest, dropping the block once the position leaves it.
  void advance() {
    if (const Cell* nx = c_->nextInBlock()) {
      c_ = nx;
      return;
    }
    CellP r = c_->rest();
    hold_ = std::move(r);
    c_ = hold_.get();
  }
  /// The current position as a stream.
  CellP position() const { return c_ == hold_.get() ? hold_ : CellP(hold_, c_); }

 private:
  CellP hold_;
  const Cell* c_;
};

/// A thunk that runs a function.
struct FnThunk final : Thunk {
  std::function<CellP()> f;
  explicit FnThunk(std::function<CellP()> fn) : f(std::move(fn)) {}
  CellP run() override { return f(); }
};

FAMILY_EXPORT CellP sFail();
FAMILY_EXPORT CellP sEmpty();
FAMILY_EXPORT CellP sChar(char32_t c, CellP rest);
FAMILY_EXPORT CellP sText(std::int64_t n, base::Text t, CellP rest);
FAMILY_EXPORT CellP sLine(std::int64_t i, CellP rest);
FAMILY_EXPORT CellP sAnnPush(AnnP a, CellP rest);
FAMILY_EXPORT CellP sAnnPop(CellP rest);
/// The same elements with a rest computed on demand.
FAMILY_EXPORT CellP sCharLazy(char32_t c, std::function<CellP()> rest);
FAMILY_EXPORT CellP sTextLazy(std::int64_t n, base::Text t, std::function<CellP()> rest);
FAMILY_EXPORT CellP sLineLazy(std::int64_t i, std::function<CellP()> rest);
FAMILY_EXPORT CellP sAnnPushLazy(AnnP a, std::function<CellP()> rest);
FAMILY_EXPORT CellP sAnnPopLazy(std::function<CellP()> rest);

/// The initial indentation of a fallback, computed only when asked for.
class InitialIndentation {
 public:
  explicit InitialIndentation(std::function<std::optional<std::int64_t>()> f)
      : memo_(std::make_shared<Memo<std::optional<std::int64_t>>>(std::move(f))) {}
  const std::optional<std::int64_t>& operator()() const { return memo_->get(); }

 private:
  std::shared_ptr<Memo<std::optional<std::int64_t>>> memo_;
};

/// line indentation, current column, initial indentation of the fallback, candidate.
using PredicateFn = std::function<bool(std::int64_t, std::int64_t, const InitialIndentation&, const CellP&)>;

// Layouts and stream operations (exported).
FAMILY_EXPORT CellP layoutByPredicate(const PredicateFn& pred, const PageWidth& pw, const NodeP& doc);
FAMILY_EXPORT CellP layoutPretty(const PageWidth& pw, const NodeP& doc);
FAMILY_EXPORT CellP layoutSmart(const PageWidth& pw, const NodeP& doc);
FAMILY_EXPORT CellP layoutCompact(const NodeP& doc);
FAMILY_EXPORT bool fits(std::int64_t w, const CellP& s);

FAMILY_EXPORT CellP unAnnotateS(const CellP& s);
FAMILY_EXPORT CellP reAnnotateS(std::function<AnnP(const AnnP&)> f, const CellP& s);
FAMILY_EXPORT CellP alterAnnotationsS(std::function<std::optional<AnnP>(const AnnP&)> f, const CellP& s);
FAMILY_EXPORT CellP removeTrailingWhitespace(const CellP& s);

FAMILY_EXPORT NodeP alterAnnotations(std::function<std::vector<AnnP>(const AnnP&)> f, const NodeP& d);

FAMILY_EXPORT std::int64_t remainingWidth(std::int64_t w, double r, std::int64_t li, std::int64_t col) noexcept;

// ---- document operations (exported) ----------------------------------------------------------

struct FlattenRes {
  enum Kind : std::uint8_t { Flattened, AlreadyFlat, NeverFlat } kind;
  NodeP value;  // the flattened form for Flattened
};
FAMILY_EXPORT FlattenRes changesUponFlattening(const NodeP& d);
FAMILY_EXPORT NodeP flatten(const NodeP& d);
FAMILY_EXPORT NodeP group(const NodeP& d);

FAMILY_EXPORT NodeP unsafeTextWithoutNewlines(const base::Text& t);
/// The text rule: cut at newlines, each piece a text document, joined by `line`.
FAMILY_EXPORT NodeP textRule(const base::Text& t);
/// The decimal form of an integer (with a leading '-' when negative), as the text rule makes it
/// of the shown form: a character for one digit, a text otherwise.
FAMILY_EXPORT NodeP integerNode(bool negative, std::uint64_t magnitude);
FAMILY_EXPORT NodeP spaceRun(std::int64_t n);
FAMILY_EXPORT NodeP stimes(std::int64_t n, const NodeP& d);

FAMILY_EXPORT const NodeP& lineDoc();       // line
FAMILY_EXPORT const NodeP& linePrimeDoc();  // line'
FAMILY_EXPORT const NodeP& softlineDoc();
FAMILY_EXPORT const NodeP& softlinePrimeDoc();
FAMILY_EXPORT const NodeP& spaceDoc();  // Char ' '

FAMILY_EXPORT NodeP nest(std::int64_t i, const NodeP& d);
FAMILY_EXPORT NodeP align(const NodeP& d);
FAMILY_EXPORT NodeP hang(std::int64_t i, const NodeP& d);
FAMILY_EXPORT NodeP indent(std::int64_t i, const NodeP& d);
FAMILY_EXPORT NodeP width(const NodeP& d, std::function<NodeP(std::int64_t)> f);
FAMILY_EXPORT NodeP fill(std::int64_t n, const NodeP& d);
FAMILY_EXPORT NodeP fillBreak(std::int64_t n, const NodeP& d);
FAMILY_EXPORT NodeP cat2(const NodeP& a, const NodeP& b);
/// d1 S d2 S ... dn, right-nested; Empty for none, the document itself for one.
FAMILY_EXPORT NodeP joinWith(const std::vector<NodeP>& ds, const NodeP* sep);
// The elements are taken by value: a caller's temporary list moves in without touching counts.
FAMILY_EXPORT NodeP encloseSep(const NodeP& l, const NodeP& r, const NodeP& s, std::vector<NodeP> ds);
FAMILY_EXPORT NodeP list(std::vector<NodeP> ds);
FAMILY_EXPORT NodeP tupled(std::vector<NodeP> ds);

/// The literal documents, built once.
enum class Literal : std::uint8_t {
  CommaSpace,
  LBracketSpace,
  LBracket,
  SpaceRBracket,
  RBracket,
  LParenSpace,
  LParen,
  SpaceRParen,
  RParen,
  True,
  False,
  Unit
};
FAMILY_EXPORT const NodeP& literal(Literal l);

FAMILY_EXPORT NodeP fuse(FusionDepth depth, const NodeP& d);

/// Appends the characters of a stream (the engine of the string renderers).
FAMILY_EXPORT void renderInto(CellP s, std::u32string& out);
FAMILY_EXPORT void renderIntoUtf8(CellP s, std::string& out);

}  // namespace detail
}  // namespace lineform
