/*
 * Exercises the header tree: titles at the leaves, separators on the groups, and nodes without
 * titles. The tests share one sample tree, and most compare its flattening, written as a short
 * string, before and after pairing, mapping or traversal. A change in the order of titles or in
 * the place of a separator therefore shows up as a changed string. The last test nests groups
 * deeply enough that work recursing once per level would be at risk.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "gridset/header.hpp"
#include "gridset/line_style.hpp"

namespace {
using namespace gridset;
using StrIntHeader = HeaderSpec<std::string, int>;

// outer[ inner[1, 2], none, inner[3] ], with a right-placed title for 2.
StrIntHeader sampleHeader() {
  const HeaderColSpec right{gridset::right, std::nullopt};
  return groupH<std::string, int>(
      "outer", {groupH<std::string, int>(
                    "inner", {headerH<std::string, int>(defHeaderColSpec(), 1), headerH<std::string, int>(right, 2)}),
                noneSepH<std::string, int>("none"),
                groupH<std::string, int>("inner2", {headerH<std::string, int>(defHeaderColSpec(), 3)})});
}

// The flattening written as text: separators in angle brackets, contents as they are.
template <class T>
std::string flat(const HeaderSpec<std::string, T>& h) {
  std::string out;
  for (const auto& e : flattenHeader(h)) {
    if (e.isLeft())
      out += "<" + e.left() + ">";
    else if constexpr (std::is_same_v<T, int>)
      out += std::to_string(e.right());
    else
      out += "(" + e.right().first + "," + std::to_string(e.right().second) + ")";
  }
  return out;
}

TEST(HeaderSpecs, FlatteningAndPairing) {
  // A group puts its separator between neighbouring children, not around them. The title-less
  // middle child of "outer" adds no content but still counts as a child, hence "<outer>" twice in
  // a row.
  EXPECT_EQ(flat(sampleHeader()), "1<inner>2<outer><outer>3");
  EXPECT_EQ(flat(noneSepH<std::string, int>("x")), "");
  EXPECT_EQ(flat(groupH<std::string, int>("x", {})), "");
  // A single child has no neighbour, so the separator "x" does not appear.
  EXPECT_EQ(flat(groupH<std::string, int>("x", {headerH<std::string, int>(defHeaderColSpec(), 4)})), "4");
  struct Case {
    std::vector<std::string> xs;
    const char* flat;
  };
  // Strings are handed to the titles from left to right. When they run out, the default "d" fills
  // the rest, as in (d,3); a surplus string such as "e" is ignored.
  const std::vector<Case> cases = {
      {{"a", "b"}, "(a,1)<inner>(b,2)<outer><outer>(d,3)"},
      {{"a", "b", "c", "e"}, "(a,1)<inner>(b,2)<outer><outer>(c,3)"},
      {{}, "(d,1)<inner>(d,2)<outer><outer>(d,3)"},
  };
  for (const auto& c : cases) EXPECT_EQ(flat(zipHeader(std::string("d"), c.xs, sampleHeader())), c.flat);
  // The placement of each title stays with it.
  const auto zipped = headerContents(zipHeader(std::string("d"), {}, sampleHeader()));
  ASSERT_EQ(zipped.size(), 3U);
  EXPECT_EQ(zipped[1].first.position, right);
  const auto none = defHeaderSpec<LineStyle, int>();
  // Alternative 2 of the node variant is the one without titles. The index is asserted first
  // because std::get would throw on another alternative.
  ASSERT_EQ(none.node().index(), 2U);
  EXPECT_EQ(std::get<2>(none.node()).sep, presetval::def<LineStyle>());
}

TEST(HeaderSpecs, MappingKeepsTheTree) {
  // The contents change type and back: 1, 2, 3 become "*", "**", "***", and their lengths times
  // ten give 10, 20, 30. The separators must survive both steps.
  const auto shown = base::fmap([](int x) { return std::string(x, '*'); }, sampleHeader());
  EXPECT_EQ(flat(base::fmap([](const std::string& s) { return static_cast<int>(s.size()) * 10; }, shown)),
            "10<inner>20<outer><outer>30");
  EXPECT_EQ(headerContents(shown)[1].first.position, right);
  EXPECT_EQ(flat(bimap([](const std::string& s) { return s + "!"; }, [](int x) { return x + 1; }, sampleHeader())),
            "2<inner!>3<outer!><outer!>4");
  EXPECT_EQ(flat(first([](const std::string& s) { return s.substr(0, 1); }, sampleHeader())), "1<i>2<o><o>3");
  EXPECT_EQ(flat(second([](int x) { return -x; }, sampleHeader())), "-1<inner>-2<outer><outer>-3");
  // A NoneHS keeps its own separator through the mapping of separators.
  EXPECT_EQ(
      std::get<2>(first([](const std::string& s) { return s.size(); }, noneSepH<std::string, int>("abc")).node()).sep,
      3U);
}

TEST(HeaderSpecs, FoldsAndTraversal) {
  EXPECT_EQ(base::toList(sampleHeader()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(base::length(sampleHeader()), 3U);
  EXPECT_EQ(base::sum(sampleHeader()), 6);
  EXPECT_EQ(base::maximum(sampleHeader()), 3);
  // A right fold starts from "." and prepends, so 3 is handled first and the titles still read
  // from left to right.
  EXPECT_EQ(
      base::foldr([](int x, std::string acc) { return std::to_string(x) + acc; }, std::string("."), sampleHeader()),
      "123.");
  // Built from a title-less node and an empty group, so it is a non-trivial tree that still holds
  // no contents.
  const StrIntHeader empty =
      groupH<std::string, int>("x", {noneSepH<std::string, int>("y"), groupH<std::string, int>("z", {})});
  EXPECT_TRUE(base::null(empty));
  EXPECT_EQ(base::length(empty), 0U);
  try {
    (void)base::maximum(empty);
    ADD_FAILURE();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "maximum: empty structure");
  }
  std::vector<int> seen;
  // Records its calls, so the test can check the order of visits as well as the result.
  const auto positive = [&](int x) -> std::optional<int> {
    seen.push_back(x);
    return x > 0 ? std::optional<int>(x * 2) : std::nullopt;
  };
  const auto doubled = base::traverse(positive, sampleHeader());
  ASSERT_TRUE(doubled);
  EXPECT_EQ(flat(*doubled), "2<inner>4<outer><outer>6");
  // This must stay ahead of the next traversal, which uses the same function and appends to seen.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // Subtracting 2 gives -1, 0 and 1; one rejected title is enough to make the whole result empty.
  EXPECT_FALSE(base::traverse(positive, second([](int x) { return x - 2; }, sampleHeader())));
  // With no titles the function has nothing to reject, so the traversal succeeds and keeps the
  // separator. The optional wrapper is named explicitly here.
  const auto none = base::traverse<base::OptionalF>(positive, noneSepH<std::string, int>("n"));
  ASSERT_TRUE(none);
  EXPECT_EQ(std::get<2>(none->node()).sep, "n");
}

// Wraps one title in 100000 groups. Mapping, listing, flattening and also destroying the trees at
// the end of the test must cope with that depth, so none of them may use a stack frame per level.
TEST(HeaderSpecs, DeepGroupsNeedNoCallStack) {
  StrIntHeader h = headerH<std::string, int>(defHeaderColSpec(), 1);
  for (int i = 0; i < 100000; ++i) {
    std::vector<StrIntHeader> one;
    // Moving h into the vector hands the tree built so far to the new group; h is assigned again
    // on the next line, before it is read.
    one.push_back(std::move(h));
    h = groupH<std::string, int>("g", std::move(one));
  }
  const StrIntHeader copy = h;  // shared, not copied
  EXPECT_EQ(base::toList(base::fmap([](int x) { return x + 1; }, copy)), std::vector<int>{2});
  // Each group has one child, so no separators are added and only the title is left.
  EXPECT_EQ(flattenHeader(h).size(), 1U);
}

}  // namespace
