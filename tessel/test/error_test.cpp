/*
 * Pins down how parse errors are printed, merged, edited and compared. Errors are built by hand
 * from a position and a message list, then checked through their rendered text or through the
 * compact msgs and at forms, which expose stored order and position. Rendering sorts messages by
 * kind, while the stored list keeps the order it was given, and several cases turn on that
 * difference.
 */
#include <gtest/gtest.h>

#include "support.hpp"

using namespace tessel_test;

namespace {
// The position has an empty source name, so the text starts directly with the line and column.
std::string render(std::vector<Message> ms) { return show(ParseError(initialPos(U""), std::move(ms))); }
}  // namespace

TEST(ParseErrorText, Rendering) {
  struct Case {
    std::vector<Message> ms;
    std::string text;
  };
  const std::string pos = "(line 1, column 1):";
  // An explicit UnExpect hides a SysUnExpect, even when its own text is empty, and of two
  // SysUnExpect messages the first is shown. A SysUnExpect without text reads as end of input.
  // Repeated texts are printed once.
  const Case cases[] = {
      {{}, pos + "unknown parse error"},
      {{SysUnExpect(U"\"x\""), Expect(U"digit"), Expect(U"letter")},
       pos + "\nunexpected \"x\"\nexpecting digit or letter"},
      {{SysUnExpect(U""), Expect(U"a"), Expect(U"b"), Expect(U"c")},
       pos + "\nunexpected end of input\nexpecting a, b or c"},
      {{Expect(U"a"), Expect(U"a")}, pos + "\nexpecting a"},
      {{Expect(U"")}, pos},
      {{UnExpect(U"x"), SysUnExpect(U"y")}, pos + "\nunexpected x"},
      {{SysUnExpect(U"x"), UnExpect(U"")}, pos},
      {{SysUnExpect(U""), SysUnExpect(U"x")}, pos + "\nunexpected end of input"},
      {{SysUnExpect(U"x"), SysUnExpect(U"y")}, pos + "\nunexpected x"},
      {{Msg(U"m1"), Msg(U"m2")}, pos + "\nm1 or m2"},
      {{UnExpect(U"x"), Msg(U"unexpected x")}, pos + "\nunexpected x"},
      // Stored out of kind order: the text form sorts by kind.
      {{Expect(U"a"), SysUnExpect(U"b"), Expect(U"c")}, pos + "\nunexpected b\nexpecting a or c"},
  };
  for (const auto& c : cases) EXPECT_EQ(render(c.ms), c.text);
}

TEST(ParseErrorText, UnsortedListsPutEverythingAfterTheFirstBreakInRest) {
  // Called directly, the function does not sort. Expect comes first here, so the SysUnExpect
  // behind it falls into the remainder and prints as a bare "b" without the "unexpected" heading.
  const auto t =
      showErrorMessages(U"or", U"unknown", U"expecting", U"unexpected", U"eoi", {Expect(U"a"), SysUnExpect(U"b")});
  EXPECT_EQ(u8(t), "\nexpecting a\nb");
}

TEST(ParseErrorOps, MergeRules) {
  const ParseError a(newPos(U"x", 1, 5), {Expect(U"a")});
  const ParseError b(newPos(U"y", 1, 5), {Expect(U"b")});
  const ParseError later(newPos(U"y", 2, 1), {Expect(U"c")});
  const ParseError unknownLater(newPos(U"", 9, 1));

  const ParseError ab = mergeError(a, b);
  EXPECT_EQ(ab.pos().name(), U"x");
  EXPECT_EQ(msgs(ab), "E:a|E:b");
  EXPECT_EQ(msgs(mergeError(a, later)), "E:c");
  EXPECT_EQ(msgs(mergeError(later, a)), "E:c");
  // An error with messages beats one without, even though 9:1 is further on than 1:5, and the
  // argument order makes no difference.
  EXPECT_EQ(at(mergeError(a, unknownLater)), "1:5");
  EXPECT_EQ(at(mergeError(unknownLater, a)), "1:5");
  // Neither has messages: the later position wins, a tie keeps the first.
  EXPECT_EQ(at(mergeError(ParseError(newPos(U"", 1, 1)), ParseError(newPos(U"", 1, 3)))), "1:3");
  EXPECT_EQ(mergeError(ParseError(newPos(U"p", 1, 3)), ParseError(newPos(U"q", 1, 3))).pos().name(), U"p");
}

TEST(ParseErrorOps, MessageListEdits) {
  const ParseError e(initialPos(U""), {Expect(U"a"), SysUnExpect(U"b"), Expect(U"c")});
  // Setting a message puts it in front and drops the others of its kind, here both "a" and "c";
  // adding one also puts it in front but keeps the rest.
  EXPECT_EQ(msgs(setErrorMessage(Expect(U"x"), e)), "E:x|S:b");
  EXPECT_EQ(msgs(addErrorMessage(Msg(U"m"), e)), "M:m|E:a|S:b|E:c");
  std::string sorted;
  for (const auto& m : errorMessages(e)) sorted += base::toUtf8(m.text());
  // Sorting moves the SysUnExpect "b" ahead and leaves "a" before "c", the order in which they
  // were stored.
  EXPECT_EQ(sorted, "bac");
  EXPECT_EQ(at(setErrorPos(newPos(U"", 4, 4), e)), "4:4");
  EXPECT_TRUE(errorIsUnknown(newErrorUnknown(initialPos(U""))));
  // An Expect with empty text still counts as a message, so the error is not unknown.
  EXPECT_FALSE(errorIsUnknown(newErrorMessage(Expect(U""), initialPos(U""))));
}

TEST(ParseErrorOps, EqualityComparesPositionAndTextsNotKinds) {
  const SourcePos p = initialPos(U"");
  EXPECT_FALSE(ParseError(p, {Expect(U"a"), Expect(U"b")}) == ParseError(p, {Expect(U"b"), Expect(U"a")}));
  EXPECT_TRUE(ParseError(p, {Expect(U"x")}) == ParseError(p, {UnExpect(U"x")}));
  EXPECT_FALSE(ParseError(p, {Expect(U"x")}) == ParseError(newPos(U"", 1, 2), {Expect(U"x")}));
}

TEST(MessageValues, CompareByKindOnly) {
  EXPECT_TRUE(UnExpect(U"a") == UnExpect(U"b"));
  EXPECT_TRUE(messageEq(Expect(U"a"), Expect(U"b")));
  EXPECT_EQ(messageCompare(Msg(U"a"), SysUnExpect(U"z")), base::GT);
  EXPECT_LT(SysUnExpect(U"z"), Expect(U"a"));
  EXPECT_EQ(fromEnum(Msg(U"")), 3);
  // The unary plus turns each lambda into a plain function pointer, which gives the list a single
  // element type to deduce.
  for (auto f : {+[] { toEnumMessage(0); }, +[] { succ(Expect(U"")); }, +[] { pred(Expect(U"")); }}) {
    try {
      f();
      ADD_FAILURE();
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "toEnum is undefined for Message");
    }
  }
}

TEST(ParseErrorOps, RaisedAndCaughtAsException) {
  // Caught through the base exception type, so what() must already carry the full text, here with
  // the quoted source name.
  try {
    throw ParseErrorException(ParseError(initialPos(U"f"), {Msg(U"boom")}));
  } catch (const base::Exception& e) {
    EXPECT_STREQ(e.what(), "\"f\" (line 1, column 1):\nboom");
  }
}
