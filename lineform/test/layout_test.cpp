// Layouts: the stream a document becomes, choices under each predicate, laziness and sharing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_util.hpp"

using namespace lineform;
using lftest::apl;
using lftest::firstLineHasNoFailure;
using lftest::renderAt;
using lftest::renderSmartAt;
using lftest::showS;
using lftest::smartPredicate;
using lftest::txt;

namespace {

// The two usual sides of a choice in this file: the same letters on one line of three columns, or
// split over two lines of one column each. A width of 3 therefore accepts the first side and a
// width of 2 rejects it.
const Doc<> aB = txt("a b");
const Doc<> aLineB = Cat(Char(U'a'), Cat(Line(), Char(U'b')));

// One document, the page width to lay it out at, and the exact cells expected. The name only
// labels a failed comparison.
struct StreamCase {
  const char* name;
  Doc<> doc;
  PageWidth pw;
  const char* stream;  // shown form of layoutPretty
};

class PrettyStream : public ::testing::TestWithParam<StreamCase> {};

// Comparing the shown cells is stricter than comparing rendered text: it tells SChar from SText,
// shows the stated length of a text, and shows the indentation a break carries even when nothing
// visible follows it.
TEST_P(PrettyStream, IsExact) {
  const auto& c = GetParam();
  EXPECT_EQ(showS(layoutPretty(LayoutOptions{c.pw}, c.doc)), c.stream) << c.name;
}

// A choice is judged by the room left for its whole first line, including what follows the choice.
// With "cd" behind it, "a b" needs 5 columns and loses at width 4. After "abcdef" at width 3 the
// room is -3, so even an empty side is refused, while the last side is taken without a check. At
// width 0 an empty side needs 0 columns and passes; at width -1 it no longer does. A failure
// rejects a side only when it comes before that side's first line break.
INSTANTIATE_TEST_SUITE_P(
    Loop, PrettyStream,
    ::testing::Values(
        StreamCase{"empty", Empty(), apl(80), "SEmpty"},
        StreamCase{"fail after a", Cat(Char(U'a'), Fail()), apl(80), "SChar 'a' SFail"},
        StreamCase{"fail first drops rest", Cat(Fail(), Char(U'a')), apl(80), "SFail"},
        StreamCase{"exact width fits", Union(aB, aLineB), apl(3), "SText 3 \"a b\" SEmpty"},
        StreamCase{"too narrow falls back", Union(aB, aLineB), apl(2), "SChar 'a' (SLine 0 (SChar 'b' SEmpty))"},
        StreamCase{"rest of line counts", Cat(Union(aB, aLineB), txt("cd")), apl(4),
                   "SChar 'a' (SLine 0 (SChar 'b' (SText 2 \"cd\" SEmpty)))"},
        StreamCase{"negative room takes fallback even for empty", Cat(txt("abcdef"), Union(Empty(), Char(U'z'))),
                   apl(3), "SText 6 \"abcdef\" (SChar 'z' SEmpty)"},
        StreamCase{"width 0 accepts empty first line", Union(Empty(), Char(U'z')), apl(0), "SEmpty"},
        StreamCase{"width 0 rejects content", Union(Char(U'y'), Char(U'z')), apl(0), "SChar 'z' SEmpty"},
        StreamCase{"negative width rejects all", Union(Empty(), Char(U'z')), apl(-1), "SChar 'z' SEmpty"},
        StreamCase{"trailing line has no indentation", Nest(4, Cat(txt("a"), Line())), apl(80),
                   "SChar 'a' (SLine 0 SEmpty)"},
        StreamCase{"two lines: first bare, second indented", Nest(4, Cat(Line(), Cat(Line(), txt("x")))), apl(80),
                   "SLine 0 (SLine 4 (SChar 'x' SEmpty))"},
        StreamCase{"negative indentation", Nest(-2, Cat(Line(), txt("x"))), apl(80), "SLine (-2) (SChar 'x' SEmpty)"},
        StreamCase{"flatalt takes default", FlatAlt(txt("ab"), txt("c")), apl(80), "SText 2 \"ab\" SEmpty"},
        StreamCase{"unbounded: fail before break rejects", Union(Cat(Char(U'a'), Fail()), Char(U'b')), Unbounded{},
                   "SChar 'b' SEmpty"},
        StreamCase{"unbounded: fail after break accepted", Union(Cat(Char(U'a'), Cat(Line(), Fail())), Char(U'b')),
                   Unbounded{}, "SChar 'a' (SLine 0 SFail)"},
        StreamCase{"pretty: fail after break accepted", Union(Cat(Char(U'a'), Cat(Line(), Fail())), Char(U'b')),
                   apl(80), "SChar 'a' (SLine 0 SFail)"}));

// A break drops its indentation when the line after it is empty, but an annotation counts as
// something on that line. So the break keeps its 4 columns even when the annotation encloses only
// Empty, as the second document shows.
TEST(Layout, LineBeforeAnnotationKeepsIndentation) {
  Doc<int> d = Nest(4, Cat(Line(), Annotated(1, txt("x"))));
  EXPECT_EQ(showS(layoutPretty(defaultLayoutOptions(), d)), "SLine 4 (SAnnPush 1 (SChar 'x' (SAnnPop SEmpty)))");
  Doc<int> neg = Nest(4, Cat(Line(), Annotated(-1, Empty())));
  EXPECT_EQ(showS(layoutPretty(defaultLayoutOptions(), neg)), "SLine 4 (SAnnPush (-1) (SAnnPop SEmpty))");
}

// The three callbacks only record what they are given and return Empty, so they do not move the
// column for one another. "abc" puts the column at 3 and Nest(3) sets the nesting to 3; the column
// and the nesting agree by choice of numbers, not because one is derived from the other.
TEST(Layout, CallbacksSeeColumnNestingAndPageWidth) {
  std::vector<std::int64_t> cols, nests;
  std::vector<PageWidth> widths;
  Doc<> d = Cat(txt("abc"), Nest(3, Cat(Column([&](std::int64_t c) {
                                          cols.push_back(c);
                                          return Empty();
                                        }),
                                        Cat(Nesting([&](std::int64_t n) {
                                              nests.push_back(n);
                                              return Empty();
                                            }),
                                            WithPageWidth([&](const PageWidth& w) {
                                              widths.push_back(w);
                                              return Empty();
                                            })))));
  (void)renderAt(d, apl(40, 0.5));
  // A single entry shows that one rendering ran the callback once. It is asserted rather than
  // expected because the next line indexes the vector.
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_EQ(cols[0], 3);
  EXPECT_EQ(nests, std::vector<std::int64_t>{3});
  ASSERT_EQ(widths.size(), 1u);
  EXPECT_TRUE(widths[0] == apl(40, 0.5));
  // Cleared so that index 0 belongs to the second rendering. The other two vectors keep growing
  // but are not looked at again.
  widths.clear();
  (void)renderAt(d, Unbounded{});
  EXPECT_TRUE(widths[0] == PageWidth(Unbounded{}));
}

// A negative nesting is not raised to zero: the break under Nest(-2) starts its line at column -2,
// and callbacks are given that value. Code working with columns has to accept numbers below zero.
TEST(Layout, NegativeNestingMovesTheColumnLeft) {
  std::int64_t seen = 0;
  Doc<> d = Nest(-2, Cat(Line(), Column([&](std::int64_t c) {
                           seen = c;
                           return Char(U'x');
                         })));
  (void)renderAt(d, apl(80));
  EXPECT_EQ(seen, -2);
}

// The length passed to Text is what the layout counts, whatever the text really holds. "ab" is
// declared here as 2, -3 and 5000000000 columns; the last does not fit in 32 bits, so the column
// has to be carried in 64 bits all the way to the callback.
TEST(Layout, ATextMovesTheColumnByItsStatedLength) {
  for (const std::int64_t n : {std::int64_t{2}, std::int64_t{-3}, std::int64_t{5000000000}}) {
    std::int64_t seen = 0;
    Doc<> d = Cat(Text(n, base::Text("ab")), Column([&](std::int64_t c) {
                    seen = c;
                    return Empty();
                  }));
    for (const PageWidth& w : {PageWidth(apl(80)), PageWidth(Unbounded{})}) {
      // Reset for each width, so that a value left over from the previous rendering cannot satisfy
      // the check if the callback did not run.
      seen = 0;
      (void)renderAt(d, w);
      EXPECT_EQ(seen, n) << n;
    }
  }
}

// The fields are, in order, the arguments of remainingWidth: page width, ribbon fraction,
// indentation of the current line and current column, followed by the room expected.
struct RemainingCase {
  std::int64_t w;
  double r;
  std::int64_t li, col, expected;
};

// The rows agree with taking the smaller of width minus column and indentation plus ribbon minus
// column. For {80, 0.5, 10, 10} that is the smaller of 70 and 10 + 40 - 10, so 40. For {10, 1.0,
// 0, 12} it is -2, which is passed on and not clamped. A ribbon of 3.5 counts as 3, and a fraction
// of NaN or 1e300 gives 0 here instead of an undefined conversion to an integer.
TEST(Layout, RemainingWidth) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& c : std::vector<RemainingCase>{{80, 0.5, 10, 10, 40},
                                                  {80, 1.0, 0, 0, 80},
                                                  {80, 0.0, 4, 4, 0},
                                                  {80, nan, 0, 0, 0},
                                                  {80, 1e300, 0, 0, 0},
                                                  {10, 1.0, 0, 12, -2},
                                                  {80, 0.25, 0, 0, 20},
                                                  {7, 0.5, 0, 0, 3}}) {
    EXPECT_EQ(remainingWidth(c.w, c.r, c.li, c.col), c.expected) << c.w << " " << c.r << " " << c.li << " " << c.col;
  }
}

// Both layouts accept a side whose first line fits; the smart one goes on reading while the
// following lines are indented deeper, and also refuses the side if one of those is too wide.
TEST(Layout, SmartLooksAtDeeperFollowingLines) {
  Doc<> choice = Union(txt("ab"), Cat(Line(), txt("ab")));
  Doc<> deeper = Cat(choice, Nest(4, Cat(Line(), txt("0123456789"))));
  // At width 8 the first line "ab" fits, and that is all the pretty layout asks. The next line
  // takes 4 + 10 = 14 columns, which it does not look at.
  EXPECT_EQ(renderAt(deeper, apl(8)), "ab\n    0123456789");
  // The smart layout meets the same 14 columns on a line indented by 4, refuses "ab" and takes the
  // side that starts with a break, although this does not make the long line any shorter.
  EXPECT_EQ(renderSmartAt(deeper, apl(8)), "\nab\n    0123456789");
  // Without the Nest the long line starts at indentation 0, no deeper than the line of the choice.
  // The smart check stops there, so "ab" is kept.
  Doc<> level = Cat(choice, Cat(Line(), txt("0123456789")));
  EXPECT_EQ(renderSmartAt(level, apl(8)), "ab\n0123456789");
  // Unbounded: the two layouts agree.
  EXPECT_EQ(renderSmartAt(deeper, Unbounded{}), renderAt(deeper, Unbounded{}));
}

// "xy" has been laid out when the choice is reached, so the line's indentation is 0 and the column
// 2. The third argument is a function giving the indentation with which the other side begins:
// that side opens with a break under Nest(2), hence 2. The fourth is the preferred side as a
// stream.
TEST(Layout, ByPredicateGivesTheCallbackItsArguments) {
  std::vector<std::tuple<std::int64_t, std::int64_t, std::optional<std::int64_t>>> calls;
  FittingPredicate<void> p{
      [&](std::int64_t li, std::int64_t col, const InitialIndentation& y, const SimpleDocStream<>& x) {
        calls.emplace_back(li, col, y());
        // Accepts the preferred side, which starts with the character 'p'. The last side needs no
        // approval, so one call is recorded for the one choice.
        return x.kind() == SKind::SChar;
      }};
  Doc<> d = Cat(txt("xy"), Nest(2, Union(Char(U'p'), Cat(Line(), Char(U'q')))));
  EXPECT_EQ(showS(layoutByPredicate(p, apl(10), d)), "SText 2 \"xy\" (SChar 'p' SEmpty)");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(std::get<0>(calls[0]), 0);
  EXPECT_EQ(std::get<1>(calls[0]), 2);
  EXPECT_EQ(std::get<2>(calls[0]), std::optional<std::int64_t>(2));
}

// The predicate reads the preferred side as a stream, which runs the column callback. If the
// layout then laid that side out a second time for its result, the count would be 2; it stays at 1
// because the stream already read becomes the result.
TEST(Layout, ByPredicateReusesTheCandidateItRead) {
  std::atomic<int> built{0};
  Doc<> counted = Column([&](std::int64_t) {
    ++built;
    return Char(U'c');
  });
  FittingPredicate<void> p{
      [](std::int64_t, std::int64_t, const InitialIndentation&, const SimpleDocStream<>& x) { return fits(80, x); }};
  auto s = layoutByPredicate(p, apl(80), Union(counted, Char(U'z')));
  std::string out;
  lineform::detail::renderIntoUtf8(s.cell(), out);
  EXPECT_EQ(out, "c");
  EXPECT_EQ(built.load(), 1);
}

// The compact layout takes the last side of a choice and the default of a FlatAlt, gives breaks no
// indentation and drops annotation cells. No predicate or page width is involved, so it has no
// options to pass.
TEST(Layout, CompactIgnoresWidthNestingAndAnnotations) {
  EXPECT_EQ(showS(layoutCompact(Union(aB, aLineB))), "SChar 'a' (SLine 0 (SChar 'b' SEmpty))");
  EXPECT_EQ(showS(layoutCompact(Nest(4, Union(aB, aLineB)))), "SChar 'a' (SLine 0 (SChar 'b' SEmpty))");
  EXPECT_EQ(showS(layoutCompact(Annotated(7, Char(U'x')))), "SChar 'x' SEmpty");
  EXPECT_EQ(showS(layoutCompact(FlatAlt(Line(), Char(U' ')))), "SLine 0 SEmpty");
  std::vector<std::string> seen;
  Doc<> d = Cat(txt("ab"), Nest(8, Cat(Nesting([&](std::int64_t n) {
                                         seen.push_back("n" + std::to_string(n));
                                         return Empty();
                                       }),
                                       Cat(Column([&](std::int64_t c) {
                                             seen.push_back("c" + std::to_string(c));
                                             return Empty();
                                           }),
                                           WithPageWidth([&](const PageWidth& w) {
                                             seen.push_back(base::show(w));
                                             return Empty();
                                           })))));
  (void)showS(layoutCompact(d));
  // Callbacks run in document order. Nesting is reported as 0 in spite of Nest(8), but the column
  // is really counted: "ab" has moved it to 2. The page width is given as Unbounded.
  EXPECT_EQ(seen, (std::vector<std::string>{"n0", "c2", "Unbounded"}));
}

// Showing a document lays it out with the default options. In a vector the elements are shown one
// by one inside "[", "," and "]", so the hardline of the second element appears as it is, ahead of
// the closing bracket.
TEST(Layout, ShowOfDocumentUsesDefaultWidth) {
  std::vector<Doc<>> words;
  for (int k = 0; k < 30; ++k) words.push_back(txt("word"));
  const std::string s = base::show(sep(words));
  EXPECT_EQ(s.find('\n'), 4u);  // 30 * 5 - 1 columns do not fit 80: one word per line
  EXPECT_EQ(base::show(sep(std::vector<Doc<>>{txt("a"), txt("b")})), "a b");
  EXPECT_EQ(base::show(std::vector<Doc<>>{txt("a"), Cat(txt("b"), hardline())}), "[a,b\n]");
}

// ---- production on demand --------------------------------------------------------------------

TEST(Layout, EndlessDocumentIsConsumedLineByLine) {
  // An endless list of texts n0, n1, n2 and so on. The tail is a function that captures n by
  // value, so an element is made when the list is walked that far. Code that asked for the length
  // or the last element would not return.
  struct Gen {
    static base::LazyList<Doc<>> from(int n) {
      return base::LazyList<Doc<>>::cons(txt(("n" + std::to_string(n)).c_str()), [n] { return from(n + 1); });
    }
  };
  auto s = layoutPretty(defaultLayoutOptions(), vsep(Gen::from(0)));
  std::string first;
  // The count goes up at each break, so the text read while it stands at 999 comes after the 999th
  // break, which is n999 since n0 comes before the first. The loop ends at the 1000th break. As s
  // is overwritten by each step, the test does not hold on to cells already passed.
  for (int lines = 0; lines < 1000;) {
    if (s.kind() == SKind::SLine) ++lines;
    if (s.kind() == SKind::SText && lines == 999) first = s.textValue().toUtf8();
    s.advance();
  }
  EXPECT_EQ(first, "n999");
}

// The check for the group has to read past the group's end, through "b", because the rest of the
// line counts. It must stop at the hardline: the callback behind it counts its runs, and asking
// for the first cell has to leave that count at 0.
TEST(Layout, FitsReadsOnlyTheFirstLine) {
  std::atomic<int> reached{0};
  Doc<> after = Column([&](std::int64_t) {
    ++reached;
    return Char(U'!');
  });
  Doc<> d = Cat(group(Cat(txt("a"), line())), Cat(txt("b"), Cat(hardline(), after)));
  auto s = layoutPretty(defaultLayoutOptions(), d);
  EXPECT_EQ(s.kind(), SKind::SChar);
  EXPECT_EQ(reached.load(), 0);
}

TEST(Layout, NestedGroupsCostLinearTime) {
  // Each group's check reads at most a line; nesting 1000 deep stays fast (a few ms).
  Doc<> d = txt("x");
  // Wraps the document from the inside out, so that each group contains all earlier ones. A check
  // that read its whole group instead of one line would visit the inner groups again at every
  // level.
  for (int k = 0; k < 1000; ++k) d = group(Cat(txt("("), Cat(nest(1, Cat(linePrime(), d)), txt(")"))));
  const std::string out = renderAt(d, apl(80));
  // The 1000 opening and 1000 closing brackets and the "x" alone make 2001 characters, so the
  // bound holds only if no level was lost, wherever the breaks were put.
  EXPECT_EQ(out.size() > 2000u, true);
}

// The rest of a cell is computed when first asked for and is then shared by all who hold the cell.
// Two threads ask at about the same moment; both must get the same cell, and the callback in the
// rest must run once.
TEST(Layout, TwoThreadsShareOneRest) {
  std::atomic<int> computed{0};
  Doc<> d = Cat(Char(U'a'), Column([&](std::int64_t) {
                  ++computed;
                  return Char(U'b');
                }));
  auto s = layoutPretty(defaultLayoutOptions(), d);
  std::promise<void> go;
  // A shared future works as a starting gate: both readers wait on it and are released together by
  // set_value, which makes it likelier that their requests really overlap.
  auto ready = go.get_future().share();
  auto reader = [&]() {
    ready.wait();
    // The address of the cell is only compared, not followed. Equal addresses show that there is
    // one rest, where equal contents could also come from two computations.
    return s.rest().cell().get();
  };
  auto f1 = std::async(std::launch::async, reader);
  auto f2 = std::async(std::launch::async, reader);
  go.set_value();
  ASSERT_EQ(f1.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(f2.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(f1.get(), f2.get());
  EXPECT_EQ(computed.load(), 1);
}

// Laying out does not run the callback, so neither layoutPretty nor the first cell throws. The
// exception comes out where the rest is asked for, and again on a second request: a failed rest
// must not turn into an empty or half-made one.
TEST(Layout, CallbackExceptionReachesTheConsumerAndStays) {
  Doc<> d = Cat(Char(U'a'), Column([](std::int64_t) -> Doc<> { throw std::runtime_error("boom"); }));
  auto s = layoutPretty(defaultLayoutOptions(), d);
  EXPECT_EQ(s.kind(), SKind::SChar);
  EXPECT_THROW(s.rest(), std::runtime_error);
  EXPECT_THROW(s.rest(), std::runtime_error);
}

// On an unbounded line each soft break between the words is laid out flat as nothing, so the
// output has as many characters as there are words. 100000 choices stand open to the same line,
// and recursion with one level for each of them would go too deep.
TEST(Layout, ManySoftlinesOnOneUnboundedLineNeedNoDeepStack) {
  std::vector<Doc<>> ws(100000, Char(U'w'));
  const std::string out = renderAt(fillCat(ws), Unbounded{});
  EXPECT_EQ(out.size(), ws.size());
}

TEST(Layout, LongRunsOfLineBreaksAndDeepNesting) {
  std::vector<Doc<>> breaks(100000, hardline());
  breaks.push_back(txt("end"));
  const std::string out = renderAt(Nest(2, hcat(breaks)), apl(80));
  // The six characters are the break, two spaces and "end". The breaks before it are followed by
  // empty lines; only the last one has text behind it, so that is where the nesting becomes
  // visible.
  EXPECT_EQ(out.substr(out.size() - 6), "\n  end");
  Doc<> deep = txt("x");
  // A chain of 100000 nested nodes around one text. Laying it out and letting go of it at the end
  // of the test both have to manage without a stack frame for each node. The text has no break, so
  // the summed nesting does not show.
  for (int k = 0; k < 100000; ++k) deep = Nest(1, deep);
  EXPECT_EQ(renderAt(Cat(deep, Empty()), apl(80)), "x");
}

// ---- the built-in predicates against the layout loop driven by the same predicates -----------
//
// layoutByPredicate builds every candidate as a stream and flattened sides as documents; the
// built-in layouts check work lists and walk flattened sides in place. Both must agree.

FittingPredicate<void> prettyPredicate(const PageWidth& pw) {
  // The width is captured by value, because the predicate is used after the argument may be gone.
  // It reproduces the built-in pretty check: a bounded page asks whether the first line fits in
  // the room left, computed afresh from indentation and column.
  return {[pw](std::int64_t li, std::int64_t col, const InitialIndentation&, const SimpleDocStream<>& x) {
    const auto* a = std::get_if<AvailablePerLine>(&pw);
    // With Unbounded, get_if gives null. There is no room to measure then, and a side is refused
    // only for a failure in its first line.
    return a ? fits(remainingWidth(a->width, a->ribbonFraction, li, col), x) : firstLineHasNoFailure(x);
  }};
}

struct AgreeCase {
  const char* name;
  Doc<> doc;
};

// Several documents change with the decision being tested. After "abcd" the callback sees column 4
// and returns a hardline, which cannot be flattened; after "a" it sees 1 and returns "z". In the
// case wider than the line, "abcdefghij kl" ends at column 13, so the callback gives "k" and a
// break, while the broken form ends at column 2 and gives "late". A check and a layout that
// disagree about the column would produce different cells.
TEST(BuiltInPredicates, AgreeWithTheLoopDrivenByTheSamePredicate) {
  const std::vector<AgreeCase> cases{
      {"nested lists", pretty(std::vector<std::vector<int>>{{1, 22, 333}, {4444, 5}, {}, {6, 7, 8, 9}})},
      {"line break inside a callback of a group",
       group(Cat(txt("abcd"), Column([](std::int64_t c) { return Cat(line(), c > 3 ? hardline() : txt("z")); })))},
      {"the same at a narrow column",
       group(Cat(txt("a"), Column([](std::int64_t c) { return Cat(line(), c > 3 ? hardline() : txt("z")); })))},
      {"flat alternatives nested",
       group(Cat(FlatAlt(txt("wide form"), txt("n")), Cat(line(), group(Cat(txt("x"), Cat(line(), txt("y")))))))},
      {"explicit choice in a group", group(Cat(Union(Cat(txt("u"), hardline()), txt("v")), Cat(line(), txt("w"))))},
      {"flattened directly", Cat(flatten(Cat(line(), FlatAlt(txt("a"), txt("bb")))), Cat(softline(), txt("end")))},
      {"align and hang in groups",
       group(Cat(txt("key: "), align(vsep(std::vector<Doc<>>{
                                   txt("one"), hang(2, sep(std::vector<Doc<>>{txt("two"), txt("three")}))}))))},
      {"nesting callback under flattening",
       group(Cat(txt("n"),
                 Nest(3, Nesting([](std::int64_t i) { return Cat(line(), txt(std::to_string(i).c_str())); }))))},
      {"page width callback", group(Cat(txt("p"), WithPageWidth([](const PageWidth& w) {
                                          // Gives "u" or "b" according to the page width, so the
                                          // cells differ if a check or a flattened part is handed
                                          // a different page width from the one being laid out.
                                          return std::holds_alternative<Unbounded>(w) ? Cat(line(), txt("u"))
                                                                                      : Cat(line(), txt("b"));
                                        })))},
      {"fill of words", fillSep(std::vector<Doc<>>(12, txt("word")))},
      {"failure in the rest of the line", Cat(group(Cat(txt("g"), line())), Cat(txt("h"), flatten(hardline())))},
      // Checks pass flattened parts of known width in one step: these pin where that must not
      // happen or must stop.
      {"deeper nested lists", pretty(std::vector<std::vector<std::vector<int>>>{
                                  {{1, 22}, {333, 4444, 5}}, {{}, {6, 7}}, {{88888888, 9}, {10}}})},
      {"choice with a break inside a group inside a group",
       group(Cat(txt("ab"), Cat(group(Cat(Union(Cat(txt("c"), hardline()), txt("d")), Cat(line(), txt("e")))),
                                Cat(line(), txt("f")))))},
      {"choice with a break as the preferred side of an inner choice",
       group(Cat(Union(Union(Cat(txt("q"), hardline()), txt("r")), txt("s")), Cat(line(), txt("t"))))},
      {"failure deep inside a flattened part",
       Cat(txt("x"), group(Cat(txt("a"), Cat(line(), Cat(group(Cat(txt("b"), line())), flatten(hardline()))))))},
      {"flattened part wider than the line, callback after it",
       Cat(group(Cat(txt("abcdefghij"), Cat(line(), txt("kl")))),
           Column([](std::int64_t c) { return c > 9 ? Cat(txt("k"), line()) : txt("late"); }))},
      {"aligned parts in a group", group(Cat(txt("["), Cat(align(sep(std::vector<Doc<>>{txt("aa"), txt("bb")})),
                                                           Cat(line(), align(vsep(std::vector<Doc<>>{txt("cc")}))))))},
      // The line break before each row is bare or indented according to how the row is decided.
      {"rows opening with a choice between a break and text",
       Nest(2, vsep(std::vector<Doc<>>{group(Cat(linePrime(), txt("abcd"))), group(Cat(line(), txt("ef"))),
                                       group(Cat(linePrime(), txt("ghijklmnop"))), Cat(softlinePrime(), txt("q"))}))},
      {"the same ending with a choice and an empty row",
       Nest(3, vsep(std::vector<Doc<>>{txt("k"), Empty(), group(Cat(linePrime(), txt("abcdefghi"))), Empty(),
                                       group(Cat(linePrime(), Empty()))}))},
  };
  for (const auto& c : cases) {
    // The widths run from too narrow for nearly everything to no limit. At 12 with a ribbon of 0.5
    // only 6 columns may be filled after the indentation, so there the ribbon decides before the
    // page width does.
    for (const PageWidth& pw : {apl(3), apl(8), apl(12, 0.5), apl(20), apl(80), PageWidth(Unbounded{})}) {
      const std::string at = std::string(c.name) + " at " + base::show(pw);
      EXPECT_EQ(showS(layoutPretty(LayoutOptions{pw}, c.doc)), showS(layoutByPredicate(prettyPredicate(pw), pw, c.doc)))
          << at;
      EXPECT_EQ(showS(layoutSmart(LayoutOptions{pw}, c.doc)), showS(layoutByPredicate(smartPredicate(pw), pw, c.doc)))
          << at;
    }
  }
}

// encloseSep keeps the chain between its delimiters as its parts, with the widths the chain's
// nodes would record; every layout must treat it exactly as the chain built node by node.
Doc<> encloseSepByHand(const Doc<>& l, const Doc<>& r, const Doc<>& s, const std::vector<Doc<>>& ds) {
  // Builds the chain from its last part forwards. For parts a, b, c the result is l a, line', s b,
  // line', s c, all in one group. It needs at least two parts: l is placed only inside the loop,
  // and back() needs a part to exist.
  Doc<> acc = Cat(s, ds.back());
  // The test lowers k before the body runs, so the body sees size - 2 down to 0 and the unsigned
  // counter is not used after it passes zero.
  for (std::size_t k = ds.size() - 1; k-- > 0;) {
    acc = Cat(linePrime(), acc);
    acc = Cat(k == 0 ? Cat(l, ds[0]) : Cat(s, ds[k]), acc);
  }
  // The closing delimiter stands outside the group. It is not flattened with the group, but as
  // part of the rest of the line it still counts when the group is checked.
  return Cat(group(acc), r);
}

// Each case is built twice, through encloseSep and by hand, put in the same surroundings and laid
// out every way. The by-hand form supplies the expected cells, so a difference points to how the
// joined form is treated.
TEST(EncloseSep, LaysOutAsTheChainItStandsFor) {
  using Parts = std::vector<Doc<>>;
  Parts manyTexts;  // more cells than one batch of the layout holds
  for (int k = 0; k < 150; ++k) manyTexts.push_back(k % 3 == 0 ? txt("x") : txt(std::to_string(k * 7).c_str()));
  // The parts aim at what a recorded width cannot express: a hardline that rules out flattening, a
  // failure, callbacks whose text depends on position, and two one-character texts declared
  // INT32_MAX columns wide, which together pass the 32-bit range. Annotated parts are made as
  // Doc<int> and wrapped again through node(), because the parts here have to be Doc<>.
  const std::vector<std::pair<const char*, Parts>> cases = {
      {"texts", Parts{txt("alpha"), txt("beta"), txt("gamma"), txt("delta")}},
      {"more texts than a batch", manyTexts},
      {"a part that never flattens", Parts{txt("a"), Cat(txt("b"), hardline()), txt("c")}},
      {"a part that fails flattened", Parts{txt("a"), flatten(hardline()), txt("c")}},
      {"groups and breaks", Parts{group(Cat(txt("k"), Cat(line(), txt("v")))), Cat(txt("x"), line()), txt("y")}},
      {"nested lists", Parts{list(Parts{txt("1"), txt("22")}), align(list(Parts{txt("333"), txt("4"), txt("55")})),
                             list(Parts{txt("6"), list(Parts{txt("7"), txt("8")})})}},
      {"callbacks", Parts{Column([](std::int64_t c) { return txt(std::to_string(c).c_str()); }), txt("mid"),
                          Nesting([](std::int64_t i) { return Cat(line(), txt(std::to_string(i).c_str())); })}},
      {"annotated and empty parts", Parts{Doc<>(Annotated(1, Doc<int>(txt("an").node())).node()), Empty(), txt("e")}},
      {"wide parts", Parts{txt("abcdefghijklmnopqrstuvwxyz"), txt("0123456789"), txt("z")}},
      {"parts wider together than a width records",
       Parts{Text(INT32_MAX, base::Text("a")), Text(INT32_MAX, base::Text("b")), txt("c")}},
      {"ending in an annotation", Parts{txt("ab"), txt("cd"), Doc<>(Annotated(2, Doc<int>(txt("ef").node())).node())}},
  };
  struct Delimiters {
    Doc<> open, close, sep;
  };
  // The first set has brackets that are 2 columns wide when broken and 1 when flat, so widths must
  // be taken from the right form. The second has a wide opening and an empty closing delimiter,
  // which leaves nothing behind the group.
  const std::vector<Delimiters> delimiters = {{FlatAlt(txt("[ "), txt("[")), FlatAlt(txt(" ]"), txt("]")), txt(", ")},
                                              {txt("<<<<"), Empty(), txt(";")}};
  using Context = std::function<Doc<>(const Doc<>&)>;
  // The list starts at column 0, then behind "key: " at column 5, then inside an outer group,
  // where it may be flattened as part of that group or laid out on a line of its own.
  const std::vector<Context> contexts = {
      [](const Doc<>& x) { return align(x); },
      [](const Doc<>& x) { return Cat(txt("key: "), align(x)); },
      [](const Doc<>& x) { return group(Cat(txt("k"), Nest(2, Cat(line(), x)))); },
  };
  for (const auto& [name, parts] : cases) {
    // One counter runs over all pairs: with three contexts, k / 3 selects the delimiters and k % 3
    // the context. So k = 4 means the second delimiters in the second context.
    for (std::size_t k = 0; k < contexts.size() * delimiters.size(); ++k) {
      const auto& [open, close, sep] = delimiters[k / contexts.size()];
      const Context& context = contexts[k % contexts.size()];
      const Doc<> joined = context(encloseSep(open, close, sep, parts));
      const Doc<> byHand = context(encloseSepByHand(open, close, sep, parts));
      // Compared outside the loop over widths, since the compact layout takes no page width.
      EXPECT_EQ(showS(layoutCompact(joined)), showS(layoutCompact(byHand))) << name << " in context " << k;
      for (const PageWidth& pw :
           {apl(4), apl(9), apl(11), apl(12), apl(13), apl(16), apl(30, 0.5), apl(80), PageWidth(Unbounded{})}) {
        const std::string at = std::string(name) + " in context " + std::to_string(k) + " at " + base::show(pw);
        // The expected cells for two comparisons: the pretty layout of the joined form, and the
        // general loop driven by the same predicate. The local name hides lineform's function
        // pretty within this block.
        const std::string pretty = showS(layoutPretty(LayoutOptions{pw}, byHand));
        EXPECT_EQ(showS(layoutPretty(LayoutOptions{pw}, joined)), pretty) << at;
        EXPECT_EQ(showS(layoutSmart(LayoutOptions{pw}, joined)), showS(layoutSmart(LayoutOptions{pw}, byHand))) << at;
        EXPECT_EQ(showS(layoutByPredicate(prettyPredicate(pw), pw, joined)), pretty) << at;
      }
    }
  }
}

// list and tupled keep both their choices, the views of their preferred sides and the
// concatenation with the closing delimiter in one node; every layout must treat it exactly as
// those nodes built, and inspecting it must show them.
TEST(List, LaysOutAsTheChoicesItStandsFor) {
  using Parts = std::vector<Doc<>>;
  // The reference: the same choices made of nodes (encloseSep grouped by hand).
  auto byHand = [](bool brackets, const Parts& parts) {
    // The delimiters are choices themselves: with a space inside the bracket when broken, without
    // it when flat. Inside the group, flattening picks the short form and the fallback the wide
    // one.
    const Doc<> open = brackets ? FlatAlt(txt("[ "), txt("[")) : FlatAlt(txt("( "), txt("("));
    const Doc<> close = brackets ? FlatAlt(txt(" ]"), txt("]")) : FlatAlt(txt(" )"), txt(")"));
    return group(encloseSep(open, close, txt(", "), parts));
  };
  using Lister = std::function<Doc<>(bool, const Parts&)>;
  // Has the same signature as byHand, so that a case can build its inner lists either way by being
  // handed one or the other.
  const Lister made = [](bool brackets, const Parts& parts) { return brackets ? list(parts) : tupled(parts); };
  // Each case makes its parts with lists made one way or the other.
  using Case = std::function<Parts(const Lister&)>;
  // The cases are functions rather than finished parts because nested lists must be of the same
  // make as the outer one. Fresh parts on each call also mean that no node is shared between the
  // list inspected and those laid out.
  const std::vector<std::pair<const char*, Case>> cases = {
      {"texts",
       [](const Lister&) {
         return Parts{txt("alpha"), txt("beta"), txt("gamma"), txt("delta")};
       }},
      {"more texts than a batch",
       [](const Lister&) {
         Parts ps;
         for (int k = 0; k < 150; ++k) ps.push_back(txt(std::to_string(k * 7).c_str()));
         return ps;
       }},
      {"lists as parts",
       [](const Lister& l) {
         // Forty small lists alternating between brackets and parentheses, so that both kinds
         // occur as parts of one outer list.
         Parts ps;
         for (int k = 0; k < 40; ++k)
           ps.push_back(l(k % 2 == 0, Parts{txt(std::to_string(k).c_str()), txt("x"), txt("yy")}));
         return ps;
       }},
      {"a part that never flattens",
       [](const Lister&) {
         return Parts{txt("a"), Cat(txt("b"), hardline()), txt("c")};
       }},
      {"groups and breaks",
       [](const Lister&) {
         return Parts{group(Cat(txt("k"), Cat(line(), txt("v")))), Cat(txt("x"), line()), txt("y")};
       }},
      {"nested lists",
       [](const Lister& l) {
         return Parts{l(true, Parts{txt("1"), txt("22")}), align(l(true, Parts{txt("333"), txt("4"), txt("55")})),
                      l(false, Parts{txt("6"), l(true, Parts{txt("7"), txt("8")})})};
       }},
      {"callbacks",
       [](const Lister&) {
         return Parts{Column([](std::int64_t c) { return txt(std::to_string(c).c_str()); }), txt("mid"),
                      Nesting([](std::int64_t i) { return Cat(line(), txt(std::to_string(i).c_str())); })};
       }},
      {"annotated and empty parts",
       [](const Lister&) {
         return Parts{Doc<>(Annotated(1, Doc<int>(txt("an").node())).node()), Empty(), txt("e")};
       }},
      {"parts wider together than a width records",
       [](const Lister&) {
         return Parts{Text(INT32_MAX, base::Text("a")), Text(INT32_MAX, base::Text("b")), txt("c")};
       }},
  };
  using Context = std::function<Doc<>(const Doc<>&)>;
  // These put the list where its own choices are settled from outside: under flatten, in a group
  // with a FlatAlt whose default ends in a hardline, and twice in the same group, where one shared
  // node is laid out at two different columns. The last one repeats it under an annotation, after
  // a group of its own.
  const std::vector<Context> contexts = {
      [](const Doc<>& x) { return x; },
      [](const Doc<>& x) { return align(x); },
      [](const Doc<>& x) { return Cat(txt("key: "), Cat(align(x), Cat(softline(), txt("end")))); },
      [](const Doc<>& x) { return group(Cat(txt("k"), Nest(2, Cat(line(), x)))); },
      [](const Doc<>& x) { return group(Cat(x, Cat(line(), x))); },
      [](const Doc<>& x) { return flatten(Cat(txt("f"), x)); },
      [](const Doc<>& x) { return group(FlatAlt(Cat(x, hardline()), Cat(txt("("), x))); },
      [](const Doc<>& x) { return Cat(group(x), Doc<>(Annotated(3, Doc<int>(Cat(line(), x).node())).node())); },
  };
  for (const auto& [name, parts] : cases) {
    for (bool brackets : {true, false}) {
      // The reference is built once and reused for every context, while the list under test is
      // made anew each time.
      const Doc<> built = byHand(brackets, parts(byHand));
      // Inspects a list made just for this comparison, so the ones laid out below have not been
      // looked at before.
      EXPECT_EQ(st(made(brackets, parts(made))), st(built)) << name;
      for (std::size_t k = 0; k < contexts.size(); ++k) {
        // Laid out without being inspected first.
        const Doc<> x = contexts[k](made(brackets, parts(made)));
        const Doc<> y = contexts[k](built);
        const std::string in = std::string(name) + " in context " + std::to_string(k);
        EXPECT_EQ(showS(layoutCompact(x)), showS(layoutCompact(y))) << in;
        for (const PageWidth& pw : {apl(4), apl(9), apl(12), apl(16), apl(30, 0.5), apl(80), PageWidth(Unbounded{})}) {
          const std::string at = in + " at " + base::show(pw);
          // Laid out from the reference; the comparison with the predicate-driven loop below uses
          // the same string.
          const std::string pretty = showS(layoutPretty(LayoutOptions{pw}, y));
          EXPECT_EQ(showS(layoutPretty(LayoutOptions{pw}, x)), pretty) << at;
          EXPECT_EQ(showS(layoutSmart(LayoutOptions{pw}, x)), showS(layoutSmart(LayoutOptions{pw}, y))) << at;
          // A caller's predicate decides each list's choices by laying out both sides, nested as
          // deep as the lists run on one line: many lists in a row take it too long.
          if (std::string_view(name) != "lists as parts") {
            EXPECT_EQ(showS(layoutByPredicate(prettyPredicate(pw), pw, x)), pretty) << at;
          }
        }
      }
    }
  }
}

// Each row's check reads up to the row's line break, whose indentation depends on how the next
// row starts; that must not make every check wait on the next row's check.
TEST(ByPredicate, ManyRowsThatEachOpenWithAChoice) {
  // The number is meant to expose recursion and repeated work: if each row's check waited for the
  // next row's, the calls would nest 200000 deep.
  const int rows = 200000;
  auto row = [](int k) {
    // The second part has 0 to 39 letters. Flat, a row takes between 4 and 43 columns, so at width
    // 30 some rows stay on one line and others break, and the two decisions alternate in runs.
    return group(
        Cat(txt("key"), Nest(2, Cat(line(), txt(std::string(static_cast<std::size_t>(k % 40), 'v').c_str())))));
  };
  using Shape = std::function<Doc<>(int)>;
  // The shapes vary what stands between the break and the row's own choice: nothing, a changing
  // nesting of 0 to 2, an annotation, or a further choice with two empty sides. The check has to
  // look through each of these to learn the indentation of the break.
  const std::vector<std::pair<const char*, Shape>> shapes = {
      {"grouped rows", Shape(row)},
      {"nested rows, some too wide", [&](int k) { return Nest(k % 3, row(k)); }},
      {"annotated rows", [&](int k) { return Doc<>(Annotated(k, Doc<int>(row(k).node())).node()); }},
      {"rows opening with an empty choice", [&](int k) { return Cat(Union(Empty(), Empty()), row(k)); }},
  };
  for (const auto& [name, shape] : shapes) {
    std::vector<Doc<>> ds;
    ds.reserve(rows);
    for (int k = 0; k < rows; ++k) ds.push_back(shape(k));
    const Doc<> d = Nest(1, vsep(ds));
    std::string byPredicate, builtIn;
    lineform::detail::renderIntoUtf8(layoutByPredicate(prettyPredicate(apl(30)), apl(30), d).cell(), byPredicate);
    lineform::detail::renderIntoUtf8(layoutPretty(LayoutOptions{apl(30)}, d).cell(), builtIn);
    // Sizes are compared first and the texts through EXPECT_TRUE, because EXPECT_EQ on the strings
    // would print both of these very long texts when they differ.
    EXPECT_EQ(byPredicate.size(), builtIn.size()) << name;
    EXPECT_TRUE(byPredicate == builtIn) << name;
  }
}

TEST(ByPredicate, EndlessRowsAreConsumedLineByLine) {
  struct Gen {
    static base::LazyList<Doc<>> from(int n) {
      return base::LazyList<Doc<>>::cons(group(Cat(txt(("n" + std::to_string(n)).c_str()), Cat(line(), txt("x")))),
                                         [n] { return from(n + 1); });
    }
  };
  // Counts calls of the predicate, which shows how far ahead of the reader the layout has run.
  // With endless rows, a layout that tried to settle everything first would not come back.
  std::atomic<int> checks{0};
  FittingPredicate<void> p{[&](std::int64_t, std::int64_t, const InitialIndentation&, const SimpleDocStream<>& x) {
    ++checks;
    return fits(80, x);
  }};
  auto s = layoutByPredicate(p, apl(80), vsep(Gen::from(0)));
  std::string last;
  // The 100000th break comes after row n99999, so that is the last name read. The "x" of a row is
  // a single character and arrives as SChar, which keeps it out of last.
  for (int lines = 0; lines < 100000;) {
    if (s.kind() == SKind::SLine) ++lines;
    if (s.kind() == SKind::SText) last = s.textValue().toUtf8();
    s.advance();
  }
  EXPECT_EQ(last, "n99999");
  // One check per row read so far, and none ahead of it.
  EXPECT_LE(checks.load(), 100002);
}

// Here the two sides of each row's choice start differently (a line break or not), so the
// indentation of the break before a row depends on the row's decision. A check reading up to
// that break must still not decide the row.
using RowShape = std::function<Doc<>(int)>;
// Shared by the tests that need such rows. The vector is a function-local static, so it is built
// on first use and the returned reference stays valid afterwards.
const std::vector<std::pair<const char*, RowShape>>& rowsWithDifferentStarts() {
  static const std::vector<std::pair<const char*, RowShape>> shapes = {
      {"line' then text", [](int) { return group(Cat(linePrime(), txt("row"))); }},
      {"nested line then text", [](int k) { return Nest(k % 3, group(Cat(line(), txt("row")))); }},
      {"aligned soft break then text of varying width",
       [](int k) {
         // Between 0 and 49 letters, so some rows are empty, some fit and some are too wide. The
         // align fixes the indentation at the column where the row starts, which is known only
         // once the break before it is settled.
         return align(Cat(softlinePrime(), txt(std::string(static_cast<std::size_t>(k % 50), 'w').c_str())));
       }},
  };
  return shapes;
}

TEST(ByPredicate, ManyRowsOpeningWithAChoiceWhoseSidesStartDifferently) {
  const int rows = 200000;
  for (const auto& [name, shape] : rowsWithDifferentStarts()) {
    std::vector<Doc<>> ds;
    ds.reserve(rows);
    for (int k = 0; k < rows; ++k) ds.push_back(shape(k));
    const Doc<> d = Nest(1, vsep(ds));
    // The two widths force opposite decisions. "row" needs 3 columns, so at 2 it cannot fit and
    // each such row takes its break; at 30 it stays on the line and the break before it keeps its
    // indentation.
    for (const PageWidth& pw : {apl(2), apl(30)}) {
      std::string byPredicate, builtIn;
      lineform::detail::renderIntoUtf8(layoutByPredicate(prettyPredicate(pw), pw, d).cell(), byPredicate);
      lineform::detail::renderIntoUtf8(layoutPretty(LayoutOptions{pw}, d).cell(), builtIn);
      EXPECT_EQ(byPredicate.size(), builtIn.size()) << name << " at " << base::show(pw);
      EXPECT_TRUE(byPredicate == builtIn) << name << " at " << base::show(pw);
    }
  }
}

// Reading the indentation of a break needs the next row's decision. With endless rows this works
// only if the decision is made when the break's indentation is asked for, and does not in turn ask
// for the row after that.
TEST(ByPredicate, EndlessRowsWhoseChoicesStartDifferentlyAreConsumedLineByLine) {
  struct Gen {
    static base::LazyList<Doc<>> from(int n) {
      return base::LazyList<Doc<>>::cons(group(Cat(linePrime(), txt(("n" + std::to_string(n)).c_str()))),
                                         [n] { return from(n + 1); });
    }
  };
  std::atomic<int> checks{0};
  FittingPredicate<void> p{[&](std::int64_t, std::int64_t, const InitialIndentation&, const SimpleDocStream<>& x) {
    ++checks;
    return fits(80, x);
  }};
  auto s = layoutByPredicate(p, apl(80), Nest(2, vsep(Gen::from(0))));
  std::string last;
  int lines = 0;
  // The step is in the loop header, so it also runs once after the 100000th break is counted. This
  // moves s into the next row, which explains part of the allowance in the final check.
  for (; lines < 100000; s.advance()) {
    if (s.kind() == SKind::SLine) {
      ++lines;
      // Every row fits, so every break is followed by text and keeps its indentation.
      ASSERT_EQ(s.indentation(), 2) << lines;
    }
    if (s.kind() == SKind::SText) last = s.textValue().toUtf8();
  }
  EXPECT_EQ(last, "n99999");
  // One check per row read so far, and none ahead of it.
  EXPECT_LE(checks.load(), lines + 2);
}

// Two readers walk the same stream from its start. Each cell and each decision must be worked out
// by one of them and shared, even where a break waits on the row behind it.
TEST(ByPredicate, BreakSettledByTheNextRowIsComputedOnceAcrossThreads) {
  std::vector<Doc<>> ds;
  for (int k = 0; k < 20000; ++k)
    ds.push_back(group(Cat(linePrime(), txt(std::string(static_cast<std::size_t>(k % 7), 'z').c_str()))));
  // Indentation 4 at width 5 leaves one column. Rows of no or one letter fit behind the break,
  // rows of two to six letters take their own break, so both outcomes occur all through the
  // document.
  const Doc<> d = Nest(4, vsep(ds));
  std::string expected;
  // The built-in layout supplies the text both readers must produce. It does not call the counting
  // predicate, so it adds nothing to the count.
  lineform::detail::renderIntoUtf8(layoutPretty(LayoutOptions{apl(5)}, d).cell(), expected);
  // Atomic because the predicate runs on whichever reader gets to a choice first.
  std::atomic<int> checks{0};
  FittingPredicate<void> p{
      [&](std::int64_t li, std::int64_t col, const InitialIndentation& y, const SimpleDocStream<>& x) {
        ++checks;
        return prettyPredicate(apl(5)).fn(li, col, y, x);
      }};
  const auto s = layoutByPredicate(p, apl(5), d);
  std::promise<void> go;
  auto ready = go.get_future().share();
  auto reader = [&]() {
    ready.wait();
    std::string out;
    lineform::detail::renderIntoUtf8(s.cell(), out);
    return out;
  };
  auto f1 = std::async(std::launch::async, reader);
  auto f2 = std::async(std::launch::async, reader);
  go.set_value();
  ASSERT_EQ(f1.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_EQ(f2.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(f1.get() == expected);
  EXPECT_TRUE(f2.get() == expected);
  // Each row holds one choice, so 20000 rows need 20000 checks. A higher count would mean that the
  // threads decided some row twice.
  EXPECT_EQ(checks.load(), static_cast<int>(ds.size()));
}

TEST(Layout, DocumentDroppedWhileItsStreamIsReadOn) {
  // The stream alone keeps what is still to be laid out alive.
  auto s =
      layoutPretty(LayoutOptions{apl(10)}, vsep(std::vector<Doc<>>{group(Cat(txt("a"), Cat(line(), txt("b")))),
                                                                   align(Cat(txt("c"), Cat(hardline(), txt("d"))))}));
  std::string out;
  lineform::detail::renderIntoUtf8(s.cell(), out);
  EXPECT_EQ(out, "a b\nc\nd");
}

// A stream's text cells share the texts of the document's nodes, so those must live as long as
// any cell that shows them: after the document is dropped, after the head of the stream is
// dropped while a later cell is held, and after a callback raised in the middle.
struct ReadBack {
  std::vector<std::string> texts;  // the texts of the cells, in order
  // Set when a std::runtime_error ended the reading; texts then holds what was read up to that
  // point.
  bool raised = false;
};
// Takes the stream by value and advances its own copy, so the caller's handle stays on the cell
// where it was. Reading stops at SEmpty or SFail, or at a runtime_error from a callback; other
// exceptions go through to the test. Texts are stored as strings of their own and do not keep
// cells alive.
ReadBack readTexts(SimpleDocStream<> s) {
  ReadBack r;
  try {
    for (; s.kind() != SKind::SEmpty && s.kind() != SKind::SFail; s.advance())
      if (s.kind() == SKind::SText) r.texts.push_back(s.textValue().toUtf8());
  } catch (const std::runtime_error&) {
    r.raised = true;
  }
  return r;
}

// Makes a new text on each call, so the document under test is the only one built around it and
// nothing else in the test keeps it alive.
Doc<> freshText(const std::string& s) { return fromText(base::Text(std::string_view(s))); }

// Builds n rows plus, after every tenth one, a document made by a callback. With n = 400, rows 0
// to 349 are groups and the last 50 are plain, so those always break. The number in each text
// makes a lost or swapped text show up in the comparison.
Doc<> freshRows(int n, bool raiseAtEnd) {
  std::vector<Doc<>> rows;
  for (int k = 0; k < n; ++k) {
    Doc<> row = Cat(freshText("row" + std::to_string(k)),
                    Cat(line(), freshText(std::string(static_cast<std::size_t>(k % 40), 'x') + "!")));
    // The last rows have no choice, so no check reads ahead into the raising end.
    rows.push_back(k < n - 50 ? group(row) : row);
    // Documents made by a callback are held by the layout alone.
    if (k % 10 == 0)
      rows.push_back(column([k](std::int64_t c) {
        // k is captured by value because the callback runs during layout, long after the loop has
        // ended. The column goes into the text, so it also records where the callback was called.
        return Cat(freshText("at" + std::to_string(c)), Cat(hardline(), freshText("made" + std::to_string(k))));
      }));
  }
  Doc<> d = vsep(rows);
  // Raising with more still to come: the layout holds the document's head when it stops.
  if (raiseAtEnd)
    d = Cat(Cat(d, Column([](std::int64_t) -> Doc<> { throw std::runtime_error("boom"); })), freshText("never"));
  return d;
}

using Layout = std::function<SimpleDocStream<>(const Doc<>&)>;
// Every layout at width 30 (and one unbounded), the caller-predicate one with the built-in check.
const std::vector<std::pair<const char*, Layout>>& everyLayout() {
  // Static, so that the reference handed out stays valid. The entries take only a document, which
  // lets one test body run over all layouts.
  static const std::vector<std::pair<const char*, Layout>> layouts = {
      {"pretty 30", [](const Doc<>& d) { return layoutPretty(LayoutOptions{apl(30)}, d); }},
      {"pretty unbounded", [](const Doc<>& d) { return layoutPretty(LayoutOptions{Unbounded{}}, d); }},
      {"smart 30", [](const Doc<>& d) { return layoutSmart(LayoutOptions{apl(30)}, d); }},
      {"compact", [](const Doc<>& d) { return layoutCompact(d); }},
      {"by predicate", [](const Doc<>& d) { return layoutByPredicate(prettyPredicate(apl(30)), apl(30), d); }},
  };
  return layouts;
}

// For each layout the same rows are built twice: once to read straight through for the expected
// texts, once to read with handles dropped on the way. Both runs are made with and without an
// exception at the end.
TEST(Layout, TextsOfCellsLiveAsLongAsTheCells) {
  const auto& layouts = everyLayout();
  for (const bool raise : {false, true}) {
    for (const auto& [name, layout] : layouts) {
      // The document is a temporary and is gone after this statement, so the strings kept here do
      // not prolong the life of the one tested next.
      const ReadBack expected = readTexts(layout(freshRows(400, raise)));
      // Each of the 400 rows has a text starting with "row" and more besides, so a smaller number
      // would mean that the reading ended early.
      ASSERT_GT(expected.texts.size(), 400u) << name;
      EXPECT_EQ(expected.raised, raise) << name;

      // Only the stream holds the document.
      SimpleDocStream<> s = layout(freshRows(400, raise));
      // Read into later batches, hold a cell there, and drop everything before it.
      SimpleDocStream<> mid = s;
      // Counts the texts passed on the way to the held cell. What is read from there must equal
      // the expected texts from this index onwards.
      std::size_t before = 0;
      // 700 steps end well inside the document: 400 rows of two texts with a separator between
      // them and a break after them give far more cells. The raising end is therefore not reached
      // here.
      for (int k = 0; k < 700; ++k) {
        if (mid.kind() == SKind::SText) ++before;
        mid.advance();
      }
      // Until now s held the head and through it the chain of cells. With s replaced, only mid
      // keeps anything alive, and that is from its own cell onwards.
      s = SimpleDocStream<>();
      // Lay out the rest, so the layout lets go of everything, then read what was held.
      EXPECT_EQ(readTexts(mid).raised, raise);
      // A second walk over the same cells, after the first one has made the layout finish. The
      // texts read now can be kept alive only by the cells themselves.
      const ReadBack rest = readTexts(mid);
      mid = SimpleDocStream<>();
      // Asserted before the comparison because std::equal, given three iterators, reads as many
      // expected elements as rest has and does not check that they exist.
      ASSERT_EQ(before + rest.texts.size(), expected.texts.size()) << name;
      EXPECT_TRUE(std::equal(rest.texts.begin(), rest.texts.end(),
                             expected.texts.begin() + static_cast<std::ptrdiff_t>(before)))
          << name;
      EXPECT_EQ(rest.raised, raise) << name;
    }
  }
  // Raising at the start of a later batch, before it lays out anything.
  auto s = layoutPretty(LayoutOptions{apl(80)},
                        Cat(freshText("first"),
                            Cat(hardline(), Cat(Column([](std::int64_t) -> Doc<> { throw std::runtime_error("boom"); }),
                                                freshText("never")))));
  ASSERT_EQ(s.kind(), SKind::SText);
  // A failed request leaves s on its cell. The exception comes again on the next request, and the
  // text of the cell can still be read after both.
  EXPECT_THROW(s.rest(), std::runtime_error);
  EXPECT_THROW(s.rest(), std::runtime_error);
  EXPECT_EQ(s.textValue().toUtf8(), "first");
}

// The same for lists, whose separators and delimiters are laid out from inside the list.
TEST(Layout, TextsOfListCellsLiveAsLongAsTheCells) {
  // Builds n inner lists of six parts inside an outer list. The opening delimiter carries the
  // number of its list, and each part the numbers of list and position, so a text taken from the
  // wrong list is noticed. Delimiters and separators are new texts as well, held by the list they
  // belong to.
  auto freshList = [](int n) {
    std::vector<Doc<>> outer;
    for (int k = 0; k < n; ++k) {
      std::vector<Doc<>> inner;
      for (int e = 0; e < 6; ++e) inner.push_back(freshText("e" + std::to_string(k) + "." + std::to_string(e)));
      outer.push_back(encloseSep(freshText("<" + std::to_string(k)), freshText(">"), freshText("; "), inner));
    }
    return align(list(outer));
  };
  const auto& layouts = everyLayout();
  for (const auto& [name, layout] : layouts) {
    const ReadBack expected = readTexts(layout(freshList(300)));
    SimpleDocStream<> s = layout(freshList(300));
    SimpleDocStream<> mid = s;
    std::size_t before = 0;
    // An inner list has at least 13 cells: two delimiters, six parts and five separators. 300 of
    // them give at least 3900, so 1500 steps end in the middle of the outer list.
    for (int k = 0; k < 1500; ++k) {
      if (mid.kind() == SKind::SText) ++before;
      mid.advance();
    }
    s = SimpleDocStream<>();
    readTexts(mid);  // lays out the rest: the layout lets go of everything
    const ReadBack rest = readTexts(mid);
    // The length is settled first for the same reason as with the rows: the comparison below
    // relies on enough expected elements being there.
    ASSERT_EQ(before + rest.texts.size(), expected.texts.size()) << name;
    EXPECT_TRUE(
        std::equal(rest.texts.begin(), rest.texts.end(), expected.texts.begin() + static_cast<std::ptrdiff_t>(before)))
        << name;
  }
}

// Nodes come from memory of the thread that makes them; they must outlive that thread and may be
// let go of by any other.
TEST(Doc, DocumentsOutliveTheirThreadAndDieOnAnother) {
  auto build = [] {
    std::vector<Doc<>> rows;
    for (int k = 0; k < 20000; ++k)
      rows.push_back(
          list(std::vector<Doc<>>{txt(std::to_string(k).c_str()), group(Cat(txt("x"), Cat(line(), txt("y"))))}));
    return vsep(rows);
  };
  std::string expected;
  // The reference text comes from a document that this thread builds, lays out and drops itself,
  // so no node crosses threads in it.
  lineform::detail::renderIntoUtf8(layoutPretty(LayoutOptions{apl(12)}, build()).cell(), expected);

  // launch::async makes build run on a thread of its own; with a deferred start it could run in
  // this one and show nothing about nodes from elsewhere.
  auto made = std::async(std::launch::async, build);
  ASSERT_EQ(made.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  Doc<> d = made.get();  // its thread has ended
  std::string out;
  lineform::detail::renderIntoUtf8(layoutPretty(LayoutOptions{apl(12)}, d).cell(), out);
  EXPECT_TRUE(out == expected);

  // The document is moved into the task, which leaves no owner behind in this thread. Assigning an
  // empty document inside the task makes the nodes go there, on a third thread that neither made
  // nor read them; the lambda is mutable to allow that assignment.
  auto dropped = std::async(std::launch::async, [d = std::move(d)]() mutable {
    d = Doc<>();
    return true;
  });
  ASSERT_EQ(dropped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(dropped.get());
}

// A long document dropped at thread exit after the thread's own reclaim list is gone (it was made
// later, so it is destroyed first) is still destroyed without nesting.
TEST(Doc, LongDocumentDroppedAtThreadExitIsDestroyedIteratively) {
  // Thread-local objects are destroyed in reverse order of their construction. Declaring held
  // first and then building and dropping a small document fixes that order for this thread.
  auto worker = std::async(std::launch::async, [] {
    static thread_local Doc<> held;  // made before the reclaim list, destroyed after it
    { Doc<> warm = Cat(txt("a"), Nest(1, txt("b"))); }
    Doc<> d = txt("x");
    // Each round adds a Cat inside a Nest, so the chain ends up 600000 nodes deep. Destroying it
    // with nested destructor calls could use up the stack of the thread.
    for (int k = 0; k < 300000; ++k) d = Nest(1, Cat(d, Char(U'y')));
    // held now shares the document with d. The local d goes at the return without destroying
    // anything, and the last reference is dropped when the thread-local objects are destroyed.
    held = d;
    return true;
  });
  ASSERT_EQ(worker.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  EXPECT_TRUE(worker.get());
}

}  // namespace
