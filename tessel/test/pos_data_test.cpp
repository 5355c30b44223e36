/*
 * Exercises the reflection interface of SourcePos: descriptions of its type and constructor,
 * queries over its children, and transformations that build a new position. The children come in
 * the order name, line, column, so a function passed in has to accept both a SourceName and an
 * int64_t.
 */
#include <gtest/gtest.h>

#include "base/exception.hpp"
#include "support.hpp"
#include "tessel/pos_data.hpp"

using namespace tessel_test;
using tessel::SourcePosData;

namespace {
// The prefix on the name shows which overload handled a child.
struct Describe {
  std::string operator()(const SourceName& n) const { return "name " + base::toUtf8(n); }
  std::string operator()(std::int64_t v) const { return std::to_string(v); }
};
struct Bump {
  SourceName operator()(const SourceName& n) const { return n + U"'"; }
  std::int64_t operator()(std::int64_t v) const { return v + 10; }
};
}  // namespace

TEST(SourcePosReflection, DescriptionsAndChildren) {
  const SourcePos pos = newPos(U"main.txt", 3, 7);
  const auto& c = SourcePosData::toConstr(pos);
  EXPECT_EQ(base::data::showConstr(c), "SourcePos");
  EXPECT_EQ(base::data::constrIndex(c), 1);
  EXPECT_TRUE(c.fieldNames.empty());
  EXPECT_EQ(c.fixity, base::data::Fixity::Prefix);
  EXPECT_EQ(base::data::dataTypeName(SourcePosData::dataTypeOf(pos)), "Text.Tessel.Pos.SourcePos");
  EXPECT_EQ(base::data::dataTypeConstrs(SourcePosData::dataTypeOf(pos)).size(), 1u);
  EXPECT_EQ(base::showTypeable(0, SourcePosData::typeRep()), "SourcePos");
  EXPECT_EQ(SourcePosData::typeRep(), base::someTypeRep<SourcePos>());
  EXPECT_FALSE(SourcePosData::dataCast1().has_value());
  EXPECT_FALSE(SourcePosData::dataCast2().has_value());

  EXPECT_EQ(SourcePosData::gmapQ(Describe{}, pos), (std::vector<std::string>{"name main.txt", "3", "7"}));
  EXPECT_EQ(SourcePosData::gmapQi(0, Describe{}, pos), "name main.txt");
  EXPECT_EQ(SourcePosData::gmapQi(2, Describe{}, pos), "7");
  // Children are numbered from 0 to 2, so 3 is the first index out of range.
  EXPECT_THROW(SourcePosData::gmapQi(3, Describe{}, pos), base::ErrorCall);
  EXPECT_EQ(SourcePosData::gmapT(Bump{}, pos), newPos(U"main.txt'", 13, 17));
  // The step feeds one child at a time to the partly applied constructor and the seed returns the
  // constructor unchanged, so the fold rebuilds an equal position.
  auto rebuilt = SourcePosData::gfoldl([](auto f, const auto& x) { return f(x); }, [](auto ctor) { return ctor; }, pos);
  EXPECT_EQ(rebuilt, pos);
  // Only the first child on which the transformation succeeds changes.
  auto linesOnly = [](const auto& x) {
    // An empty optional means failure, so the name is left as it is.
    if constexpr (std::is_same_v<std::decay_t<decltype(x)>, SourceName>) {
      return std::optional<SourceName>();
    } else {
      return std::optional<std::int64_t>(x + 1);
    }
  };
  EXPECT_EQ(SourcePosData::gmapMo(linesOnly, pos), newPos(U"main.txt", 4, 7));
  // gmapMp does not stop at the first success, so both the line and the column grow by one.
  EXPECT_EQ(SourcePosData::gmapMp(linesOnly, pos), newPos(U"main.txt", 4, 8));
}
