// Stress for job cells cut from per-thread blocks: made on one thread, run and freed on others,
// while the maker keeps cutting from the same blocks and threads come and go.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "scheduler/queue.hpp"

using namespace scheduler;

namespace {
struct CellsBox {
  std::mutex m;
  std::deque<Job> jobs;
  bool done = false;
};
}  // namespace

TEST(JobCells, CellsFreedElsewhereWhileTheMakerCuts) {
  for (int round = 0; round < 20; ++round) {
    CellsBox box;
    std::atomic<long> sum{0};
    std::vector<std::thread> eaters;
    for (int e = 0; e < 3; ++e)
      eaters.emplace_back([&, e] {
        for (int taken = 0;; ++taken) {
          Job j{nullptr, JobFn()};
          {
            std::lock_guard<std::mutex> g(box.m);
            if (box.jobs.empty()) {
              if (box.done) return;
              continue;
            }
            j = std::move(box.jobs.front());
            box.jobs.pop_front();
          }
          j(WorkerId{e});
          if (e == 0 && taken == 500) return;  // ends early, owing
        }
      });
    std::thread maker([&] {
      for (int i = 0; i < 20000; ++i) {
        Job j{nullptr, [&sum, i](WorkerId) { sum.fetch_add(i % 7); }};
        std::lock_guard<std::mutex> g(box.m);
        box.jobs.push_back(std::move(j));
      }
    });
    maker.join();
    {
      std::lock_guard<std::mutex> g(box.m);
      box.done = true;
    }
    for (auto& t : eaters) t.join();
    long want = 0;
    for (int i = 0; i < 20000; ++i) want += i % 7;
    // eater 0 ended early, but the other two take the rest
    EXPECT_EQ(sum.load(), want);
  }
}
