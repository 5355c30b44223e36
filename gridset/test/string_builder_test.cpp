/*
 * Runs one set of checks over five output types for building strings, one of them a minimal type
 * defined here, and then tests the widths, combination and text forms of alignment info. Results
 * of the different types are turned into UTF-32 before comparison, so one set of expectations
 * serves for all five. The type defined here supplies just four operations, which makes the checks
 * depend on the inherited defaults for the rest.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/exception.hpp"
#include "base/semigroup.hpp"
#include "gridset/align_info.hpp"
#include "gridset/string_builder.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::showAt;

// An output type that only offers the required slots, to exercise the defaults.
struct Plain {
  std::u32string s;
};
}  // namespace

// The specialisation has to stand outside the unnamed namespace, in one that encloses gridset, and
// before its first use; that is why the unnamed namespace is closed and reopened around it.
template <>
struct gridset::StringBuilderOps<Plain> : gridset::StringBuilderDefaults<Plain> {
  static Plain mempty() { return {}; }
  static void append(Plain& acc, const Plain& x) { acc.s += x.s; }
  static Plain stringB(std::u32string_view s) { return {std::u32string(s)}; }
  static Plain charB(char32_t c) { return {std::u32string(1, c)}; }
};

namespace {

// Only the branch for B is compiled, which matters because the types do not share these member
// functions.
template <class B>
std::u32string chars(const B& b) {
  if constexpr (std::is_same_v<B, base::Text>)
    return b.unpack();
  else if constexpr (std::is_same_v<B, base::TextBuilder>)
    return base::Text(b.utf8()).unpack();
  else if constexpr (std::is_same_v<B, Plain>)
    return b.s;
  else if constexpr (std::is_same_v<B, Endo>)
    return b.appEndo();
  else
    return b;
}

template <class B>
void checkBuilder(bool keepsSurrogates) {
  EXPECT_EQ(chars(replicateCharB<B>(0, U'x')), U"");
  EXPECT_EQ(chars(replicateCharB<B>(-4, U'x')), U"");
  EXPECT_EQ(chars(spacesB<B>(3)), U"   ");
  EXPECT_EQ(chars(remSpacesBPrime<B>(10, 4)), U"      ");
  EXPECT_EQ(chars(remSpacesBPrime<B>(4, 10)), U"");
  // Subtracting 1 from the smallest 64-bit value would overflow, so this asks for an answer
  // without that wraparound: no spaces.
  EXPECT_EQ(chars(remSpacesBPrime<B>(std::numeric_limits<std::int64_t>::min(), 1)), U"");
  B acc = stringB<B>(U"ab");
  appendB(acc, charB<B>(U'c'));
  appendB(acc, textB<B>(base::Text("d\u4e2d")));
  EXPECT_EQ(chars(acc), U"abcd\u4e2d");
  // A surrogate cannot be written as a universal character name, so it is given by number. The
  // base::Text and base::TextBuilder outputs put U+FFFD in its place, one for one; the other three
  // keep it.
  const std::u32string sur(2, char32_t{0xD800});
  EXPECT_EQ(chars(replicateCharB<B>(2, 0xD800)), keepsSurrogates ? sur : std::u32string(2, char32_t{0xFFFD}));
}

TEST(StringBuilders, EveryOutputType) {
  checkBuilder<base::String>(true);
  checkBuilder<base::Text>(false);
  checkBuilder<base::TextBuilder>(false);
  checkBuilder<Plain>(true);
  checkBuilder<Endo>(true);
  // The builder acts as a function that puts its text in front of what it is given, so "ab"
  // precedes "cd".
  EXPECT_EQ(stringB<Endo>(U"ab").appEndo(U"cd"), U"abcd");
}

TEST(AlignInfos, CombinationWidthAndTextForms) {
  EXPECT_EQ(base::mconcat(std::vector<AlignInfo>{}), AlignInfo{});
  EXPECT_EQ(widthAI(AlignInfo{}), 0);
  // The two sides combine separately by taking the larger: left 2 from 2 and 1, right 3 because
  // one operand has no right part.
  const AlignInfo c = base::sappend(AlignInfo{2, std::nullopt}, AlignInfo{1, 3});
  EXPECT_EQ(c, (AlignInfo{2, 3}));
  // The width is 2 + 1 + 3: the extra 1 is counted when a right part exists. That is why {0, 0}
  // below has width 1 but the default has width 0.
  EXPECT_EQ(widthAI(c), 6);
  EXPECT_EQ(combineAI({0, 1}, {0, 4}).rightWidth, 4);
  EXPECT_FALSE(combineAI({0, std::nullopt}, {5, std::nullopt}).rightWidth.has_value());
  EXPECT_EQ(widthAI(AlignInfo{0, 0}), 1);
  // Combining a value with itself changes nothing, so the multiplier does not matter as long as it
  // is positive.
  EXPECT_EQ(base::stimes(3, AlignInfo{1, 2}), (AlignInfo{1, 2}));
  for (int n : {0, -1}) {
    try {
      (void)base::stimes(n, AlignInfo{1, 2});
      ADD_FAILURE() << n;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "stimes: positive multiplier expected");
    }
  }
  EXPECT_EQ(showAI(AlignInfo{4, std::nullopt}), "AlignInfo 4 Nothing");
  // showAI leaves a negative left width bare, while base::show puts it in parentheses.
  EXPECT_EQ(showAI(AlignInfo{-4, -2}), "AlignInfo -4 (Just (-2))");
  EXPECT_EQ(showAt(11, AlignInfo{4, std::nullopt}), "(AlignInfo 4 Nothing)");
  EXPECT_EQ(base::show(AlignInfo{-4, 2}), "AlignInfo (-4) (Just 2)");
  EXPECT_NE((AlignInfo{1, std::nullopt}), (AlignInfo{1, 0}));
}

}  // namespace
