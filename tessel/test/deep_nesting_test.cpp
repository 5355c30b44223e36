// A recursive grammar nests C++ calls once per level of the input. Nested past what the thread's
// stack holds, the parse raises an error naming the depth reached instead of crashing, whatever
// the stack's size; within it, deep input parses as usual.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>

#include "base/exception.hpp"
#include "support.hpp"

using namespace tessel_test;

namespace {

using G = Parser<int>;

G nested() {
  return fix<int>([](const G& self) {
    return parserPlus(fmap([](int d) { return d + 1; }, between(char_(U'('), char_(U')'), self)),
                      replaceWith(0, digit()));
  });
}

std::u32string parens(std::size_t depth) { return std::u32string(depth, U'(') + U"7" + std::u32string(depth, U')'); }

// Runs f on a thread of its own with the given stack, waiting at most a minute.
void onStack(std::size_t stackBytes, std::function<void()> f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
  pthread_t t;
  auto* job = new std::function<void()>(std::move(f));
  ASSERT_EQ(pthread_create(
                &t, &attr,
                [](void* p) -> void* {
                  auto* fn = static_cast<std::function<void()>*>(p);
                  (*fn)();
                  delete fn;
                  return nullptr;
                },
                job),
            0);
  pthread_attr_destroy(&attr);
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += 60;
  ASSERT_EQ(pthread_timedjoin_np(t, nullptr, &deadline), 0) << "the parse did not end";
}

struct Result {
  bool raised = false;
  std::string message;
  std::optional<int> value;
};

Result parseDeep(const G& g, std::size_t depth) {
  Result r;
  try {
    const auto o = runOn(g, parens(depth));
    if (o.ok) r.value = *o.value;
  } catch (const base::ErrorCall& e) {
    r.raised = true;
    r.message = e.what();
  }
  return r;
}

TEST(DeepNesting, RaisesNamingTheDepthInsteadOfCrashing) {
  const G g = nested();
  for (std::size_t stack : {std::size_t{1} << 20, std::size_t{8} << 20}) {
    Result deep, shallow;
    onStack(stack, [&] {
      deep = parseDeep(g, 1000000);
      shallow = parseDeep(g, 50);
    });
    EXPECT_TRUE(deep.raised) << stack;
    EXPECT_EQ(deep.message.rfind("tessel.fix: input nested too deep for the stack (", 0), 0u) << deep.message;
    EXPECT_NE(deep.message.find(" levels of recursion)"), std::string::npos) << deep.message;
    // The run after the refusal is unharmed.
    EXPECT_FALSE(shallow.raised) << shallow.message;
    EXPECT_EQ(shallow.value, 50) << stack;
  }
}

TEST(DeepNesting, TheDepthReachedGrowsWithTheStack) {
  const G g = nested();
  auto depthOf = [&](std::size_t stack) {
    Result r;
    onStack(stack, [&] { r = parseDeep(g, 1000000); });
    const auto open = r.message.find('(');
    return open == std::string::npos ? 0ul : std::stoul(r.message.substr(open + 1));
  };
  const auto small = depthOf(std::size_t{1} << 20), large = depthOf(std::size_t{8} << 20);
  EXPECT_GT(small, 0u);
  EXPECT_GT(large, 4 * small);
}

// The initial thread's stack is read without the C library's map reader, and must come out as
// that reader gives it, as on any other thread.
void expectBoundsAsTheLibraryReports() {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
  void* addr = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(pthread_attr_getstack(&attr, &addr, &size), 0);
  pthread_attr_destroy(&attr);
  const detail::StackBounds& b = detail::stackBoundsOfThisThread();
  EXPECT_EQ(b.low, static_cast<const char*>(addr));
  EXPECT_EQ(b.floor, static_cast<const char*>(addr) + std::min<std::size_t>(size / 4, std::size_t{256} << 10));
}

TEST(DeepNesting, StackBoundsAsTheLibraryReportsThem) {
  expectBoundsAsTheLibraryReports();
  onStack(std::size_t{1} << 20, [] { expectBoundsAsTheLibraryReports(); });
}

}  // namespace
