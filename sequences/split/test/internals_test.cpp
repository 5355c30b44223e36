/*
 * Runs the splitters over lazy lists and compares the pieces with written-out tables, with the
 * general engine's own answer, or with counts of what was evaluated or kept alive. Inputs are
 * built from narrow strings and the pieces turned back into strings, so the tables read as plain
 * text. Later tests swap in inputs that raise, count or have no end, which shows how far a
 * splitter reads before it hands something out. Copies of the elements are counted in one static
 * counter, so the test using it measures against a baseline taken beforehand.
 */
#include "split/internals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/exception.hpp"

namespace {

using base::LazyList;
using C = char32_t;
using S = LazyList<C>;
using Pieces = std::vector<std::string>;
using Sp = split::Splitter<C>;

// Widens char by char without decoding, so the text given here has to be ASCII: a multi-byte
// character would become several elements.
S str(std::string_view s) {
  std::vector<C> v(s.begin(), s.end());
  return S::fromVector(v);
}
// Narrows each element back to char and walks to the end of the list, so an endless piece has to
// be cut with take first.
std::string text(const S& l) {
  std::string out;
  for (C c : l) out.push_back(char(c));
  return out;
}
// Forces the outer list and each piece in it; both must be finite.
Pieces pieces(const LazyList<S>& ps) {
  Pieces out;
  for (const S& p : ps) out.push_back(text(p));
  return out;
}
// Both ends default to KeepBlank, so a table row that names just the first two policies also shows
// the blank pieces at the ends.
Sp policies(split::Delimiter<C> d, split::DelimPolicy dp, split::CondensePolicy cp,
            split::EndPolicy init = split::EndPolicy::KeepBlank, split::EndPolicy fin = split::EndPolicy::KeepBlank) {
  return {std::move(d), dp, cp, init, fin};
}
// One predicate makes a delimiter one element wide, so "xyz" in the input is three delimiters in a
// row, not one.
split::Delimiter<C> xyz() {
  return split::Delimiter<C>{{[](C c) { return c == 'x' || c == 'y' || c == 'z'; }}};
}
// A delimiter matches as many neighbouring elements as it has predicates, one predicate for each:
// dots(2) matches "..", and dots(0) is the empty delimiter.
split::Delimiter<C> dots(int n) {
  split::Delimiter<C> d;
  for (int i = 0; i < n; ++i) d.predicates.push_back([](C c) { return c == '.'; });
  return d;
}

using enum split::DelimPolicy;
using enum split::CondensePolicy;
using enum split::EndPolicy;

// At this stage neighbouring delimiters stay next to each other with no blank text between them:
// "xyz" gives three Delim chunks in a row. The blank pieces seen in the tables below come from a
// later step.
TEST(SplitEngine, CuttingIntoChunks) {
  auto chunks = split::splitInternal(xyz(), str("aazbxyzcxd"));
  std::string shown = base::show(chunks);
  EXPECT_EQ(
      shown,
      "[Text \"aa\",Delim \"z\",Text \"b\",Delim \"x\",Delim \"y\",Delim \"z\",Text \"c\",Delim \"x\",Text \"d\"]");
  // An empty delimiter matches in front of each element, and one element then goes out as text, so
  // the cutting moves on. There is no further match after the last element.
  EXPECT_EQ(base::show(split::splitInternal(split::Delimiter<C>{}, str("abc"))),
            "[Delim \"\",Text \"a\",Delim \"\",Text \"b\",Delim \"\",Text \"c\"]");
  // No input gives no chunks at all, although split returns one blank piece for it unless an end
  // policy drops that piece.
  EXPECT_TRUE(split::splitInternal(xyz(), S()).isNil());
}

TEST(SplitEngine, PoliciesShapeThePieces) {
  struct Case {
    const char* name;
    Sp splitter;
    const char* input;
    Pieces want;
  };
  // The two-dot row, traced: in "..." the leftmost two dots match and the third stays with the
  // next field, giving ".c"; "...." is two delimiters with a blank between them; the closing ".."
  // leaves a blank at the end. In the row about empty delims, "abc" would start with a blank text
  // and then an empty delimiter. Dropping the initial blank removes the text alone, so one ""
  // remains in front of "a".
  const Case cases[] = {
      {"keep",
       policies(xyz(), Keep, KeepBlankFields),
       "aazbxyzcxd",
       {"aa", "z", "b", "x", "", "y", "", "z", "c", "x", "d"}},
      {"condense", policies(xyz(), Keep, Condense), "aazbxyzcxd", {"aa", "z", "b", "xyz", "c", "x", "d"}},
      {"drop", policies(xyz(), Drop, KeepBlankFields), "aazbxyzcxd", {"aa", "b", "", "", "c", "d"}},
      {"keep left", policies(xyz(), KeepLeft, KeepBlankFields), "aazbxyzcxd", {"aa", "zb", "x", "y", "zc", "xd"}},
      {"keep right", policies(xyz(), KeepRight, KeepBlankFields), "aazbxyzcxd", {"aaz", "bx", "y", "z", "cx", "d"}},
      {"ends kept", split::onSublist(str(":")), ":a:b:", {"", ":", "a", ":", "b", ":", ""}},
      {"init dropped", split::dropInitBlank(split::onSublist(str(":"))), ":a:b:", {":", "a", ":", "b", ":", ""}},
      {"final dropped", split::dropFinalBlank(split::onSublist(str(":"))), ":a:b:", {"", ":", "a", ":", "b", ":"}},
      {"blank fields", split::onSublist(str(":")), "::b:::a", {"", ":", "", ":", "b", ":", "", ":", "", ":", "a"}},
      {"drop blank fields", policies(dots(0), Keep, KeepBlankFields), "", {""}},
      {"inner blanks dropped",
       split::dropInnerBlanks(split::onSublist(str(":"))),
       "::b:::a",
       {"", ":", ":", "b", ":", ":", ":", "a"}},
      {"condensed runs", split::condense(split::onSublist(str(":"))), "::b:::a", {"", "::", "b", ":::", "a"}},
      {"left, no inner blanks",
       split::keepDelimsL(split::dropInnerBlanks(split::onSublist(str("x")))),
       "axxb",
       {"a", "x", "xb"}},
      {"right, no inner blanks",
       split::keepDelimsR(split::dropInnerBlanks(split::onSublist(str("x")))),
       "axxb",
       {"ax", "x", "b"}},
      {"two-dot delimiter", policies(dots(2), Drop, KeepBlankFields), "a..b...c....d..", {"a", "b", ".c", "", "d", ""}},
      {"no overlap", split::dropDelims(split::onSublist(str("aa"))), "aaa", {"", "a"}},
      {"empty delimiter", split::onSublist(S()), "abc", {"", "", "a", "", "b", "", "c"}},
      {"empty delimiter dropped", split::dropDelims(split::onSublist(S())), "abc", {"", "a", "b", "c"}},
      {"empty delims are not blanks",
       split::dropFinalBlank(split::dropInitBlank(split::condense(split::onSublist(S())))),
       "abc",
       {"", "a", "", "b", "", "c"}},
      {"default", split::defaultSplitter<C>(), "abc", {"abc"}},
      {"default empty", split::defaultSplitter<C>(), "", {""}},
      {"empty, drop", split::dropDelims(split::oneOf(str("x"))), "", {""}},
      {"empty, keep left", split::keepDelimsL(split::oneOf(str("x"))), "", {""}},
      {"empty, keep right", split::keepDelimsR(split::oneOf(str("x"))), "", {""}},
      {"empty, init dropped", split::dropInitBlank(split::oneOf(str("x"))), "", {}},
      {"empty, final dropped", split::dropFinalBlank(split::oneOf(str("x"))), "", {}},
      {"keep left at start", split::keepDelimsL(split::oneOf(str("x"))), "xa", {"", "xa"}},
      {"keep right at ends", split::keepDelimsR(split::oneOf(str("x"))), "xax", {"x", "ax", ""}},
  };
  // The row's name goes into the message, since a mismatch would otherwise show two lists of
  // pieces without saying which splitter made them.
  for (const auto& c : cases) EXPECT_EQ(pieces(split::split(c.splitter, str(c.input))), c.want) << c.name;
}

TEST(SplitEngine, EndlessInputsSplitOnDemand) {
  // No match ever: the first piece streams out.
  auto as = S::repeat('a');
  // Each 'a' could begin "ab" until the next 'a' rules it out, so an element can be released after
  // looking one further. A search that waited for a match before giving out text would hang here.
  auto first = split::split(split::onSublist(str("ab")), as).head();
  EXPECT_EQ(text(first.take(5)), "aaaaa");
  // Matches: pieces keep coming under every policy.
  auto cycle = str("ab,").append(S::LazyTail([] { return S::repeat('c'); }));
  // Alternates between the two values without end, so no two delimiters are adjacent and there are
  // four pieces to take whatever the policies are.
  auto words = S::iterate([](C c) { return c == ',' ? C('w') : C(','); }, 'w');  // w,w,w,...
  for (auto dp : {Drop, Keep, KeepLeft, KeepRight})
    for (auto cp : {Condense, DropBlankFields, KeepBlankFields})
      for (auto ep : {DropBlank, KeepBlank}) {
        Sp s{split::onSublist(str(",")).delimiter, dp, cp, ep, ep};
        // Counts pieces in the outer list, which has to be cut first because it has no end.
        EXPECT_EQ(split::split(s, words).take(4).length(), 4u);
        // The text after the comma is an endless run of 'c', so this asks just whether a first
        // piece exists and walks no piece to its end.
        EXPECT_FALSE(split::split(s, cycle).take(3).isNil());
      }
  // The breaking search is shared: walking the match does not run the predicates twice.
  int calls = 0;
  // The predicate captures the counter by reference, so calls made later, while the parts of the
  // result are walked, are counted as well.
  split::Delimiter<C> counting{{[&calls](C c) {
    ++calls;
    return c == ',';
  }}};
  auto br = split::breakDelim(counting, str("abc,d"));
  EXPECT_EQ(text(br.before), "abc");
  // Stops the test when there is no match, because the next two lines dereference it.
  ASSERT_TRUE(br.match->has_value());
  EXPECT_EQ(text((*br.match)->first), ",");
  EXPECT_EQ(text((*br.match)->second.force()), "d");
  // One call each for 'a', 'b', 'c' and ','. The search ends at the comma, so 'd' is not tested,
  // and reading the text, the match and the rest adds no calls.
  EXPECT_EQ(calls, 4);
}

// The comma is the last element that is ready, and it completes "ab". Stepping to the second piece
// needs the cell after the comma, and the error comes out there rather than when the split is set
// up.
TEST(SplitEngine, ErrorsInsideTheInputSurfaceWhenReached) {
  auto bad = str("ab,").append(S::LazyTail([]() -> S { base::error("reached"); }));
  auto ps = split::splitOn(str(","), bad);
  EXPECT_EQ(text(ps.head()), "ab");
  EXPECT_THROW(ps.tail(), base::ErrorCall);
}

TEST(SplitEngine, PolicyAndChunkText) {
  EXPECT_EQ(base::show(KeepLeft), "KeepLeft");
  EXPECT_EQ(base::show(DropBlankFields), "DropBlankFields");
  EXPECT_EQ(base::show(DropBlank), "DropBlank");
  EXPECT_EQ(base::show(std::vector<split::DelimPolicy>{Drop, Keep}), "[Drop,Keep]");
  split::Chunk<C> t = split::Text<C>{str("ab")};
  // The constructor form is put in brackets at precedence 11 but not at 10, so a chunk nested as
  // an argument stays readable.
  EXPECT_EQ(base::showPrec(11, t), "(Text \"ab\")");
  EXPECT_EQ(base::showPrec(10, t), "Text \"ab\"");
  // Elements that are not characters are shown as a bracketed list instead of quoted text.
  EXPECT_EQ(base::show(split::Chunk<int>(split::Delim<int>{LazyList<int>::of({1, 2})})), "Delim [1,2]");
  EXPECT_TRUE(t == split::Chunk<C>(split::Text<C>{str("ab")}));
  // Equal contents are not enough: a Text and a Delim holding the same elements differ.
  EXPECT_FALSE(t == split::Chunk<C>(split::Delim<C>{str("ab")}));
  EXPECT_TRUE(t != split::Chunk<C>(split::Text<C>{str("a")}));
}

TEST(SplitCombinators, Shortcuts) {
  struct Case {
    const char* name;
    LazyList<S> got;
    Pieces want;
  };
  auto isX = [](C c) { return c == 'x'; };
  // Two rows share an input to set wordsBy against linesBy. "dogxxxcatxbirdxx" cuts into dog, two
  // blanks, cat, bird and two blanks. wordsBy drops the four blanks; linesBy drops just the last,
  // so one blank remains after bird. The startsWith rows join a delimiter to the text on its right
  // and the endsWith rows to the text on its left; the blank left over at the outer end is
  // dropped, so a lone "x" gives {"x"}.
  const Case cases[] = {
      {"splitOn", split::splitOn(str(".."), str("a..b...c....d..")), {"a", "b", ".c", "", "d", ""}},
      {"splitOn empty input", split::splitOn(str("x"), S()), {""}},
      {"splitOn lone delimiter", split::splitOn(str("x"), str("x")), {"", ""}},
      {"splitOn empty delimiter", split::splitOn(S(), str("abc")), {"", "a", "b", "c"}},
      {"sepBy", split::sepBy(str(","), str("a,b")), {"a", "b"}},
      {"unintercalate", split::unintercalate(str(", "), str("a, b")), {"a", "b"}},
      {"splitOneOf", split::splitOneOf(str(";.,"), str("foo,bar;baz.glurk")), {"foo", "bar", "baz", "glurk"}},
      {"splitOneOf none", split::splitOneOf(S(), str("a,b")), {"a,b"}},
      {"sepByOneOf", split::sepByOneOf(str(";"), str("a;b")), {"a", "b"}},
      {"endBy", split::endBy(str(";"), str("foo;bar;baz;")), {"foo", "bar", "baz"}},
      {"endBy unterminated", split::endBy(str(";"), str("foo;bar;baz")), {"foo", "bar", "baz"}},
      {"endBy lone", split::endBy(str(";"), str(";")), {""}},
      {"endByOneOf", split::endByOneOf(str(";,"), str("a;b,")), {"a", "b"}},
      {"wordsBy", split::wordsBy(isX, str("dogxxxcatxbirdxx")), {"dog", "cat", "bird"}},
      {"wordsBy only delimiters", split::wordsBy(isX, str("xxx")), {}},
      {"linesBy", split::linesBy(isX, str("dogxxxcatxbirdxx")), {"dog", "", "", "cat", "bird", ""}},
      {"startsWith",
       split::split(split::startsWith(str("ap")), str("apappleapapeapple")),
       {"ap", "apple", "ap", "ape", "apple"}},
      {"startsWithOneOf",
       split::split(split::startsWithOneOf(str("ACS")), str("ACamelCaseString")),
       {"A", "Camel", "Case", "String"}},
      {"endsWith",
       split::split(split::endsWith(str("ly")), str("happilyslowlygnarlylily")),
       {"happily", "slowly", "gnarly", "lily"}},
      {"endsWithOneOf",
       split::split(split::endsWithOneOf(str(".,?! ")), str("Hi, there!  How are you?")),
       {"Hi,", " ", "there!", " ", " ", "How ", "are ", "you?"}},
      {"condense oneOf",
       split::split(split::condense(split::oneOf(str("xyz"))), str("aazbxyzcxd")),
       {"aa", "z", "b", "xyz", "c", "x", "d"}},
      {"dropBlanks",
       split::split(split::dropBlanks(split::dropDelims(split::oneOf(str(":")))), str("::b:::a")),
       {"b", "a"}},
      {"last modifier decides",
       split::split(split::keepDelimsL(split::dropDelims(split::oneOf(str("x")))), str("axbxc")),
       {"a", "xb", "xc"}},
      {"oneOf lone", split::split(split::oneOf(str("x")), str("x")), {"", "x", ""}},
      {"startsWith lone", split::split(split::startsWith(str("x")), str("x")), {"x"}},
      {"endsWith lone", split::split(split::endsWith(str("x")), str("x")), {"x"}},
      {"startsWith pair", split::split(split::startsWith(str("x")), str("xx")), {"x", "x"}},
      {"endsWith pair", split::split(split::endsWith(str("x")), str("xx")), {"x", "x"}},
      {"startsWith empty", split::split(split::startsWith(str("x")), S()), {}},
      {"endsWithOneOf empty", split::split(split::endsWithOneOf(str("x")), S()), {}},
      {"wordsBy empty", split::wordsBy(isX, S()), {}},
      {"splitWhen empty", split::splitWhen(isX, S()), {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces(c.got), c.want) << c.name;

  // The elements need not be characters. -4 and -9 are delimiters of one element and are dropped,
  // while 0 is not below zero and stays in the last piece.
  auto nums = LazyList<int>::of({1, 3, -4, 5, 7, -9, 0, 2});
  auto neg = split::splitWhen([](int x) { return x < 0; }, nums);
  std::vector<std::vector<int>> got;
  for (const auto& p : neg) got.push_back(p.toVector());
  EXPECT_EQ(got, (std::vector<std::vector<int>>{{1, 3}, {5, 7}, {0, 2}}));
}

// The function is applied just for matching. 44 reads as a comma and cuts the list, but the pieces
// hold the original ints, not the converted characters.
TEST(SplitCombinators, MapSplitterSeesElementsThroughTheFunction) {
  auto byCode = split::mapSplitter<int>([](int n) { return C(n); }, split::dropDelims(split::oneOf(str(","))));
  std::vector<std::vector<int>> got;
  for (const auto& p : split::split(byCode, LazyList<int>::of({'a', ',', 'b'}))) got.push_back(p.toVector());
  EXPECT_EQ(got, (std::vector<std::vector<int>>{{'a'}, {'b'}}));
}

}  // namespace

namespace {

using Ints = std::vector<std::vector<int>>;
// Like pieces, for lists of ints: it walks everything, so an endless result needs take first.
Ints ints(const LazyList<LazyList<int>>& ps) {
  Ints out;
  for (const auto& p : ps) out.push_back(p.toVector());
  return out;
}
// Both bounds are included, and a greater than b gives an empty list.
LazyList<int> range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return LazyList<int>::fromVector(v);
}

TEST(SplitCounts, ChunksPlacesAndWindows) {
  struct Case {
    const char* name;
    LazyList<LazyList<int>> got;
    Ints want;
  };
  auto counts = [](std::initializer_list<int> c) { return LazyList<int>::of(c); };
  // The step function chop expects: it returns a piece together with the rest of the input.
  // drop(2) shortens the rest on each call, which is what brings chop to an end.
  auto twoAtATime = [](const LazyList<int>& l) { return std::pair{l.take(2).toVector(), l.drop(2)}; };
  // divvy takes a width and then a step, and leaves out a window that cannot be filled. For width
  // 5 and step 2 over 1 to 10, windows start at 1, 3 and 5; the one at 7 would have four elements
  // and is dropped. Width 0 still steps: over 1 to 5 it starts at 1, 3 and 5 and gives three empty
  // windows. splitPlaces stops when the input runs out, whereas splitPlacesBlanks gives an empty
  // piece for the count left over. A negative count gives an empty piece and consumes nothing.
  const Case cases[] = {
      {"chunksOf 3", split::chunksOf(3, range(1, 8)), {{1, 2, 3}, {4, 5, 6}, {7, 8}}},
      {"chunksOf empty", split::chunksOf(3, LazyList<int>()), {}},
      {"chunksOf 0 empty", split::chunksOf(0, LazyList<int>()), {}},
      {"splitEvery", split::splitEvery(4, range(1, 4)), {{1, 2, 3, 4}}},
      {"splitPlaces", split::splitPlaces(counts({2, 3, 4}), range(1, 20)), {{1, 2}, {3, 4, 5}, {6, 7, 8, 9}}},
      {"splitPlaces short", split::splitPlaces(counts({4, 9}), range(1, 10)), {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}}},
      {"splitPlaces extra count",
       split::splitPlaces(counts({4, 9, 3}), range(1, 10)),
       {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}}},
      {"splitPlacesBlanks",
       split::splitPlacesBlanks(counts({4, 9, 3}), range(1, 10)),
       {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}, {}}},
      {"splitPlaces negative", split::splitPlaces(counts({2, -1, 3}), range(1, 6)), {{1, 2}, {}, {3, 4, 5}}},
      {"divvy 5 5",
       split::divvy(5, 5, range(1, 20)),
       {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}, {16, 17, 18, 19, 20}}},
      {"divvy 5 2", split::divvy(5, 2, range(1, 10)), {{1, 2, 3, 4, 5}, {3, 4, 5, 6, 7}, {5, 6, 7, 8, 9}}},
      {"divvy 3 4", split::divvy(3, 4, range(1, 10)), {{1, 2, 3}, {5, 6, 7}}},
      {"divvy 0 2", split::divvy(0, 2, range(1, 5)), {{}, {}, {}}},
      {"divvy negative", split::divvy(-1, 1, range(1, 5)), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ints(c.got), c.want) << c.name;

  // The rest goes from {3, 4, 5} to {5} to empty. The last call finds one element where two were
  // wanted and returns that one.
  auto chopped = split::chop(twoAtATime, range(1, 5));
  EXPECT_EQ(chopped.toVector(), (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5}}));
  // Endless: empty pieces from a non-positive count, chunks and windows of an endless input.
  EXPECT_EQ(split::chunksOf(0, range(1, 3)).take(4).length(), 4u);
  auto nats = LazyList<int>::iterate([](int x) { return x + 1; }, 1);
  EXPECT_EQ(ints(split::chunksOf(2, nats).take(2)), (Ints{{1, 2}, {3, 4}}));
  // A step larger than the width skips elements: 3 lies between the two windows and appears in
  // neither.
  EXPECT_EQ(ints(split::divvy(2, 3, nats).take(2)), (Ints{{1, 2}, {4, 5}}));
  // A negative width gives no windows even when the input is endless, so walking the whole result
  // returns.
  EXPECT_EQ(ints(split::divvy(-2, 3, nats)), Ints{});
  // build hands the callback a cons and an empty list, and the callback assembles the result from
  // the right: 2 goes on nil first, then 1 on that.
  EXPECT_EQ(split::build<int>([](auto cons, LazyList<int> nil) { return cons(1, cons(2, nil)); }).toVector(),
            (std::vector<int>{1, 2}));
}

}  // namespace

namespace {

TEST(SplitCombinators, ContiguousSplitOnGivesTheLazyRoadsPieces) {
  // Includes both kinds of emptiness, in the delimiter and in the input, and delimiters that could
  // overlap: "aa" in "aaa" matches once and leaves "a".
  const std::pair<std::string, std::string> cases[] = {
      {"..", "a..b...c....d.."},
      {"x", ""},
      {"x", "x"},
      {"", "abc"},
      {"", ""},
      {",", "a,,b,"},
      {"aa", "aaa"},
      {"ab", "abab"},
  };
  for (const auto& [d, in] : cases) {
    std::vector<std::string> fast;
    // The spans point into the strings of the table, which outlive the loop, and the pieces are
    // copied into strings for the comparison.
    for (auto p : split::splitOn(std::span<const char>(d), std::span<const char>(in)))
      fast.emplace_back(p.begin(), p.end());
    EXPECT_EQ(fast, pieces(split::splitOn(str(d), str(in)))) << d << " / " << in;
  }
}

}  // namespace

namespace {

// splitOn has a road of its own; it must give the general engine's pieces, fields longer than
// its runs included, and stay lazy on endless input.
TEST(SplitOnRoad, GivesTheGeneralEnginesPieces) {
  const std::string longField(10000, 'a');
  // Rows where a match is begun and then fails matter most. In "xabcdeyabcdabcde" the second
  // "abcd" breaks off at its fifth element, and the search has to pick up the match that starts
  // right there: the fields are "x", "yabcd" and "". "xy" ends the input inside a possible "xyz"
  // and stays text. In the long field followed by 'b', the last 'a' belongs to the delimiter,
  // leaving 9999 elements and a blank.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {",", ""},
      {",", ","},
      {",", "a,b,,c,"},
      {"..", "a..b...c....d.."},
      {"aa", "aaaaa"},
      {"ab", "abab"},
      {"xyz", "xy"},
      {"xyz", "axyzxyzb"},
      {",", longField},
      {",", longField + ","},
      {",", "b," + longField + ",c"},
      {"ab", longField + "b"},
      {"abcde", "xabcdeyabcdabcde"},
  };
  for (const auto& [d, in] : cases) {
    // The same splitter spelled out with combinators serves as the reference, so no expected
    // pieces need writing down.
    const auto general = split::split(split::dropDelims(split::onSublist(str(d))), str(in));
    EXPECT_EQ(pieces(split::splitOn(str(d), str(in))), pieces(general)) << d << " / " << in.substr(0, 20);
    // The same over a type the library does not compile.
    const std::vector<int> di(d.begin(), d.end()), ii(in.begin(), in.end());
    const auto gi =
        split::split(split::dropDelims(split::onSublist(LazyList<int>::fromVector(di))), LazyList<int>::fromVector(ii));
    const auto oi = split::splitOn(LazyList<int>::fromVector(di), LazyList<int>::fromVector(ii));
    EXPECT_EQ(oi.map([](const LazyList<int>& p) { return p.toVector(); }).toVector(),
              gi.map([](const LazyList<int>& p) { return p.toVector(); }).toVector());
  }
}

TEST(SplitOnRoad, ElementsWithResourcesAreSplitToo) {
  using W = LazyList<std::string>;
  // Each element is a whole string, so "|" is a delimiter of one element, compared with ==. The
  // one at the end leaves a blank last field.
  const auto ps = split::splitOn(W::of({"|"}), W::of({"a", "|", "b", "c", "|"}));
  const auto got = ps.map([](const W& p) { return p.toVector(); }).toVector();
  EXPECT_EQ(got, (std::vector<std::vector<std::string>>{{"a"}, {"b", "c"}, {}}));
}

// An element that counts its live copies: what a walk over the pieces holds at most.
struct LiveElem {
  // Shared by all instances and changed by each constructor and the destructor, so tests compare
  // against a value read earlier rather than against zero.
  static inline int live = 0;
  char c;
  explicit LiveElem(char x) : c(x) { ++live; }
  // Declaring the copy constructor leaves the class without an implicit move constructor, so a
  // move is a copy too and the count stays equal to the number of objects in existence.
  LiveElem(const LiveElem& o) : c(o.c) { ++live; }
  ~LiveElem() { --live; }
  bool operator==(const LiveElem& o) const { return c == o.c; }
};

// Pieces walked and let go leave nothing behind, whether the walk steps by tails or is a
// range-for over the consuming walk: the input, made as it is walked and held by nobody else,
// goes too, so what is live stays within a few fields however long the input.
TEST(SplitOnRoad, ConsumedPiecesHoldOnlyWhatIsAhead) {
  using L = LazyList<LiveElem>;
  constexpr std::size_t kLength = 200'000;
  // A function rather than a list, so each call makes a fresh input that the test itself does not
  // hold on to. A named list would keep its cells alive through the walk.
  const auto input = [] {
    // Every ninth element is a comma, which makes fields of the eight letters 'a' to 'h'.
    return L::generate([](std::size_t i) { return LiveElem(i % 9 == 8 ? ',' : char('a' + i % 9)); }).take(kLength);
  };
  const L comma = L::of({LiveElem(',')});
  // Read after the delimiter is made, so the delimiter's own element belongs to the baseline.
  const int before = LiveElem::live;
  int most = 0;
  std::size_t pieces = 0, elems = 0;
  // Assigning the tail to ps gives up the handle on the piece just walked; with a second handle to
  // the front, the whole list would stay alive.
  for (auto ps = split::splitOn(comma, input()); !ps.isNil(); ps = ps.tail()) {
    most = std::max(most, LiveElem::live - before);
    ++pieces;
    elems += ps.head().length();
  }
  // 200000 / 9 is 22222 commas, hence 22223 fields, and 177778 elements that are not commas.
  EXPECT_EQ(pieces, kLength / 9 + 1);
  EXPECT_EQ(elems, kLength - kLength / 9);
  // Room for a few fields of eight elements. Keeping even one element for each piece would take
  // the count past 22000.
  EXPECT_LT(most, 64);

  most = 0;
  pieces = 0;
  for (const L& p : split::splitOn(comma, input()).consume()) {
    most = std::max(most, LiveElem::live - before);
    // The fields are eight long except the last, which gets what remains after the last comma:
    // 200000 % 9 is 2.
    EXPECT_EQ(p.length(), pieces < kLength / 9 ? 8u : kLength % 9);
    ++pieces;
  }
  EXPECT_EQ(pieces, kLength / 9 + 1);
  EXPECT_LT(most, 64);
  // Once the loop is over nothing at all may remain, which is stricter than the bound during the
  // walk.
  EXPECT_EQ(LiveElem::live, before);

  // An input the caller holds is held, and only that: the pieces still go.
  const L held = input();
  // Taken before the walk, while the held input has yet to make most of its elements. They come to
  // life as the pieces are walked and count towards the bound below.
  const int withInput = LiveElem::live;
  most = 0;
  for ([[maybe_unused]] const L& p : split::splitOn(comma, held).consume())
    most = std::max(most, LiveElem::live - withInput);
  // kLength allows for the input, which stays because held refers to it, and 64 for the pieces.
  // Pieces that also stayed would add nearly 178000 elements.
  EXPECT_LE(most, int(kLength) + 64);
}

TEST(SplitOnRoad, EndlessFieldsStreamAndDelimitersAreNotPassed) {
  // A field without end streams out a run at a time.
  const auto first = split::splitOn(str(","), S::repeat('a')).head();
  EXPECT_EQ(text(first.take(5)), "aaaaa");
  // Far enough in that the field has to be continued several times, and it must still read as one
  // unbroken list.
  EXPECT_EQ(first.drop(20000).head(), C('a'));
  // Endless input with delimiters: pieces keep coming.
  const auto cycle = S::iterate([](C c) { return c == ',' ? C('w') : C(','); }, 'w');
  EXPECT_EQ(pieces(split::splitOn(str(","), cycle).take(3)), (Pieces{"w", "w", "w"}));
  // What follows a delimiter is not evaluated until the next piece is asked for.
  int forced = 0;
  // The counter rises when the tail is evaluated, not when the list is put together. 'c' is ready
  // beforehand, but the comma that ends its field is in the tail.
  const auto counted = str("ab,c").append(S::LazyTail([&forced] {
    ++forced;
    return str(",d");
  }));
  const auto ps = split::splitOn(str(","), counted);
  EXPECT_EQ(text(ps.head()), "ab");
  // Reading the first field to its end stops at the comma and leaves the tail alone.
  EXPECT_EQ(forced, 0);
  EXPECT_EQ(pieces(ps), (Pieces{"ab", "c", "d"}));
  // One evaluation serves the rest of the walk, as the field "c" and the one after it come from
  // the same evaluated tail.
  EXPECT_EQ(forced, 1);
}

}  // namespace

namespace {

// An input produced on demand, as a reader hands it out: one part at a time (a part's cells all
// at once, as a line is read), counting the parts asked for; asking for part `limit` raises.
struct Producer {
  std::vector<std::string> parts;
  // The largest size_t, which no index reaches, so by default nothing raises.
  std::size_t limit = std::size_t(-1);
  // One more than the highest index asked for. Asking for the end of the input counts as well,
  // since a reader would have to wait to learn of it.
  std::size_t asked = 0;
};
// Gives the cells of part i, with a tail that asks for part i + 1 when it is forced.
S producedFrom(const std::shared_ptr<Producer>& p, std::size_t i) {
  // Recorded before the limit is checked, so a request that raises is counted too. max keeps the
  // furthest point reached.
  p->asked = std::max(p->asked, i + 1);
  if (i >= p->limit) base::error("read too far");
  if (i == p->parts.size()) return S();
  const std::string& part = p->parts[i];
  // The element function refers to the local part and is used while the list is being made. The
  // tail runs after this call has returned, so it holds its own copies of p and i, and the shared
  // pointer keeps the producer alive.
  return S::fromFunction(
      part.size(), [&](std::size_t j) { return C(part[j]); }, S::LazyTail([p, i] { return producedFrom(p, i + 1); }));
}
std::shared_ptr<Producer> producer(std::vector<std::string> parts, std::size_t limit = std::size_t(-1)) {
  return std::make_shared<Producer>(Producer{std::move(parts), limit});
}
// One part for each character, so that asked counts single elements.
std::vector<std::string> characters(std::string_view s) {
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}

struct LookAheadRow {
  std::string name;
  // Takes the input as an argument so that each check can pass a fresh producer, with its count
  // back at zero.
  std::function<LazyList<S>(const S&)> split;
  std::size_t width;  // the delimiter's elements
};

// Every shortcut and ready-made splitter, and every policy over a delimiter of one element and
// one of two.
std::vector<LookAheadRow> lookAheadRows() {
  const auto isDot = [](C c) { return c == '.'; };
  std::vector<LookAheadRow> rows = {
      {"splitOn", [](const S& x) { return split::splitOn(str(".."), x); }, 2},
      {"splitOn, one element", [](const S& x) { return split::splitOn(str("."), x); }, 1},
      {"sepBy", [](const S& x) { return split::sepBy(str(".."), x); }, 2},
      {"unintercalate", [](const S& x) { return split::unintercalate(str(".."), x); }, 2},
      {"splitOneOf", [](const S& x) { return split::splitOneOf(str(".;"), x); }, 1},
      {"sepByOneOf", [](const S& x) { return split::sepByOneOf(str(".;"), x); }, 1},
      {"splitWhen", [isDot](const S& x) { return split::splitWhen(isDot, x); }, 1},
      {"endBy", [](const S& x) { return split::endBy(str(".."), x); }, 2},
      {"endByOneOf", [](const S& x) { return split::endByOneOf(str(".;"), x); }, 1},
      {"wordsBy", [isDot](const S& x) { return split::wordsBy(isDot, x); }, 1},
      {"linesBy", [isDot](const S& x) { return split::linesBy(isDot, x); }, 1},
      {"oneOf", [](const S& x) { return split::split(split::oneOf(str(".;")), x); }, 1},
      {"onSublist", [](const S& x) { return split::split(split::onSublist(str("..")), x); }, 2},
      {"whenElt", [isDot](const S& x) { return split::split(split::whenElt<C>(isDot), x); }, 1},
      {"startsWith", [](const S& x) { return split::split(split::startsWith(str("..")), x); }, 2},
      {"startsWithOneOf", [](const S& x) { return split::split(split::startsWithOneOf(str(".;")), x); }, 1},
      {"endsWith", [](const S& x) { return split::split(split::endsWith(str("..")), x); }, 2},
      {"endsWithOneOf", [](const S& x) { return split::split(split::endsWithOneOf(str(".;")), x); }, 1},
      {"defaultSplitter", [](const S& x) { return split::split(split::defaultSplitter<C>(), x); }, 1},
  };
  // Takes just the delimiter from each ready-made splitter and sets all four policies anew, which
  // gives 48 rows for each of the two delimiters.
  for (const auto& [what, d] : {std::pair{"one of", split::oneOf(str(".")).delimiter},
                                std::pair{"two dots", split::onSublist(str("..")).delimiter}})
    for (auto dp : {Drop, Keep, KeepLeft, KeepRight})
      for (auto cp : {Condense, DropBlankFields, KeepBlankFields})
        for (auto init : {DropBlank, KeepBlank})
          for (auto fin : {DropBlank, KeepBlank}) {
            const Sp s{d, dp, cp, init, fin};
            // The splitter is captured by value because the row outlives the loop. The width is
            // the number of predicates: 1 for "one of" and 2 for the two dots.
            rows.push_back({std::string(what) + " " + std::string(split::policyName(dp)) + " " +
                                std::string(split::policyName(cp)) + " " + std::string(split::policyName(init)) + " " +
                                std::string(split::policyName(fin)),
                            [s](const S& x) { return split::split(s, x); }, d.predicates.size()});
          }
  return rows;
}

// A field's first element is handed out once the delimiter's width of input has been looked at:
// what lies further has not been computed, and raises when it is.
TEST(SplitLookAhead, FirstElementNeedsNoMoreThanTheDelimitersWidth) {
  for (const auto& row : lookAheadRows())
    for (const char* in : {"a", "ab", "a.", "a..", "a.a", "a;.", "ab..c", "a...", "a.b."}) {
      // With the limit at the width, asking for one element more raises. For width 2 and "a..",
      // the 'a' and the first dot may be read but not the second dot.
      const auto p = producer(characters(in), row.width);
      try {
        // Inside the try because setting up the split may already read input.
        const LazyList<S> ps = row.split(producedFrom(p, 0));
        ASSERT_FALSE(ps.isNil()) << row.name << " / " << in;
        ASSERT_FALSE(ps.head().isNil()) << row.name << " / " << in;
        EXPECT_EQ(ps.head().head(), C('a')) << row.name << " / " << in;
      } catch (const base::ErrorCall&) {
        // Records the failure and goes on, so one splitter that reads too far does not hide the
        // results of the rows after it.
        ADD_FAILURE() << row.name << " / " << in << ": read past the delimiter's width";
      }
      EXPECT_LE(p->asked, row.width) << row.name << " / " << in;
    }
}

// Input that arrives a line at a time, as from a terminal: a piece that the lines read so far
// decide is handed out whole without asking for another line, which would wait for the user.
TEST(SplitLookAhead, LinesReadAsTheyArrive) {
  const auto isNewline = [](C c) { return c == '\n'; };
  struct Case {
    const char* name;
    std::function<LazyList<S>(const S&)> split;
    std::vector<std::string> lines;
    std::string first;  // the first piece, decided by the first line
    bool whole;         // and ended by it
  };
  // The rows marked false have a delimiter of two newlines: after "one\n" it is open whether the
  // newline is text or half a delimiter, so the text before it is certain but the end of the piece
  // is not. For startsWith the newline already belongs to the second piece, so the first is just
  // "one".
  const Case cases[] = {
      {"splitOn", [](const S& x) { return split::splitOn(str("\n"), x); }, {"one\n", "two\n"}, "one", true},
      {"splitOn, two elements",
       [](const S& x) { return split::splitOn(str("\r\n"), x); },
       {"one\r\n", "two\r\n"},
       "one",
       true},
      // A paragraph: its first line's text is handed out before the paragraph ends (whether its
      // newline ends the paragraph waits for the next line).
      {"splitOn, paragraphs",
       [](const S& x) { return split::splitOn(str("\n\n"), x); },
       {"one\n", "two\n", "\n"},
       "one",
       false},
      {"endBy", [](const S& x) { return split::endBy(str("\n"), x); }, {"one\n", "two\n"}, "one", true},
      {"endBy, paragraphs",
       [](const S& x) { return split::endBy(str("\n\n"), x); },
       {"one\n", "two\n", "\n"},
       "one",
       false},
      {"linesBy", [isNewline](const S& x) { return split::linesBy(isNewline, x); }, {"one\n", "two\n"}, "one", true},
      {"wordsBy", [isNewline](const S& x) { return split::wordsBy(isNewline, x); }, {"one\n", "two\n"}, "one", true},
      {"splitWhen",
       [isNewline](const S& x) { return split::splitWhen(isNewline, x); },
       {"one\n", "two\n"},
       "one",
       true},
      {"endsWith",
       [](const S& x) { return split::split(split::endsWith(str("\n")), x); },
       {"one\n", "two\n"},
       "one\n",
       true},
      {"startsWith",
       [](const S& x) { return split::split(split::startsWith(str("\n")), x); },
       {"one\n", "two\n"},
       "one",
       true},
      {"onSublist, paragraphs",
       [](const S& x) { return split::split(split::onSublist(str("\n\n")), x); },
       {"one\n", "two\n", "\n"},
       "one",
       false},
  };
  for (const auto& c : cases) {
    const auto p = producer(c.lines);
    const LazyList<S> ps = c.split(producedFrom(p, 0));
    std::string got;
    // Steps through the piece by pointer, so that nothing beyond the element being looked at is
    // forced.
    for (const S* q = &ps.head(); !q->isNil();) {
      got.push_back(char(q->head()));
      // Leaves before asking for the next tail. In the paragraph rows that tail depends on the
      // second line, and forcing it would raise the count checked below.
      if (got.size() == c.first.size()) break;
      q = &q->tail();
    }
    EXPECT_EQ(got, c.first) << c.name;
    // Walking the piece to its end is allowed just where the first line settles that end.
    if (c.whole) {
      EXPECT_EQ(text(ps.head()), c.first) << c.name;
    }
    // Checked after the walks, so it covers setting up the split, reading the text and, for whole
    // pieces, finding the end.
    EXPECT_EQ(p->asked, 1u) << c.name;
  }
}

}  // namespace
