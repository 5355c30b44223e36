/*
 * Checks the generic-programming view of a UUID as a value without children: plain maps return it
 * unchanged, folding queries return their start value, and operations that need a child or a
 * constructor fail. A last test checks that lifting a UUID into syntax gives its constructor
 * applied to the two words.
 */
#include "idmint/data.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "base/exception.hpp"

namespace idmint {
namespace {

TEST(UUIDData, AtomicWithoutConstructors) {
  const UUID u{0x0f1e2d3c4b5a6978ULL, 0x8796a5b4c3d2e1f0ULL};
  const base::data::Constr c = UUIDData::toConstr(u);
  EXPECT_EQ(base::data::showConstr(c), "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  EXPECT_TRUE(c.fieldNames.empty());
  EXPECT_EQ(UUIDData::dataTypeOf(u).name, "Data.UUID.Types.UUID");
  EXPECT_TRUE(UUIDData::dataTypeOf(u).constructors.empty());
  // With no fields to fold over, only the second function counts. A call to the first would turn
  // the result into 0.
  EXPECT_EQ(UUIDData::gfoldl([](auto, auto) { return 0; }, [](const UUID& x) { return x; }, u), u);
  EXPECT_EQ(UUIDData::gmapT([](auto x) { return x; }, u), u);
  EXPECT_EQ(UUIDData::gmapQl(
                std::plus<>(), 7, [](auto) { return 1; }, u),
            7);
  EXPECT_TRUE(UUIDData::gmapQ([](auto) { return 1; }, u).empty());
  EXPECT_FALSE(UUIDData::dataCast1());
  struct Case {
    std::function<void()> run;
    const char* message;
  };
  // The calls are wrapped in lambdas so that they throw inside the try below and not while the
  // table is built.
  const Case cases[] = {
      {[&] { base::data::constrFixity(c); }, "fixity"},
      {[&] { UUIDData::gunfold([](auto f) { return f; }, [](auto f) { return f; }, c); }, "gunfold"},
  };
  for (const auto& k : cases) {
    try {
      k.run();
      ADD_FAILURE() << k.message;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), k.message);
    }
  }
  // With no children, even index 0 is out of range.
  EXPECT_THROW(UUIDData::gmapQi(
                   0, [](auto) { return 1; }, u),
               base::ErrorCall);
}

// The monadic maps in two computations: nothing to transform, so gmapM returns the value and
// the other two fail.
TEST(UUIDData, MonadicMapsAndTypeIdentity) {
  const UUID u{1, 2};
  // Generic, so it would accept a field of any type. Being called at all fails the test.
  const auto never = [](const auto& x) -> std::optional<std::decay_t<decltype(x)>> {
    ADD_FAILURE() << "a UUID has no field to offer";
    return x;
  };
  EXPECT_EQ((UUIDData::gmapM<base::OptionalF>(never, u)), std::optional<UUID>(u));
  EXPECT_EQ((UUIDData::gmapM<base::VectorF>(never, u)), std::vector<UUID>{u});
  // Failure takes the form of each computation's empty value: nullopt here, an empty vector below.
  EXPECT_EQ((UUIDData::gmapMp<base::OptionalF>(never, u)), std::nullopt);
  EXPECT_EQ((UUIDData::gmapMo<base::OptionalF>(never, u)), std::nullopt);
  EXPECT_TRUE((UUIDData::gmapMp<base::VectorF>(never, u)).empty());
  EXPECT_TRUE((UUIDData::gmapMo<base::VectorF>(never, u)).empty());
  EXPECT_EQ(UUIDData::typeRep(), base::someTypeRep<UUID>());
  EXPECT_FALSE(UUIDData::typeRep() == base::someTypeRep<std::uint64_t>());
  EXPECT_EQ(base::showTypeable(0, UUIDData::typeRep()), "UUID");
}

}  // namespace
}  // namespace idmint

namespace idmint {
namespace {

TEST(LiftUUID, ConstructorAppliedToBothWords) {
  using namespace base::syntax;
  // All ones in lo shows that the word is lifted as unsigned, giving 18446744073709551615 and not
  // -1.
  const UUID u{1, ~0ULL};
  const ExpP e = base::syntax::lift(u).run();
  const Name con = mkNameG_d("idmint", "Data.UUID.Types.Internal", "UUID");
  // appE takes one argument at a time, so the constructor is applied to hi first and the result to
  // lo.
  const ExpP want = appE(appE(conE(con), litE(IntegerL{base::Integer(1)})),
                         litE(IntegerL{*base::Integer::fromString("18446744073709551615")}));
  EXPECT_EQ(*e, *want);
  EXPECT_EQ(*Lift<UUID>::liftTyped(u).examineCode.run().unType, *want);
}

}  // namespace
}  // namespace idmint
