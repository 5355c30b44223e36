// The queue's snapshot reference.
//
// A snapshot is a node held by one atomic word. The jobs pushed since the last refill sit on a
// stack (most recent first) in the node made by their push. When a pop finds no job in front, it
// reverses that stack into a front: an immutable block that holds every one of those jobs in
// taking order and one node of its own, which the word then holds. The reversal of a stack is
// kept with the node that holds it and is computed once, whichever worker gets there first; the
// others wait for it instead of repeating it.
//
// While the word holds a front's node, the position taken next is the front's claim counter, and
// a pop takes a job with one atomic add on it, leaving the word alone: pops do not collide and
// none is retried. Whatever must see the position (a push, a clear, a read, a pop that found the
// front used up) first seals the counter, which fixes the position for good and makes every later
// claim fail, and then replaces the node as before; a claim that fails goes the same way. A job is
// therefore taken either by a claim before the seal or by a swap after it, never by both.
//
// Nodes are freed by split reference counting: the word carries, in its top bits, how many
// references were taken through it since the node was installed, and the thread that swaps the
// node out hands that count to the node's own counter. Taking a reference is one atomic add. A
// front's node is counted in the front.
#include "scheduler/queue.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "base/lazy.hpp"
#include "base/lazy_list.hpp"  // the cell cache

#if defined(__SANITIZE_ADDRESS__)
#define SCHEDULER_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define SCHEDULER_LEAK_CHECKED 1
#endif
#endif

namespace scheduler {

namespace detail {

namespace {

// A chain of job cells: a stack through their `next` links, or the result slots through their
// olderResult links.
using Stack = CellRef;
using SlotList = SlotRef;
using JobList = PList<std::shared_ptr<const Job>>;

// A node's counter starts at this bias while the word holds it, so that releases of references
// taken through the word, not yet counted in the node, never bring it to zero.
constexpr std::int64_t kBias = std::int64_t{1} << 40;
constexpr int kCountShift = 48;
constexpr std::uintptr_t kOne = std::uintptr_t{1} << kCountShift;
constexpr std::uintptr_t kPtrMask = kOne - 1;
// Before the word's count could overflow, it is moved into the node.
constexpr std::uintptr_t kMoveCountAt = std::uintptr_t{1} << 14;

struct Front;

// A snapshot. `at` is 0 in a front's own node, whose position is the front's claim counter; in a
// node made by a push, a clear or a pop that could not use a front's node, 2k + 1 for front
// position k. A front's own node is counted in the front, the others in themselves.
struct Node {
  Front* front = nullptr;
  std::uintptr_t at = 1;
  bool own() const noexcept { return (at & 1) != 0; }
};

// The claim counter: the claims made in the low half, and once sealed the position it was sealed
// at, plus one, in the high half. A claim adds one whether or not it succeeds, so the position
// must be kept apart from the count. Claims beyond a front's jobs come only from pops that then
// replace the front's node, at most a few for each thread, so the low half never reaches the high.
constexpr int kSealShift = 32;
constexpr std::uint64_t kClaimMask = (std::uint64_t{1} << kSealShift) - 1;
// A front with more jobs than this is sealed from the start: its jobs are taken by swaps alone.
constexpr std::size_t kMostClaimed = std::size_t{1} << 30;

struct Front {
  std::atomic<std::int64_t> refs{1};
  std::size_t n = 0;
  Stack keep;  // owns the jobs (the newest, holding the rest)
  SlotList results;
  Baton baton;
  JobCell** jobs = nullptr;  // n, in taking order
  std::size_t mapped = 0;    // the bytes of jobs when they have pages of their own
  Node node;                 // the snapshot the word holds while pops claim from this front
  // Apart from the counter of references, which every taken job's end lets go of.
  alignas(64) std::atomic<std::uint64_t> claim{0};
  Front() = default;
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;
  ~Front() {
    if (mapped)
      ::munmap(jobs, mapped);
    else
      delete[] jobs;
  }
  // A large front's table gets pages of its own, handed back to the system when the front goes,
  // so that a big run leaves nothing resident behind it.
  void makeJobs(std::size_t count) {
    const std::size_t bytes = count * sizeof(JobCell*);
    if (bytes >= (std::size_t{1} << 20)) {
      void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      jobs = static_cast<JobCell**>(p);
      mapped = bytes;
    } else {
      jobs = new JobCell*[count];
    }
  }
  // The position of the next job to claim, or nothing once the counter is sealed.
  std::optional<std::size_t> tryClaim() noexcept {
    const std::uint64_t v = claim.fetch_add(1, std::memory_order_acq_rel);
    if ((v >> kSealShift) != 0) return std::nullopt;
    return static_cast<std::size_t>(v);
  }
  // Fixes the position (the jobs claimed so far are taken, no later claim succeeds) and gives it.
  std::size_t seal() noexcept {
    std::uint64_t v = claim.load(std::memory_order_acquire);
    for (;;) {
      if ((v >> kSealShift) != 0) return static_cast<std::size_t>((v >> kSealShift) - 1);
      const std::uint64_t k = std::min<std::uint64_t>(v & kClaimMask, n);
      if (claim.compare_exchange_weak(v, ((k + 1) << kSealShift) | (v & kClaimMask), std::memory_order_acq_rel,
                                      std::memory_order_acquire))
        return static_cast<std::size_t>(k);
    }
  }
};

void releaseFront(Front* f) noexcept {
  if (f && f->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete f;
}
Front* retainFront(Front* f) noexcept {
  if (f) f->refs.fetch_add(1, std::memory_order_relaxed);
  return f;
}

Front* buildFront(const Stack& stack, std::size_t n, const SlotList& results, const Baton& baton);

// A push makes one node and a baton and lets go of the ones it replaced, so both come from the
// thread's cache of freed cells rather than from malloc.
template <class T>
struct CachedAlloc {
  using value_type = T;
  CachedAlloc() noexcept = default;
  template <class U>
  CachedAlloc(const CachedAlloc<U>&) noexcept {}  // NOLINT(google-explicit-constructor): rebinding
  T* allocate(std::size_t n) {
    if (n != 1) return std::allocator<T>().allocate(n);
    return static_cast<T*>(base::detail::allocCell<sizeof(T), alignof(T)>());
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n != 1) return std::allocator<T>().deallocate(p, n);
    base::detail::freeCell<sizeof(T), alignof(T)>(p);
  }
  friend bool operator==(const CachedAlloc&, const CachedAlloc&) noexcept { return true; }
};

struct OwnNode final : Node {
  static void* operator new(std::size_t) { return base::detail::allocCell<sizeof(OwnNode), alignof(OwnNode)>(); }
  static void operator delete(void* p) noexcept { base::detail::freeCell<sizeof(OwnNode), alignof(OwnNode)>(p); }
  std::atomic<std::int64_t> refs{kBias};
  Stack stack;
  std::size_t depth = 0;  // the stack's length
  SlotList results;
  Baton baton;
  std::atomic<base::Lazy<Front*>*> reversed{nullptr};
  explicit OwnNode(Baton b) : baton(std::move(b)) {}
  OwnNode(const OwnNode&) = delete;
  OwnNode& operator=(const OwnNode&) = delete;
  ~OwnNode() {
    releaseFront(front);
    if (auto* r = reversed.load(std::memory_order_acquire)) {
      if (r->isEvaluated()) {
        try {
          releaseFront(r->force());
        } catch (...) {  // the reversal failed: there is no front to let go of
        }
      }
      delete r;
    }
  }
  // The front made from this node's stack, the same for every caller.
  Front* reversal() {
    auto* r = reversed.load(std::memory_order_acquire);
    if (!r) {
      auto* mine = new base::Lazy<Front*>([this] { return buildFront(stack, depth, results, baton); });
      if (reversed.compare_exchange_strong(r, mine, std::memory_order_acq_rel, std::memory_order_acquire))
        r = mine;
      else
        delete mine;
    }
    return r->force();
  }
};

// A front's own nodes are counted in the front.
std::atomic<std::int64_t>& countOf(Node* p) noexcept {
  return p->own() ? static_cast<OwnNode*>(p)->refs : p->front->refs;
}
void destroy(Node* p) noexcept {
  if (p->own())
    delete static_cast<OwnNode*>(p);
  else
    delete p->front;
}
void release(Node* p) noexcept {
  if (countOf(p).fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(p);
}
Front* buildFront(const Stack& stack, std::size_t n, const SlotList& results, const Baton& baton) {
  auto f = std::make_unique<Front>();
  f->n = n;
  f->makeJobs(n);
  std::size_t i = n;
  for (JobCell* c = stack.get(); c; c = c->next) f->jobs[--i] = c;
  f->node.front = f.get();
  f->node.at = 0;
  if (n > kMostClaimed) f->claim.store(std::uint64_t{1} << kSealShift, std::memory_order_relaxed);
  f->keep = stack;
  f->results = results;
  f->baton = baton;
  return f.release();
}

Node* nodeOf(std::uintptr_t w) noexcept { return reinterpret_cast<Node*>(w & kPtrMask); }

// The logical fields of a snapshot.
// For a front's node this seals the front: the position is then final.
std::size_t positionOf(const Node* p) noexcept { return p->own() ? p->at >> 1 : p->front->seal(); }
const Stack& stackOf(const Node* p) noexcept {
  static const Stack kNone;
  return p->own() ? static_cast<const OwnNode*>(p)->stack : kNone;
}
const SlotList& resultsOf(const Node* p) noexcept {
  return p->own() ? static_cast<const OwnNode*>(p)->results : p->front->results;
}
const Baton& batonOf(const Node* p) noexcept {
  return p->own() ? static_cast<const OwnNode*>(p)->baton : p->front->baton;
}
JobCell* jobAt(const Front* f, std::size_t k) noexcept { return k < f->n ? f->jobs[k] : nullptr; }

// Its closure stays while a snapshot may still run the job; it goes with the job side of the cell.
void runTaken(JobCell* j, WorkerId w) {
  if (j->fn) j->fn(w);
}

// A job taken from a front: holds the snapshot it was taken from, which keeps the front that owns
// the job, while it runs (the popping worker's own reference, handed on, so no count changes).
class Taken {
 public:
  Taken(Node* from, JobCell* j) noexcept : from_(from), j_(j) {}
  Taken(Taken&& o) noexcept : from_(std::exchange(o.from_, nullptr)), j_(o.j_) {}
  Taken& operator=(Taken&&) = delete;
  ~Taken();
  void operator()(WorkerId w) const { runTaken(j_, w); }

 private:
  Node* from_;
  JobCell* j_;
};
Taken::~Taken() {
  if (from_) release(from_);
}

}  // namespace

struct QueueCell {
  std::atomic<std::uintptr_t> word;
  // Whether the gate is full, kept beside it so that a worker passing an open gate does not lock
  // the gate's cell for every job. It changes only with the gate (and just after it), so a worker
  // that sees it open is in the same place as one that has just read the full gate.
  alignas(64) std::atomic<bool> open{false};
#ifdef SCHEDULER_LEAK_CHECKED
  // The count in the word's top bits hides the node it holds from the leak checker, which would
  // report the snapshot of every queue still alive at exit (the global scheduler's) as leaked.
  std::atomic<Node*> shown{nullptr};
#endif
  QueueCell() {
    auto* first = new OwnNode(Baton());
    word.store(reinterpret_cast<std::uintptr_t>(static_cast<Node*>(first)), std::memory_order_relaxed);
    show(first);
  }
  QueueCell(const QueueCell&) = delete;
  QueueCell& operator=(const QueueCell&) = delete;
  ~QueueCell() { retire(word.load(std::memory_order_acquire)); }

  // The current node, with a reference for the caller; `seen` is the word as it was then.
  Node* acquire(std::uintptr_t& seen) noexcept {
    std::uintptr_t w = word.fetch_add(kOne, std::memory_order_acquire) + kOne;
    Node* p = nodeOf(w);
    if ((w >> kCountShift) >= kMoveCountAt) {
      std::uintptr_t expect = w;
      if (word.compare_exchange_strong(expect, w & kPtrMask, std::memory_order_acq_rel, std::memory_order_acquire)) {
        countOf(p).fetch_add(static_cast<std::int64_t>(w >> kCountShift), std::memory_order_relaxed);
        w &= kPtrMask;
      }  // else w is stale: a swap against it fails and reads the word afresh
    }
    seen = w;
    return p;
  }
  // Installs next when the word is still `seen`; on failure `seen` is the word now.
  bool replace(std::uintptr_t& seen, Node* next) noexcept {
    if (!install(seen, next)) return false;
    retire(seen);
    return true;
  }
  // replace, leaving the node replaced (the one `seen` names then) to retireHeld.
  bool install(std::uintptr_t& seen, Node* next) noexcept {
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(next);
    if (!word.compare_exchange_strong(seen, to, std::memory_order_acq_rel, std::memory_order_acquire)) return false;
    show(next);
    return true;
  }
  // Keeps `shown` on the installed node. Every writer checks the word after its write, so once
  // the swaps stop the last write names the node the word holds.
  void show([[maybe_unused]] Node* next) noexcept {
#ifdef SCHEDULER_LEAK_CHECKED
    for (;;) {
      // In one order with the word's swaps: a write may not pass the read after it, or two
      // installers could each see their own node and leave the older one named.
      shown.store(next, std::memory_order_seq_cst);
      Node* now = nodeOf(word.load(std::memory_order_seq_cst));
      if (now == next) return;
      next = now;
    }
#endif
  }
  // The word's share of a node it no longer holds: the references taken through it, less its own.
  static void retire(std::uintptr_t w) noexcept { retireLess(w, 0); }
  // retire of a node installed over by install, and release of the installer's own reference to
  // it, in one step.
  static void retireHeld(std::uintptr_t w) noexcept { retireLess(w, 1); }
  static void retireLess(std::uintptr_t w, std::int64_t held) noexcept {
    Node* old = nodeOf(w);
    const auto taken = static_cast<std::int64_t>(w >> kCountShift);
    if (countOf(old).fetch_add(taken - kBias - held, std::memory_order_acq_rel) == kBias - taken + held) destroy(old);
  }
};

namespace {

// Runs step(p) on the current node p until the swap it asks for succeeds. step returns the node
// to install, or null to leave the snapshot as it is; `undo` takes back a node that lost. Gives
// the node the last step saw, with the caller's reference (so that what step read stays alive).
// Starts from p, a node acquired as `seen`.
template <class Step, class Undo>
[[nodiscard]] Node* update(QueueCell& c, Node* p, std::uintptr_t seen, Step&& step, Undo&& undo) {
  Node* next = step(p);
  for (int attempt = 0; next && !c.replace(seen, next); ++attempt) {
    // Colliding swaps spread out; when only the count of references taken moved, the same swap
    // is still the right one.
    rt::detail::backOff(attempt);
    if (nodeOf(seen) == p) continue;
    undo(next);
    release(p);
    p = c.acquire(seen);
    next = step(p);
  }
  return p;
}
template <class Step, class Undo>
[[nodiscard]] Node* update(QueueCell& c, Step&& step, Undo&& undo) {
  std::uintptr_t seen;
  Node* p = c.acquire(seen);
  return update(c, p, seen, std::forward<Step>(step), std::forward<Undo>(undo));
}
// update, letting go of the node at once.
template <class Step, class Undo>
void change(QueueCell& c, Step&& step, Undo&& undo) {
  release(update(c, std::forward<Step>(step), std::forward<Undo>(undo)));
}

// The node that stands for p's snapshot with front position k, a stack, results and baton.
OwnNode* ownNode(Front* f, std::size_t k, Stack stack, std::size_t depth, SlotList results, Baton baton) {
  auto* n = new OwnNode(std::move(baton));
  n->front = retainFront(f);
  n->at = (k << 1) | 1;
  n->stack = std::move(stack);
  n->depth = depth;
  n->results = std::move(results);
  return n;
}
std::size_t depthOf(const Node* p) noexcept { return p->own() ? static_cast<const OwnNode*>(p)->depth : 0; }

}  // namespace

// Job cells are cut from 4 KiB blocks, themselves cut from 64 KiB chunks: one plain allocation a
// chunk, a block larger, aligned within it (aligned allocations leave holes that the allocator
// keeps resident after a run). A block's first 16 bytes hold its count of live cells and its
// chunk; a block is done when its count reaches zero, a chunk, given back to the allocator at
// once, when its blocks are done and no thread cuts from it. The thread cutting from a block
// charges its count with more than the cells it can hold and lets go of what it did not cut when
// it moves on, so making a cell takes no atomic step. A thread freeing cells of one block keeps
// them as a debt to it and pays it when it turns to another block, so freeing a run's cells
// (which go in runs from one block) takes one atomic step a block. Under the address sanitizer
// cells come from the heap, so that a use after free is still caught.
namespace {
#if defined(SCHEDULER_LEAK_CHECKED)
constexpr bool kJobBlocks = false;
#else
constexpr bool kJobBlocks = true;
#endif
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kBlocksAChunk = 16;
constexpr std::size_t kBlockHead = 16;
constexpr std::uint32_t kBlockCharge = kBlock;  // more than the cells of a block

struct BlockHead {
  std::atomic<std::uint32_t> live;
  std::atomic<std::uint32_t> chunkHolds;  // in a chunk's first block: its blocks not done, and the cutter
  unsigned char* chunk;
};
static_assert(sizeof(BlockHead) <= kBlockHead);
BlockHead* headOf(unsigned char* block) noexcept { return reinterpret_cast<BlockHead*>(block); }
[[maybe_unused]] unsigned char* blockOf(void* p) noexcept {
  return reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(p) & ~(kBlock - 1));
}

void letGoChunk(unsigned char* chunk) noexcept {
  if (headOf(chunk)->chunkHolds.fetch_sub(1, std::memory_order_acq_rel) == 1)
    ::operator delete(reinterpret_cast<void**>(chunk)[-1]);
}
// Ends n of the block's live cells (or its charge).
void dropCells(unsigned char* block, std::uint32_t n) noexcept {
  BlockHead* h = headOf(block);
  if (h->live.load(std::memory_order_acquire) == n || h->live.fetch_sub(n, std::memory_order_acq_rel) == n)
    letGoChunk(h->chunk);
}

// Plain data, reached without a call; the Retirer, made when the thread first cuts or owes, lets
// go of its block, chunk and debt at thread exit.
struct CellBlocks {
  unsigned char* block;  // cut from
  std::size_t used;      // bytes from the block's start
  std::uint32_t cut;     // cells cut
  unsigned char* chunk;  // blocks are cut from, with the thread's hold on it
  std::size_t blocksCut;
  unsigned char* owed;  // the block this thread has freed cells of without counting them down
  std::uint32_t owedCells;
  bool armed;
  bool gone;  // past the Retirer: nothing is kept for later
};
[[gnu::tls_model("initial-exec")]] constinit thread_local CellBlocks cellBlocks{};

void retireBlock(CellBlocks& t) noexcept {
  if (t.block) dropCells(std::exchange(t.block, nullptr), kBlockCharge - t.cut);
}
void retireChunk(CellBlocks& t) noexcept {
  if (t.chunk) letGoChunk(std::exchange(t.chunk, nullptr));
}
void payDebt(CellBlocks& t) noexcept {
  if (t.owed) dropCells(std::exchange(t.owed, nullptr), std::exchange(t.owedCells, 0));
}
struct Retirer {
  bool made = false;
  Retirer() = default;
  Retirer(const Retirer&) = delete;
  Retirer& operator=(const Retirer&) = delete;
  ~Retirer() {
    CellBlocks& t = cellBlocks;
    t.gone = true;
    retireBlock(t);
    retireChunk(t);
    payDebt(t);
  }
};
thread_local Retirer retirer;
void arm(CellBlocks& t) noexcept {
  if (!t.armed) {
    t.armed = true;
    retirer.made = true;
  }
}

[[gnu::noinline, maybe_unused]] void* cutFromNewBlock(CellBlocks& t, std::size_t bytes) {
  retireBlock(t);
  if (!t.gone) arm(t);
  if (!t.chunk) {
    // The allocation's own address goes just before the chunk.
    void* raw = ::operator new(kBlock* kBlocksAChunk + kBlock + 16);
    auto* c =
        reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(raw) + 16 + kBlock - 1) & ~(kBlock - 1));
    reinterpret_cast<void**>(c)[-1] = raw;
    headOf(c)->chunkHolds.store(1, std::memory_order_relaxed);
    t.chunk = c;
    t.blocksCut = 0;
  }
  unsigned char* b = t.chunk + t.blocksCut * kBlock;
  headOf(t.chunk)->chunkHolds.fetch_add(1, std::memory_order_relaxed);
  headOf(b)->live.store(kBlockCharge, std::memory_order_relaxed);
  headOf(b)->chunk = t.chunk;
  if (++t.blocksCut == kBlocksAChunk || t.gone) retireChunk(t);
  t.block = b;
  t.used = kBlockHead + bytes;
  t.cut = 1;
  void* p = b + kBlockHead;
  if (t.gone) retireBlock(t);
  return p;
}
}  // namespace

void* allocJobCell(std::size_t bytes) {
  bytes = (bytes + 15) & ~std::size_t{15};
  if constexpr (!kJobBlocks) {
    return ::operator new(bytes);
  } else {
    CellBlocks& t = cellBlocks;
    if (!t.block || t.used + bytes > kBlock) [[unlikely]]
      return cutFromNewBlock(t, bytes);
    void* p = t.block + t.used;
    t.used += bytes;
    ++t.cut;
    return p;
  }
}

void freeJobCell(void* p) noexcept {
  if constexpr (!kJobBlocks) {
    ::operator delete(p);
  } else {
    CellBlocks& t = cellBlocks;
    unsigned char* b = blockOf(p);
    if (t.owed == b) {
      // Every cell left is one this thread has freed: the block is done.
      if (headOf(b)->live.load(std::memory_order_acquire) == t.owedCells + 1) {
        t.owed = nullptr;
        t.owedCells = 0;
        letGoChunk(headOf(b)->chunk);
      } else {
        ++t.owedCells;
      }
      return;
    }
    payDebt(t);
    if (t.gone) {
      dropCells(b, 1);
      return;
    }
    if (headOf(b)->live.load(std::memory_order_acquire) == 1) {
      letGoChunk(headOf(b)->chunk);
      return;
    }
    arm(t);
    t.owed = b;
    t.owedCells = 1;
  }
}

}  // namespace detail

QueueRef::QueueRef() : cell_(std::make_shared<detail::QueueCell>()) {}

Queue QueueRef::read() const {
  using namespace detail;
  std::uintptr_t seen;
  Node* p = cell_->acquire(seen);
  struct Hold {
    Node* p;
    ~Hold() { release(p); }
  } hold{p};
  auto job = [](JobCell* c) { return std::make_shared<const Job>(CellRef::retained(c)); };
  // Lists are built from their ends.
  std::vector<JobCell*> front, stack;
  std::vector<KeptCell*> results;
  if (p->front)
    for (std::size_t k = positionOf(p); k < p->front->n; ++k) front.push_back(jobAt(p->front, k));
  for (JobCell* c = stackOf(p).get(); c; c = c->next) stack.push_back(c);
  for (KeptCell* c = resultsOf(p).get(); c; c = c->olderResult) results.push_back(c);
  JobList q, s;
  PList<SlotRef> r;
  for (std::size_t i = front.size(); i-- > 0;) q = JobList::cons(job(front[i]), std::move(q));
  for (std::size_t i = stack.size(); i-- > 0;) s = JobList::cons(job(stack[i]), std::move(s));
  for (std::size_t i = results.size(); i-- > 0;) r = PList<SlotRef>::cons(SlotRef::retained(results[i]), std::move(r));
  return Queue{std::move(q), std::move(s), std::move(r), batonOf(p)};
}

namespace {
// The job's function without copying its closure: the shared cell fits in place.
JobFn functionOf(const std::shared_ptr<const Job>& j) {
  return [j](WorkerId w) { (*j)(w); };
}
}  // namespace

Job::Job(std::nullptr_t, JobFn fn) {
  auto* c = detail::makeCell<detail::JobCell>();
  c->fn = std::move(fn);
  cell_ = detail::CellRef(c);
}

struct Baton::Cell {
  enum : int { Empty = 0, Waited = 1, Filled = 2 };
  std::atomic<int> state{Empty};
  std::atomic<rt::MVar<base::Unit>*> sleep{nullptr};  // made by the first sleeper
  Cell() = default;
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;
  ~Cell() { delete sleep.load(std::memory_order_acquire); }
};

Baton::Baton() : c_(std::allocate_shared<Cell>(detail::CachedAlloc<Cell>())) {}

void Baton::put(base::Unit) const {
  if (c_->state.exchange(Cell::Filled, std::memory_order_acq_rel) == Cell::Waited)
    c_->sleep.load(std::memory_order_acquire)->put(base::Unit{});
}

bool Baton::isFilled() const noexcept { return c_->state.load(std::memory_order_acquire) == Cell::Filled; }

void Baton::read() const {
  int s = c_->state.load(std::memory_order_acquire);
  if (s == Cell::Filled) return;
  rt::MVar<base::Unit>* m = c_->sleep.load(std::memory_order_acquire);
  if (!m) {
    auto* mine = new rt::MVar<base::Unit>();
    if (c_->sleep.compare_exchange_strong(m, mine, std::memory_order_acq_rel, std::memory_order_acquire))
      m = mine;
    else
      delete mine;
  }
  // Announce the wait; a fill that came first is seen here instead.
  while (s == Cell::Empty &&
         !c_->state.compare_exchange_weak(s, Cell::Waited, std::memory_order_acq_rel, std::memory_order_acquire)) {
  }
  if (s == Cell::Filled) return;
  // Through a handle of our own: a cell whose handles are all held by its blocked readers looks
  // unreachable to the runtime, which would report an idle worker as blocked for ever.
  rt::MVar<base::Unit> own = *m;
  (void)own.read();
}

JQueue newJQueue() {
  rt::MVar<base::Unit> gate;
  return JQueue{QueueRef(), gate};
}

void pushJQueue(const JQueue& q, Job j) {
  using namespace detail;
  JobCell* const cell = j.cell().get();
  if (cell->pushed) throw std::logic_error("pushJQueue: the job is on a queue already");
  cell->pushed = true;
  const bool keeps = cell->keeps;
  // One node (and its new baton) for every attempt: a lost swap only points it elsewhere. It takes
  // over the job's own reference to the cell.
  std::unique_ptr<OwnNode> made(new OwnNode(Baton()));
  made->stack = std::move(j).take();
  if (keeps) made->results = SlotRef::retained(static_cast<KeptCell*>(cell));
  QueueCell& c = q.jqQueueRef.cell();
  std::uintptr_t seen;
  Node* p = c.acquire(seen);
  for (int attempt = 0;; ++attempt) {
    // The cell is not published yet: its links may still be set (again, after a lost swap).
    releaseCell(std::exchange(cell->next, retainCell(stackOf(p).get())));
    if (keeps)
      releaseSlot(std::exchange(static_cast<KeptCell*>(cell)->olderResult, retainSlot(resultsOf(p).get())));
    else
      made->results = resultsOf(p);
    Front* f = p->front;
    if (made->front != f) {
      releaseFront(made->front);
      made->front = retainFront(f);
    }
    made->at = ((f ? positionOf(p) : 0) << 1) | 1;
    made->depth = depthOf(p) + 1;
    // As update does; the node replaced is then let go of by the word and by this push at once.
    while (!c.install(seen, made.get())) {
      rt::detail::backOff(attempt++);
      if (nodeOf(seen) != p) break;
    }
    if (nodeOf(seen) == p) break;
    release(p);
    p = c.acquire(seen);
  }
  (void)made.release();  // installed
  batonOf(p).put(base::Unit{});
  QueueCell::retireHeld(seen);
}

namespace {
using JobList = detail::PList<std::shared_ptr<const Job>>;
// popQueue's step, giving the shared job: copyable, as a compare-and-swap result must be.
std::optional<std::pair<std::shared_ptr<const Job>, Queue>> popShared(const Queue& s) {
  if (!s.qQueue.empty()) return std::make_pair(s.qQueue.head(), Queue{s.qQueue.tail(), s.qStack, s.qResults, s.qBaton});
  if (s.qStack.empty()) return std::nullopt;
  JobList rev = s.qStack.reverse();
  return std::make_pair(rev.head(), Queue{rev.tail(), {}, s.qResults, s.qBaton});
}
}  // namespace

std::optional<std::pair<JobFn, Queue>> popQueue(const Queue& s) {
  auto next = popShared(s);
  if (!next) return std::nullopt;
  return std::make_pair(functionOf(next->first), std::move(next->second));
}

namespace {
// A front's cells were made long before they run, so each is a miss to memory for the worker
// that runs it. A claim asks for the cell a few claims on, about where the workers' next claims
// land, so that whoever takes it finds it on the chip.
constexpr std::size_t kPrefetchAhead = 8;
void prefetchAhead(const detail::Front* f, std::size_t k) noexcept {
  if (k + kPrefetchAhead < f->n) {
    const char* c = reinterpret_cast<const char*>(f->jobs[k + kPrefetchAhead]);
    __builtin_prefetch(c);
    __builtin_prefetch(c + 64);  // a cell spans two lines
  }
}
// Takes the next job. `held` is a reference to the snapshot an earlier job came from, or null:
// while that is still the current front's node and the gate is open, the job is claimed from it
// without touching the word; else it is let go of. On return `held` is the reference that keeps
// the job taken alive. With `wait` false it gives null instead of waiting at the gate or for a
// push, with `held` null.
detail::JobCell* takeJob(const JQueue& q, detail::Node*& held, bool wait) {
  using namespace detail;
  QueueCell& cell = q.jqQueueRef.cell();
  if (held) {
    if (!held->own() && cell.open.load(std::memory_order_acquire) &&
        nodeOf(cell.word.load(std::memory_order_acquire)) == held) {
      Front* f = held->front;
      if (auto k = f->tryClaim(); k && *k < f->n) {
        prefetchAhead(f, *k);
        return jobAt(f, *k);
      }
    }
    release(std::exchange(held, nullptr));
  }
  for (;;) {
    if (!cell.open.load(std::memory_order_acquire)) {
      if (!wait) return nullptr;
      rt::MVar<base::Unit> gate = q.jqLock;  // our own handle: we block on it
      gate.read();
    }
    std::uintptr_t at;
    Node* const first = cell.acquire(at);
    if (!first->own()) {
      // A front's node: claim the next job, keeping the reference just taken for it.
      Front* f = first->front;
      if (auto k = f->tryClaim(); k && *k < f->n) {
        held = first;
        return jobAt(f, *k);
      }
    }
    JobCell* job = nullptr;
    Front* biased = nullptr;  // a refilled front given the word's bias for a swap not yet made
    std::optional<Baton> empty;
    Node* seen = update(
        cell, first, at,
        [&](Node* p) -> Node* {
          job = nullptr;  // an earlier attempt's job is not ours
          biased = nullptr;
          empty.reset();
          // A front installed since the claim above: claim from it rather than seal it.
          if (!p->own() && p != first) return nullptr;
          Front* f = p->front;
          std::size_t k = f ? positionOf(p) : 0;  // seals a front's node
          if (!f || k >= f->n) {
            if (stackOf(p).empty()) {
              empty = batonOf(p);
              // A used-up front is let go of, so that its jobs are freed as soon as they have run.
              return p->own() ? nullptr : ownNode(nullptr, 0, Stack(), 0, resultsOf(p), batonOf(p));
            }
            // p holds a stack (only a node of its own does) and no pending front job: refill.
            f = static_cast<OwnNode*>(p)->reversal();
            if (f->n == 1) {
              job = jobAt(f, 0);
              return ownNode(nullptr, 0, Stack(), 0, resultsOf(p), batonOf(p));
            }
            f->refs.fetch_add(kBias, std::memory_order_relaxed);  // the word's, while it holds the front
            biased = f;
            return &f->node;  // its jobs are claimed from the top of the loop
          }
          job = jobAt(f, k);
          // Past a front's last job the snapshot lets go of it, so that the jobs it holds are freed
          // as soon as they have run, not when the next refill comes.
          if (k + 1 == f->n) return ownNode(nullptr, 0, stackOf(p), depthOf(p), resultsOf(p), batonOf(p));
          return ownNode(f, k + 1, stackOf(p), depthOf(p), resultsOf(p), batonOf(p));
        },
        [&](Node* n) {
          if (n->own())
            delete static_cast<OwnNode*>(n);
          else if (biased)
            biased->refs.fetch_sub(kBias, std::memory_order_relaxed);
        });
    if (job) {
      held = seen;
      return job;
    }
    release(seen);
    if (empty) {
      if (!wait) return nullptr;
      empty->read();
    }
  }
}

// A job taken for a worker that holds the reference keeping it alive itself.
struct Run {
  detail::JobCell* j;
  void operator()(WorkerId w) const { detail::runTaken(j, w); }
};
}  // namespace

JobFn popJQueue(const JQueue& q) {
  detail::Node* held = nullptr;
  detail::JobCell* j = takeJob(q, held, true);
  return detail::Taken(held, j);
}

namespace detail {
JobFn popJQueueHeld(const JQueue& q, void*& held, bool wait) {
  auto* h = static_cast<Node*>(held);
  held = nullptr;
  struct Put {
    Node*& h;
    void*& to;
    ~Put() { to = h; }
  } put{h, held};
  JobCell* j = takeJob(q, h, wait);
  if (!j) return JobFn();
  return Run{j};
}
void letGoHeld(void*& held) noexcept {
  if (held) release(static_cast<Node*>(std::exchange(held, nullptr)));
}
}  // namespace detail

void blockPopJQueue(const JQueue& q) {
  q.jqLock.take();
  q.jqQueueRef.cell().open.store(false, std::memory_order_release);
}
void unblockPopJQueue(const JQueue& q) {
  // Before the gate fills: a job that runs once it is full and closes it again (a batch
  // cancellation) then leaves the mark closed too.
  q.jqQueueRef.cell().open.store(true, std::memory_order_release);
  q.jqLock.put(base::Unit{});
}
namespace detail {
bool tryBlockPopJQueue(const JQueue& q) {
  if (!q.jqLock.tryTake()) return false;
  q.jqQueueRef.cell().open.store(false, std::memory_order_release);
  return true;
}
}  // namespace detail

void clearPendingJQueue(const JQueue& q) {
  using namespace detail;
  change(
      q.jqQueueRef.cell(),
      [](Node* p) -> Node* {
        (void)positionOf(p);  // a job claimed from here on is dropped with the rest
        return ownNode(nullptr, 0, Stack(), 0, resultsOf(p), batonOf(p));
      },
      [](Node* n) { delete static_cast<OwnNode*>(n); });
}

namespace detail {
SlotRef takeResultSlots(const JQueue& q) {
  SlotList r;
  change(
      q.jqQueueRef.cell(),
      [&](Node* p) -> Node* {
        (void)positionOf(p);  // a job claimed from here on is dropped with the rest
        r = resultsOf(p);
        return ownNode(nullptr, 0, Stack(), 0, SlotList(), batonOf(p));
      },
      [](Node* n) { delete static_cast<OwnNode*>(n); });
  return r;
}
}  // namespace detail

}  // namespace scheduler
