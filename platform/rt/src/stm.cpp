// Transactions: logs, validation against the version clock, commit, and waiting in retry.
#include <algorithm>
#include <vector>

#include "rt/detail/block.hpp"
#include "rt/stm.hpp"
#include "thread_state.hpp"

namespace rt::detail {

namespace {

std::atomic<std::uint64_t>& versionClock() {
  static std::atomic<std::uint64_t> clock{0};
  return clock;
}

struct ReadEntry {
  TVarCore* tv;
  std::uint64_t version;
};
struct WriteEntry {
  TVarCore* tv;
  std::shared_ptr<const void> value;
  bool ownsLife;  // false: a read entry of the same TVar keeps it alive
};
struct UndoEntry {
  std::size_t index;                 // into writes
  std::shared_ptr<const void> prev;  // null: the entry was new
};

struct Transaction {
  std::uint64_t readVersion = 0;
  std::vector<ReadEntry> reads;
  std::vector<WriteEntry> writes;
  std::vector<UndoEntry> undo;
  int depth = 0;  // nested orElse/catchSTM scopes

  ~Transaction() { clear(); }
  void clear() noexcept {
    for (auto& r : reads) r.tv->releaseLife();
    for (auto& w : writes)
      if (w.ownsLife) w.tv->releaseLife();
    reads.clear();
    writes.clear();
    undo.clear();
    depth = 0;
  }
};

Transaction& current() {
  auto* tx = static_cast<Transaction*>(self().transaction);
  if (!tx) base::error("readTVar/writeTVar/retry outside a transaction");
  return *tx;
}

// Every read still holds the version it saw.
bool validate(const Transaction& tx) {
  for (const auto& r : tx.reads) {
    std::lock_guard<std::mutex> g(r.tv->lock);
    if (r.tv->version != r.version) return false;
  }
  return true;
}

// The same while this transaction holds the locks of its written TVars.
bool validateLocked(const Transaction& tx) {
  for (const auto& r : tx.reads) {
    TVarCore* tv = r.tv;
    if (tv->owner == &tx) {
      if (tv->version != r.version) return false;
      continue;
    }
    if (!tv->lock.try_lock()) return false;
    bool same = tv->version == r.version;
    tv->lock.unlock();
    if (!same) return false;
  }
  return true;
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
  bool unreachable() const noexcept {
    for (const auto& e : entries)
      if (e.tv->handles.load(std::memory_order_relaxed) > e.tv->waiting.load(std::memory_order_relaxed)) return false;
    return true;
  }
};

namespace {

// Ends w's wait with `state` unless it has ended already. Called with the lock of a TVar that w
// is registered on (or its thread's lock), which keeps w and its thread alive.
void finishWait(StmWait& w, int state) noexcept {
  int expected = Waiting;
  if (w.waiter.state.compare_exchange_strong(expected, state, std::memory_order_acq_rel)) wake(*w.waiter.thread);
}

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
  std::sort(tx.writes.begin(), tx.writes.end(), [](const WriteEntry& a, const WriteEntry& b) { return a.tv < b.tv; });
  for (auto& w : tx.writes) {
    w.tv->lock.lock();
    w.tv->owner = &tx;
  }
  std::uint64_t writeVersion = versionClock().fetch_add(1) + 1;
  bool ok = writeVersion == tx.readVersion + 1 || validateLocked(tx);
  for (auto& w : tx.writes) {
    if (ok) {
      w.tv->value = std::move(w.value);
      w.tv->version = writeVersion;
      wakeWaiters(w.tv);
    }
    w.tv->owner = nullptr;
    w.tv->lock.unlock();
  }
  return ok;
}

// After retry: sleeps until a TVar that was read changes.
void waitForChange(Transaction& tx) {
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
    for (const auto& r : tx.reads)
      if (r.tv == e.tv && r.version != e.tv->version) changed = true;
    if (changed) break;
    link(e.tv, e);
    ++linked;
  }
  int r = Completed;
  if (!changed) {
    setBlockedOn(&w);
    r = park(w.waiter);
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
  for (auto it = tx.writes.rbegin(); it != tx.writes.rend(); ++it)
    if (it->tv == tv) return copy(it->value.get(), out);
  std::uint64_t version;
  {
    std::lock_guard<std::mutex> g(tv->lock);
    copy(tv->value.get(), out);
    version = tv->version;
  }
  tv->retainLife();
  tx.reads.push_back({tv, version});
  if (version > tx.readVersion) {
    // Newer than the snapshot: move the snapshot forward if everything read so far still holds.
    std::uint64_t now = versionClock().load();
    if (!validate(tx)) throw RestartSignal{};
    tx.readVersion = now;
  }
}

void stmWrite(TVarCore* tv, std::shared_ptr<const void> v) {
  Transaction& tx = current();
  for (std::size_t i = 0; i < tx.writes.size(); ++i)
    if (tx.writes[i].tv == tv) {
      if (tx.depth > 0) tx.undo.push_back({i, tx.writes[i].value});
      tx.writes[i].value = std::move(v);
      return;
    }
  bool read = false;
  for (const auto& r : tx.reads) read = read || r.tv == tv;
  if (!read) tv->retainLife();
  tx.writes.push_back({tv, std::move(v), !read});
  if (tx.depth > 0) tx.undo.push_back({tx.writes.size() - 1, nullptr});
}

std::shared_ptr<const void> stmReadCommitted(TVarCore* tv) {
  std::lock_guard<std::mutex> g(tv->lock);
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
    if (u.prev) {
      tx->writes[u.index].value = std::move(u.prev);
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
