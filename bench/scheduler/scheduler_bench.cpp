// Work scheduler against a plain std::thread pool (mutex and condition variable) and TBB.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scheduler/scheduler.hpp"

namespace {

// Times a scheduler library on empty jobs, on starting and ending a run, and on traversals with a
// small arithmetic kernel, then repeats those loads on a hand-written pool, TBB or bare threads.
// Where a row takes an argument, it is the worker count, read from state.range(0). Inputs are
// built before the timed loop, while pools, threads and scheduler runs are made inside it, so
// their start-up and joining count. Throughput rows finish through perJob; the memory and
// first-element rows publish counters computed from heap readings instead. The registrations at
// the end bind each body to its arguments.
constexpr int kJobs = 1'000'000;
constexpr int kElems = 100'000;

// About a microsecond of arithmetic.
std::uint64_t work(std::uint64_t x) {
  for (int i = 0; i < 400; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    // Forcing x to be materialised each round keeps the 400 steps real. Without it the compiler
    // could fold the chain of multiply-and-adds into far fewer operations.
    benchmark::DoNotOptimize(x);
  }
  return x;
}

// The plain pool a user would write: one locked deque, one condition variable.
class ThreadPool {
 public:
  explicit ThreadPool(int n) {
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { loop(); });
  }
  ~ThreadPool() {
    {
      std::lock_guard<std::mutex> g(m_);
      // Set under the lock so that a worker which has just found its wait condition false cannot
      // miss the change before it goes to sleep.
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void submit(std::function<void()> f) {
    {
      std::lock_guard<std::mutex> g(m_);
      q_.push_back(std::move(f));
      // Counts jobs queued or running. Raised in the same critical section as the push, so no
      // worker can finish the job and lower the count before it was raised.
      ++pending_;
    }
    // Signalled after the lock is released, so the woken worker does not at once block on the
    // mutex. One new job needs only one worker.
    cv_.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> g(m_);
    // Waits on the count and not on an empty queue, because the last jobs may have been popped but
    // still be running.
    done_.wait(g, [&] { return pending_ == 0; });
  }

 private:
  void loop() {
    for (;;) {
      std::function<void()> f;
      {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [&] { return stop_ || !q_.empty(); });
        // The wait ends only on stop or on a non-empty queue, so an empty queue here means stop.
        // Jobs still queued when stop is set are therefore run before the workers leave.
        if (q_.empty()) return;
        f = std::move(q_.front());
        q_.pop_front();
      }
      // Runs without the lock, so that jobs can overlap and may themselves submit. A job must not
      // throw: the exception would leave the thread function and end the process through
      // std::terminate.
      f();
      std::lock_guard<std::mutex> g(m_);
      if (--pending_ == 0) done_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_, done_;
  std::deque<std::function<void()>> q_;
  long pending_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

void perJob(benchmark::State& state, int n) { state.SetItemsProcessed(state.iterations() * n); }

void BM_NoopJobs_Scheduler(benchmark::State& state) {
  auto n = static_cast<std::uint16_t>(state.range(0));
  for (auto _ : state)
    scheduler::withScheduler_(scheduler::ParN(n), [](scheduler::Scheduler<base::Unit>& s) {
      for (int i = 0; i < kJobs; ++i) scheduler::scheduleWork_(s, [] {});
    });
  perJob(state, kJobs);
}
void BM_NoopJobs_ThreadPool(benchmark::State& state) {
  for (auto _ : state) {
    // Built in each iteration, so thread creation and the destructor's join are timed along with
    // the jobs.
    ThreadPool pool(static_cast<int>(state.range(0)));
    for (int i = 0; i < kJobs; ++i) pool.submit([] {});
    pool.wait();
  }
  perJob(state, kJobs);
}
void BM_NoopJobs_TbbTaskGroup(benchmark::State& state) {
  // The arena outlives the iterations, so unlike the pool row this one does not pay for setting it
  // up each time. Its argument caps concurrency, with the calling thread taking a slot.
  tbb::task_arena arena(static_cast<int>(state.range(0)));
  for (auto _ : state)
    arena.execute([] {
      tbb::task_group g;
      for (int i = 0; i < kJobs; ++i) g.run([] {});
      // A task_group must be waited on before it is destroyed; the waiting thread also helps run
      // the tasks.
      g.wait();
    });
  perJob(state, kJobs);
}

void BM_EmptyRun_Scheduler(benchmark::State& state) {
  auto n = static_cast<std::uint16_t>(state.range(0));
  for (auto _ : state) scheduler::withScheduler_(scheduler::ParN(n), [](scheduler::Scheduler<base::Unit>&) {});
}
void BM_EmptyRun_StdThreads(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::thread> ts;
    for (int i = 0; i < state.range(0); ++i) ts.emplace_back([] {});
    for (auto& t : ts) t.join();
  }
}

std::vector<std::uint64_t> input() {
  std::vector<std::uint64_t> xs(kElems);
  for (int i = 0; i < kElems; ++i) xs[i] = static_cast<std::uint64_t>(i);
  return xs;
}
void BM_Traverse_Scheduler(benchmark::State& state) {
  auto xs = input();
  auto n = static_cast<std::uint16_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(scheduler::traverseConcurrently(scheduler::ParN(n), work, xs));
  perJob(state, kElems);
}
// The same elements for their effects only: no result is written back.
void BM_TraverseEffects_Scheduler(benchmark::State& state) {
  auto xs = input();
  auto n = static_cast<std::uint16_t>(state.range(0));
  for (auto _ : state)
    scheduler::traverseConcurrently_(
        scheduler::ParN(n), [](std::uint64_t x) { benchmark::DoNotOptimize(work(x)); }, xs);
  perJob(state, kElems);
}
// The same work as a plain loop in the calling thread: what ParN 1 is held against.
void BM_Traverse_SerialLoop(benchmark::State& state) {
  auto xs = input();
  for (auto _ : state) {
    // Allocated inside the loop because a traversal that returns a vector also has to produce a
    // new one per call.
    std::vector<std::uint64_t> out(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) out[i] = work(xs[i]);
    benchmark::DoNotOptimize(out);
  }
  perJob(state, kElems);
}
void BM_Traverse_TbbParallelFor(benchmark::State& state) {
  auto xs = input();
  tbb::task_arena arena(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::uint64_t> out(xs.size());
    // Indices are handed out in ranges, and each writes its own slot of out, so no lock is needed.
    arena.execute([&] { tbb::parallel_for(0, kElems, [&](int i) { out[i] = work(xs[i]); }); });
    benchmark::DoNotOptimize(out);
  }
  perJob(state, kElems);
}
void BM_Traverse_ThreadPool(benchmark::State& state) {
  auto xs = input();
  for (auto _ : state) {
    std::vector<std::uint64_t> out(xs.size());
    ThreadPool pool(static_cast<int>(state.range(0)));
    // i is copied because the loop variable changes while jobs wait; out and xs are captured by
    // reference and must outlive the jobs, which pool.wait() ensures. Each element costs a whole
    // queue round trip, 100,000 per iteration.
    for (int i = 0; i < kElems; ++i) pool.submit([&, i] { out[i] = work(xs[i]); });
    pool.wait();
    benchmark::DoNotOptimize(out);
  }
  perJob(state, kElems);
}

// The floor of a traversal that starts elements strictly in index order: plain threads, each
// claiming the next index with one shared atomic add, as the scheduler's traversal does (the
// threads are made per run; a run of the scheduler makes its workers too).
void BM_Traverse_ClaimingThreads(benchmark::State& state) {
  auto xs = input();
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::uint64_t> out(xs.size());
    // The alignment gives the counter a 64-byte block of its own, so that updating it does not
    // disturb neighbouring locals which the threads read.
    struct alignas(64) Next {
      std::atomic<std::size_t> i{0};
    } next;
    std::vector<std::thread> ts;
    for (int t = 0; t < n; ++t)
      ts.emplace_back([&] {
        // fetch_add returns the old value, so each index goes to exactly one thread. Relaxed order
        // is enough, since the counter passes no other data and join() makes the results visible.
        // Each thread stops on its first index past the end: with 8 threads the counter finishes
        // at 100,008.
        for (std::size_t i; (i = next.i.fetch_add(1, std::memory_order_relaxed)) < xs.size();) out[i] = work(xs[i]);
      });
    for (auto& t : ts) t.join();
    benchmark::DoNotOptimize(out);
  }
  perJob(state, kElems);
}

void tinyJobs(scheduler::Scheduler<base::Unit>& s) {
  for (int i = 0; i < 100; ++i) scheduler::scheduleWork_(s, [] {});
}
void BM_Tiny100_Global(benchmark::State& state) {
  // Fetched before the timed loop, so the iterations measure only use of the scheduler, in
  // contrast to the fresh run below.
  const auto& gs = scheduler::globalScheduler();
  for (auto _ : state) scheduler::withGlobalScheduler_(gs, tinyJobs);
}
void BM_Tiny100_FreshRun(benchmark::State& state) {
  for (auto _ : state) scheduler::withScheduler_(scheduler::Par(), tinyJobs);
}
void BM_Tiny100_TbbTaskGroup(benchmark::State& state) {
  for (auto _ : state) {
    tbb::task_group g;
    for (int i = 0; i < 100; ++i) g.run([] {});
    g.wait();
  }
}

// Bytes in use through malloc in the whole process (every thread's arena).
std::ptrdiff_t inUse() {
  struct mallinfo2 m = mallinfo2();
  // uordblks covers ordinary heap chunks and hblkhd the blocks mapped separately, where large
  // vectors may land. The result is signed so that differences can go below zero.
  return static_cast<std::ptrdiff_t>(m.uordblks + m.hblkhd);
}
std::ptrdiff_t residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    // The second field is the resident size in pages, scaled by the page size below: 1,000 pages
    // of 4,096 bytes give 4,096,000. A failed open or parse yields 0.
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<std::ptrdiff_t>(resident) * sysconf(_SC_PAGESIZE);
}

// What a queued job holds while it waits (all of them are queued before the gate opens), and
// what is still in use, and resident, once the run has returned. Range: workers; with or without
// result slots.
template <bool Keep>
void BM_QueuedJobBytes(benchmark::State& state) {
  auto n = static_cast<std::uint16_t>(state.range(0));
  constexpr int kQueued = 1'000'000;
  // These are overwritten in each iteration, so the counters report the last one. The local perJob
  // hides the function of that name.
  double perJob = 0, left = 0, residentLeft = 0;
  for (auto _ : state) {
    const std::ptrdiff_t base = inUse(), rss = residentBytes();
    std::ptrdiff_t queued = 0;
    if constexpr (Keep) {
      auto r = scheduler::withScheduler<int>(scheduler::ParN(n), [&](scheduler::Scheduler<int>& s) {
        for (int i = 0; i < kQueued; ++i) scheduler::scheduleWork(s, [] { return 1; });
        // Read inside the body, after the last job is scheduled and before the run can return.
        queued = inUse();
      });
      benchmark::DoNotOptimize(r);
    } else {
      scheduler::withScheduler_(scheduler::ParN(n), [&](scheduler::Scheduler<base::Unit>& s) {
        for (int i = 0; i < kQueued; ++i) scheduler::scheduleWork_(s, [] {});
        queued = inUse();
      });
    }
    // Growth of 64,000,000 bytes over 1,000,000 jobs reads as 64 per job. The run's own fixed
    // allocations are spread into the figure as well.
    perJob = static_cast<double>(queued - base) / kQueued;
    // In the result case r has already gone out of scope, so the results themselves are not
    // counted as left over.
    left = static_cast<double>(inUse() - base);
    residentLeft = static_cast<double>(residentBytes() - rss);
  }
  state.counters["bytes_per_job"] = perJob;
  state.counters["bytes_left"] = left;
  state.counters["resident_left"] = residentLeft;
}

// A traversal of 10^6 ints: what it holds beyond its input and result when its first element
// starts, and how long after the call that is.
void BM_TraverseInts_FirstElement(benchmark::State& state) {
  auto n = static_cast<std::uint16_t>(state.range(0));
  constexpr int kInts = 1'000'000;
  std::vector<int> xs(kInts);
  for (int i = 0; i < kInts; ++i) xs[static_cast<std::size_t>(i)] = i;
  double perElem = 0, firstUs = 0;
  for (auto _ : state) {
    std::atomic<bool> first{false};
    std::ptrdiff_t atFirst = 0;
    std::chrono::steady_clock::time_point started;
    const std::ptrdiff_t base = inUse();
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<int> ys = scheduler::traverseConcurrently(
        scheduler::ParN(n),
        [&](int x) {
          // Only the thread that gets false back from the exchange writes started and atFirst, so
          // these plain variables have a single writer and are read after the traversal returns.
          if (!first.exchange(true, std::memory_order_relaxed)) {
            // The clock is read before the heap, so the cost of inUse() stays out of the latency.
            started = std::chrono::steady_clock::now();
            atFirst = inUse();
          }
          return x + 1;
        },
        xs);
    benchmark::DoNotOptimize(ys);
    // base already includes the input, so only the result's bytes are taken off: growth of
    // 5,000,000 less 4,000,000 for the ints gives 1 byte per element.
    perElem = static_cast<double>(atFirst - base - static_cast<std::ptrdiff_t>(sizeof(int)) * kInts) / kInts;
    firstUs = std::chrono::duration<double, std::micro>(started - t0).count();
  }
  state.counters["bytes_per_elem"] = perElem;
  state.counters["first_us"] = firstUs;
}

}  // namespace

BENCHMARK(BM_QueuedJobBytes<false>)
    ->Name("BM_QueuedJobBytes_NoResult")
    ->Arg(1)
    ->Arg(4)
    ->Arg(15)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueuedJobBytes<true>)
    ->Name("BM_QueuedJobBytes_Result")
    ->Arg(1)
    ->Arg(4)
    ->Arg(15)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraverseInts_FirstElement)->Arg(4)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond);
// Real time is used because the work runs on other threads, which the default measure, the main
// thread's CPU time, would miss.
BENCHMARK(BM_TraverseEffects_Scheduler)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Traverse_SerialLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoopJobs_Scheduler)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoopJobs_ThreadPool)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoopJobs_TbbTaskGroup)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmptyRun_Scheduler)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmptyRun_StdThreads)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Traverse_Scheduler)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Traverse_TbbParallelFor)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Traverse_ClaimingThreads)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Traverse_ThreadPool)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiny100_Global)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Tiny100_FreshRun)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Tiny100_TbbTaskGroup)->Unit(benchmark::kMicrosecond)->UseRealTime();
