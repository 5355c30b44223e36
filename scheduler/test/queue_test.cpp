#include "scheduler/queue.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "family_testing/stack.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"
#include "support.hpp"

using namespace scheduler;

namespace {
// A job that appends its name to a shared log and stores its name as its result.
struct Log {
  std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
  Job job(const std::string& name) const {
    return mkJob<std::string>([seen = seen, name](auto store) -> JobFn {
      return [=](WorkerId) {
        seen->push_back(name);
        store(name);
      };
    });
  }
};
std::vector<std::string> vec(const base::LazyList<std::string>& xs) { return xs.toVector(); }
}  // namespace

class JQueueTest : public SchedulerTest {};

TEST_F(JQueueTest, FirstInFirstOutAcrossRefills) {
  JQueue q = newJQueue();
  unblockPopJQueue(q);
  Log log;
  pushJQueue(q, log.job("a"));
  pushJQueue(q, log.job("b"));
  popJQueue(q)(WorkerId{0});
  pushJQueue(q, log.job("c"));
  popJQueue(q)(WorkerId{0});
  popJQueue(q)(WorkerId{0});
  EXPECT_EQ(*log.seen, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(popQueue(q.jqQueueRef.read()).has_value());
}

TEST_F(JQueueTest, ReadResultsNewestFirstSkipsUnstoredAndEmpties) {
  JQueue q = newJQueue();
  unblockPopJQueue(q);
  Log log;
  for (const char* n : {"a", "b", "c"}) pushJQueue(q, log.job(n));
  JobFn a = popJQueue(q), b = popJQueue(q), c = popJQueue(q);
  a(WorkerId{0});
  c(WorkerId{0});
  pushJQueue(q, log.job("pending"));
  EXPECT_EQ(vec(readResults<std::string>(q)), (std::vector<std::string>{"c", "a"}));
  EXPECT_TRUE(readResults<std::string>(q).empty());
  EXPECT_FALSE(popQueue(q.jqQueueRef.read()).has_value());  // pending jobs went with the slots
  b(WorkerId{0});                                           // storing into a slot nobody reads any more is harmless
}

TEST_F(JQueueTest, ClearPendingKeepsResults) {
  JQueue q = newJQueue();
  unblockPopJQueue(q);
  Log log;
  pushJQueue(q, log.job("a"));
  pushJQueue(q, log.job("b"));
  popJQueue(q)(WorkerId{0});
  clearPendingJQueue(q);
  EXPECT_FALSE(popQueue(q.jqQueueRef.read()).has_value());
  EXPECT_EQ(vec(readResults<std::string>(q)), std::vector<std::string>{"a"});
}

// A job's closure goes once nothing can run the job any more (the queue has passed it and no
// snapshot lists it), while its result waits to be read; a clear lets go of the pending jobs at
// once, whatever results were kept beside them; a snapshot's copy of a job stays callable, even
// while a worker runs the same job.
TEST_F(JQueueTest, ClosuresGoWhenNothingCanRunTheJobAndResultsStay) {
  auto held = std::make_shared<int>(7);
  auto kept = [](const JQueue& q, std::shared_ptr<int> h) {
    pushJQueue(q,
               mkJob<int>([h = std::move(h)](auto store) -> JobFn { return [h, store](WorkerId) { store(*h * 2); }; }));
  };
  {
    JQueue q = newJQueue();
    unblockPopJQueue(q);
    kept(q, held);
    kept(q, held);
    {
      Queue before = q.jqQueueRef.read();
      popJQueue(q)(WorkerId{0});
      popJQueue(q)(WorkerId{0});
      EXPECT_GT(held.use_count(), 1);        // the snapshot still lists both jobs
      popQueue(before)->first(WorkerId{0});  // and its copy runs the job again
    }
    clearPendingJQueue(q);  // the queue moves past its used-up front
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(readResults<int>(q).toVector(), (std::vector<int>{14, 14}));
  }
  {
    // Pending jobs below a kept result, and the kept one itself, go with the clear.
    JQueue q = newJQueue();
    pushJQueue(q, Job{nullptr, [held](WorkerId) {}});
    kept(q, held);
    clearPendingJQueue(q);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_TRUE(readResults<int>(q).toVector().empty());
  }
  {
    JQueue q = newJQueue();
    unblockPopJQueue(q);
    std::atomic<int> entered{0};
    std::atomic<bool> inside{false}, go{false};
    pushJQueue(q, Job{nullptr, [v = std::vector<int>(64, 7), &entered, &inside, &go](WorkerId) {
                        if (entered.fetch_add(1) != 0) return;
                        inside.store(true);
                        for (int i = 0; i < 10'000 && !go.load(); ++i) rt::threadDelay(1000);
                        EXPECT_EQ(v[10], 7);  // its closure is still there
                      }});
    JobFn copy = std::move(popQueue(q.jqQueueRef.read())->first);
    auto done = rt::newEmptyMVar<int>();
    rt::forkIO([&, done] {
      copy(WorkerId{1});
      done.put(1);
    });
    for (int i = 0; i < 10'000 && !inside.load(); ++i) rt::threadDelay(1000);
    ASSERT_TRUE(inside.load());
    popJQueue(q)(WorkerId{0});  // the worker runs the same job to its end meanwhile
    go.store(true);
    (void)done.take();
    EXPECT_EQ(entered.load(), 2);
  }
}

// A job's cell carries its place on the queue, so the same cell cannot be queued twice; the
// queue is left as it was.
TEST_F(JQueueTest, TheSameJobCannotBeQueuedTwice) {
  JQueue q = newJQueue();
  unblockPopJQueue(q);
  Log log;
  Job a = log.job("a");
  Job again(detail::CellRef::retained(a.cell().get()));
  pushJQueue(q, std::move(a));
  EXPECT_THROW(pushJQueue(q, std::move(again)), std::logic_error);
  popJQueue(q)(WorkerId{0});
  EXPECT_FALSE(popQueue(q.jqQueueRef.read()).has_value());
  EXPECT_EQ(vec(readResults<std::string>(q)), std::vector<std::string>{"a"});
}

// Queued jobs hold one another through their links; dropping a long chain of them, with and
// without results, does not recurse, also on a small thread stack.
TEST_F(JQueueTest, ALongQueueIsDroppedOnASmallStack) {
  family_testing::onStackOf(64 * 1024, [] {
    constexpr int kJobs = 200'000;
    JQueue q = newJQueue();
    for (int i = 0; i < kJobs; ++i) {
      if (i % 3 == 0)
        pushJQueue(q, Job{nullptr, [](WorkerId) {}});
      else
        pushJQueue(q, mkJob<int>([i](auto store) -> JobFn { return [i, store](WorkerId) { store(i); }; }));
    }
    unblockPopJQueue(q);
    for (int i = 0; i < kJobs / 2; ++i) popJQueue(q)(WorkerId{0});  // a refill: half a front left
    for (int i = 0; i < 10; ++i) pushJQueue(q, Job{nullptr, [](WorkerId) {}});
    std::vector<int> got = readResults<int>(q).toVector();
    std::size_t want = 0;
    for (int i = 0; i < kJobs / 2; ++i) want += i % 3 != 0;
    EXPECT_EQ(got.size(), want);
    if (!got.empty()) {
      EXPECT_EQ(got.front(), kJobs / 2 - 1 - ((kJobs / 2 - 1) % 3 == 0));
    }
  });
}

// Job cells are cut from blocks of the thread that makes them. Cells of each size, those too big
// for a block among them, are run and freed by another thread after the maker has ended, some
// run and some dropped unrun, and their results read back whole.
namespace {
template <class R>
std::vector<R> madeElsewhereRunHere(const std::function<R(int)>& value, int jobs) {
  std::vector<Job> made;
  std::thread maker([&] {
    for (int i = 0; i < jobs; ++i)
      made.push_back(
          mkJob<R>([i, value](auto store) -> JobFn { return [i, value, store](WorkerId) { store(value(i)); }; }));
  });
  maker.join();
  JQueue q = newJQueue();
  unblockPopJQueue(q);
  for (Job& j : made) pushJQueue(q, std::move(j));
  made.clear();
  for (int i = 0; i < jobs / 2; ++i) popJQueue(q)(WorkerId{0});  // the rest go unrun
  return readResults<R>(q).toVector();
}
}  // namespace

TEST_F(JQueueTest, JobsOutliveTheThreadThatMadeThem) {
  constexpr int kJobs = 3000;  // many blocks' worth
  using Big = std::array<int, 100>;
  const auto ints = madeElsewhereRunHere<int>([](int i) { return i; }, kJobs);
  ASSERT_EQ(ints.size(), static_cast<std::size_t>(kJobs / 2));
  EXPECT_EQ(ints.front(), kJobs / 2 - 1);
  const auto strings =
      madeElsewhereRunHere<std::string>([](int i) { return std::string(40, 'a') + std::to_string(i); }, kJobs);
  ASSERT_EQ(strings.size(), static_cast<std::size_t>(kJobs / 2));
  EXPECT_EQ(strings.back(), std::string(40, 'a') + "0");
  const auto bigs = madeElsewhereRunHere<Big>(
      [](int i) {
        Big b{};
        b.fill(i);
        return b;
      },
      kJobs);
  ASSERT_EQ(bigs.size(), static_cast<std::size_t>(kJobs / 2));
  EXPECT_EQ(bigs.front()[99], kJobs / 2 - 1);
  // And jobs without a result, made and dropped the same way.
  std::vector<Job> made;
  std::thread maker([&] {
    for (int i = 0; i < kJobs; ++i) made.push_back(Job{nullptr, [](WorkerId) {}});
  });
  maker.join();
  JQueue q = newJQueue();
  unblockPopJQueue(q);
  for (Job& j : made) pushJQueue(q, std::move(j));
  made.clear();
  for (int i = 0; i < kJobs / 2; ++i) popJQueue(q)(WorkerId{0});
  EXPECT_TRUE(readResults<int>(q).empty());
}

TEST_F(JQueueTest, SleepersWaitForGateAndPush) {
  JQueue q = newJQueue();
  Log log;
  auto got = rt::newEmptyMVar<int>();
  // Two poppers: one finds the gate closed, then an empty queue; pushes wake them in order.
  for (int i = 0; i < 2; ++i)
    rt::forkIO([q, got] {
      popJQueue(q)(WorkerId{0});
      got.put(1);
    });
  pushJQueue(q, log.job("x"));  // queued behind the closed gate
  unblockPopJQueue(q);
  got.take();
  pushJQueue(q, log.job("y"));
  got.take();
  EXPECT_EQ(*log.seen, (std::vector<std::string>{"x", "y"}));
}

// Poppers racing one another and pushers that keep refilling the stack while the front drains:
// every job comes out exactly once, and those of one pusher in the order it pushed them.
TEST_F(JQueueTest, RacingPushesAndPopsTakeEachJobOnce) {
  Watchdog bound(60);  // a lost job or spark would wait for ever
  struct Case {
    int pushers, poppers, perPusher;
    bool openFirst;  // pops start before the pushes (refills race with pops) or after all of them
  };
  // The last case takes more jobs from one front than the word counts before it hands its count on.
  const Case cases[] = {
      {1, 4, 2000, false}, {3, 4, 1000, true}, {4, 1, 1000, true}, {2, 8, 1500, false}, {1, 6, 40000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pushers << " pushers, " << c.poppers << " poppers");
    JQueue q = newJQueue();
    if (c.openFirst) unblockPopJQueue(q);
    const int total = c.pushers * c.perPusher;
    auto runs = std::make_shared<std::vector<std::atomic<int>>>(static_cast<std::size_t>(total));
    auto lastSeen = std::make_shared<std::vector<std::atomic<int>>>(static_cast<std::size_t>(c.pushers));
    for (auto& l : *lastSeen) l.store(-1);
    auto disorder = std::make_shared<std::atomic<int>>(0);
    auto done = rt::newEmptyMVar<int>();
    for (int t = 0; t < c.pushers; ++t)
      rt::forkIO([=] {
        for (int i = 0; i < c.perPusher; ++i)
          pushJQueue(q, Job{nullptr, [=](WorkerId) {
                              (*runs)[static_cast<std::size_t>(t * c.perPusher + i)].fetch_add(1);
                              if ((*lastSeen)[static_cast<std::size_t>(t)].exchange(i) > i) disorder->fetch_add(1);
                            }});
        done.put(0);
      });
    const int each = total / c.poppers, extra = total % c.poppers;
    for (int t = 0; t < c.poppers; ++t)
      rt::forkIO([=] {
        for (int i = 0; i < each + (t < extra ? 1 : 0); ++i) popJQueue(q)(WorkerId{t});
        done.put(1);
      });
    for (int t = 0; t < c.pushers; ++t) done.take();
    if (!c.openFirst) unblockPopJQueue(q);
    for (int t = 0; t < c.poppers; ++t) done.take();
    int wrong = 0;
    for (auto& r : *runs) wrong += r.load() != 1;
    EXPECT_EQ(wrong, 0);
    if (c.poppers == 1) {
      EXPECT_EQ(disorder->load(), 0);
    }
    EXPECT_FALSE(popQueue(q.jqQueueRef.read()).has_value());
  }
}

// A baton filled before anyone waits lets readers through at once; one filled while several
// wait releases them all; filling it again changes nothing.
TEST_F(JQueueTest, OneFillReleasesEveryReaderOfABaton) {
  for (int sleepers : {0, 1, 5}) {
    SCOPED_TRACE(sleepers);
    Baton b;
    EXPECT_FALSE(b.isFilled());
    auto woke = rt::newEmptyMVar<int>();
    auto started = rt::newEmptyMVar<int>();
    for (int i = 0; i < sleepers; ++i)
      rt::forkIO([b, woke, started] {
        started.put(1);
        b.read();
        woke.put(1);
      });
    for (int i = 0; i < sleepers; ++i) started.take();
    b.put(base::Unit{});
    for (int i = 0; i < sleepers; ++i) woke.take();
    EXPECT_TRUE(b.isFilled());
    b.read();  // already filled: returns at once
    b.put(base::Unit{});
    EXPECT_TRUE(b.isFilled());
  }
}

TEST(WorkerId, TextForm) {
  EXPECT_EQ(base::show(WorkerId{3}), "WorkerId {getWorkerId = 3}");
  EXPECT_EQ(base::showPrec(11, WorkerId{3}), "(WorkerId {getWorkerId = 3})");
  EXPECT_EQ(base::show(WorkerId{-3}), "WorkerId {getWorkerId = -3}");
  EXPECT_EQ(base::show(BatchId{5}), "BatchId {getBatchId = 5}");
  EXPECT_EQ(base::showPrec(11, BatchId{-3}), "(BatchId {getBatchId = -3})");
}

TEST(WorkerId, ReadForm) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  };
  const Case cases[] = {
      {"WorkerId {getWorkerId = 3}", 3},     {" ( WorkerId { getWorkerId = -3 } ) ", -3},
      {"((WorkerId {getWorkerId = 0}))", 0}, {"WorkerId {getWorkerId = }", std::nullopt},
      {"WorkerId 3", std::nullopt},          {"WorkerId {getWorkerId = 3", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = base::readMaybe<WorkerId>(c.text);
    EXPECT_EQ(r.has_value(), c.want.has_value()) << c.text;
    if (r && c.want) {
      EXPECT_EQ(r->getWorkerId, *c.want) << c.text;
    }
  }
  base::ReadInput above("WorkerId {getWorkerId = 1}");
  EXPECT_FALSE(base::readPrec<WorkerId>(above, 12).has_value());
  base::ReadInput at11("WorkerId {getWorkerId = 1}");
  EXPECT_TRUE(base::readPrec<WorkerId>(at11, 11).has_value());
}
