/*
 * Checks that the two code_do combinators run an action before the code that follows it. Each test
 * builds typed code over the logging monad Rec, runs its computation on a fresh log, and compares
 * both the resulting expression and the order of events.
 */
#include "metaquote/code_do.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace metaquote {
namespace {

using mqtest::Rec;
using mqtest::RecF;
using mqtest::tick;
using namespace base::syntax;

TEST(CodeDo, BindRunsTheActionThenTheCodeItChooses) {
  const Rec<int> action = tick("action", 7);
  const Code<RecF, int> code = code_do::bind<RecF, int>(
      action, [](int n) { return Code<RecF, int>{tick("code " + std::to_string(n), TExp<int>{varE(mkName("x"))})}; });
  auto [got, events] = mqtest::runRec(code.examineCode);
  EXPECT_EQ(*got.unType, *varE(mkName("x")));
  // The 7 in the second event shows that the action's result reached the function.
  EXPECT_EQ(events, (std::vector<std::string>{"action", "code 7"}));
}

TEST(CodeDo, ThenRunsTheActionAndDropsItsResult) {
  const Code<RecF, int> code =
      code_do::then<RecF, int, int>(tick("action", 1), Code<RecF, int>{tick("code", TExp<int>{varE(mkName("y"))})});
  auto [got, events] = mqtest::runRec(code.examineCode);
  EXPECT_EQ(*got.unType, *varE(mkName("y")));
  EXPECT_EQ(events, (std::vector<std::string>{"action", "code"}));
}

}  // namespace
}  // namespace metaquote
