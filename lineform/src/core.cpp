#include "lineform/detail/core.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace lineform::detail {

// ---- iterative destruction -------------------------------------------------------------------

// b goes first: a's count is asked for now, so that its miss overlaps b's.
PairNode::~PairNode() { __builtin_prefetch(a.get(), 1); }
NestNode::~NestNode() = default;
AnnNode::~AnnNode() = default;
CallbackIntFnNode::~CallbackIntFnNode() { dropCallback(f); }
PageWidthFnNode::~PageWidthFnNode() { dropCallback(f); }

void dropShared(std::shared_ptr<const void>&& p) noexcept {
  // Usually this only lowers the count. When another thread let go in between, the node is freed
  // here, one level below its parent; nothing stops such lost races from following one another
  // down a chain, so past a few nested frees the release goes to the queue instead.
  [[gnu::tls_model("initial-exec")]] static thread_local int depth = 0;
  if (depth >= 8) {
    reclaimErased(std::move(p));
    return;
  }
  ++depth;
  p.reset();
  --depth;
}

int& callbackDropDepth() noexcept {
  static thread_local int depth = 0;
  return depth;
}

// ---- node memory -----------------------------------------------------------------------------

namespace {

// Chunks all have one size, so the general heap reuses the ones given back as they are. Each node
// is preceded by its chunk's address.
constexpr std::size_t kChunk = std::size_t{1} << 14;
constexpr std::size_t kChunkHead = 64;
constexpr std::size_t kLargest = 1024;  // larger nodes come from the general heap

/// The head of a chunk: one count for each node in it still alive, and, while a thread fills
/// it, a large bias that the thread settles with the number of nodes it made when it moves on.
struct Chunk {
  std::atomic<std::int64_t> live{0};
};
constexpr std::int64_t kFilling = std::int64_t{1} << 40;

inline std::size_t rounded(std::size_t bytes) noexcept { return (bytes + 7) & ~std::size_t{7}; }

void dropChunk(Chunk* c, std::int64_t n) noexcept {
  if (c->live.fetch_sub(n, std::memory_order_acq_rel) == n) {
    c->~Chunk();
    ASAN_UNPOISON_MEMORY_REGION(c, kChunk);
    ::operator delete(c);
  }
}

Chunk* newChunk(std::int64_t live) {
  void* m = ::operator new(kChunk);
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(m) + kChunkHead, kChunk - kChunkHead);
  Chunk* c = new (m) Chunk;
  c->live.store(live, std::memory_order_relaxed);
  return c;
}

/// The chunk a thread fills: plain data, so reaching it costs no guard.
struct Filling {
  Chunk* chunk = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  std::int64_t made = 0;
  bool gone = false;  // the thread is ending
};
// Reached on every node made: the library is loaded with the program, so its few thread-local
// bytes sit in the static block, reached without a call.
[[gnu::tls_model("initial-exec")]] thread_local Filling filling;

/// Settles the chunk being filled: when the thread moves on, or ends.
void retire(Filling& f) noexcept {
  if (f.chunk != nullptr) dropChunk(f.chunk, kFilling - f.made);
  f.chunk = nullptr;
  f.next = f.end = nullptr;
  f.made = 0;
}

struct ThreadEnd {
  ~ThreadEnd() {
    retire(filling);
    filling.gone = true;
  }
};

[[gnu::noinline]] void refill(Filling& f) {
  static thread_local ThreadEnd atEnd;  // registered with the first chunk
  (void)atEnd;
  Chunk* fresh = newChunk(kFilling);
  retire(f);
  f.chunk = fresh;
  f.next = reinterpret_cast<char*>(fresh) + kChunkHead;
  f.end = reinterpret_cast<char*>(fresh) + kChunk;
}

}  // namespace

namespace {
/// `bytes` (rounded) from the chunk the thread fills, or from a chunk of its own once the thread
/// is ending.
inline char* carve(std::size_t bytes, Chunk*& c) {
  Filling& f = filling;
  char* p;
  if (f.gone) [[unlikely]] {
    c = newChunk(1);
    p = reinterpret_cast<char*>(c) + kChunkHead;
  } else {
    if (static_cast<std::size_t>(f.end - f.next) < bytes) [[unlikely]]
      refill(f);
    c = f.chunk;
    p = f.next;
    f.next += bytes;
    ++f.made;
  }
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
  return p;
}
}  // namespace

void* nodeAllocate(std::size_t bytes) {
  bytes = rounded(bytes);
  if (bytes > kLargest) return ::operator new(bytes);
  Chunk* c;
  char* p = carve(bytes + sizeof(Chunk*), c);
  *reinterpret_cast<Chunk**>(p) = c;
  return p + sizeof(Chunk*);
}

void nodeDeallocate(void* p, std::size_t bytes) noexcept {
  bytes = rounded(bytes);
  if (bytes > kLargest) {
    ::operator delete(p);
    return;
  }
  char* at = static_cast<char*>(p) - sizeof(Chunk*);
  Chunk* c = *reinterpret_cast<Chunk**>(at);
  ASAN_POISON_MEMORY_REGION(at, bytes + sizeof(Chunk*));
  dropChunk(c, 1);
}

static_assert(kChunk / 8 < 4096, "a node's place in its chunk fits its header");

void* nodeMemory(std::size_t bytes, std::uint16_t& at) {
  bytes = rounded(bytes);
  if (bytes > kLargest) {
    at = 0;
    return ::operator new(bytes);
  }
  Chunk* c;
  char* p = carve(bytes, c);
  at = static_cast<std::uint16_t>((p - reinterpret_cast<char*>(c)) / 8);
  return p;
}

namespace {
// Node memory given back: the chunk that holds it (which still has to hear of it), or nullptr
// for memory of its own, freed here.
Chunk* giveBack(void* p, std::size_t bytes, std::uint16_t at) noexcept {
  if (at == 0) {
    ::operator delete(p);
    return nullptr;
  }
  ASAN_POISON_MEMORY_REGION(p, rounded(bytes));
  return reinterpret_cast<Chunk*>(static_cast<char*>(p) - std::size_t{at} * 8);
}
}  // namespace

void freeNodeMemory(void* p, std::size_t bytes, std::uint16_t at) noexcept {
  if (Chunk* c = giveBack(p, bytes, at)) dropChunk(c, 1);
}

namespace {
inline void linkDying(const Node* n, const Node* next) noexcept {
  static_assert(offsetof(Node, flatW) == 8, "the link takes the header's second word");
  // Addressed from the node, not from the field: the link spans the word the field begins.
  auto* node = const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(n));
  ::new (static_cast<void*>(node + offsetof(Node, flatW))) const Node*(next);
}
inline const Node* nextDying(const Node* n) noexcept {
  return *std::launder(reinterpret_cast<const Node* const*>(&n->flatW));
}

/// Nodes taken apart whose memory is still to go back: runs of them share a chunk, which then
/// hears of them once.
struct Freed {
  Chunk* chunk = nullptr;
  std::int64_t n = 0;
  void flush() noexcept {
    if (chunk != nullptr) dropChunk(chunk, n);
    chunk = nullptr;
    n = 0;
  }
  void add(void* p, std::size_t bytes, std::uint16_t at) noexcept {
    Chunk* c = giveBack(p, bytes, at);
    if (c == nullptr) return;
    if (c != chunk) {
      flush();
      chunk = c;
    }
    ++n;
  }
};

// Nodes whose last reference went and that are still to be taken apart, linked through their
// headers, and the memory of those taken apart; plain data, so it is there for as long as the
// thread runs.
struct Dying {
  const Node* head = nullptr;
  bool draining = false;
  Freed freed;
};
[[gnu::tls_model("initial-exec")]] thread_local Dying dying;

template <class T>
void takeApart(const Node* n, Freed& freed, std::size_t bytes = sizeof(T)) noexcept {
  const std::uint16_t at = n->chunkAt;
  auto* t = const_cast<T*>(static_cast<const T*>(n));
  t->~T();
  freed.add(t, bytes, at);
}

void takeApart(const Node* n, Freed& freed) noexcept {
  switch (static_cast<Shape>(n->shape)) {
    case Shape::Plain:
      return takeApart<Node>(n, freed);
    case Shape::Char:
      return takeApart<CharNode>(n, freed);
    case Shape::Text:
      return takeApart<TextNode>(n, freed);
    case Shape::WideText:
      return takeApart<WideTextNode>(n, freed);
    case Shape::Pair:
      return takeApart<PairNode>(n, freed);
    case Shape::Nest:
      return takeApart<NestNode>(n, freed);
    case Shape::IntFn:
      return takeApart<IntFnNode>(n, freed);
    case Shape::IntFnCallback:
      return takeApart<CallbackIntFnNode>(n, freed);
    case Shape::PageWidthFn:
      return takeApart<PageWidthFnNode>(n, freed);
    case Shape::Ann:
      return takeApart<AnnNode>(n, freed);
    case Shape::FnDelay:
      return takeApart<FnDelayNode>(n, freed);
    case Shape::View:
      return takeApart<ViewNode>(n, freed);
    case Shape::Join:
      return takeApart<JoinNode>(n, freed, sizeof(JoinNode) + static_cast<const JoinNode*>(n)->count * sizeof(NodeP));
    case Shape::List:
      return takeApart<ListNode>(n, freed);
  }
}
}  // namespace

void destroyNode(const Node* n) noexcept {
  // The nodes that taking one apart lets go of are queued, and the outermost call takes them
  // apart in turn: the depth stays constant however deep the document is.
  Dying& d = dying;
  if (d.draining) {
    // A node that holds nothing, most of all a short text, goes at once: it lets go of nothing
    // that could nest, and is not touched again later.
    const auto shape = static_cast<Shape>(n->shape);
    if (shape == Shape::Text && !static_cast<const TextNode*>(n)->text.owner()) return takeApart<TextNode>(n, d.freed);
    if (shape == Shape::Char) return takeApart<CharNode>(n, d.freed);
    linkDying(n, d.head);
    d.head = n;
    return;
  }
  linkDying(n, d.head);
  d.head = n;
  d.draining = true;
  const Node* asked = nullptr;
  while (d.head != nullptr) {
    const Node* x = d.head;
    d.head = nextDying(x);
    // A node's parts were made just before it, so they lie in the lines below it: when the
    // next node waiting is elsewhere, its lines are asked for while this one goes.
    if (d.head != nullptr && d.head != asked) {
      const auto y = reinterpret_cast<std::uintptr_t>(d.head);
      if (y - reinterpret_cast<std::uintptr_t>(x) + 1024 > 2048) {
        for (std::uintptr_t k = 0; k < 8; ++k) __builtin_prefetch(reinterpret_cast<const void*>(y - 64 * k));
        asked = d.head;
      }
    }
    takeApart(x, d.freed);
  }
  d.freed.flush();
  d.draining = false;
}

NodeP immortalNode(NodeP n) noexcept {
  const_cast<Node*>(n.get())->immortal = 1;
  return n;
}

// ---- nodes -----------------------------------------------------------------------------------

NodeP resolve(const NodeP& p) {
  if (p->kind != kDelay) return p;
  const NodeP* q = &p;
  while ((*q)->kind == kDelay) q = &static_cast<const DelayNode*>(q->get())->value();
  return *q;
}

const NodeP& failNode() {
  static const NodeP n = immortalNode(makeNode<Node>(static_cast<std::uint8_t>(DocKind::Fail)));
  return n;
}
const NodeP& emptyNode() {
  static const NodeP n = immortalNode(makeNode<Node>(static_cast<std::uint8_t>(DocKind::Empty)));
  return n;
}
const NodeP& lineNode() {
  static const NodeP n = immortalNode(makeNode<Node>(static_cast<std::uint8_t>(DocKind::Line)));
  return n;
}
NodeP charNode(char32_t c) { return makeNode<CharNode>(c); }
NodeP textNode(std::int64_t n, base::Text t) {
  if (Node::flatLen(n) < 0) return makeNode<WideTextNode>(n, std::move(t));
  return makeNode<TextNode>(n, std::move(t));
}
NodeP pairNode(DocKind k, NodeP a, NodeP b) { return makeNode<PairNode>(k, std::move(a), std::move(b)); }
NodeP nestNode(std::int64_t i, NodeP d) { return makeNode<NestNode>(i, std::move(d)); }
NodeP columnNode(std::function<NodeP(std::int64_t)> f) {
  return makeNode<CallbackIntFnNode>(DocKind::Column, std::move(f));
}
NodeP nestingNode(std::function<NodeP(std::int64_t)> f) {
  return makeNode<CallbackIntFnNode>(DocKind::Nesting, std::move(f));
}
NodeP pageWidthNode(std::function<NodeP(const PageWidth&)> f) { return makeNode<PageWidthFnNode>(std::move(f)); }
NodeP annNode(AnnP a, NodeP d) { return makeNode<AnnNode>(std::move(a), std::move(d)); }
NodeP delayNode(std::function<NodeP()> f) { return makeNode<FnDelayNode>(std::move(f)); }

ViewNode::ViewNode(std::uint8_t v, NodeP x) noexcept : src(std::move(x)) {
  view = v;
  setFlat(src->flatW, v == kFlattenView || src->groupSame, src->flatTail);
}

ListNode::ListNode(NodeP join, NodeP close) noexcept : j(std::move(join)), r(std::move(close)) {
  view = kJoinView;
  // The inner choice records what j does, the concatenation the sum, and the outer choice and
  // both views what the concatenation does.
  setFlat(flatSum(j->flatW, r->flatW), j->groupSame && r->groupSame, r->flatTail);
}

NodeP ListNode::build() const {
  NodeP c = pairNode(DocKind::Cat, pairNode(DocKind::Union, groupViewNode(j), j), r);
  return pairNode(DocKind::Union, groupViewNode(c), c);
}

NodeP ViewNode::build() const { return view == kFlattenView ? flatten(src) : changesUponFlattening(src).value; }

namespace {
// The documents of tabled nodes that were asked for. Nodes outlive any static, so the table is
// never taken down.
struct Computed {
  enum : std::uint8_t { kRunning, kDone, kFailed } state = kRunning;
  NodeP value;
  std::exception_ptr error;
};
struct Table {
  std::mutex m;
  std::condition_variable changed;
  std::unordered_map<const TabledNode*, Computed> docs;
};
Table& table() {
  static Table* t = new Table;
  return *t;
}
}  // namespace

const NodeP& tabledValue(const TabledNode& d) {
  Table& t = table();
  std::unique_lock<std::mutex> lock(t.m);
  // Elements of the map keep their place while others come and go.
  auto [it, fresh] = t.docs.try_emplace(&d);
  Computed& c = it->second;
  if (fresh) {
    d.asked = 1;
    lock.unlock();
    NodeP v;
    std::exception_ptr e;
    try {
      switch (static_cast<Shape>(d.shape)) {
        case Shape::View:
          v = static_cast<const ViewNode&>(d).build();
          break;
        case Shape::List:
          v = static_cast<const ListNode&>(d).build();
          break;
        default:
          v = static_cast<const JoinNode&>(d).build();
      }
    } catch (...) {
      e = std::current_exception();
    }
    lock.lock();
    if (e) {
      c.error = std::move(e);
      c.state = Computed::kFailed;
    } else {
      c.value = std::move(v);
      c.state = Computed::kDone;
    }
    t.changed.notify_all();
  } else {
    t.changed.wait(lock, [&c] { return c.state != Computed::kRunning; });
  }
  if (c.state == Computed::kFailed) std::rethrow_exception(c.error);
  return c.value;
}

TabledNode::~TabledNode() {
  if (asked == 0) return;
  Table& t = table();
  Computed gone;
  {
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.docs.find(this);
    gone = std::move(it->second);
    t.docs.erase(it);
  }
  // Let go of outside the lock: it may take other tabled nodes apart.
}

NodeP flattenNode(const NodeP& x) {
  switch (x->kind) {
    case static_cast<std::uint8_t>(DocKind::Fail):
    case static_cast<std::uint8_t>(DocKind::Empty):
    case static_cast<std::uint8_t>(DocKind::Char):
    case static_cast<std::uint8_t>(DocKind::Text):
      return x;
    case static_cast<std::uint8_t>(DocKind::Line):
      return failNode();
    default:
      break;
  }
  if (x->view == kFlattenView) return x;  // flattening twice changes nothing
  return makeNode<ViewNode>(kFlattenView, x);
}

NodeP groupViewNode(const NodeP& x) { return makeNode<ViewNode>(kGroupView, x); }

// ---- cells -----------------------------------------------------------------------------------

Thunk::~Thunk() = default;

Cell::~Cell() {
  reclaim(rest_);
  thunk_.reset();
}

const CellP& Cell::forceRest() const {
  std::uint8_t s = kPending;
  if (state_.compare_exchange_strong(s, kRunning, std::memory_order_acq_rel)) {
    try {
      CellP r = thunk_->run();
      if (indentByRest_ && (r->kind == SKind::SLine || r->kind == SKind::SEmpty)) n_ = 0;
      rest_ = std::move(r);
    } catch (...) {
      // The thunk stays: what it holds may be needed by the cells before this one.
      error_ = std::current_exception();
      state_.store(kFailed, std::memory_order_release);
      state_.notify_all();
      throw;
    }
    std::unique_ptr<Thunk> t = std::move(thunk_);
    state_.store(kDone, std::memory_order_release);
    state_.notify_all();
    return rest_;
  }
  while ((s = state_.load(std::memory_order_acquire)) == kRunning) state_.wait(kRunning);
  if (s == kDone) return rest_;
  std::rethrow_exception(error_);
}

namespace {
std::shared_ptr<Cell> cell(SKind k) { return std::make_shared<Cell>(k); }
}  // namespace

CellP sFail() {
  static const CellP c = cell(SKind::SFail);
  return c;
}
CellP sEmpty() {
  static const CellP c = cell(SKind::SEmpty);
  return c;
}
CellP sChar(char32_t ch, CellP rest) {
  auto c = cell(SKind::SChar);
  c->ch = ch;
  c->setRest(std::move(rest));
  return c;
}
CellP sText(std::int64_t n, base::Text t, CellP rest) {
  auto c = std::make_shared<TextCell>(std::move(t));
  c->setN(n);
  c->setRest(std::move(rest));
  return c;
}
CellP sLine(std::int64_t i, CellP rest) {
  auto c = cell(SKind::SLine);
  c->setN(i);
  c->setRest(std::move(rest));
  return c;
}
CellP sAnnPush(AnnP a, CellP rest) {
  auto c = cell(SKind::SAnnPush);
  c->ann = std::move(a);
  c->setRest(std::move(rest));
  return c;
}
CellP sAnnPop(CellP rest) {
  auto c = cell(SKind::SAnnPop);
  c->setRest(std::move(rest));
  return c;
}
CellP sCharLazy(char32_t ch, std::function<CellP()> rest) {
  auto c = cell(SKind::SChar);
  c->ch = ch;
  c->setThunk(std::make_unique<FnThunk>(std::move(rest)));
  return c;
}
CellP sTextLazy(std::int64_t n, base::Text t, std::function<CellP()> rest) {
  auto c = std::make_shared<TextCell>(std::move(t));
  c->setN(n);
  c->setThunk(std::make_unique<FnThunk>(std::move(rest)));
  return c;
}
CellP sLineLazy(std::int64_t i, std::function<CellP()> rest) {
  auto c = cell(SKind::SLine);
  c->setN(i);
  c->setThunk(std::make_unique<FnThunk>(std::move(rest)));
  return c;
}
CellP sAnnPushLazy(AnnP a, std::function<CellP()> rest) {
  auto c = cell(SKind::SAnnPush);
  c->ann = std::move(a);
  c->setThunk(std::make_unique<FnThunk>(std::move(rest)));
  return c;
}
CellP sAnnPopLazy(std::function<CellP()> rest) {
  auto c = cell(SKind::SAnnPop);
  c->setThunk(std::make_unique<FnThunk>(std::move(rest)));
  return c;
}

}  // namespace lineform::detail
