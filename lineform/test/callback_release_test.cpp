// Documents held inside callbacks, a hundred thousand deep, are freed without a deep call stack.
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "lineform/lineform.hpp"

using namespace lineform;

namespace {

// Number of times each wrapper is applied. Every callback owns the document before it by value, so
// the chain hangs together only through captured state.
constexpr int kDepth = 100000;

struct Chain {
  const char* name;
  Doc<> (*wrap)(const Doc<>& inner);
};

TEST(Doc, ChainsHeldByCallbacksAreFreedIteratively) {
  const Chain chains[] = {
      {"column", [](const Doc<>& d) { return column([d](std::int64_t) { return d; }); }},
      {"nesting", [](const Doc<>& d) { return nesting([d](std::int64_t) { return d; }); }},
      {"pageWidth", [](const Doc<>& d) { return pageWidth([d](const PageWidth&) { return d; }); }},
      {"text then column",
       [](const Doc<>& d) { return Cat(fromString("a"), column([d](std::int64_t) { return d; })); }},
  };
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lftest::fateInChild([&c] {
                Doc<> d = fromString("x");
                // `d` is left as the one handle on the whole chain and dies when this lambda
                // returns, still on the child's thread, so the release counts towards the exit
                // status.
                for (int k = 0; k < kDepth; ++k) d = c.wrap(d);
              }),
              "exit 0");
  }
}

}  // namespace
