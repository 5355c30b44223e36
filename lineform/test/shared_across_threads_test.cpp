// Documents and streams are values that threads share: copies laid out, rendered and dropped on
// several threads at once give every thread the one result, and whichever thread lets go last
// frees what they share, however long it is.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <string>
#include <vector>

#include "lineform/lineform.hpp"
#include "test_util.hpp"

using namespace lineform;
using lftest::apl;
using lftest::renderAt;
using lftest::renderSmartAt;
using lftest::txt;

namespace {

constexpr int kThreads = 4;

// A long run of words and breaks whose nodes are shared by several documents.
Doc<> sharedRun(const Doc<>& tail) {
  std::vector<Doc<>> ps;
  for (int k = 0; k < 3000; ++k) ps.push_back(Cat(txt(k % 3 == 0 ? "ab" : "c"), k % 7 == 0 ? line() : softline()));
  return Cat(hang(2, hcat(ps)), tail);
}

// Runs `body(k)` on kThreads threads started together; false when one of them did not end in time.
template <class F>
bool onThreads(F body) {
  std::latch start(kThreads);
  std::vector<std::future<void>> fs;
  for (int k = 0; k < kThreads; ++k)
    fs.push_back(std::async(std::launch::async, [&start, &body, k] {
      start.arrive_and_wait();
      body(k);
    }));
  for (auto& f : fs)
    if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return false;
  for (auto& f : fs) f.get();
  return true;
}

TEST(Doc, CopiesLaidOutAndDroppedOnSeveralThreadsAtOnce) {
  const std::string wantPretty = renderAt(sharedRun(txt("end")), apl(40));
  const std::string wantSmart = renderSmartAt(sharedRun(txt("end")), apl(40));
  // Each thread gets a document of its own that shares its run with the others' documents; the
  // test lets go of its references before the threads do.
  std::vector<Doc<>> mine;
  {
    const Doc<> run = sharedRun(txt("end"));
    for (int k = 0; k < kThreads; ++k) mine.push_back(Cat(Empty(), run));
  }
  std::vector<std::string> pretty(kThreads), smart(kThreads);
  ASSERT_TRUE(onThreads([&](int k) {
    Doc<> d = std::move(mine[static_cast<std::size_t>(k)]);
    const Doc<> copy = d;
    pretty[static_cast<std::size_t>(k)] = renderAt(copy, apl(40));
    smart[static_cast<std::size_t>(k)] = renderSmartAt(d, apl(40));
  }));
  for (int k = 0; k < kThreads; ++k) {
    EXPECT_EQ(pretty[static_cast<std::size_t>(k)], wantPretty) << k;
    EXPECT_EQ(smart[static_cast<std::size_t>(k)], wantSmart) << k;
  }
}

TEST(LayoutPretty, OneStreamReadOnSeveralThreadsAtOnce) {
  for (const bool smart : {false, true}) {
    SCOPED_TRACE(smart ? "layoutSmart" : "layoutPretty");
    const std::string want =
        smart ? renderSmartAt(sharedRun(txt("end")), apl(40)) : renderAt(sharedRun(txt("end")), apl(40));
    // Nothing of the stream is computed yet beyond its first elements: the threads compute the
    // rest together, and the last of them frees it.
    std::vector<SimpleDocStream<>> held;
    {
      const Doc<> d = sharedRun(txt("end"));
      const SimpleDocStream<> s =
          smart ? layoutSmart(LayoutOptions{apl(40)}, d) : layoutPretty(LayoutOptions{apl(40)}, d);
      held.assign(kThreads, s);
    }
    std::vector<std::string> got(kThreads);
    ASSERT_TRUE(onThreads([&](int k) {
      SimpleDocStream<> s = std::move(held[static_cast<std::size_t>(k)]);
      lineform::detail::renderIntoUtf8(s.cell(), got[static_cast<std::size_t>(k)]);
    }));
    for (const std::string& g : got) EXPECT_EQ(g, want);
  }
}

// A list's chain of concatenations and the flattened form that its group builds are made only
// when someone inspects them: threads inspecting them together all get the one document, and
// the list still lays out as before.
TEST(Doc, ListPartsInspectedOnSeveralThreadsAtOnce) {
  std::vector<Doc<>> items;
  for (int k = 0; k < 40; ++k) items.push_back(pretty(k));
  const Doc<> d = list(items);
  const std::string want = renderAt(d, apl(30));
  ASSERT_EQ(d.kind(), DocKind::Union);
  const Doc<> chosen = d.second().first();  // the group around the chain itself
  ASSERT_EQ(chosen.kind(), DocKind::Union);
  std::vector<Doc<>> flat(kThreads), chain(kThreads);
  ASSERT_TRUE(onThreads([&](int k) {
    Doc<> f = d.first();
    Doc<> c = chosen.second();
    (void)f.kind();
    (void)c.kind();
    flat[static_cast<std::size_t>(k)] = f;
    chain[static_cast<std::size_t>(k)] = c;
  }));
  for (int k = 1; k < kThreads; ++k) {
    EXPECT_TRUE(flat[static_cast<std::size_t>(k)].sameNode(flat[0])) << k;
    EXPECT_TRUE(chain[static_cast<std::size_t>(k)].sameNode(chain[0])) << k;
  }
  EXPECT_EQ(chain[0].kind(), DocKind::Cat);
  EXPECT_EQ(renderAt(flat[0], apl(30)), renderAt(d, Unbounded{}));
  EXPECT_EQ(renderAt(d, apl(30)), want);
}

}  // namespace
