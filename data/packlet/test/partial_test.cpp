/*
 * Checks the accessors that raise base::ErrorCall where no character can be returned, and their
 * results on a two-character text. The message is compared as well, since it tells which operation
 * failed.
 */
#include "packlet/partial.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "base/exception.hpp"

namespace packlet {
namespace {

TEST(Partial, RaisesOnEmptyOrMissing) {
  struct Case {
    std::function<void()> run;
    const char* message;
  };
  const ShortText ab = fromString(U"ab");
  // The calls are stored as closures so that each throws inside the try block below. Index 2
  // equals the length, the first position past the end.
  const Case cases[] = {
      {[] { partial::head(empty()); }, "head: empty ShortText"},
      {[] { partial::tail(empty()); }, "tail: empty ShortText"},
      {[] { partial::init(empty()); }, "init: empty ShortText"},
      {[] { partial::last(empty()); }, "last: empty ShortText"},
      {[ab] { partial::index(ab, 2); }, "index: not within ShortText"},
      {[ab] { partial::index(ab, -1); }, "index: not within ShortText"},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(partial::head(ab), U'a');
  EXPECT_EQ(partial::last(ab), U'b');
  EXPECT_EQ(toString(partial::tail(ab)), U"b");
  EXPECT_EQ(toString(partial::init(ab)), U"a");
  EXPECT_EQ(partial::index(ab, 1), U'b');
}

}  // namespace
}  // namespace packlet
