// The representation-level operations, used on a type whose own Semigroup is not field by field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semigroups/semigroups.hpp"

namespace gtest_sg_rep {
// Its own `<>` keeps the right operand; the generic one combines the fields.
struct Latest {
  std::vector<int> seen;
  std::string note;
  bool operator==(const Latest&) const = default;
};
BASE_GENERIC_RECORD(Latest, "Latest", seen, note)
struct Empty {
  bool operator==(const Empty&) const = default;
};
BASE_GENERIC_PRODUCT(Empty, "Empty")
}  // namespace gtest_sg_rep

template <>
struct base::Semigroup<gtest_sg_rep::Latest> : base::SemigroupDefaults<gtest_sg_rep::Latest> {
  static gtest_sg_rep::Latest sappend(const gtest_sg_rep::Latest&, const gtest_sg_rep::Latest& y) { return y; }
};

namespace {
using gtest_sg_rep::Empty;
using gtest_sg_rep::Latest;

TEST(GenericRepresentation, FieldByFieldWhateverTheTypesOwnInstance) {
  const Latest x{{1, 2}, "a"};
  const Latest y{{3}, "b"};
  EXPECT_EQ(base::sappend(x, y), y);
  EXPECT_EQ(semigroups::gmappendPrime(x, y), (Latest{{1, 2, 3}, "ab"}));
  EXPECT_EQ(semigroups::gmappendPrime(y, x), (Latest{{3, 1, 2}, "ba"}));
  EXPECT_EQ(semigroups::gmappend(x, y), semigroups::gmappendPrime(x, y));
  EXPECT_EQ(semigroups::gmemptyPrime<Latest>(), (Latest{{}, ""}));
  EXPECT_EQ(semigroups::gmappendPrime(Empty{}, Empty{}), Empty{});
  EXPECT_EQ(semigroups::gmemptyPrime<Empty>(), Empty{});
}
}  // namespace
