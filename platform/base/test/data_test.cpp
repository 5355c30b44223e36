/*
 * Exercises generic folds, queries and rewrites on a three-field record. PointData supplies the
 * children, the rebuilding function and the constructor description, and RecordData derives the
 * generic operations from them. The function objects below act on the children by type, so results
 * show which fields were visited and in what order. Effectful maps are run with optional and with
 * vector to separate failure from multiple choices.
 */
#include "base/data.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"

namespace {
using namespace base::data;

struct DataPoint {
  std::string label;
  int x = 0;
  long y = 0;
  friend bool operator==(const DataPoint&, const DataPoint&) = default;
};

const AlgebraicType& pointType() {
  // A function-local static gives the description one address for the whole run, which the pointer
  // comparison on the constructor list relies on.
  static const AlgebraicType t("Geometry.Point", {{"Point", {"label", "x", "y"}}});
  return t;
}
struct PointData {
  using Value = DataPoint;
  // The order here must match build's parameters and the field names in pointType, since children
  // are handed back by position.
  static auto children(const DataPoint& p) { return std::tuple(p.label, p.x, p.y); }
  static DataPoint build(std::string l, int x, long y) { return DataPoint{std::move(l), x, y}; }
  static const Constr& constr() { return pointType().constr(); }
};
using D = RecordData<PointData>;

// A query or transformation over every child type: numbers are doubled, text is doubled up.
struct Twice {
  std::string operator()(const std::string& s) const { return s + s; }
  int operator()(int v) const { return 2 * v; }
  long operator()(long v) const { return 2 * v; }
};
struct Describe {
  // For a string this non-template overload is preferred to the template, so std::to_string is
  // instantiated for the numbers only.
  std::string operator()(const std::string& s) const { return "s:" + s; }
  template <class N>
  std::string operator()(N v) const {
    return "n:" + std::to_string(v);
  }
};

const DataPoint p{"p", 3, 4};
}  // namespace

BASE_TYPEABLE(DataPoint, "geometry", "Geometry", "Point")

TEST(DataDescriptions, ConstructorAndTypePointAtEachOther) {
  const Constr& c = D::toConstr(p);
  EXPECT_EQ(showConstr(c), "Point");
  EXPECT_EQ(constrIndex(c), 1);
  EXPECT_EQ(c.fieldNames, (std::vector<std::string>{"label", "x", "y"}));
  EXPECT_EQ(dataTypeName(D::dataTypeOf(p)), "Geometry.Point");
  EXPECT_EQ(D::dataTypeOf(p).rep, DataRep::AlgRep);
  ASSERT_EQ(dataTypeConstrs(D::dataTypeOf(p)).size(), 1u);
  // Compares addresses, not contents: the type must list the very constructor that toConstr
  // returned.
  EXPECT_EQ(dataTypeConstrs(D::dataTypeOf(p))[0], &c);
  // With a null last member the constructor belongs to no data type, so asking for its index
  // raises ErrorCall.
  const Constr literal{"3", {}, Fixity::Prefix, std::nullopt, nullptr};
  EXPECT_THROW(constrIndex(literal), base::ErrorCall);
  EXPECT_EQ(base::showTypeable(0, D::typeRep()), "Point");
  EXPECT_EQ(D::typeRep(), base::someTypeRep<DataPoint>());
  EXPECT_FALSE(D::typeRep() == base::someTypeRep<std::int64_t>());
  EXPECT_FALSE(D::dataCast1().has_value());
  EXPECT_FALSE(D::dataCast2().has_value());
}

TEST(DataRecord, FoldsAndMapsVisitChildrenInOrder) {
  // gfoldl with the identity combination rebuilds the record through the curried constructor.
  auto rebuilt = D::gfoldl([](auto f, const auto& c) { return f(c); }, [](auto ctor) { return ctor; }, p);
  EXPECT_EQ(rebuilt, p);
  std::vector<std::string> order;
  auto rebuilt2 = D::gunfold(
      [&](auto f) {
        // Runs once per constructor argument. The argument type is deduced from the curried
        // function, and a value-initialised one is passed, giving an empty string and two zeros.
        order.push_back("k");
        using Arg = typename decltype(std::function(f))::argument_type;
        return f(Arg{});
      },
      [](auto ctor) { return ctor; }, D::toConstr(p));
  EXPECT_EQ(rebuilt2, (DataPoint{"", 0, 0}));
  EXPECT_EQ(order.size(), 3u);

  EXPECT_EQ(D::gmapT(Twice{}, p), (DataPoint{"pp", 6, 8}));
  EXPECT_EQ(D::gmapQ(Describe{}, p), (std::vector<std::string>{"s:p", "n:3", "n:4"}));
  auto join = [](std::string a, std::string b) { return "(" + a + "," + b + ")"; };
  // The left fold starts with z beside the first child; the right fold below puts z beside the
  // last.
  EXPECT_EQ(D::gmapQl(join, std::string("z"), Describe{}, p), "(((z,s:p),n:3),n:4)");
  EXPECT_EQ(D::gmapQr(join, std::string("z"), Describe{}, p), "(s:p,(n:3,(n:4,z)))");
  EXPECT_EQ(D::gmapQi(1, Describe{}, p), "n:3");
  EXPECT_EQ(D::gmapQi(2, Describe{}, p), "n:4");
  // Valid indices are 0 to 2, so these sit just outside either end.
  for (int bad : {-1, 3}) {
    try {
      D::gmapQi(bad, Describe{}, p);
      ADD_FAILURE() << bad;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "Maybe.fromJust: Nothing");
    }
  }
}

namespace {
// Succeeds on numbers only (doubling them); fails on text.
struct NumbersOnly {
  std::optional<std::string> operator()(const std::string&) const { return std::nullopt; }
  template <class N>
  std::optional<N> operator()(N v) const {
    return 2 * v;
  }
};
// Succeeds on text only.
struct TextOnly {
  std::optional<std::string> operator()(const std::string& s) const { return s + "!"; }
  // Returning an empty optional of the child's own type lets the generic map call this on numbers
  // too.
  template <class N>
  std::optional<N> operator()(N) const {
    return std::nullopt;
  }
};
struct Never {
  template <class C>
  std::optional<C> operator()(const C&) const {
    return std::nullopt;
  }
};
}  // namespace

TEST(DataRecord, EffectfulMaps) {
  EXPECT_EQ(D::gmapM([](const auto& c) { return std::optional(Twice{}(c)); }, p), (DataPoint{"pp", 6, 8}));
  EXPECT_EQ(D::gmapM(NumbersOnly{}, p), std::nullopt);  // one failing child fails the whole

  EXPECT_EQ(D::gmapMp(NumbersOnly{}, p), (DataPoint{"p", 6, 8}));  // every child where f succeeds
  // The label fails, x succeeds and becomes 6, and y stays 4 although doubling it would succeed.
  EXPECT_EQ(D::gmapMo(NumbersOnly{}, p), (DataPoint{"p", 6, 4}));  // only the first such child
  EXPECT_EQ(D::gmapMp(TextOnly{}, p), (DataPoint{"p!", 3, 4}));
  // When no child succeeds the result is empty, not an unchanged copy of the record.
  EXPECT_EQ(D::gmapMp(Never{}, p), std::nullopt);
  EXPECT_EQ(D::gmapMo(Never{}, p), std::nullopt);

  // In the list computation every choice shows: changed before kept, failures dropped.
  auto both = [](const auto& c) { return std::vector{Twice{}(c)}; };
  // One record per changed position, in field order; the record with nothing changed is absent.
  EXPECT_EQ(D::gmapMo(both, p), (std::vector<DataPoint>{{"pp", 3, 4}, {"p", 6, 4}, {"p", 3, 8}}));
  // Three children, each changed or kept, give 2 * 2 * 2 = 8 combinations, less the one that
  // changes nothing.
  EXPECT_EQ(D::gmapMp(both, p).size(), 7u);  // every non-empty subset of the three children
}
