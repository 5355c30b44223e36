/*
 * Checks how a ShortText appears to generic code: as a data type with one constructor over its
 * characters, as a syntax tree that rebuilds it, and as a printf argument. In each role the text
 * has to act like the UTF-32 string of its characters, not like its UTF-8 bytes.
 */
#include "packlet/data.hpp"

#include <gtest/gtest.h>

namespace packlet {
namespace {

TEST(ShortTextData, OneConstructorOverTheCharacters) {
  const ShortText t = fromString(U"h\u00E9");
  EXPECT_EQ(ShortTextData::toConstr(t).name, "fromString");
  EXPECT_EQ(ShortTextData::toConstr(t).fixity, base::data::Fixity::Prefix);
  EXPECT_TRUE(ShortTextData::toConstr(t).fieldNames.empty());
  EXPECT_EQ(ShortTextData::dataTypeOf(t).name, "Data.Text.Short");
  EXPECT_EQ(shortTextDataType().constructors.size(), 1u);
  EXPECT_EQ(ShortTextData::gmapQ([](const auto& c) { return c; }, t), (std::vector<std::u32string>{U"h\u00E9"}));
  EXPECT_EQ(ShortTextData::gmapT([](const std::u32string& s) { return s + U"!"; }, t), fromString(U"h\u00E9!"));
  // The constructor has a single field, so index 1 is already out of range.
  EXPECT_THROW(ShortTextData::gmapQi(
                   1, [](const auto& c) { return c; }, t),
               base::ErrorCall);
  // The second constructor of a foreign type has no counterpart here, and gunfold must refuse it.
  const base::data::AlgebraicType other("Other", {{"A"}, {"B"}});
  EXPECT_THROW(ShortTextData::gunfold([](auto f) { return f; }, [](auto f) { return f; }, other.constr(2)),
               base::ErrorCall);
}

}  // namespace
}  // namespace packlet

namespace packlet {
namespace {

TEST(LiftShortText, FromStringOfTheCharacters) {
  using namespace base::syntax;
  const ExpP e = base::syntax::lift(fromString(U"h\u00E9")).run();
  const ExpP want =
      appE(varE(mkNameG_v("packlet", "Data.Text.Short.Internal", "fromString")), litE(StringL{U"h\u00E9"}));
  // Compares the trees themselves; the two pointers differ.
  EXPECT_EQ(*e, *want);
}

}  // namespace
}  // namespace packlet

#include "packlet/printf.hpp"

namespace packlet {
namespace {

TEST(ShortTextPrintf, FormatsAsItsCharacters) {
  base::FieldFormat f;
  f.fmtChar = U's';
  f.fmtWidth = 6;
  f.fmtPrecision = 3;
  f.fmtAdjust = base::FormatAdjustment::LeftAdjust;
  // Precision 3 counts characters, keeping three although they take four bytes, and width 6 then
  // adds three spaces on the right.
  EXPECT_EQ(base::formatArg(fromString(U"h\u00E9llo"), f), U"h\u00E9l   ");
  EXPECT_EQ(base::formatArg(fromString(U"h\u00E9llo"), f), base::formatArg(std::u32string(U"h\u00E9llo"), f));
  f.fmtChar = U'x';
  EXPECT_THROW(base::formatArg(fromString(U"a"), f), base::ErrorCall);
  // Parsing takes the s and hands back the rest of the format.
  EXPECT_EQ(base::parseFormat(fromString(U"a"), U"s%d").fpRest, U"%d");
  EXPECT_THROW(base::parseFormat(fromString(U"a"), U""), base::ErrorCall);
}

}  // namespace
}  // namespace packlet
