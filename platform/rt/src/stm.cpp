// Transactions: logs, validation against the version clock, commit, and waiting in retry.
#include <sched.h>

#include <algorithm>
#include <vector>

#include "base/exception.hpp"
#include "base/lazy.hpp"
#include "rt/detail/block.hpp"
#include "rt/stm.hpp"
#include "thread_state.hpp"

namespace rt::detail {

namespace {

std::atomic<std::uint64_t>& versionClock() {
  static std::atomic<std::uint64_t> clock{0};
  return clock;
}

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A stamp is the version shifted left by two and these bits.
constexpr std::uint64_t kHeld = 1;    // a commit is writing the TVar
constexpr std::uint64_t kWaited = 2;  // a thread in retry is waiting on it: its next commit wakes them
constexpr int kVersionShift = 2;

// Whether two stamps show the same value: the waiting bit says nothing about it.
bool sameValue(std::uint64_t a, std::uint64_t b) noexcept { return ((a ^ b) & ~kWaited) == 0; }

// The stamp once no commit holds it.
std::uint64_t freeStamp(const TVarCore* tv) noexcept {
  for (int spins = 0;; ++spins) {
    std::uint64_t s = tv->stamp.load(std::memory_order_acquire);
    if (!(s & kHeld)) return s;
    if (spins > 64)
      sched_yield();
    else
      cpuRelax();
  }
}

// Takes the stamp for a commit and returns what it was. Commits take their TVars in address
// order, so waiting here cannot deadlock; a holder is between its lock and its publish.
std::uint64_t holdStamp(TVarCore* tv) noexcept {
  for (int spins = 0;; ++spins) {
    std::uint64_t s = tv->stamp.load(std::memory_order_relaxed);
    if (!(s & kHeld) &&
        tv->stamp.compare_exchange_weak(s, s | kHeld, std::memory_order_acq_rel, std::memory_order_relaxed))
      return s;
    if (spins > 64)
      sched_yield();
    else
      cpuRelax();
  }
}

// The TVars with inlined values that this thread used lately, each with a life reference, so
// that using one again costs no reference-count traffic on its line. A slot taken over releases
// its TVar once the current attempt's logs are gone. Such a TVar holds no resource beyond its own
// memory, so keeping a few of them a little longer is harmless.
class HeldTVars {
 public:
  ~HeldTVars() {
    releaseEvicted();
    for (TVarCore* tv : slots_)
      if (tv) tv->releaseLife();
  }
  void hold(TVarCore* tv) {
    auto bits = reinterpret_cast<std::uintptr_t>(tv);
    TVarCore*& slot = slots_[((bits >> 4) ^ (bits >> 10)) % kSlots];
    if (slot == tv) return;
    if (slot) evicted_.push_back(slot);  // may throw: nothing taken yet
    tv->retainLife();
    slot = tv;
  }
  void releaseEvicted() noexcept {
    for (TVarCore* tv : evicted_) tv->releaseLife();
    evicted_.clear();
  }

 private:
  static constexpr std::size_t kSlots = 16;
  TVarCore* slots_[kSlots] = {};
  std::vector<TVarCore*> evicted_;
};

struct ReadEntry {
  TVarCore* tv;
  std::uint64_t version;
  bool ownsLife;  // false: the thread's held TVars keep it alive
};
struct WriteEntry {
  TVarCore* tv;
  std::shared_ptr<const void> value;  // when not inlined
  std::uint64_t word;                 // when inlined
  bool ownsLife;                      // false: a read entry or the held TVars keep it alive
  std::uint64_t held = 0;             // during commit: the stamp found when taking it
};
struct UndoEntry {
  std::size_t index;  // into writes
  std::shared_ptr<const void> prev;
  std::uint64_t prevWord;
  bool fresh;  // the entry was new: undoing removes it
};

struct Transaction {
  std::uint64_t readVersion = 0;
  std::vector<ReadEntry> reads;
  std::vector<WriteEntry> writes;
  std::vector<UndoEntry> undo;
  int depth = 0;  // nested orElse/catchSTM scopes
  HeldTVars held;

  ~Transaction() { clear(); }
  void clear() noexcept {
    for (auto& r : reads)
      if (r.ownsLife) r.tv->releaseLife();
    for (auto& w : writes)
      if (w.ownsLife) w.tv->releaseLife();
    reads.clear();
    writes.clear();
    undo.clear();
    depth = 0;
    held.releaseEvicted();
  }
  // Keeps tv alive until the logs are cleared; true when the caller's entry owns that reference.
  bool keepAlive(TVarCore* tv) {
    if (tv->inlined) {
      held.hold(tv);
      return false;
    }
    tv->retainLife();
    return true;
  }
  WriteEntry* findWrite(const TVarCore* tv) noexcept {
    for (auto& w : writes)
      if (w.tv == tv) return &w;
    return nullptr;
  }
};

Transaction& current() {
  auto* tx = static_cast<Transaction*>(self().transaction);
  if (!tx) base::error("readTVar/writeTVar/retry outside a transaction");
  return *tx;
}

// Every read still holds the version it saw, and no commit is writing it.
bool validate(const Transaction& tx) {
  for (const auto& r : tx.reads) {
    std::uint64_t s = r.tv->stamp.load(std::memory_order_acquire);
    if ((s & kHeld) || s >> kVersionShift != r.version) return false;
  }
  return true;
}

// The same while this transaction holds the stamps of its written TVars.
bool validateLocked(Transaction& tx) {
  for (const auto& r : tx.reads) {
    std::uint64_t s = r.tv->stamp.load(std::memory_order_acquire);
    if (s & kHeld) {
      const WriteEntry* w = tx.findWrite(r.tv);
      if (!w) return false;  // another commit is writing it
      s = w->held;
    }
    if (s >> kVersionShift != r.version) return false;
  }
  return true;
}

// Records a read at `version`; moves the snapshot forward when the TVar is newer than it, if
// everything read so far still holds.
void noteRead(Transaction& tx, TVarCore* tv, std::uint64_t version) {
  tx.reads.reserve(tx.reads.size() + 1);  // nothing throws once the reference is taken
  tx.reads.push_back({tv, version, tx.keepAlive(tv)});
  if (version > tx.readVersion) {
    std::uint64_t now = versionClock().load();
    if (!validate(tx)) throw RestartSignal{};
    tx.readVersion = now;
  }
}

WriteEntry& writeEntry(Transaction& tx, TVarCore* tv) {
  for (std::size_t i = 0; i < tx.writes.size(); ++i)
    if (tx.writes[i].tv == tv) {
      if (tx.depth > 0) tx.undo.push_back({i, tx.writes[i].value, tx.writes[i].word, false});
      return tx.writes[i];
    }
  bool read = false;
  for (const auto& r : tx.reads) read = read || r.tv == tv;
  if (tx.depth > 0) tx.undo.reserve(tx.undo.size() + 1);  // nothing throws once the entry is in
  tx.writes.reserve(tx.writes.size() + 1);
  tx.writes.push_back({tv, nullptr, 0, !read && tx.keepAlive(tv)});
  if (tx.depth > 0) tx.undo.push_back({tx.writes.size() - 1, nullptr, 0, true});
  return tx.writes.back();
}

}  // namespace

struct StmWaitEntry {
  TVarCore* tv;
  struct StmWait* wait;
  StmWaitEntry* next = nullptr;
  StmWaitEntry* prev = nullptr;
};

struct StmWait final : Blockable {
  Waiter waiter;
  std::vector<StmWaitEntry> entries;

  void reportBlocked(ThreadState&) noexcept override;
  // Every TVar waited on has no handle beyond the waiting threads'.
  bool unreachable() const noexcept override {
    for (const auto& e : entries)
      if (e.tv->handles.load(std::memory_order_relaxed) > e.tv->waiting.load(std::memory_order_relaxed)) return false;
    return true;
  }
};

namespace {

// Ends w's wait with `state` unless it has ended already. Called with the lock of a TVar that w
// is registered on (or its thread's lock), which keeps w and its thread alive.
void finishWait(StmWait& w, int state) noexcept { completeIfWaiting(w.waiter, state); }

void link(TVarCore* tv, StmWaitEntry& e) noexcept {
  e.next = tv->waiters;
  e.prev = nullptr;
  if (tv->waiters) tv->waiters->prev = &e;
  tv->waiters = &e;
  tv->waiting.fetch_add(1, std::memory_order_relaxed);
}
void unlink(TVarCore* tv, StmWaitEntry& e) noexcept {
  if (e.prev)
    e.prev->next = e.next;
  else
    tv->waiters = e.next;
  if (e.next) e.next->prev = e.prev;
  tv->waiting.fetch_sub(1, std::memory_order_relaxed);
}

// Wakes every transaction waiting on tv (its lock held).
void wakeWaiters(TVarCore* tv) noexcept {
  for (StmWaitEntry* e = tv->waiters; e; e = e->next) finishWait(*e->wait, Completed);
}

bool commit(Transaction& tx) {
  if (tx.writes.empty()) return true;  // every read was consistent at readVersion
  if (tx.writes.size() > 1)
    std::sort(tx.writes.begin(), tx.writes.end(), [](const WriteEntry& a, const WriteEntry& b) { return a.tv < b.tv; });
  for (auto& w : tx.writes) w.held = holdStamp(w.tv);
  std::uint64_t writeVersion = versionClock().fetch_add(1) + 1;
  bool ok = writeVersion == tx.readVersion + 1 || validateLocked(tx);
  for (auto& w : tx.writes) {
    TVarCore* tv = w.tv;
    if (!ok) {
      tv->stamp.store(w.held, std::memory_order_release);
      continue;
    }
    if (tv->inlined) {
      tv->word.store(w.word, std::memory_order_release);
    } else {
      std::lock_guard<std::mutex> g(tv->valueLock);
      tv->value.swap(w.value);  // the old value is freed with the log, outside the lock
    }
    tv->stamp.store(writeVersion << kVersionShift, std::memory_order_release);
    if (w.held & kWaited) {
      std::lock_guard<std::mutex> g(tv->lock);
      wakeWaiters(tv);
    }
  }
  return ok;
}

// After retry: sleeps until a TVar that was read changes.
void waitForChange(Transaction& tx) {
  // Doing wait work: no sleep that could hold up the thread's own wait (see MVarCore::wait).
  if (base::detail::lentNow()) throw base::detail::GiveUp();
  if (tx.reads.empty()) throwIO(BlockedIndefinitelyOnSTM());
  StmWait w;
  w.entries.reserve(tx.reads.size());
  for (const auto& r : tx.reads) {
    bool seen = false;
    for (const auto& e : w.entries) seen = seen || e.tv == r.tv;
    if (!seen) w.entries.push_back(StmWaitEntry{r.tv, &w});
  }
  std::size_t linked = 0;
  bool changed = false;
  for (auto& e : w.entries) {
    std::lock_guard<std::mutex> g(e.tv->lock);
    link(e.tv, e);
    ++linked;
    // Marks the stamp so that the next commit of the TVar wakes its waiters, unless that commit
    // came already.
    for (;;) {
      std::uint64_t s = freeStamp(e.tv);
      for (const auto& r : tx.reads)
        if (r.tv == e.tv && r.version != s >> kVersionShift) changed = true;
      if (changed || (s & kWaited) ||
          e.tv->stamp.compare_exchange_weak(s, s | kWaited, std::memory_order_acq_rel, std::memory_order_relaxed))
        break;
    }
    if (changed) break;
  }
  int r = Completed;
  if (!changed) {
    setBlockedOn(&w);
    r = parkBlocked(w.waiter, w);
  }
  for (std::size_t i = 0; i < linked; ++i) {
    std::lock_guard<std::mutex> g(w.entries[i].tv->lock);
    unlink(w.entries[i].tv, w.entries[i]);
  }
  if (!changed) setBlockedOn(nullptr);
  int s = w.waiter.state.load(std::memory_order_acquire);
  if (s == BlockedIndefinitely) throwIO(BlockedIndefinitelyOnSTM());
  if (r == Interrupted) deliverPending(true);
}

}  // namespace

void StmWait::reportBlocked(ThreadState&) noexcept { finishWait(*this, BlockedIndefinitely); }

void TVarCore::releaseHandle() noexcept {
  int left = handles.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left > 0 && left <= waiting.load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> g(lock);
    for (StmWaitEntry* e = waiters; e; e = e->next)
      if (e->wait->unreachable()) finishWait(*e->wait, BlockedIndefinitely);
  }
  releaseLife();
}

void stmRead(TVarCore* tv, void* out, void (*copy)(const void* value, void* out)) {
  Transaction& tx = current();
  if (const WriteEntry* w = tx.findWrite(tv)) return copy(w->value.get(), out);
  std::uint64_t s = freeStamp(tv);
  for (;;) {
    {
      std::lock_guard<std::mutex> g(tv->valueLock);
      copy(tv->value.get(), out);
    }
    if (sameValue(tv->stamp.load(std::memory_order_acquire), s)) break;
    s = freeStamp(tv);
  }
  noteRead(tx, tv, s >> kVersionShift);
}

std::uint64_t stmReadWord(TVarCore* tv) {
  Transaction& tx = current();
  if (const WriteEntry* w = tx.findWrite(tv)) return w->word;
  std::uint64_t s = freeStamp(tv), v;
  for (;;) {
    v = tv->word.load(std::memory_order_acquire);  // acquire: the second stamp load stays after it
    if (sameValue(tv->stamp.load(std::memory_order_relaxed), s)) break;
    s = freeStamp(tv);
  }
  noteRead(tx, tv, s >> kVersionShift);
  return v;
}

void stmWrite(TVarCore* tv, std::shared_ptr<const void> v) { writeEntry(current(), tv).value = std::move(v); }

void stmWriteWord(TVarCore* tv, std::uint64_t w) { writeEntry(current(), tv).word = w; }

std::shared_ptr<const void> stmReadCommitted(TVarCore* tv) {
  std::lock_guard<std::mutex> g(tv->valueLock);
  return tv->value;
}

std::size_t stmMark() {
  Transaction& tx = current();
  ++tx.depth;
  return tx.undo.size();
}

void stmLeave(std::size_t) noexcept {
  auto* tx = static_cast<Transaction*>(self().transaction);
  if (tx && tx->depth > 0) --tx->depth;
}

void stmUndo(std::size_t mark) noexcept {
  auto* tx = static_cast<Transaction*>(self().transaction);
  if (!tx) return;
  while (tx->undo.size() > mark) {
    UndoEntry u = std::move(tx->undo.back());
    tx->undo.pop_back();
    if (!u.fresh) {
      tx->writes[u.index].value = std::move(u.prev);
      tx->writes[u.index].word = u.prevWord;
    } else {  // the newest write entry: undone last-in first-out
      if (tx->writes.back().ownsLife) tx->writes.back().tv->releaseLife();
      tx->writes.pop_back();
    }
  }
  if (tx->depth > 0) --tx->depth;
}

void atomicallyRun(void (*body)(void*), void* ctx) {
  ThreadState& me = self();
  if (me.transaction) base::error("Control.Concurrent.STM.atomically was nested");
  // One log per thread, kept between transactions so that its vectors keep their room.
  static thread_local Transaction tx;
  struct Scope {
    ThreadState& me;
    ~Scope() {
      me.transaction = nullptr;
      tx.clear();
    }
  } scope{me};
  for (int attempt = 0;; ++attempt) {
    tx.clear();
    tx.readVersion = versionClock().load();
    me.transaction = &tx;
    try {
      body(ctx);
      if (commit(tx)) return;
    } catch (const RestartSignal&) {
    } catch (const RetrySignal&) {
      me.transaction = nullptr;
      waitForChange(tx);
      continue;
    }
    me.transaction = nullptr;
    if (attempt > 8) yield();
  }
}

}  // namespace rt::detail

namespace rt {
void retry() {
  detail::current();  // outside a transaction: an error, not a stray signal
  throw detail::RetrySignal{};
}
}  // namespace rt
