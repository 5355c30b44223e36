#pragma once
// The job queue of one scheduler run: pending jobs, the result slots of the jobs that keep one, a
// gate that stops workers from taking jobs and a wake-up cell for idle workers. Its state is one
// immutable snapshot replaced by compare-and-swap; threads block only on cells, never spin.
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
#include "base/lazy_list.hpp"
#include "base/prelude.hpp"
#include "rt/ioref.hpp"
#include "rt/mvar.hpp"
#include "scheduler/detail/plist.hpp"
#include "scheduler/types.hpp"

namespace scheduler {

/// A job function: runs on a worker, given its number. Move-only; a closure of up to 48 bytes (a
/// std::function and a result store, or a shared job) is kept in place, so it allocates nothing.
class JobFn {
 public:
  JobFn() noexcept = default;
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, JobFn> && std::is_invocable_v<const std::decay_t<F>&, WorkerId>)
      JobFn(F&& f) {  // NOLINT(google-explicit-constructor): a job is written as a lambda
    using D = std::decay_t<F>;
    if constexpr (kInPlace<D>) {
      ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
      ops_ = &kInPlaceOps<D>;
    } else {
      ::new (static_cast<void*>(buf_)) D*(new D(std::forward<F>(f)));
      ops_ = &kBoxedOps<D>;
    }
  }
  JobFn(JobFn&& o) noexcept { take(o); }
  JobFn& operator=(JobFn&& o) noexcept {
    if (this != &o) {
      reset();
      take(o);
    }
    return *this;
  }
  ~JobFn() { reset(); }

  void operator()(WorkerId w) const { ops_->call(buf_, w); }
  explicit operator bool() const noexcept { return ops_ != nullptr; }

 private:
  static constexpr std::size_t kSize = 48;
  struct Ops {
    void (*call)(const void*, WorkerId);
    void (*move)(void* from, void* to);  // leaves from destroyed
    void (*destroy)(void*);
  };
  template <class D>
  static constexpr bool kInPlace = sizeof(D) <= kSize &&
                                   alignof(D) <= alignof(void*) && std::is_nothrow_move_constructible_v<D>;
  template <class D>
  static constexpr Ops kInPlaceOps{[](const void* p, WorkerId w) { (void)(*static_cast<const D*>(p))(w); },
                                   [](void* from, void* to) {
                                     ::new (to) D(std::move(*static_cast<D*>(from)));
                                     static_cast<D*>(from)->~D();
                                   },
                                   [](void* p) { static_cast<D*>(p)->~D(); }};
  template <class D>
  static constexpr Ops kBoxedOps{[](const void* p, WorkerId w) { (void)(**static_cast<D* const*>(p))(w); },
                                 [](void* from, void* to) { ::new (to) D*(*static_cast<D**>(from)); },
                                 [](void* p) { delete *static_cast<D**>(p); }};
  void take(JobFn& o) noexcept {
    ops_ = std::exchange(o.ops_, nullptr);
    if (ops_) ops_->move(o.buf_, buf_);
  }
  void reset() noexcept {
    if (ops_) std::exchange(ops_, nullptr)->destroy(buf_);
  }
  // Word-aligned, not max-aligned: a queued job is then 16 bytes smaller.
  alignas(void*) unsigned char buf_[kSize];
  const Ops* ops_ = nullptr;
};

namespace detail {
/// One scheduled job in one allocation: its function, its link on the queue's stack of pushes (the
/// job pushed before it) and, for a job that keeps a result, its link on the list of result slots
/// (the job with a result pushed before it) and the slot itself. A cell has two sides, each with
/// its count: the job side (`refs`: the queue's snapshots, a job handle, a worker running it) owns
/// the function and the stack link; the result side (`slotRefs`: the results list) owns the slot
/// and the results link. When the job side ends, the function and the jobs below it go, however
/// long the result waits to be read.
struct JobCell {
  std::atomic<std::int32_t> refs{1};
  bool keeps = false;                // a KeptCell with a result slot
  std::atomic<bool> present{false};  // the slot holds a value
  bool pushed = false;               // its links are set: it is on a queue
  JobCell* next = nullptr;
  JobCell* dead = nullptr;                    // the link of releaseCells's work lists
  void (*drop)(JobCell*) noexcept = nullptr;  // frees the cell as what it was made
  JobFn fn;
};
struct KeptCell : JobCell {
  // The results list's holders, and one for the job side while it lasts.
  std::atomic<std::int32_t> slotRefs{1};
  KeptCell* olderResult = nullptr;
};
template <class R>
struct ResultCell final : KeptCell {
  std::optional<R> value;
  ResultCell() noexcept { keeps = true; }
};

/// Job cells are cut from blocks of the thread that makes them, so that the many cells of a run
/// cost a few instructions each to make and to free; any thread may free one. Cells larger than
/// this, or aligned more than 16, come from the heap.
inline constexpr std::size_t kMostBlockJobCell = 256;
/// Room for a cell of `bytes` (at most kMostBlockJobCell), aligned to 16.
FAMILY_EXPORT void* allocJobCell(std::size_t bytes);
/// Gives back the room of a cell from allocJobCell, its object destroyed.
FAMILY_EXPORT void freeJobCell(void* p) noexcept;
/// A new cell of type C, its `drop` set to free it as it was made.
template <class C>
C* makeCell() {
  static_assert(std::is_nothrow_default_constructible_v<C>);
  if constexpr (sizeof(C) <= kMostBlockJobCell && alignof(C) <= 16) {
    C* c = ::new (allocJobCell(sizeof(C))) C();
    c->drop = [](JobCell* x) noexcept {
      void* room = static_cast<C*>(x);
      static_cast<C*>(x)->~C();
      freeJobCell(room);
    };
    return c;
  } else {
    C* c = new C();
    c->drop = [](JobCell* x) noexcept { delete static_cast<C*>(x); };
    return c;
  }
}
inline JobCell* retainCell(JobCell* c) noexcept {
  if (c) c->refs.fetch_add(1, std::memory_order_relaxed);
  return c;
}
inline KeptCell* retainSlot(KeptCell* c) noexcept {
  if (c) c->slotRefs.fetch_add(1, std::memory_order_relaxed);
  return c;
}
/// Lets go of a job side (`c`) and a result side (`s`), either null; what they were the last
/// holders of goes in a loop, with what its links held, so that a million-job chain does not
/// recurse.
inline void releaseCells(JobCell* c, KeptCell* s) noexcept {
  JobCell* ended = nullptr;  // job sides that ended
  JobCell* gone = nullptr;   // cells to free
  // A count of one is the caller's own hold: nobody else can add to it, so the cell is done
  // without an atomic step (a chain's cells usually are).
  auto let = [&ended](JobCell* x) {
    if (x && (x->refs.load(std::memory_order_acquire) == 1 || x->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)) {
      x->dead = ended;
      ended = x;
    }
  };
  auto letSlot = [&gone](KeptCell* x) {
    if (x && (x->slotRefs.load(std::memory_order_acquire) == 1 ||
              x->slotRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)) {
      x->dead = gone;
      gone = x;
    }
  };
  let(c);
  letSlot(s);
  while (ended || gone) {
    if (JobCell* d = ended) {
      ended = d->dead;
      JobCell* n = d->next;
      if (d->keeps) {
        d->fn = JobFn();
        letSlot(static_cast<KeptCell*>(d));
      } else {
        d->drop(d);
      }
      let(n);
    } else {
      auto* g = static_cast<KeptCell*>(gone);
      gone = g->dead;
      KeptCell* older = g->olderResult;
      g->drop(g);
      letSlot(older);
    }
  }
}
inline void releaseCell(JobCell* c) noexcept { releaseCells(c, nullptr); }
inline void releaseSlot(KeptCell* s) noexcept { releaseCells(nullptr, s); }

/// A counted reference to one side of a cell (null for none).
template <class C, C* (*Retain)(C*) noexcept, void (*Release)(C*) noexcept>
class Counted {
 public:
  Counted() noexcept = default;
  explicit Counted(C* adopt) noexcept : p_(adopt) {}
  static Counted retained(C* c) noexcept { return Counted(Retain(c)); }
  Counted(const Counted& o) noexcept : p_(Retain(o.p_)) {}
  Counted(Counted&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Counted& operator=(Counted o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Counted() { Release(p_); }
  C* get() const noexcept { return p_; }
  bool empty() const noexcept { return p_ == nullptr; }

 private:
  C* p_ = nullptr;
};
/// The job side of a cell.
using CellRef = Counted<JobCell, retainCell, releaseCell>;
/// The result side of a cell.
using SlotRef = Counted<KeptCell, retainSlot, releaseSlot>;
}  // namespace detail

/// One scheduled unit of work: with a result slot (`Job`, made by mkJob) or without (`Job_`,
/// `Job{nullptr, f}`). Move-only: a job is pushed once (a second push of its cell is an error).
class FAMILY_EXPORT Job {
 public:
  /// A job that stores no result.
  Job(std::nullptr_t, JobFn fn);
  explicit Job(detail::CellRef cell) noexcept : cell_(std::move(cell)) {}
  Job(Job&&) noexcept = default;
  Job& operator=(Job&&) noexcept = default;
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  bool keepsResult() const noexcept { return cell_.get()->keeps; }
  /// Runs the job's function.
  void operator()(WorkerId w) const {
    if (const JobFn& f = cell_.get()->fn) f(w);
  }
  const detail::CellRef& cell() const noexcept { return cell_; }
  /// The reference to the cell, leaving the handle empty.
  detail::CellRef take() && noexcept { return std::move(cell_); }

 private:
  detail::CellRef cell_;
};

/// The wake-up cell of a snapshot: empty until the push that replaces the snapshot fills it
/// (once); read() waits until then without emptying it. The cell that sleepers block on is made
/// only when the first of them comes, so a push that nobody waits for fills it with one exchange.
/// Copies are the same cell.
class FAMILY_EXPORT Baton {
 public:
  Baton();
  void put(base::Unit) const;
  void read() const;
  bool isFilled() const noexcept;
  friend bool operator==(const Baton& a, const Baton& b) noexcept { return a.c_ == b.c_; }

 private:
  struct Cell;
  std::shared_ptr<Cell> c_;
};

/// One immutable snapshot of a queue's state. Pending jobs in taking order are qQueue followed by
/// the reverse of qStack; qResults is most recent first; each snapshot has its own baton.
struct Queue {
  // Jobs are shared with the queue: a snapshot holds them, it does not copy them.
  detail::PList<std::shared_ptr<const Job>> qQueue;
  detail::PList<std::shared_ptr<const Job>> qStack;
  detail::PList<detail::SlotRef> qResults;
  Baton qBaton;
};

namespace detail {
struct QueueCell;
}  // namespace detail
/// The one reference that holds a queue's current snapshot; copies are the same reference. The
/// snapshot is kept in a form that lets a pop replace it without allocating (see queue.cpp);
/// read() gives it as a Queue value.
class FAMILY_EXPORT QueueRef {
 public:
  QueueRef();
  Queue read() const;
  detail::QueueCell& cell() const noexcept { return *cell_; }
  friend bool operator==(const QueueRef& a, const QueueRef& b) noexcept { return a.cell_ == b.cell_; }

 private:
  std::shared_ptr<detail::QueueCell> cell_;
};

/// The queue: the current snapshot and the gate (full: workers may take jobs).
struct JQueue {
  QueueRef jqQueueRef;
  rt::MVar<base::Unit> jqLock;
};

/// A new queue with its gate closed.
FAMILY_EXPORT JQueue newJQueue();
/// Appends a job and wakes every worker sleeping on the queue; the gate is not looked at. A job
/// whose cell is on a queue already is refused (std::logic_error).
FAMILY_EXPORT void pushJQueue(const JQueue& q, Job job);
/// Waits while the gate is closed or the queue empty, then takes the next job's function.
FAMILY_EXPORT JobFn popJQueue(const JQueue& q);
/// The next job and the snapshot without it, or nothing when no job is pending.
FAMILY_EXPORT std::optional<std::pair<JobFn, Queue>> popQueue(const Queue& s);
/// Closes the gate (meant for an open one; waits otherwise).
FAMILY_EXPORT void blockPopJQueue(const JQueue& q);
/// Opens the gate (meant for a closed one; waits otherwise).
FAMILY_EXPORT void unblockPopJQueue(const JQueue& q);
/// Drops every pending job; result slots and baton stay.
FAMILY_EXPORT void clearPendingJQueue(const JQueue& q);

namespace detail {
/// Closes the gate when it is open; false (and nothing done) when it is closed already.
bool tryBlockPopJQueue(const JQueue& q);
/// popJQueue for a worker's loop: `held` (null at first) is the worker's reference to the snapshot
/// its last job came from, which lets the next job be taken without touching the queue's shared
/// word; it keeps the job given alive, so that job must have run before the next call. letGoHeld
/// releases it when the loop ends. With `wait` false it gives an empty function where it would
/// wait (the gate closed or no job pending).
JobFn popJQueueHeld(const JQueue& q, void*& held, bool wait = true);
void letGoHeld(void*& held) noexcept;
/// Empties the queue and gives its result slots: the newest job with a result, whose links
/// (olderResult) lead to the older ones.
FAMILY_EXPORT SlotRef takeResultSlots(const JQueue& q);
}  // namespace detail

namespace detail {
/// Fills a result slot. It points into the job's own cell, which holds the function that holds
/// the store: it is called only while the job runs, when the cell is alive.
template <class R>
struct Store {
  ResultCell<R>* cell;
  void operator()(R r) const {
    cell->value.emplace(std::move(r));
    cell->present.store(true, std::memory_order_release);
  }
};
}  // namespace detail

/// A job that stores its result: `builder(store)` gives the job function, `store` (a callable of
/// one R) fills the slot; the store is valid for as long as the job function it was given to.
template <class R, class B>
Job mkJob(B&& builder) {
  auto* c = detail::makeCell<detail::ResultCell<R>>();
  detail::CellRef own(c);
  c->fn = builder(detail::Store<R>{c});
  return Job(std::move(own));
}

/// Empties the queue and gives the stored results, most recent job first; slots of jobs that have
/// not stored a result are left out.
template <class R>
base::LazyList<R> readResults(const JQueue& q) {
  const detail::SlotRef slots = detail::takeResultSlots(q);
  std::vector<R> out;
  for (detail::KeptCell* c = slots.get(); c; c = c->olderResult) {
    auto* cell = static_cast<detail::ResultCell<R>*>(c);
    // The slot is out of the queue now: nobody else reads it.
    if (cell->present.load(std::memory_order_acquire)) out.push_back(std::move(*cell->value));
  }
  return base::LazyList<R>::fromVector(std::move(out));
}

}  // namespace scheduler
