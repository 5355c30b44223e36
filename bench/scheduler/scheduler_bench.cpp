// Work scheduler against a plain std::thread pool (mutex and condition variable) and TBB.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "scheduler/scheduler.hpp"

namespace {

constexpr int kJobs = 1'000'000;
constexpr int kElems = 100'000;

// About a microsecond of arithmetic.
std::uint64_t work(std::uint64_t x) {
  for (int i = 0; i < 400; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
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
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void submit(std::function<void()> f) {
    {
      std::lock_guard<std::mutex> g(m_);
      q_.push_back(std::move(f));
      ++pending_;
    }
    cv_.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> g(m_);
    done_.wait(g, [&] { return pending_ == 0; });
  }

 private:
  void loop() {
    for (;;) {
      std::function<void()> f;
      {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [&] { return stop_ || !q_.empty(); });
        if (q_.empty()) return;
        f = std::move(q_.front());
        q_.pop_front();
      }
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
    ThreadPool pool(static_cast<int>(state.range(0)));
    for (int i = 0; i < kJobs; ++i) pool.submit([] {});
    pool.wait();
  }
  perJob(state, kJobs);
}
void BM_NoopJobs_TbbTaskGroup(benchmark::State& state) {
  tbb::task_arena arena(static_cast<int>(state.range(0)));
  for (auto _ : state)
    arena.execute([] {
      tbb::task_group g;
      for (int i = 0; i < kJobs; ++i) g.run([] {});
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
void BM_Traverse_TbbParallelFor(benchmark::State& state) {
  auto xs = input();
  tbb::task_arena arena(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::uint64_t> out(xs.size());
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
    for (int i = 0; i < kElems; ++i) pool.submit([&, i] { out[i] = work(xs[i]); });
    pool.wait();
    benchmark::DoNotOptimize(out);
  }
  perJob(state, kElems);
}

void tinyJobs(scheduler::Scheduler<base::Unit>& s) {
  for (int i = 0; i < 100; ++i) scheduler::scheduleWork_(s, [] {});
}
void BM_Tiny100_Global(benchmark::State& state) {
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

}  // namespace

BENCHMARK(BM_NoopJobs_Scheduler)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoopJobs_ThreadPool)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoopJobs_TbbTaskGroup)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmptyRun_Scheduler)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmptyRun_StdThreads)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Traverse_Scheduler)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Traverse_TbbParallelFor)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Traverse_ThreadPool)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiny100_Global)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Tiny100_FreshRun)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Tiny100_TbbTaskGroup)->Unit(benchmark::kMicrosecond)->UseRealTime();
