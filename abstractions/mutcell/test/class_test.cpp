/*
 * Exercises the variable operations on each kind of variable, first with plain int elements and
 * then with Lazy ones, where the moment of computing f x becomes visible. Call counters and
 * throwing updates show whether the work happens inside the call or at a later `force`. The
 * threaded tests cover only the reference and transactional kinds, since a Mutcell or pointer
 * update is a separate read and write. The last part checks the reflection records by name and
 * module.
 */
#include "mutcell/class.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using base::Lazy;

// A Mutcell over a plain int, counting the reads.
struct Plain {
  // Held by shared pointer because the getter and setter are separate closures that must reach the
  // same int, even after this object is gone.
  std::shared_ptr<int> cell = std::make_shared<int>(5);
  std::shared_ptr<int> reads = std::make_shared<int>(0);
  mutcell::Mutcell<int> var() const {
    return mutcell::makeMutcell<int>(
        [c = cell, r = reads] {
          ++*r;
          return *c;
        },
        [c = cell](const int& x) { *c = x; });
  }
};

// Every variable kind answers get / set / modify / modifyStrict alike on a strict element.
template <class V>
void checkReadWriteUpdate(const V& v) {
  // The value goes 5, 5 * 2 = 10, 10 + 1 = 11, then 3. Callers that own the storage check for that
  // final 3 to see that the writes reached their object and not a copy.
  mutcell::set(v, 5);
  EXPECT_EQ(mutcell::get(v), 5);
  mutcell::modify(v, [](int x) { return x * 2; });
  EXPECT_EQ(mutcell::get(v), 10);
  mutcell::modifyStrict(v, [](int x) { return x + 1; });
  EXPECT_EQ(mutcell::get(v), 11);
  mutcell::setStrict(v, 3);
  EXPECT_EQ(mutcell::get(v), 3);
}

TEST(Variables, EveryKindReadsWritesAndUpdates) {
  checkReadWriteUpdate(rt::newIORef(0));
  checkReadWriteUpdate(rt::newTVarIO(0));
  Plain p;
  checkReadWriteUpdate(p.var());
  int raw = 0;
  checkReadWriteUpdate(&raw);
  EXPECT_EQ(raw, 3);
  auto managed = std::make_shared<int>(0);
  checkReadWriteUpdate(managed);
  EXPECT_EQ(*managed, 3);
}

TEST(Variables, GettableActionsRunOnEveryGet) {
  int runs = 0;
  auto act = mutcell::makeGettableMutcell(std::function<int()>([&runs] { return ++runs; }));
  EXPECT_EQ(mutcell::get(act), 1);
  EXPECT_EQ(mutcell::get(act), 2);
  rt::IO<int> io([&runs] { return ++runs * 10; });
  // The counter is shared with the action above, which has run twice, so this third run gives 3 *
  // 10 = 30.
  EXPECT_EQ(mutcell::get(io), 30);
  auto tv = rt::newTVarIO(4);
  rt::STM<int> tx([tv] { return rt::readTVar(tv) + 1; });
  EXPECT_EQ(mutcell::get(tx), 5);
}

TEST(MapMutcell, ReadsThroughToNewAndWritesThroughToOld) {
  Plain p;
  auto shifted = mutcell::mapMutcell([](int n) { return n - 1; }, [](int o) { return o + 1; }, p.var());
  // The cell holds 5, so reading gives 5 + 1 = 6; writing 10 goes through the other function and
  // stores 10 - 1 = 9.
  EXPECT_EQ(mutcell::get(shifted), 6);
  mutcell::set(shifted, 10);
  EXPECT_EQ(*p.cell, 9);
}

TEST(SettableMutcell, ContramapAndReplaceInput) {
  std::vector<int> seen;
  auto sink = mutcell::makeSettableMutcell<int>([&seen](const int& x) { seen.push_back(x); });
  auto sevens = mutcell::replaceInput<std::string>(7, sink);
  // The setter is looked up by the exact decayed type of the value, so a bare literal would arrive
  // as const char* and find no match.
  mutcell::set(sevens, std::string("anything"));
  mutcell::set(sevens, std::string("else"));
  auto lengths = mutcell::contramap<std::string>([](const std::string& s) { return static_cast<int>(s.size()); }, sink);
  mutcell::set(lengths, std::string("four"));
  // Both strings sent to `sevens` are ignored and give 7, while "four" is turned into its length
  // 4; all three land in the one sink.
  EXPECT_EQ(seen, (std::vector<int>{7, 7, 4}));
}

// On a deferred element, modify stores f x unevaluated and modifyStrict computes it in the call.
class DeferredElement : public ::testing::Test {
 protected:
  static int failing(int) { throw std::runtime_error("bad update"); }
};

TEST_F(DeferredElement, ModifyDefersAFailureUntilTheValueIsUsed) {
  auto ref = rt::newIORef(Lazy<int>::ready(1));
  // Only a pending update is stored, so `failing` has not been called yet.
  EXPECT_NO_THROW(mutcell::modify(ref, &failing));
  Lazy<int> x = mutcell::get(ref);
  EXPECT_THROW(x.force(), std::runtime_error);

  auto tv = rt::newTVarIO(Lazy<int>::ready(1));
  EXPECT_NO_THROW(mutcell::modify(tv, &failing));
  EXPECT_THROW(mutcell::get(tv).force(), std::runtime_error);
}

TEST_F(DeferredElement, ModifyStrictRaisesFromTheCall) {
  auto ref = rt::newIORef(Lazy<int>::ready(1));
  // The reference stores the pending update in its atomic step and forces it afterwards, so the
  // exception is raised after the store.
  EXPECT_THROW(mutcell::modifyStrict(ref, &failing), std::runtime_error);
  auto tv = rt::newTVarIO(Lazy<int>::ready(1));
  // Here f x is computed inside the transaction, before writeTVar is reached, so the exception
  // leaves the old value 1 in place.
  EXPECT_THROW(mutcell::modifyStrict(tv, &failing), std::runtime_error);
  EXPECT_EQ(mutcell::get(tv).force(), 1) << "the failed transaction wrote nothing";

  Lazy<int> broken([]() -> int { throw std::runtime_error("bad value"); });
  // `setStrict` forces the value before calling the setter; the plain `set` below stores the same
  // broken value without looking at it.
  EXPECT_THROW(mutcell::setStrict(tv, broken), std::runtime_error);
  EXPECT_EQ(mutcell::get(tv).force(), 1) << "a value that fails is never stored";
  EXPECT_NO_THROW(mutcell::set(tv, broken));
}

TEST_F(DeferredElement, ModifyComputesNothingUntilDemanded) {
  int calls = 0;
  auto ref = rt::newIORef(Lazy<int>::ready(0));
  for (int i = 0; i < 3; ++i)
    mutcell::modify(ref, [&calls](int x) {
      ++calls;
      return x + 1;
    });
  EXPECT_EQ(calls, 0);
  Lazy<int> v = mutcell::get(ref);
  // Forcing applies the three pending updates to 0 in turn, which gives 3 and raises the call
  // count from 0 to 3.
  EXPECT_EQ(v.force(), 3);
  EXPECT_EQ(calls, 3);
  mutcell::modifyStrict(ref, [&calls](int x) {
    ++calls;
    return x * 2;
  });
  // One more call, not four: the earlier force through `v` is shared with the stored value, so
  // only the doubling runs, 3 * 2 = 6.
  EXPECT_EQ(calls, 4);
  EXPECT_TRUE(mutcell::get(ref).isEvaluated());
  EXPECT_EQ(mutcell::get(ref).force(), 6);
}

// A million pending updates are applied in a loop, and freed in one, without deep recursion.
TEST_F(DeferredElement, AMillionPendingUpdatesForceWithoutRecursion) {
  auto ref = rt::newIORef(Lazy<long>::ready(0));
  for (int i = 0; i < 1000000; ++i) mutcell::modify(ref, [](long x) { return x + 1; });
  EXPECT_EQ(mutcell::get(ref).force(), 1000000);
}

// Several threads updating one variable: the atomic kinds lose no increment.
template <class V>
int hammer(const V& v, int threads, int each) {
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t)
    ts.emplace_back([&v, each] {
      for (int i = 0; i < each; ++i) mutcell::modify(v, [](int x) { return x + 1; });
    });
  // Every thread must be joined before the final read, both to count all updates and because the
  // threads hold `v` by reference.
  for (auto& t : ts) t.join();
  return mutcell::get(v);
}

TEST(Atomicity, ReferenceAndTransactionalUpdatesLoseNothing) {
  // 8 threads of 10000 increments make 80000; a lost update would leave the total lower.
  EXPECT_EQ(hammer(rt::newIORef(0), 8, 10000), 80000);
  EXPECT_EQ(hammer(rt::newTVarIO(0), 8, 10000), 80000);
}

TEST(Atomicity, ConcurrentDeferredUpdatesAllApply) {
  auto ref = rt::newIORef(Lazy<int>::ready(0));
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&ref] {
      for (int i = 0; i < 2000; ++i) {
        mutcell::modify(ref, [](int x) { return x + 1; });
        // Each thread forces at i = 0, 500, 1000 and 1500, so evaluation overlaps with other
        // threads still adding updates. The total must still be 4 * 2000 = 8000.
        if (i % 500 == 0) mutcell::get(ref).force();
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(mutcell::get(ref).force(), 8000);
}

}  // namespace

namespace {

// The constructor at the head of an application.
base::TyCon headOf(base::SomeTypeRep r) {
  // Each step drops one argument by moving to the function side, until a bare constructor is left.
  // Mutcell<int> takes one such step.
  for (;;) {
    auto parts = base::splitApp(r);
    if (auto* con = std::get_if<base::TrCon>(&parts)) return con->tycon;
    r = std::get<base::TrApp>(parts).fun;
  }
}

TEST(TypeReflection, NamesEveryTypeInItsModule) {
  struct Case {
    base::TyCon con;
    const char32_t* name;
  };
  const Case cases[] = {
      {headOf(base::someTypeRep<mutcell::Mutcell<int>>()), U"Mutcell"},
      {headOf(base::someTypeRep<mutcell::SettableMutcell<bool>>()), U"SettableMutcell"},
      {mutcell::hasGetterTyCon(), U"HasGetter"},
      {mutcell::hasSetterTyCon(), U"HasSetter"},
      {mutcell::hasUpdateTyCon(), U"HasUpdate"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::tyConName(c.con), c.name);
    EXPECT_EQ(base::tyConModule(c.con), U"Data.Mutcell");
  }
  // Both share the constructor Mutcell, so the argument type alone has to tell them apart.
  EXPECT_NE(base::someTypeRep<mutcell::Mutcell<int>>(), base::someTypeRep<mutcell::Mutcell<bool>>());
}

}  // namespace
