// The layout engine: one loop serves every layout. A run keeps its work list in a flat stack and
// lays out a batch of elements each time the rest of the previous batch is first demanded; the
// cells of a batch share one allocation.
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "lineform/detail/core.hpp"

namespace lineform::detail {
namespace {

// Column arithmetic wraps like machine integers instead of overflowing.
inline std::int64_t addW(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t subW(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

enum class Mode : std::uint8_t { Pretty, Smart, Unbounded, User, Compact };

}  // namespace

struct LayoutCtx {
  Mode mode;
  PageWidth pw;
  std::int64_t W = 0;
  double R = 0;
  std::int64_t ribbon = 0;  // the ribbon's width, of W and R
  PredicateFn user;
  /// remainingWidth(W, R, li, col), its floating-point part done once.
  std::int64_t room(std::int64_t li, std::int64_t col) const noexcept;
};

namespace {

using CtxP = std::shared_ptr<const LayoutCtx>;

std::int64_t floorToInt(double p) noexcept {
  // NaN and values outside the signed 64-bit range truncate to the smallest value.
  if (!(p >= -9223372036854775808.0 && p < 9223372036854775808.0)) return std::numeric_limits<std::int64_t>::min();
  std::int64_t t = static_cast<std::int64_t>(p);
  if (static_cast<double>(t) > p) --t;
  return t;
}

}  // namespace

namespace {
std::int64_t ribbonWidth(std::int64_t w, double r) noexcept {
  return std::max<std::int64_t>(0, std::min(w, floorToInt(static_cast<double>(w) * r)));
}
}  // namespace

std::int64_t remainingWidth(std::int64_t w, double r, std::int64_t li, std::int64_t col) noexcept {
  return std::min(subW(w, col), subW(addW(li, ribbonWidth(w, r)), col));
}

std::int64_t LayoutCtx::room(std::int64_t li, std::int64_t col) const noexcept {
  return std::min(subW(W, col), subW(addW(li, ribbon), col));
}

namespace {

// ---- the work list ---------------------------------------------------------------------------
//
// Entries borrow their documents: `slot` is the reference to the node inside its parent, kept
// alive by the `own` of this entry or of an older one. Ownership passes to the child that is
// laid out last, so what the layout has finished with is released as it goes (an endless
// document runs in bounded memory), while a document that its caller still holds costs no
// reference counting at all.

// How an entry is laid out: as written, as its flattened form, or as the flattened form that
// group builds (the same, except that a choice keeps its preferred side as written).
enum : std::uint8_t { kAsIs = 0, kFlat = 1, kGroupFlat = 2 };
/// The mode of a callback's document or of a flat alternative.
inline std::uint8_t flatOf(std::uint8_t m) noexcept { return m == kAsIs ? kAsIs : kFlat; }
/// The mode of the preferred side of a choice laid out without a decision.
inline std::uint8_t preferredOf(std::uint8_t m) noexcept { return m == kFlat ? kFlat : kAsIs; }

struct Entry {
  const NodeP* slot;  // null: `own` is the node itself
  NodeP own;
  std::int64_t i;
  bool undo;
  std::uint8_t mode = kAsIs;
  std::uint32_t part = 0;  // of a JoinNode: the next part to lay out
};

/// The work list's entries, oldest first. Pushes and pops stay inline in the loop.
class WorkList {
 public:
  WorkList() = default;
  WorkList(const WorkList& o) : WorkList() {
    reserve(o.n_);
    for (; n_ < o.n_; ++n_) new (data_ + n_) Entry(o.data_[n_]);
  }
  WorkList& operator=(const WorkList& o) {
    if (this != &o) {
      while (n_ > 0) pop_back();
      reserve(o.n_);
      for (; n_ < o.n_; ++n_) new (data_ + n_) Entry(o.data_[n_]);
    }
    return *this;
  }
  ~WorkList() {
    while (n_ > 0) pop_back();
    ::operator delete(data_);
  }
  bool empty() const noexcept { return n_ == 0; }
  std::size_t size() const noexcept { return n_; }
  Entry& back() noexcept { return data_[n_ - 1]; }
  const Entry& operator[](std::size_t k) const noexcept { return data_[k]; }
  [[gnu::always_inline]] void push_back(Entry&& e) {
    if (n_ == cap_) [[unlikely]]
      reserve(cap_ == 0 ? 64 : 2 * cap_);
    new (data_ + n_) Entry(std::move(e));
    ++n_;
  }
  [[gnu::always_inline]] void pop_back() noexcept { data_[--n_].~Entry(); }

 private:
  [[gnu::noinline]] void reserve(std::size_t cap) {
    if (cap <= cap_) return;
    auto* d = static_cast<Entry*>(::operator new(cap * sizeof(Entry)));
    for (std::size_t k = 0; k < n_; ++k) {
      new (d + k) Entry(std::move(data_[k]));
      data_[k].~Entry();
    }
    ::operator delete(data_);
    data_ = d;
    cap_ = cap;
  }
  Entry* data_ = nullptr;
  std::size_t n_ = 0, cap_ = 0;
};

/// The node to lay out for d: on-demand layers computed, and a view replaced by its source with
/// the mode set (when `views` is on), so the flattened form is never built. A list node is walked
/// as it is when `lists` is on, and built otherwise.
[[gnu::noinline]] const Node* resolveDelayed(const Node* d, bool views, std::uint8_t& mode, bool lists) {
  while (d->kind == kDelay) {
    if (d->view == kJoinView && (lists || d->shape == static_cast<std::uint8_t>(Shape::Join)))
      break;  // walked part by part
    if (views && d->view != 0) {
      if (mode != kFlat) mode = d->view == kFlattenView ? kFlat : kGroupFlat;
      d = static_cast<const ViewNode*>(d)->src.get();
    } else {
      d = static_cast<const DelayNode*>(d)->value().get();
    }
  }
  return d;
}
/// The reference to d inside x, which resolves to d through views and on-demand layers as
/// resolveFor goes (`s`, x's own, when x is d).
const NodeP* innerSlot(const Node* x, const Node* d, bool views, const NodeP* s) {
  while (x != d) {
    s = views && x->view != 0 ? &static_cast<const ViewNode*>(x)->src : &static_cast<const DelayNode*>(x)->value();
    x = s->get();
  }
  return s;
}

/// Most nodes are neither on demand nor views (a join is walked as it is): those are told apart
/// without a call.
[[gnu::always_inline]] inline const Node* resolveFor(const Node* d, bool views, std::uint8_t& mode) {
  if (d->kind != kDelay || (d->view == kJoinView && (views || d->shape == static_cast<std::uint8_t>(Shape::Join))))
      [[likely]]
    return d;
  return resolveDelayed(d, views, mode, views);
}
/// resolveFor with list nodes told apart from views: the compact layout walks them but builds
/// views, a caller's predicate builds both.
[[gnu::always_inline]] inline const Node* resolveFor(const Node* d, bool views, std::uint8_t& mode, bool lists) {
  if (d->kind != kDelay || (d->view == kJoinView && (lists || d->shape == static_cast<std::uint8_t>(Shape::Join))))
      [[likely]]
    return d;
  return resolveDelayed(d, views, mode, lists);
}

/// A side of a choice: a node laid out in a mode, from a part (of a join or a list node).
struct Side {
  const Node* d;
  std::uint8_t mode = kAsIs;
  std::uint32_t part = 0;
  bool operator==(const Side&) const = default;
};
/// The sides of a choice that is a node.
inline Side preferredSide(const PairNode* u) noexcept { return Side{u->a.get()}; }
inline Side otherSide(const PairNode* u) noexcept { return Side{u->b.get()}; }
// The two choices of a list node. The preferred sides are group's views: laid out as their
// source in the group's flattened mode (or flattened, when the choice is).
inline constexpr std::uint32_t kListOuter = 0, kListCat = 1, kListInner = 2;
inline std::uint8_t viewModeOf(std::uint8_t m) noexcept { return m == kFlat ? kFlat : kGroupFlat; }
inline Side listPreferred(const ListNode* l, std::uint32_t part, std::uint8_t m = kAsIs) noexcept {
  return part == kListOuter ? Side{l, viewModeOf(m), kListCat} : Side{l->j.get(), viewModeOf(m)};
}
inline Side listOther(const ListNode* l, std::uint32_t part) noexcept {
  return part == kListOuter ? Side{l, kAsIs, kListCat} : Side{l->j.get()};
}
/// The node whose header records what d from `part` does flattened: a join past its start
/// records nothing of its own (null), a list node's inner choice is its join.
inline const Node* flatInfo(const Node* d, std::uint32_t part) noexcept {
  if (part == 0 || d->kind != kDelay) return d;
  if (isJoin(d)) return nullptr;
  return part == kListInner ? static_cast<const ListNode*>(d)->j.get() : d;
}

/// Documents are linked nodes spread over memory; walking them is bound by load latency.
inline void prefetchNode(const Node* n) noexcept {
  // The fields the layout reads end within 40 bytes of the start, which may be in the next line.
  __builtin_prefetch(n);
  __builtin_prefetch(reinterpret_cast<const char*>(n) + 39);
}

/// Concatenation chains are built back to front, so the nodes walked after a concatenation
/// tend to sit just below it in memory. A prefetch never faults, wherever it points.
inline void prefetchBelow(const Node* n) noexcept {
  const char* at = reinterpret_cast<const char*>(n);
  __builtin_prefetch(at - 64);
  __builtin_prefetch(at - 128);
  __builtin_prefetch(at - 192);
  __builtin_prefetch(at - 256);
}

/// An element laid out soon. A list's own nodes are made after its elements and walked from the
/// last made down, so the lines just below an element that is a list hold its walk.
template <int Lines>
inline void prefetchAhead(const Node* n) noexcept {
  const char* at = reinterpret_cast<const char*>(n);
  for (int k = 0; k < Lines; ++k) __builtin_prefetch(at - 64 * k);
  __builtin_prefetch(at + 64);
}

/// A place among a join's parts, stepped without dividing: part k >= 2 is 2 + 3q + r.
struct JoinPos {
  std::uint32_t k, q = 0, r = 0;
  explicit JoinPos(std::uint32_t part) noexcept : k(part) {
    if (k >= 2) {
      q = (k - 2) / 3;
      r = (k - 2) % 3;
    }
  }
  [[gnu::always_inline]] const NodeP& of(const JoinNode* j) const noexcept {
    if (k < 2) return k == 0 ? j->l : j->items()[0];
    return r == 0 ? *j->brk : r == 1 ? j->s : j->items()[q + 1];
  }
  /// The part at k + 6 (past the start).
  const NodeP& twoAhead(const JoinNode* j) const noexcept {
    if (k < 2) return k == 0 ? j->s : j->items()[2];
    return r == 0 ? *j->brk : r == 1 ? j->s : j->items()[q + 3];
  }
  [[gnu::always_inline]] void step() noexcept {
    if (++k > 2 && ++r == 3) {
      r = 0;
      ++q;
    }
  }
};

inline const Node* nodeOf(const Entry& e) noexcept { return e.slot != nullptr ? e.slot->get() : e.own.get(); }

struct State {
  CtxP ctx;
  WorkList stack;  // the head of the work list at the back
  std::int64_t li = 0, col = 0;
  // The choices that the last successful check made on its way to the line end (1: preferred),
  // in the order the layout meets them; followed instead of checking again.
  std::vector<std::uint8_t> plan;
  std::size_t planPos = 0;
  bool planLive = false;
  std::vector<std::int64_t> lines;                 // line breaks withheld until the next element is known
  std::vector<std::shared_ptr<CellBlock>> blocks;  // of the batch being laid out
  std::vector<NodeP> released;                     // documents let go of during the batch
  std::uint32_t lineBudget = 0;                    // line breaks a batch may pass once it holds elements
};

// ---- checks over the work list ---------------------------------------------------------------
//
// A check walks the candidate's work list instead of a stream. Its own entries live in a scratch
// arena and end in the layout's stack, which the check only reads. A choice met on the way is
// decided by the same check with the same room (the room left on the line is the same quantity
// either way), so the walk explores the preferred side first and falls back to the other only
// when the preferred one fails: an explicit stack of alternatives, no recursion.

struct ScanCur {
  std::int32_t idx;   // arena entry, or -1 for the layout's stack
  std::int64_t real;  // index into the layout's stack (-1: its end)
};
struct ScanEntry {
  bool undo;
  std::uint8_t mode;
  std::uint32_t part;
  std::int64_t i;
  const Node* d;
  ScanCur next;
  std::uint64_t id = 0;  // the smart check's name for the list from here, 0 until asked for
};
struct ScanAlt {
  ScanCur cur;
  std::int64_t col, w;
  std::size_t decided;
  std::int32_t floor;  // highest arena entry that this or an older alternative can reach
};
struct Kept {
  std::int32_t idx;  // the arena entry that refers to it
  NodeP node;
};
/// A work list named by its head entry and the name of the list after it. The layout's stack is
/// fixed while a check runs, so its lists are named by position (0 for the empty list, k + 1 from
/// entry k down); lists built on the way get names of their own, equal for equal lists.
struct ListKey {
  const Node* d;
  std::int64_t i;
  std::uint64_t next;
  std::uint32_t part;
  std::uint8_t mode;
  bool undo;
  bool operator==(const ListKey&) const = default;
};
inline constexpr std::uint64_t kFirstListName = std::uint64_t{1} << 62;

/// A check of the choice between x and y at nesting i over the list `rest`, met at line
/// indentation li and column col: what its result depends on.
struct CheckKey {
  Side x, y;
  std::int64_t i, li, col;
  std::uint64_t rest;
  bool operator==(const CheckKey&) const = default;
};

inline std::uint64_t mixIn(std::uint64_t h, std::uint64_t v) noexcept {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdULL;
}
struct KeyHash {
  std::size_t operator()(const ListKey& k) const noexcept {
    std::uint64_t h = mixIn(reinterpret_cast<std::uintptr_t>(k.d), static_cast<std::uint64_t>(k.i));
    h = mixIn(h, k.next);
    return mixIn(h, (std::uint64_t{k.part} << 16) | (std::uint64_t{k.mode} << 1) | (k.undo ? 1U : 0U));
  }
  std::size_t operator()(const CheckKey& k) const noexcept {
    std::uint64_t h = mixIn(reinterpret_cast<std::uintptr_t>(k.x.d), reinterpret_cast<std::uintptr_t>(k.y.d));
    h = mixIn(h, (std::uint64_t{k.x.part} << 40) | (std::uint64_t{k.y.part} << 8) | (k.x.mode << 4) | k.y.mode);
    h = mixIn(h, static_cast<std::uint64_t>(k.i));
    h = mixIn(h, static_cast<std::uint64_t>(k.li));
    h = mixIn(h, static_cast<std::uint64_t>(k.col));
    return mixIn(h, k.rest);
  }
};

/// A hash table kept from one check to the next: emptied by a new generation, so a check that
/// remembers little costs no allocation.
template <class K, class V>
class FlatTable {
 public:
  const V* find(const K& k) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t at = KeyHash{}(k)&mask();; at = (at + 1) & mask()) {
      const Slot& sl = slots_[at];
      if (sl.gen != gen_) return nullptr;
      if (sl.key == k) return &sl.value;
    }
  }
  /// Adds k with v unless k is present; the value stored under k either way.
  V insert(const K& k, V v) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    for (std::size_t at = KeyHash{}(k)&mask();; at = (at + 1) & mask()) {
      Slot& sl = slots_[at];
      if (sl.gen != gen_) {
        sl = Slot{k, v, gen_};
        ++count_;
        return v;
      }
      if (sl.key == k) return sl.value;
    }
  }
  void clear() noexcept {
    count_ = 0;
    if (++gen_ == 0) {  // the generations wrapped: no old slot may pass for a live one
      for (Slot& sl : slots_) sl.gen = 0;
      gen_ = 1;
    }
  }

 private:
  struct Slot {
    K key;
    V value;
    std::uint32_t gen;
  };
  std::size_t mask() const noexcept { return slots_.size() - 1; }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{K{}, V{}, 0});
    const std::uint32_t live = gen_;
    gen_ = 1;
    count_ = 0;
    for (const Slot& sl : old)
      if (sl.gen == live) insert(sl.key, sl.value);
  }
  std::vector<Slot> slots_;
  std::uint32_t gen_ = 1;
  std::size_t count_ = 0;
};

struct Scratch {
  std::vector<ScanEntry> arena;
  std::vector<ScanAlt> alts;
  std::vector<Kept> keep;  // documents made by callbacks during the check
  // What the smart check remembers within one decision (see SmartCheck).
  FlatTable<CheckKey, bool> checked;
  FlatTable<ListKey, std::uint64_t> lists;
  std::vector<std::int32_t> trail;
  std::vector<NodeP> pinned;
  bool busy = false;
  void clear() {
    arena.clear();
    alts.clear();
    keep.clear();
    checked.clear();
    lists.clear();
    pinned.clear();
  }
  void truncate(std::size_t n) {
    arena.resize(n);
    while (!keep.empty() && keep.back().idx >= static_cast<std::int32_t>(n)) keep.pop_back();
  }
};

/// The scratch space of this thread, or a fresh one when a callback starts a nested layout.
class ScratchLease {
 public:
  ScratchLease() {
    static thread_local Scratch shared;
    if (!shared.busy) {
      s_ = &shared;
    } else {
      own_ = std::make_unique<Scratch>();
      s_ = own_.get();
    }
    s_->busy = true;
  }
  ~ScratchLease() {
    s_->clear();
    s_->busy = false;
  }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  Scratch& operator*() const { return *s_; }

 private:
  Scratch* s_;
  std::unique_ptr<Scratch> own_;
};

/// Reading and extending a work list made of arena entries over the layout's stack.
struct Walk {
  const LayoutCtx& ctx;
  Scratch& sc;
  const WorkList& stack;
  /// Where the smart check keeps the callbacks' documents for its whole run: it names work lists
  /// by the addresses of their nodes, which must not be reused while it remembers them.
  std::vector<NodeP>* pinned = nullptr;

  ScanCur push(bool undo, std::int64_t i, const Node* d, ScanCur next, std::uint8_t mode = kAsIs,
               std::uint32_t part = 0) {
    sc.arena.push_back(ScanEntry{undo, mode, part, i, d, next});
    return ScanCur{static_cast<std::int32_t>(sc.arena.size() - 1), -1};
  }
  /// A document produced by a callback, kept while the entry pushed next refers to it.
  const Node* adopt(NodeP n) {
    const Node* p = n.get();
    if (pinned != nullptr) pinned->push_back(n);
    sc.keep.push_back(Kept{static_cast<std::int32_t>(sc.arena.size()), std::move(n)});
    return p;
  }
  /// False at the end of the list.
  bool read(ScanCur c, bool& undo, std::int64_t& i, const Node*& d, ScanCur& next) const {
    std::uint8_t mode;
    return read(c, undo, i, d, next, mode);
  }
  bool read(ScanCur c, bool& undo, std::int64_t& i, const Node*& d, ScanCur& next, std::uint8_t& mode) const {
    std::uint32_t part;
    return read(c, undo, i, d, next, mode, part);
  }
  bool read(ScanCur c, bool& undo, std::int64_t& i, const Node*& d, ScanCur& next, std::uint8_t& mode,
            std::uint32_t& part) const {
    if (c.idx >= 0) {
      const ScanEntry& e = sc.arena[static_cast<std::size_t>(c.idx)];
      part = e.part;
      mode = e.mode;
      undo = e.undo;
      i = e.i;
      d = e.d;
      next = e.next;
      return true;
    }
    if (c.real < 0) return false;
    const Entry& e = stack[static_cast<std::size_t>(c.real)];
    part = e.part;
    mode = e.mode;
    undo = e.undo;
    i = e.i;
    d = e.undo ? nullptr : nodeOf(e);
    next = ScanCur{-1, c.real - 1};
    return true;
  }
  /// Part k of a join, followed by the rest of the join.
  ScanCur joinPart(const Node* d, std::uint32_t k, std::int64_t i, ScanCur next, std::uint8_t mode) {
    auto j = static_cast<const JoinNode*>(d);
    if (k + 1 < j->parts()) next = push(false, i, d, next, mode, k + 1);
    return push(false, i, j->part(k).get(), next, mode);
  }
  /// The entry for a callback's document.
  ScanCur callback(const Node* d, std::int64_t i, std::int64_t col, ScanCur next, std::uint8_t mode = kAsIs) {
    mode = flatOf(mode);
    switch (d->docKind()) {
      case DocKind::Column: {
        auto c = static_cast<const IntFnNode*>(d);
        // align: the document with its nesting at the column (i + (col - i)).
        if (c->aligned) return push(false, col, c->aligned.get(), next, mode);
        return push(false, i, adopt(c->call(col)), next, mode);
      }
      case DocKind::Nesting:
        return push(false, i, adopt(static_cast<const IntFnNode*>(d)->call(i)), next, mode);
      default:
        return push(false, i, adopt(static_cast<const PageWidthFnNode*>(d)->f(ctx.pw)), next, mode);
    }
  }
};

inline ScanCur stackTop(const WorkList& stack) { return ScanCur{-1, static_cast<std::int64_t>(stack.size()) - 1}; }

/// Walks a candidate's first line; `bounded` checks the width, otherwise only failures count.
bool scanFirstLine(const LayoutCtx& ctx, const WorkList& stack, bool bounded, std::int64_t col, std::int64_t w,
                   std::int64_t i0, Side x, std::vector<std::uint8_t>& plan) {
  ScratchLease lease;
  Scratch& sc = *lease;
  Walk wk{ctx, sc, stack};
  ScanCur cur = wk.push(false, i0, x.d, stackTop(stack), x.mode, x.part);
  // Entries above both the current position and every pending alternative are unreachable (a
  // work list only points to older entries), so a long first line reuses the arena and lets go
  // of the callbacks' documents it has passed.
  auto advance = [&sc, &cur](ScanCur next) {
    cur = next;
    const std::int32_t floor = sc.alts.empty() ? -1 : sc.alts.back().floor;
    const std::int32_t keepTo = std::max(cur.idx, floor);
    if (static_cast<std::size_t>(keepTo + 1) < sc.arena.size()) sc.truncate(static_cast<std::size_t>(keepTo + 1));
  };
  for (;;) {
    bool ok;
    for (;;) {
      bool undo;
      std::uint8_t mode;
      std::uint32_t part;
      std::int64_t i;
      const Node* dp;
      ScanCur next;
      if (!wk.read(cur, undo, i, dp, next, mode, part)) {
        ok = !bounded || w >= 0;
        break;
      }
      if (undo) {
        if (bounded && w < 0) {
          ok = false;
          break;
        }
        advance(next);
        continue;
      }
      const Node* d = resolveFor(dp, true, mode);
      if (isJoin(d) && part > 0) {  // what it records is the width of all its parts
        cur = wk.joinPart(d, part, i, next, mode);
        continue;
      }
      const Node* fi = flatInfo(d, part);
      if (mode == kFlat || (mode == kGroupFlat && fi->groupSame)) {
        // A flattened document of known width is passed in one step where it fits; one that
        // does not is walked, so the check stops at the element where it runs out of room.
        const std::int32_t n = fi->flatW;
        if (n == kFlatFails) {
          ok = false;
          goto done;
        }
        if (n >= 0 && (!bounded || (w >= 0 && w - n >= 0))) {
          w = subW(w, n);
          col = addW(col, n);
          advance(next);
          continue;
        }
        // Out of room before its last look at the room: the walk would fail inside.
        if (bounded && n >= 0 && fi->flatTail != kTailUnknown && w < n - fi->flatTail) {
          ok = false;
          goto done;
        }
      }
      if (isJoin(d)) {
        cur = wk.joinPart(d, part, i, next, mode);
        continue;
      }
      if (isList(d)) {
        auto l = static_cast<const ListNode*>(d);
        if (part == kListCat) {
          cur = wk.push(false, i, l, wk.push(false, i, l->r.get(), next, mode), mode, kListInner);
          continue;
        }
        const Side x = listPreferred(l, part, mode);
        if (mode == kAsIs) {  // a choice, as the union case below
          const Side y = listOther(l, part);
          const ScanCur alt = wk.push(false, i, y.d, next, y.mode, y.part);
          const std::int32_t below = sc.alts.empty() ? -1 : sc.alts.back().floor;
          sc.alts.push_back(ScanAlt{alt, col, w, plan.size(), std::max(below, alt.idx)});
          plan.push_back(1);
        }
        cur = wk.push(false, i, x.d, next, x.mode, x.part);
        continue;
      }
      switch (d->docKind()) {
        case DocKind::Fail:
          ok = false;
          goto done;
        case DocKind::Empty:
          advance(next);
          continue;
        case DocKind::Char:
        case DocKind::Text: {
          if (bounded && w < 0) {
            ok = false;
            goto done;
          }
          const std::int64_t n = d->docKind() == DocKind::Char ? 1 : static_cast<const TextNode*>(d)->len();
          w = subW(w, n);
          col = addW(col, n);
          advance(next);
          continue;
        }
        case DocKind::Line:
          ok = mode == kAsIs && (!bounded || w >= 0);
          goto done;
        case DocKind::FlatAlt: {
          auto p = static_cast<const PairNode*>(d);
          cur = wk.push(false, i, (mode != kAsIs ? p->b : p->a).get(), next, flatOf(mode));
          continue;
        }
        case DocKind::Cat: {
          auto p = static_cast<const PairNode*>(d);
          prefetchNode(p->b.get());  // its load overlaps the walk through the first part
          prefetchBelow(p);
          cur = wk.push(false, i, p->a.get(), wk.push(false, i, p->b.get(), next, mode), mode);
          continue;
        }
        case DocKind::Nest: {
          auto p = static_cast<const NestNode*>(d);
          cur = wk.push(false, addW(i, p->i), p->d.get(), next, mode);
          continue;
        }
        case DocKind::Union: {
          auto p = static_cast<const PairNode*>(d);
          if (mode != kAsIs) {
            cur = wk.push(false, i, p->a.get(), next, preferredOf(mode));
            continue;
          }
          const ScanCur alt = wk.push(false, i, p->b.get(), next);
          const std::int32_t below = sc.alts.empty() ? -1 : sc.alts.back().floor;
          sc.alts.push_back(ScanAlt{alt, col, w, plan.size(), std::max(below, alt.idx)});
          plan.push_back(1);
          cur = wk.push(false, i, p->a.get(), next);
          continue;
        }
        case DocKind::Column:
        case DocKind::WithPageWidth:
        case DocKind::Nesting:
          cur = wk.callback(d, i, col, next, mode);
          continue;
        case DocKind::Annotated: {
          if (bounded && w < 0) {
            ok = false;
            goto done;
          }
          auto p = static_cast<const AnnNode*>(d);
          cur = wk.push(false, i, p->d.get(), wk.push(true, 0, nullptr, next), mode);
          continue;
        }
      }
    }
  done:
    if (ok) return true;
    if (sc.alts.empty()) return false;
    const ScanAlt alt = sc.alts.back();
    sc.alts.pop_back();
    cur = alt.cur;
    col = alt.col;
    w = alt.w;
    plan.resize(alt.decided);
    plan.push_back(0);
  }
}

// ---- the multi-line check --------------------------------------------------------------------
//
// The smart check reads past the first line, where a choice it meets has a window of its own.
// Every choice is decided once, by a check run as a frame on an explicit stack: a check that meets
// an undecided choice waits for that choice's check, and the decisions land in the plan in the
// order the layout meets them, so the layout follows them instead of checking again. A check that
// accepts its candidate hands its waiting parent a summary of what it walked; the parent carries
// on from where the child stopped instead of walking the same elements again.

/// How a frame continues past a structural node other than a choice: the new position in `cur`,
/// or false when d emits, ends or chooses something itself.
bool expandStructural(Walk& wk, const Node* d, std::int64_t col, std::int64_t i, ScanCur next, std::uint8_t mode,
                      std::uint32_t part, ScanCur& cur) {
  if (isJoin(d)) {
    cur = wk.joinPart(d, part, i, next, mode);
    return true;
  }
  if (isList(d)) {
    auto l = static_cast<const ListNode*>(d);
    if (part == kListCat) {
      cur = wk.push(false, i, l, wk.push(false, i, l->r.get(), next, mode), mode, kListInner);
      return true;
    }
    if (mode == kAsIs) return false;  // a choice
    const Side x = listPreferred(l, part, mode);
    cur = wk.push(false, i, x.d, next, x.mode, x.part);
    return true;
  }
  switch (d->docKind()) {
    case DocKind::FlatAlt: {
      auto p = static_cast<const PairNode*>(d);
      cur = wk.push(false, i, (mode != kAsIs ? p->b : p->a).get(), next, flatOf(mode));
      return true;
    }
    case DocKind::Cat: {
      auto p = static_cast<const PairNode*>(d);
      cur = wk.push(false, i, p->a.get(), wk.push(false, i, p->b.get(), next, mode), mode);
      return true;
    }
    case DocKind::Nest: {
      auto p = static_cast<const NestNode*>(d);
      cur = wk.push(false, addW(i, p->i), p->d.get(), next, mode);
      return true;
    }
    case DocKind::Union:
      if (mode == kAsIs) return false;
      cur = wk.push(false, i, static_cast<const PairNode*>(d)->a.get(), next, preferredOf(mode));
      return true;
    case DocKind::Column:
    case DocKind::WithPageWidth:
    case DocKind::Nesting:
      cur = wk.callback(d, i, col, next, mode);
      return true;
    default:
      return false;
  }
}

/// What an accepting check walked, seen from the check waiting on it. Up to the first line break
/// it passed, the parent's room differs from the child's by a constant; from there on both are
/// the full width less the same indentation and consumption, so the parent's fate over the walk
/// follows from these figures alone.
struct Window {
  ScanCur cur;          // where the walk stopped: the element it had not yet taken
  std::size_t planPos;  // the plan position there
  std::int64_t w, w0;   // room at the stop and at the start
  std::int64_t curLi, col;
  bool pending;  // a line break whose indentation the element at the stop settles
  std::int64_t pendI;
  bool passed;           // a line break was passed on the way
  std::int64_t minK;     // the least indentation among the passed line breaks
  std::int64_t maxCons;  // the most consumed from the start at a look at the room before the first
};

struct SmartFrame {
  bool scan;  // the scan for the initial indentation of a check's fallback, not a check
  ScanCur cur;
  std::size_t planPos, planBase, arenaBase;
  std::int64_t col, curLi;
  // The choice the frame waits on (ux set), or the scan for its minimum nesting level (needM).
  Side ux{nullptr}, uy{nullptr};
  std::int64_t ui = 0;
  ScanCur unext{-1, -1};
  bool needM = false;
  bool held = false;  // `win` is a child's walk still to be taken over
  // A check of the choice (i0, x, y, rest) met at line indentation li and column startCol.
  std::int64_t li = 0, startCol = 0, i0 = 0;
  Side y{nullptr};
  ScanCur rest{-1, -1};
  std::int64_t w = 0, w0 = 0;
  bool haveM = false;
  std::int64_t M = 0;
  bool pending = false;
  std::int64_t pendI = 0;
  bool passed = false;
  std::int64_t minK = std::numeric_limits<std::int64_t>::max();
  std::int64_t maxCons = std::numeric_limits<std::int64_t>::min();
  // A scan: phase 0 looks for the first element past annotations, phase 1 for the one after the
  // line break it found (at indentation lineI).
  int phase = 0;
  std::int64_t lineI = 0;
  bool result = false;
  Window win{};
  bool keyed = false;  // a check whose result is remembered under `key`
  CheckKey key{};
};

class SmartCheck {
 public:
  SmartCheck(Walk& wk, std::vector<std::uint8_t>& plan) : wk_(wk), ctx_(wk.ctx), plan_(plan) {
    wk_.pinned = &wk_.sc.pinned;
  }
  ~SmartCheck() { wk_.pinned = nullptr; }
  SmartCheck(const SmartCheck&) = delete;
  SmartCheck& operator=(const SmartCheck&) = delete;

  /// Decides the choice (i0, x, y) over `rest` at line indentation li and column col; the plan
  /// receives the decisions of the accepted candidate that the check made, in layout order.
  bool run(std::int64_t li, std::int64_t col, std::int64_t i0, Side x, Side y, ScanCur rest) {
    plan_.clear();
    frames_.clear();
    frames_.push_back(checkFrame(li, col, i0, x, y, rest, 0));
    for (;;) {
      SmartFrame& f = frames_.back();
      const bool done = f.scan ? stepScan(f) : stepCheck(f);
      if (!done) {
        startChild();
        continue;
      }
      if (frames_.size() == 1) return f.result;
      SmartFrame child = std::move(frames_.back());
      frames_.pop_back();
      if (child.keyed) wk_.sc.checked.insert(child.key, child.result);
      deliver(frames_.back(), child);
    }
  }

 private:
  SmartFrame checkFrame(std::int64_t li, std::int64_t col, std::int64_t i0, Side x, Side y, ScanCur rest,
                        std::size_t planPos) {
    SmartFrame f;
    f.scan = false;
    f.arenaBase = wk_.sc.arena.size();
    f.planBase = planPos;
    f.planPos = planPos;
    f.li = li;
    f.curLi = li;
    f.col = col;
    f.startCol = col;
    f.i0 = i0;
    f.y = y;
    f.rest = rest;
    f.w = f.w0 = ctx_.room(li, col);
    f.cur = push(i0, x, rest);
    return f;
  }
  ScanCur push(std::int64_t i, Side x, ScanCur next) { return wk_.push(false, i, x.d, next, x.mode, x.part); }

  void startChild() {
    SmartFrame& f = frames_.back();
    if (f.needM) {
      SmartFrame s;
      s.scan = true;
      s.arenaBase = wk_.sc.arena.size();
      s.planBase = s.planPos = plan_.size();
      s.curLi = f.li;
      s.col = f.startCol;
      s.cur = push(f.i0, f.y, f.rest);
      frames_.push_back(s);
      return;
    }
    // The child's own decision takes the next place of the plan, its candidate's follow it.
    const std::size_t at = f.planPos;
    const CheckKey key{f.ux, f.uy, f.ui, f.curLi, f.col, nameOf(f.unext)};
    if (const bool* known = wk_.sc.checked.find(key)) {
      // Decided before in this run (a scan for an initial indentation decides choices of the
      // next line and lets its walk go): the side is walked again, its choices looked up alike.
      const bool take = *known;
      plan_.push_back(take ? 1 : 0);
      f.planPos = at + 1;
      f.cur = push(f.ui, take ? f.ux : f.uy, f.unext);
      f.ux.d = nullptr;
      return;
    }
    plan_.push_back(1);
    SmartFrame c = checkFrame(f.curLi, f.col, f.ui, f.ux, f.uy, f.unext, at + 1);
    c.planBase = at;
    c.keyed = true;
    c.key = key;
    frames_.push_back(c);
  }

  /// The name of the work list from c, naming the entries on the way that have none yet.
  std::uint64_t nameOf(ScanCur c) {
    std::vector<ScanEntry>& arena = wk_.sc.arena;
    std::vector<std::int32_t>& trail = wk_.sc.trail;
    while (c.idx >= 0 && arena[static_cast<std::size_t>(c.idx)].id == 0) {
      trail.push_back(c.idx);
      c = arena[static_cast<std::size_t>(c.idx)].next;
    }
    std::uint64_t name =
        c.idx >= 0 ? arena[static_cast<std::size_t>(c.idx)].id : static_cast<std::uint64_t>(c.real + 1);
    while (!trail.empty()) {
      ScanEntry& e = arena[static_cast<std::size_t>(trail.back())];
      trail.pop_back();
      const std::uint64_t got = wk_.sc.lists.insert(ListKey{e.d, e.i, name, e.part, e.mode, e.undo}, nextName_);
      if (got == nextName_) ++nextName_;
      name = e.id = got;
    }
    return name;
  }

  void deliver(SmartFrame& p, const SmartFrame& child) {
    if (child.scan) {
      wk_.sc.truncate(child.arenaBase);
      plan_.resize(child.planBase);
      p.needM = false;
      p.haveM = true;
      p.M = child.win.w;  // the scan's result
      return;
    }
    const std::size_t at = child.planBase;
    if (!child.result) {
      wk_.sc.truncate(child.arenaBase);
      plan_.resize(at);
      plan_.push_back(0);
      p.planPos = at + 1;
      p.cur = push(p.ui, p.uy, p.unext);
    } else if (p.scan || p.pending) {
      // Walk the accepted side again, following the decisions the child made.
      p.planPos = at + 1;
      p.cur = push(p.ui, p.ux, p.unext);
    } else {
      p.held = true;
      p.win = child.win;
    }
    p.ux.d = nullptr;
  }

  // ---- checks ----

  bool fail(SmartFrame& f) {
    f.result = false;
    return true;
  }
  bool accept(SmartFrame& f) {
    f.result = true;
    f.win = Window{f.cur, f.planPos, f.w, f.w0, f.curLi, f.col, f.pending, f.pendI, f.passed, f.minK, f.maxCons};
    return true;
  }
  /// A look at the room before an element: false when there is none.
  static bool room(SmartFrame& f) {
    if (f.w < 0) return false;
    if (!f.passed) f.maxCons = std::max(f.maxCons, f.w0 - f.w);
    return true;
  }
  enum Settle { kGoOn, kAccepted, kNeedM };
  /// Settles a withheld line break once the kind of the next element is known.
  Settle settle(SmartFrame& f, bool nextIsLineOrEnd) {
    if (!f.pending) return kGoOn;
    if (!f.haveM) {
      f.needM = true;
      return kNeedM;
    }
    const std::int64_t k = nextIsLineOrEnd ? 0 : f.pendI;
    if (f.M >= k) {
      accept(f);
      return kAccepted;
    }
    f.pending = false;
    f.passed = true;
    f.minK = std::min(f.minK, k);
    f.w = subW(ctx_.W, k);
    return kGoOn;
  }

  /// Takes over the walk of an accepting child; true when that decides the check.
  bool takeOver(SmartFrame& f) {
    const Window& v = f.win;
    if (f.w < v.maxCons) return fail(f);  // out of room at one of the child's looks
    if (v.passed && !f.haveM) {
      f.needM = true;
      return false;
    }
    f.held = false;
    if (!f.passed && v.maxCons != std::numeric_limits<std::int64_t>::min())
      f.maxCons = std::max(f.maxCons, addW(subW(f.w0, f.w), v.maxCons));
    if (v.passed) {
      f.passed = true;
      f.minK = std::min(f.minK, v.minK);
      f.w = v.w;
    } else {
      f.w = addW(subW(f.w, v.w0), v.w);
    }
    f.cur = v.cur;
    f.planPos = v.planPos;
    f.pending = v.pending;
    f.pendI = v.pendI;
    f.curLi = v.curLi;
    f.col = v.col;
    if (v.passed && f.minK <= f.M) {  // a line break of the walk ends this check's window
      f.result = true;
      f.win = Window{f.cur, f.planPos, f.w, f.w0, f.curLi, f.col, f.pending, f.pendI, true, f.minK, f.maxCons};
      return true;
    }
    return false;
  }

  /// Runs the check until it is decided (true) or waits on a child (false).
  bool stepCheck(SmartFrame& f) {
    if (f.held && takeOver(f)) return true;
    if (f.needM) return false;
    for (;;) {
      bool undo;
      std::uint8_t mode;
      std::int64_t i;
      const Node* dp;
      ScanCur next;
      std::uint32_t part;
      if (!wk_.read(f.cur, undo, i, dp, next, mode, part)) {
        if (Settle s = settle(f, true); s != kGoOn) return s == kAccepted;
        return f.w >= 0 ? accept(f) : fail(f);
      }
      if (undo) {
        if (Settle s = settle(f, false); s != kGoOn) return s == kAccepted;
        if (!room(f)) return fail(f);
        f.cur = next;
        continue;
      }
      const Node* d = resolveFor(dp, true, mode);
      const Node* fi = flatInfo(d, part);
      if ((mode == kFlat || (mode == kGroupFlat && fi != nullptr && fi->groupSame)) && fi != nullptr && fi->flatW > 0) {
        // A flattened part of known width that fits is passed in one step, as the first-line
        // check does; its first element settles a withheld line break.
        if (Settle s = settle(f, false); s != kGoOn) return s == kAccepted;
        const std::int64_t n = fi->flatW;
        if (f.w >= 0 && f.w - n >= 0 && (f.passed || fi->flatTail != kTailUnknown)) {
          if (!f.passed) f.maxCons = std::max(f.maxCons, f.w0 - f.w + (n - fi->flatTail));
          f.w -= n;
          f.col = addW(f.col, n);
          f.cur = next;
          continue;
        }
      }
      if (mode != kAsIs && d->docKind() == DocKind::Line) {  // a flattened line break fails
        if (Settle s = settle(f, false); s != kGoOn) return s == kAccepted;
        return fail(f);
      }
      if (expandStructural(wk_, d, f.col, i, next, mode, part, f.cur)) continue;
      if (isList(d)) {  // one of its choices, as written
        if (choose(f, d, part, i, next)) continue;
        return false;
      }
      switch (d->docKind()) {
        case DocKind::Union:
          if (choose(f, d, 0, i, next)) continue;
          return false;
        case DocKind::Fail:
          if (Settle s = settle(f, false); s != kGoOn) return s == kAccepted;
          return fail(f);
        case DocKind::Empty:
          f.cur = next;
          continue;
        case DocKind::Char:
        case DocKind::Text: {
          if (Settle s = settle(f, false); s != kGoOn) return s == kAccepted;
          if (!room(f)) return fail(f);
          const std::int64_t n = d->docKind() == DocKind::Char ? 1 : static_cast<const TextNode*>(d)->len();
          f.w = subW(f.w, n);
          f.col = addW(f.col, n);
          f.cur = next;
          continue;
        }
        case DocKind::Line:
          if (Settle s = settle(f, true); s != kGoOn) return s == kAccepted;
          if (!room(f)) return fail(f);
          f.pending = true;
          f.pendI = i;
          f.curLi = i;
          f.col = i;
          f.cur = next;
          continue;
        case DocKind::Annotated:
          if (Settle s = settle(f, false); s != kGoOn) return s == kAccepted;
          if (!room(f)) return fail(f);
          f.cur = wk_.push(false, i, static_cast<const AnnNode*>(d)->d.get(), wk_.push(true, 0, nullptr, next), mode);
          continue;
        default:
          continue;  // structural: expanded above
      }
    }
  }

  /// A choice met by a frame: followed when the plan holds its decision (true), otherwise the
  /// frame waits on its check (false).
  bool choose(SmartFrame& f, Side x, Side y, std::int64_t i, ScanCur next) {
    if (f.planPos < plan_.size()) {
      f.cur = push(i, plan_[f.planPos++] != 0 ? x : y, next);
      return true;
    }
    f.ux = x;
    f.uy = y;
    f.ui = i;
    f.unext = next;
    return false;
  }
  /// The same for a choice that is a node, or a list node's (d at `part`).
  bool choose(SmartFrame& f, const Node* d, std::uint32_t part, std::int64_t i, ScanCur next) {
    if (isList(d)) {
      auto l = static_cast<const ListNode*>(d);
      return choose(f, listPreferred(l, part), listOther(l, part), i, next);
    }
    auto p = static_cast<const PairNode*>(d);
    return choose(f, preferredSide(p), otherSide(p), i, next);
  }

  // ---- the initial indentation of a fallback ----

  bool scanDone(SmartFrame& f, std::optional<std::int64_t> k) {
    // Handed to the check as its minimum nesting level.
    SmartFrame& owner = frames_[frames_.size() - 2];
    f.win.w = k ? std::min(*k, owner.startCol) : owner.startCol;
    f.result = true;
    return true;
  }

  /// Whether the level a scan past a line break hands over is the same whatever follows it.
  bool sameLevel(const SmartFrame& f) const {
    const std::int64_t startCol = frames_[frames_.size() - 2].startCol;
    return std::min(f.lineI, startCol) == std::min<std::int64_t>(0, startCol);
  }

  bool stepScan(SmartFrame& f) {
    for (;;) {
      bool undo;
      std::uint8_t mode;
      std::int64_t i;
      const Node* dp;
      ScanCur next;
      std::uint32_t part;
      if (!wk_.read(f.cur, undo, i, dp, next, mode, part))
        return scanDone(f, f.phase == 0 ? std::nullopt : std::optional<std::int64_t>(0));
      if (undo) {
        if (f.phase == 1) return scanDone(f, f.lineI);
        f.cur = next;
        continue;
      }
      const Node* d = resolveFor(dp, true, mode);
      if (expandStructural(wk_, d, f.col, i, next, mode, part, f.cur)) continue;
      switch (isList(d) ? DocKind::Union : d->docKind()) {
        case DocKind::Union:
          // Past the line break the element only tells 0 from the break's indentation: when
          // both give the same level, deciding the choice (a check of a whole line, with scans
          // of its own) would only cost time.
          if (f.phase == 1 && sameLevel(f)) return scanDone(f, 0);
          if (choose(f, d, part, i, next)) continue;
          return false;
        case DocKind::Empty:
          f.cur = next;
          continue;
        case DocKind::Line:
          if (mode != kAsIs) break;
          if (f.phase == 1) return scanDone(f, 0);
          f.phase = 1;
          f.lineI = i;
          f.curLi = i;
          f.col = i;
          f.cur = next;
          continue;
        case DocKind::Annotated:
          if (f.phase == 1) break;
          f.cur = wk_.push(false, i, static_cast<const AnnNode*>(d)->d.get(), wk_.push(true, 0, nullptr, next), mode);
          continue;
        default:
          break;
      }
      // Anything else is an element of positive kind: a character, a text, a failure.
      return scanDone(f, f.phase == 0 ? std::nullopt : std::optional<std::int64_t>(f.lineI));
    }
  }

  Walk& wk_;
  const LayoutCtx& ctx_;
  std::vector<std::uint8_t>& plan_;
  std::vector<SmartFrame> frames_;
  // The scratch space remembers the checks finished in this run, so that none is made twice:
  // without them a scan past a line break decides the next line's choices, forgets them, and
  // every scan nested in that does so again, as many times over as there are lines.
  std::uint64_t nextName_ = kFirstListName;
};

// ---- batches of cells ------------------------------------------------------------------------

// Blocks come and go at the pace of the consumer; a few freed ones are kept per thread for the
// next batches, so a steady layout and render reuses warm memory instead of the allocator's.
struct BlockCache {
  static constexpr int kKeep = 8;
  void* items[kKeep];
  int count = 0;
  ~BlockCache() {
    gone() = true;
    while (count > 0) ::operator delete(items[--count]);
  }
  static bool& gone() {
    static thread_local bool g = false;
    return g;
  }
};

template <std::size_t Size>
BlockCache* blockCache() {
  if (BlockCache::gone()) return nullptr;  // thread exit: plain allocation from here on
  static thread_local BlockCache c;
  return &c;
}

template <class T>
struct BlockAllocator {
  using value_type = T;
  BlockAllocator() noexcept = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U>&) noexcept {}  // NOLINT: rebinding
  T* allocate(std::size_t n) {
    if (n == 1) {
      if (BlockCache* c = blockCache<sizeof(T)>(); c != nullptr && c->count > 0)
        return static_cast<T*>(c->items[--c->count]);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1) {
      if (BlockCache* c = blockCache<sizeof(T)>(); c != nullptr && c->count < BlockCache::kKeep) {
        c->items[c->count++] = p;
        return;
      }
    }
    ::operator delete(p);
  }
  friend bool operator==(const BlockAllocator&, const BlockAllocator&) noexcept { return true; }
};

template <std::uint32_t N>
std::shared_ptr<CellBlock> newBlock() {
  return std::allocate_shared<SizedCellBlock<N>>(BlockAllocator<SizedCellBlock<N>>());
}

/// A block for n cells (n <= 128), at most twice as large.
std::shared_ptr<CellBlock> blockFor(std::size_t n) {
  if (n <= 2) return n <= 1 ? newBlock<1>() : newBlock<2>();
  if (n <= 8) return n <= 4 ? newBlock<4>() : newBlock<8>();
  if (n <= 32) return n <= 16 ? newBlock<16>() : newBlock<32>();
  return n <= 64 ? newBlock<64>() : newBlock<128>();
}

/// The elements of one batch, written straight into cells of full-size blocks; a batch that
/// ends up small moves into a block of its size, so a held short stream stays small.
class Batch {
 public:
  Batch(std::vector<std::shared_ptr<CellBlock>>& blocks, std::vector<NodeP>& released) noexcept
      : blocks_(blocks), released_(released) {
    blocks_.clear();
    released_.clear();
  }
  ~Batch() { blocks_.clear(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  std::size_t size() const noexcept { return size_; }
  /// Keeps a document that the layout lets go of alive as long as the batch's cells.
  void retain(NodeP&& p) { released_.push_back(std::move(p)); }
  [[gnu::always_inline]] Cell& add(SKind k) {
    if (cur_ == nullptr || cur_->count == cur_->capacity) [[unlikely]]
      nextBlock();
    Cell& c = cur_->add(k);
    if (cur_->count > 1) cur_->cells[cur_->count - 2].setRestInBlock(cur_);
    ++size_;
    return c;
  }
  /// The head of the batch, whose last cell continues with `tail`.
  CellP finish(CellP tail) {
    if (size_ == 0) {
      if (released_.empty()) return tail;
      // No cell to keep them: the tail itself holds them.
      struct Held {
        std::vector<NodeP> nodes;
        CellP tail;
        ~Held() {
          for (NodeP& p : nodes) reclaim(p);
        }
      };
      const Cell* t = tail.get();
      auto h = std::make_shared<Held>();
      h->nodes.swap(released_);
      h->tail = std::move(tail);
      return CellP(std::move(h), t);
    }
    Cell* last = nullptr;
    CellP head = link(last);
    last->setRest(std::move(tail));
    return head;
  }
  /// With `indentByRest`, the last cell is a line break whose indentation that is unless the
  /// rest starts with a line break or ends.
  CellP finish(std::unique_ptr<Thunk> t, std::optional<std::int64_t> indentByRest = std::nullopt) {
    Cell* last = nullptr;
    CellP head = link(last);
    last->setThunk(std::move(t));
    if (indentByRest) last->setIndentByRest(*indentByRest);
    return head;
  }

 private:
  static constexpr std::uint32_t kBlock = 128;
  [[gnu::noinline]] void nextBlock() {
    blocks_.push_back(newBlock<kBlock>());
    cur_ = blocks_.back().get();
  }
  CellP link(Cell*& last) {
    if (blocks_.size() == 1 && size_ <= kBlock / 2) shrink();
    const std::size_t nb = blocks_.size();
    for (std::size_t k = nb - 1; k > 0; --k) {
      CellBlock* prev = blocks_[k - 1].get();
      CellBlock* next = blocks_[k].get();
      prev->cells[prev->count - 1].setRest(CellP(std::move(blocks_[k]), next->cells));
    }
    CellBlock* first = blocks_[0].get();
    CellBlock* tailBlock = nb == 1 ? first : cur_;
    last = tailBlock->cells + (tailBlock->count - 1);
    if (!released_.empty()) tailBlock->retained.swap(released_);
    CellP head(std::move(blocks_[0]), first->cells);
    blocks_.clear();
    cur_ = nullptr;
    size_ = 0;
    return head;
  }
  /// Moves the cells of the only block into one of their size.
  void shrink() {
    std::shared_ptr<CellBlock> small = blockFor(size_);
    CellBlock* raw = small.get();
    for (std::uint32_t j = 0; j < cur_->count; ++j) {
      Cell& e = cur_->cells[j];
      Cell& c = raw->add(e.kind);
      c.ch = e.ch;
      c.setN(e.n());
      c.setText(&e.text());
      c.ann = std::move(e.ann);
      if (j > 0) raw->cells[j - 1].setRestInBlock(raw);
    }
    blocks_[0] = std::move(small);
    cur_ = raw;
  }

  std::vector<std::shared_ptr<CellBlock>>& blocks_;
  std::vector<NodeP>& released_;
  CellBlock* cur_ = nullptr;
  std::size_t size_ = 0;
};

// A batch ends when it has this many cells, or at a line break once it holds elements and has
// passed its budget of breaks: the first batch stops at the first break (what follows is laid
// out when the break is demanded), later ones take more lines as the consumer keeps reading.
constexpr std::uint32_t kBatchCells = 128;
constexpr std::uint32_t kMaxLineBudget = 32;

CellP runBatchIn(std::unique_ptr<State>& st);
inline CellP runBatch(std::unique_ptr<State> st) { return runBatchIn(st); }

struct LayoutThunk final : Thunk {
  std::unique_ptr<State> st;
  explicit LayoutThunk(std::unique_ptr<State> s) noexcept : st(std::move(s)) {}
  // A batch that raises before any element leaves the state here: the cells before it point at
  // texts of documents that the state still owns, and the failed cell keeps this thunk.
  CellP run() override { return runBatchIn(st); }
};

/// The rest of an element after which the layout raised: raised again on every demand.
struct RaiseThunk final : Thunk {
  std::exception_ptr e;
  explicit RaiseThunk(std::exception_ptr x) noexcept : e(std::move(x)) {}
  CellP run() override { std::rethrow_exception(e); }
};

/// Emits the withheld line breaks: each is bare except the last, which keeps its indentation
/// unless the output ends or another break follows.
[[gnu::noinline]] void flushWithheld(State& st, Batch& b, SKind next) {
  const bool bare = next == SKind::SEmpty || next == SKind::SLine;
  const std::size_t n = st.lines.size();
  for (std::size_t k = 0; k < n; ++k) b.add(SKind::SLine).setN((k + 1 == n && !bare) ? st.lines.back() : 0);
  st.lines.clear();
}
/// Emits the withheld line breaks but the last bare; the last one's indentation is returned, to
/// be settled by whatever the rest starts with.
std::int64_t flushAllButLast(State& st, Batch& b) {
  const std::int64_t last = st.lines.back();
  for (std::size_t k = 1; k < st.lines.size(); ++k) b.add(SKind::SLine).setN(0);
  st.lines.clear();
  b.add(SKind::SLine);
  return last;
}
[[gnu::always_inline]] inline void flushLines(State& st, Batch& b, SKind next) {
  if (!st.lines.empty()) flushWithheld(st, b, next);
}
/// flushLines before a text, with the usual single break in place.
[[gnu::always_inline]] inline void flushLinesBeforeText(State& st, Batch& b) {
  if (st.lines.empty()) return;
  if (st.lines.size() == 1) {
    const std::int64_t n = st.lines.front();
    st.lines.clear();
    b.add(SKind::SLine).setN(n);
    return;
  }
  flushWithheld(st, b, SKind::SText);
}

std::unique_ptr<State> forkWith(const State& st, std::int64_t i, const NodeP& side, const NodeP& keep) {
  auto f = std::make_unique<State>();
  f->ctx = st.ctx;
  f->stack = st.stack;
  f->li = st.li;
  f->col = st.col;
  f->stack.push_back(Entry{&side, keep, i, false});
  return f;
}

/// Decides a choice for a caller-supplied predicate; the result is the chosen stream.
CellP decideByUser(const State& st, std::int64_t i, const PairNode* u, const NodeP& keep) {
  CellP x = runBatch(forkWith(st, i, u->a, keep));
  auto fy = std::shared_ptr<State>(forkWith(st, i, u->b, keep));
  auto yHead = std::make_shared<Memo<CellP>>([fy]() { return runBatch(std::make_unique<State>(std::move(*fy))); });
  InitialIndentation initY([yHead]() -> std::optional<std::int64_t> {
    const Cell* c = yHead->get().get();
    CellP keepC;
    while (c->kind == SKind::SAnnPush || c->kind == SKind::SAnnPop) {
      keepC = c->rest();
      c = keepC.get();
    }
    if (c->kind == SKind::SLine) return c->n();
    return std::nullopt;
  });
  if (st.ctx->user(st.li, st.col, initY, x)) return x;
  return yHead->get();
}

/// Whether the stream from the work list's head begins with a line break or ends (1), begins with
/// anything else (0), or cannot be told without deciding a choice (-1): every side of the choices
/// met before the first element is followed. Withheld line breaks need only this, so a caller's
/// predicate reading up to a line break does not force the decision that follows it.
int firstIsBare(const State& st) {
  ScratchLease lease;
  Scratch& sc = *lease;
  Walk wk{*st.ctx, sc, st.stack};
  ScanCur cur = stackTop(st.stack);
  int found = -1;
  int budget = 512;  // a bounded look; beyond it the choice is decided
  try {
    for (;;) {
      int r;
      for (;;) {
        if (--budget < 0) return -1;
        bool undo;
        std::uint8_t mode;
        std::int64_t i;
        const Node* dp;
        ScanCur next;
        std::uint32_t part;
        if (!wk.read(cur, undo, i, dp, next, mode, part)) {
          r = 1;
          break;
        }
        if (undo) {
          r = 0;
          break;
        }
        const Node* d = resolveFor(dp, false, mode);
        if (d->docKind() == DocKind::Union) {  // both sides are looked at, not decided
          auto p = static_cast<const PairNode*>(d);
          if (mode == kAsIs) sc.alts.push_back(ScanAlt{wk.push(false, i, p->b.get(), next), 0, 0, 0, 0});
          cur = wk.push(false, i, p->a.get(), next, preferredOf(mode));
          continue;
        }
        if (expandStructural(wk, d, st.col, i, next, mode, part, cur)) continue;
        if (d->docKind() == DocKind::Empty) {
          cur = next;
          continue;
        }
        r = d->docKind() == DocKind::Line && mode == kAsIs ? 1 : 0;
        break;
      }
      if (found < 0) {
        found = r;
      } else if (found != r) {
        return -1;
      }
      if (sc.alts.empty()) return found;
      cur = sc.alts.back().cur;
      sc.alts.pop_back();
    }
  } catch (...) {
    return -1;  // deciding raises it again where it belongs
  }
}

/// Decides a choice of the built-in predicates.
bool decide(State& st, std::int64_t i, Side x, Side y) {
  const LayoutCtx& ctx = *st.ctx;
  if (st.planLive && st.planPos < st.plan.size()) return st.plan[st.planPos++] != 0;
  st.planLive = false;
  st.plan.clear();
  bool ok;
  if (ctx.mode == Mode::Smart) {
    ScratchLease lease;
    Walk wk{ctx, *lease, st.stack};
    ok = SmartCheck(wk, st.plan).run(st.li, st.col, i, x, y, stackTop(st.stack));
  } else {
    const bool bounded = ctx.mode == Mode::Pretty;
    const std::int64_t w = bounded ? ctx.room(st.li, st.col) : 0;
    ok = scanFirstLine(ctx, st.stack, bounded, st.col, w, i, x, st.plan);
  }
  if (ok && !st.plan.empty()) {
    st.planLive = true;
    st.planPos = 0;
  }
  return ok;
}

/// When a stream ends, its cells may point at texts of documents that only the work list still
/// owns: the end keeps those owners.
void retainWorkList(const State& st, Batch& b) {
  for (std::size_t k = 0; k < st.stack.size(); ++k)
    if (const NodeP& own = st.stack[k].own) b.retain(NodeP(own));
}

CellP runBatchIn(std::unique_ptr<State>& stp) {
  State& st = *stp;
  const LayoutCtx& ctx = *st.ctx;
  const bool compact = ctx.mode == Mode::Compact;
  const bool user = ctx.mode == Mode::User;
  // The built-in checks walk flattened views as the loop does; a caller's predicate and the
  // compact layout see flattened forms built.
  const bool views = ctx.mode == Mode::Pretty || ctx.mode == Mode::Unbounded || ctx.mode == Mode::Smart;
  // A list node is walked as the nodes it stands for by every layout but a caller's predicate's,
  // whose choices are continued as streams of their own sides.
  const bool lists = !user;
  Batch b(st.blocks, st.released);
  std::uint32_t linesPassed = 0;
  std::optional<std::int64_t> indentByRest;  // the batch ends with a line break settled by its rest
  // The entry being laid out: its node (or an ancestor) when the entry owned one.
  NodeP keep;
  // Ends the stream with this batch.
  auto close = [&](CellP tail) {
    if (keep) b.retain(std::move(keep));
    retainWorkList(st, b);
    return b.finish(std::move(tail));
  };
  try {
    for (;;) {
      if (st.stack.empty()) {
        flushLines(st, b, SKind::SEmpty);
        return b.finish(sEmpty());
      }
      if (st.lines.empty() && b.size() >= kBatchCells) break;
      Entry& top = st.stack.back();
      if (top.undo) {
        flushLines(st, b, SKind::SAnnPop);
        b.add(SKind::SAnnPop);
        st.stack.pop_back();
        continue;
      }
      std::uint8_t mode = top.mode;
      const Node* d = resolveFor(nodeOf(top), views, mode, lists);
      if (d->docKind() == DocKind::Line && st.lines.empty() && b.size() > 0) {
        if (linesPassed == st.lineBudget) break;
        ++linesPassed;
      }
      if (user && d->docKind() == DocKind::Union && !st.lines.empty()) [[unlikely]] {
        // Line breaks before a caller's choice end the batch, and the choice is decided by the
        // next one: deciding it first would nest each check in the previous one, as deep as the
        // document has rows. When both sides start alike the last break's indentation is known
        // now; otherwise it is settled when the rest is demanded, not when its kind is read.
        const int bare = firstIsBare(st);
        if (bare >= 0)
          flushLines(st, b, bare != 0 ? SKind::SLine : SKind::SChar);
        else
          indentByRest = flushAllButLast(st, b);
        break;
      }
      // Take the entry.
      if (top.own) {
        if (top.slot != nullptr && top.own.use_count() == 1) {
          keep = *top.slot;  // let go of the ancestor: nobody else holds it
          b.retain(std::move(top.own));
          top.slot = nullptr;
        } else {
          keep = std::move(top.own);
        }
      }
      std::int64_t i = top.i;
      // Both change where the loop takes a part at once (goto dispatch).
      const NodeP* slot = top.slot;
      std::uint32_t part = top.part;
      st.stack.pop_back();
    dispatch:
      if (isJoin(d)) {
        // The parts one at a time, like the chain they stand for: the entry moves to the next
        // part, which takes the ownership with the last one.
        auto j = static_cast<const JoinNode*>(d);
        const std::uint32_t last = j->parts() - 1;
        JoinPos at(part);
        std::uint32_t& k = at.k;
        // Flattened, line' is nothing, and otherwise a line break, withheld in passing as the
        // loop would; a separator or an element (but the last) that is a plain text is emitted
        // in passing, an element only while the batch has room.
        while (k < last) {
          const NodeP& x = at.of(j);
          if (&x == j->brk) {
            if (mode == kAsIs) {
              if (compact || (st.lines.empty() && b.size() >= kBatchCells)) break;
              if (st.lines.empty() && b.size() > 0) {
                if (linesPassed == st.lineBudget) break;
                ++linesPassed;
              }
              if (ctx.mode != Mode::Smart) st.planLive = false;
              st.lines.push_back(i);
              st.li = i;
              st.col = i;
            }
            at.step();
            continue;
          }
          const Node* t = x.get();
          if (&x != &j->s) {
            if (st.lines.empty() && b.size() >= kBatchCells) break;
            if (!j->nested && k + 6 < j->parts()) prefetchNode(at.twoAhead(j).get());
          }
          if (t->docKind() == DocKind::Text) {
            auto tn = static_cast<const TextNode*>(t);
            flushLinesBeforeText(st, b);
            Cell& c = b.add(SKind::SText);
            c.setN(tn->len());
            c.setText(&tn->text);
            __builtin_prefetch(tn->text.data());
            st.col = addW(st.col, tn->len());
          } else if (t->docKind() == DocKind::Char) {
            flushLines(st, b, SKind::SChar);
            b.add(SKind::SChar).ch = static_cast<const CharNode*>(t)->c;
            st.col = addW(st.col, 1);
          } else {
            break;
          }
          at.step();
        }
        const NodeP& first = at.of(j);
        if (k == last) {
          st.stack.push_back(Entry{&first, std::move(keep), i, false, mode});
          continue;
        }
        // The next visits start at the join itself, not at the view or layer that led here.
        const NodeP* resume = part != 0 ? slot : innerSlot(slot != nullptr ? slot->get() : keep.get(), d, views, slot);
        st.stack.push_back(Entry{resume, std::move(keep), i, false, mode, k + 1});
        // The parts' nodes lie anywhere; the join knows them ahead of the walk.
        if (k + 6 < j->parts()) {
          const Node* ahead = at.twoAhead(j).get();
          if (j->nested)
            prefetchAhead<24>(ahead);
          else
            prefetchNode(ahead);
        }
        if (st.lines.empty() && b.size() >= kBatchCells) {
          st.stack.push_back(Entry{&first, nullptr, i, false, mode});
          goto batchFull;
        }
        std::uint8_t amode = mode;
        const Node* a = resolveFor(first.get(), views, amode, lists);
        if (user && a->docKind() == DocKind::Union) [[unlikely]] {
          st.stack.push_back(Entry{&first, nullptr, i, false, mode});  // settled at the loop's head
          continue;
        }
        if (a->docKind() == DocKind::Line && st.lines.empty() && b.size() > 0) {
          if (linesPassed == st.lineBudget) {
            st.stack.push_back(Entry{&first, nullptr, i, false, mode});
            goto batchFull;
          }
          ++linesPassed;
        }
        if (isJoin(a)) [[unlikely]] {
          st.stack.push_back(Entry{&first, nullptr, i, false, mode});
          continue;
        }
        d = a;
        mode = amode;
        slot = &first;
        part = 0;
        goto dispatch;
      }
      if (isList(d)) {
        // The nodes it stands for, one step each: its later parts start at the node itself.
        auto l = static_cast<const ListNode*>(d);
        const NodeP* at =
            part != kListOuter ? slot : innerSlot(slot != nullptr ? slot->get() : keep.get(), d, views, slot);
        if (part == kListCat) {
          prefetchNode(l->j.get());
          NodeP self = at == nullptr ? keep : nullptr;  // no slot reaches it: both entries hold it
          st.stack.push_back(Entry{&l->r, std::move(keep), i, false, mode});
          if (at == nullptr || (st.lines.empty() && b.size() >= kBatchCells)) {
            st.stack.push_back(Entry{at, std::move(self), i, false, mode, kListInner});
            if (at != nullptr) goto batchFull;
            continue;
          }
          slot = at;
          part = kListInner;
          goto dispatch;
        }
        // A choice; flattened, its preferred side.
        const bool take = mode != kAsIs || (!compact && decide(st, i, listPreferred(l, part), listOther(l, part)));
        const std::uint8_t m = take ? viewModeOf(mode) : std::uint8_t{kAsIs};
        if (part == kListOuter) {
          st.stack.push_back(Entry{at, std::move(keep), i, false, m, kListCat});
          continue;
        }
        if (st.lines.empty() && b.size() >= kBatchCells) {
          st.stack.push_back(Entry{&l->j, std::move(keep), i, false, m});
          goto batchFull;
        }
        d = l->j.get();
        mode = m;
        slot = &l->j;
        part = 0;
        goto dispatch;
      }
      switch (d->docKind()) {
        case DocKind::Line:
          if (mode != kAsIs) {
            flushLines(st, b, SKind::SFail);
            return close(sFail());
          }
          if (compact) {
            b.add(SKind::SLine).setN(0);
            st.col = 0;
            break;
          }
          // The first-line check's plan ends at the first line break; the smart check's runs on.
          if (ctx.mode != Mode::Smart) st.planLive = false;
          st.lines.push_back(i);
          st.li = i;
          st.col = i;
          break;
        case DocKind::Fail:
          flushLines(st, b, SKind::SFail);
          return close(sFail());
        case DocKind::Empty:
          break;
        case DocKind::Char: {
          flushLines(st, b, SKind::SChar);
          b.add(SKind::SChar).ch = static_cast<const CharNode*>(d)->c;
          st.col = addW(st.col, 1);
          break;
        }
        case DocKind::Text: {
          auto t = static_cast<const TextNode*>(d);
          flushLinesBeforeText(st, b);
          Cell& c = b.add(SKind::SText);
          c.setN(t->len());
          c.setText(&t->text);
          __builtin_prefetch(t->text.data());  // read when the batch is consumed
          st.col = addW(st.col, t->len());
          break;
        }
        case DocKind::FlatAlt: {
          auto p = static_cast<const PairNode*>(d);
          st.stack.push_back(Entry{mode != kAsIs ? &p->b : &p->a, std::move(keep), i, false, flatOf(mode)});
          break;
        }
        case DocKind::Cat: {
          auto p = static_cast<const PairNode*>(d);
          prefetchNode(p->b.get());
          prefetchBelow(p);
          st.stack.push_back(Entry{&p->b, std::move(keep), i, false, mode});
          // The first part is laid out next: taken directly unless the batch ends before it.
          if (st.lines.empty() && b.size() >= kBatchCells) {
            st.stack.push_back(Entry{&p->a, nullptr, i, false, mode});
            goto batchFull;
          }
          std::uint8_t amode = mode;
          const Node* a = resolveFor(p->a.get(), views, amode, lists);
          if (user && a->docKind() == DocKind::Union) [[unlikely]] {
            st.stack.push_back(Entry{&p->a, nullptr, i, false, mode});  // settled at the loop's head
            break;
          }
          if (a->docKind() == DocKind::Line && st.lines.empty() && b.size() > 0) {
            if (linesPassed == st.lineBudget) {
              st.stack.push_back(Entry{&p->a, nullptr, i, false, mode});
              goto batchFull;
            }
            ++linesPassed;
          }
          if (isJoin(a)) [[unlikely]] {
            st.stack.push_back(Entry{&p->a, nullptr, i, false, mode});  // taken part by part from the loop's head
            break;
          }
          d = a;
          mode = amode;
          slot = &p->a;
          part = 0;
          goto dispatch;
        }
        case DocKind::Nest: {
          auto p = static_cast<const NestNode*>(d);
          st.stack.push_back(Entry{&p->d, std::move(keep), compact ? i : addW(i, p->i), false, mode});
          break;
        }
        case DocKind::Union: {
          auto p = static_cast<const PairNode*>(d);
          if (user) {
            // Both sides continue as streams of their own; this run ends here.
            CellP chosen = decideByUser(st, i, p, keep);
            flushLines(st, b, chosen->kind);
            return close(std::move(chosen));
          }
          // Flattened, a choice is its preferred side.
          const bool take = mode != kAsIs || (!compact && decide(st, i, preferredSide(p), otherSide(p)));
          st.stack.push_back(Entry{take ? &p->a : &p->b, std::move(keep), i, false, preferredOf(mode)});
          break;
        }
        case DocKind::Column: {
          auto c = static_cast<const IntFnNode*>(d);
          if (c->aligned) {
            // align: the document with its nesting at the column (compact ignores nesting).
            st.stack.push_back(Entry{&c->aligned, std::move(keep), compact ? i : st.col, false, flatOf(mode)});
            break;
          }
          st.stack.push_back(Entry{nullptr, c->call(st.col), i, false, flatOf(mode)});
          break;
        }
        case DocKind::WithPageWidth:
          st.stack.push_back(Entry{nullptr, static_cast<const PageWidthFnNode*>(d)->f(ctx.pw), i, false, flatOf(mode)});
          break;
        case DocKind::Nesting:
          st.stack.push_back(Entry{nullptr, static_cast<const IntFnNode*>(d)->call(i), i, false, flatOf(mode)});
          break;
        case DocKind::Annotated: {
          auto p = static_cast<const AnnNode*>(d);
          if (!compact) {
            flushLines(st, b, SKind::SAnnPush);
            b.add(SKind::SAnnPush).ann = p->ann;
            st.stack.push_back(Entry{nullptr, nullptr, 0, true});
          }
          st.stack.push_back(Entry{&p->d, std::move(keep), i, false, mode});
          break;
        }
      }
      if (keep) b.retain(std::move(keep));
    }
  batchFull:;
  } catch (...) {
    // Elements laid out before the failure are delivered; the failure stays with the last one.
    st.lines.clear();
    if (keep) b.retain(std::move(keep));
    if (b.size() == 0) throw;
    retainWorkList(st, b);
    return b.finish(std::make_unique<RaiseThunk>(std::current_exception()));
  }
  st.lineBudget = std::min(kMaxLineBudget, 2 * st.lineBudget + 1);
  return b.finish(std::make_unique<LayoutThunk>(std::move(stp)), indentByRest);
}

CellP run(CtxP ctx, const NodeP& doc) {
  auto st = std::make_unique<State>();
  st->ctx = std::move(ctx);
  st->stack.push_back(Entry{nullptr, doc, 0, false});
  return runBatch(std::move(st));
}

}  // namespace

// ---- entry points ----------------------------------------------------------------------------

CellP layoutByPredicate(const PredicateFn& pred, const PageWidth& pw, const NodeP& doc) {
  auto ctx = std::make_shared<LayoutCtx>();
  ctx->mode = Mode::User;
  ctx->pw = pw;
  ctx->user = pred;
  return run(std::move(ctx), doc);
}

namespace {
CellP layoutWith(Mode bounded, const PageWidth& pw, const NodeP& doc) {
  auto ctx = std::make_shared<LayoutCtx>();
  ctx->pw = pw;
  if (const auto* a = std::get_if<AvailablePerLine>(&pw)) {
    ctx->mode = bounded;
    ctx->W = a->width;
    ctx->R = a->ribbonFraction;
    ctx->ribbon = ribbonWidth(ctx->W, ctx->R);
  } else {
    ctx->mode = Mode::Unbounded;
  }
  return run(std::move(ctx), doc);
}
}  // namespace

CellP layoutPretty(const PageWidth& pw, const NodeP& doc) { return layoutWith(Mode::Pretty, pw, doc); }
CellP layoutSmart(const PageWidth& pw, const NodeP& doc) { return layoutWith(Mode::Smart, pw, doc); }
CellP layoutCompact(const NodeP& doc) {
  auto ctx = std::make_shared<LayoutCtx>();
  ctx->mode = Mode::Compact;
  ctx->pw = Unbounded{};
  return run(std::move(ctx), doc);
}

bool fits(std::int64_t w, const CellP& s) {
  CellCursor c(s);
  for (;;) {
    if (w < 0) return false;
    switch (c->kind) {
      case SKind::SFail:
        return false;
      case SKind::SEmpty:
      case SKind::SLine:
        return true;
      case SKind::SChar:
        w = subW(w, 1);
        break;
      case SKind::SText:
        w = subW(w, c->n());
        break;
      case SKind::SAnnPush:
      case SKind::SAnnPop:
        break;
    }
    c.advance();
  }
}

}  // namespace lineform::detail
