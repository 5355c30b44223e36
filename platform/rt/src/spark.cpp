// The spark pool and its workers.
#include "rt/spark.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "rt/thread.hpp"

namespace rt {

namespace {

constexpr std::size_t kCapacity = 4096;

struct Pool {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<bool()>> jobs;
  SparkCounters counters;
  bool started = false;
};

Pool& pool() {
  static Pool* p = new Pool;  // workers outlive static destruction: never destroyed
  return *p;
}

void work(Pool& p) {
  for (;;) {
    std::function<bool()> job;
    {
      std::unique_lock<std::mutex> g(p.m);
      p.cv.wait(g, [&] { return !p.jobs.empty(); });
      job = std::move(p.jobs.front());
      p.jobs.pop_front();
    }
    bool computed = job();
    std::lock_guard<std::mutex> g(p.m);
    ++(computed ? p.counters.converted : p.counters.fizzled);
  }
}

}  // namespace

SparkCounters sparkCounters() {
  Pool& p = pool();
  std::lock_guard<std::mutex> g(p.m);
  return p.counters;
}

std::size_t sparkPoolCapacity() noexcept { return kCapacity; }

bool detail::pushSpark(std::function<bool()> job) {
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> g(p.m);
    if (!p.started) {
      p.started = true;
      for (int i = 1; i < getNumCapabilities(); ++i) std::thread([&p] { work(p); }).detach();
    }
    if (p.jobs.size() >= kCapacity) {
      ++p.counters.dropped;
      return false;
    }
    p.jobs.push_back(std::move(job));
    ++p.counters.created;
  }
  p.cv.notify_one();
  return true;
}

}  // namespace rt
