/*
 * Checks runtime type representations, made either from C++ types through someTypeRep or by hand
 * from constructors, kinds and applications. Kinds are type representations too, so the tests
 * compare and print them just as they do types. A malformed representation can be built without an
 * error, and the exception comes only when its kind or position is asked for. The fault tests
 * therefore build first and wrap just the later call in errorOf.
 */
#include "base/typerep.hpp"

#include <gtest/gtest.h>

#include "base/exception.hpp"

namespace {
using namespace base;

// Returns the message of the Exception that f raises, or an empty string when f returns normally,
// so a fault that fails to surface shows up as a text mismatch. Exceptions of other types pass
// through to the test.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

TEST(TypeRep, EqualityIsByFingerprint) {
  EXPECT_EQ(someTypeRep<std::vector<std::int64_t>>(), someTypeRep<std::vector<std::int64_t>>());
  EXPECT_NE(someTypeRep<std::vector<std::int64_t>>(), someTypeRep<std::vector<bool>>());
  // A string and a vector of char32_t are both represented as a list of Char, which is why the
  // Display test expects "[Char]" for std::u32string.
  EXPECT_EQ(someTypeRep<std::u32string>(), someTypeRep<std::vector<char32_t>>());
  // Made separately from the same names, a constructor has the same fingerprint.
  EXPECT_EQ(applyTyCon(typeConstructor("std", "std", "Maybe", 1), {someTypeRep<bool>()}),
            someTypeRep<std::optional<bool>>());
  EXPECT_NE(tyConFingerprint(simpleTyCon("p", "m", "A")), tyConFingerprint(simpleTyCon("p", "m", "B")));
  // Module and name must stay separate in the fingerprint: joined without a boundary, "mA" with ""
  // and "m" with "A" would both read "mA".
  EXPECT_NE(tyConFingerprint(simpleTyCon("p", "mA", "")), tyConFingerprint(simpleTyCon("p", "m", "A")));
  // The argument order of an application matters.
  const SomeTypeRep a = someTypeRep<std::int8_t>(), b = someTypeRep<bool>();
  EXPECT_NE(mkFunTy(a, b), mkFunTy(b, a));
  EXPECT_TRUE(TypeRep<std::int8_t>::fromSome(a).has_value());
  // fromSome is a checked conversion: a representation of another type gives an empty optional,
  // not an exception.
  EXPECT_FALSE(TypeRep<std::int8_t>::fromSome(b).has_value());
  // Each 64-bit half is padded to 16 hex digits, first half first, so the 1 prints as fifteen
  // zeros and a one.
  EXPECT_EQ(showFingerprint(Fingerprint{0x0123456789abcdefULL, 1}), "0123456789abcdef0000000000000001");
}

TEST(TypeRep, Display) {
  const SomeTypeRep i = someTypeRep<std::int64_t>(), b = someTypeRep<bool>(), c = someTypeRep<char32_t>();
  // The empty list holds kind arguments; type arguments are added through mkTrApp.
  const SomeTypeRep maybeCon = mkTrCon(typeConstructor("std", "std", "Maybe", 1), {});
  struct Case {
    SomeTypeRep rep;
    // Precedence of the surrounding context. A function type gets parentheses at 9 and an
    // application at 10, while a bare constructor has none even at 10.
    int prec;
    std::string text;
  };
  const std::vector<Case> cases = {
      {i, 0, "Int64"},
      {someTypeRep<std::vector<std::int64_t>>(), 0, "[Int64]"},
      {someTypeRep<std::u32string>(), 0, "[Char]"},
      {someTypeRep<std::optional<std::vector<bool>>>(), 0, "Maybe [Bool]"},
      {someTypeRep<Either<std::int8_t, std::optional<char32_t>>>(), 0, "Either Int8 (Maybe Char)"},
      {someTypeRep<std::optional<bool>>(), 10, "(Maybe Bool)"},
      {someTypeRep<std::pair<bool, char32_t>>(), 0, "(Bool,Char)"},
      {someTypeRep<std::tuple<bool, Unit, double>>(), 0, "(Bool,(),Double)"},
      {someTypeRep<bool(std::int64_t)>(), 0, "Int64 -> Bool"},
      {mkFunTy(mkFunTy(i, b), c), 0, "(Int64 -> Bool) -> Char"},
      {mkFunTy(i, mkFunTy(b, c)), 0, "Int64 -> Bool -> Char"},
      {mkTrApp(maybeCon, mkFunTy(i, b)), 0, "Maybe (Int64 -> Bool)"},
      {mkFunTy(i, b), 9, "(Int64 -> Bool)"},
      {maybeCon, 10, "Maybe"},
      {typeRepType(), 0, "Type"},
      {someTypeRep<Type>(), 0, "Type"},
  };
  for (const auto& k : cases) EXPECT_EQ(showTypeable(k.prec, k.rep), k.text);
}

TEST(TypeRep, Kinds) {
  const SomeTypeRep type = typeRepType();
  const SomeTypeRep maybeCon = mkTrCon(typeConstructor("std", "std", "Maybe", 1), {});
  const SomeTypeRep eitherCon = mkTrCon(typeConstructor("base", "base", "Either", 2), {});
  EXPECT_EQ(someTypeRep<std::int64_t>().kind(), type);
  // Type is its own kind, so code that follows kinds upwards needs its own stopping condition.
  EXPECT_EQ(type.kind(), type);
  EXPECT_EQ(maybeCon.kind(), mkFunTy(type, type));
  EXPECT_EQ(showTypeable(0, eitherCon.kind()), "Type -> Type -> Type");
  // Each application uses up one arrow: Type -> Type -> Type applied to one argument leaves Type
  // -> Type.
  EXPECT_EQ(mkTrApp(eitherCon, type).kind(), mkFunTy(type, type));
  EXPECT_EQ(someTypeRep<bool(char32_t)>().kind(), type);
  EXPECT_EQ(showTypeable(0, mkTrCon(funTyCon(), {}).kind()), "Type -> Type -> Type");
  const auto fun = splitFunTy(someTypeRep<bool(char32_t)>());
  ASSERT_TRUE(fun.has_value());
  // The argument comes first in the pair: bool(char32_t) is Char -> Bool, so first is Char.
  EXPECT_EQ(fun->first, someTypeRep<char32_t>());
  EXPECT_FALSE(splitFunTy(someTypeRep<std::optional<bool>>()).has_value());
  // A kind of another runtime representation, a kind variable bound by a kind argument.
  const TyCon unboxed = mkTyCon(U"p", U"m", U"U", 0, kind_rep::KindRepTYPE{runtime_rep::IntRep{}});
  EXPECT_EQ(showTypeable(0, mkTrCon(unboxed, {}).kind()), "TYPE 'IntRep");
  // KindRepVar{0} is an index into the kind arguments given to mkTrCon. Below, Type -> Type takes
  // its place and is parenthesised because it stands left of an arrow.
  const TyCon poly = mkTyCon(U"p", U"m", U"Proxy", 1, kind_rep::KindRepFun{kind_rep::KindRepVar{0}, KindRep::type()});
  EXPECT_EQ(showTypeable(0, mkTrCon(poly, {maybeCon.kind()}).kind()), "(Type -> Type) -> Type");
  const TyCon sym = mkTyCon(U"p", U"m", U"S", 0, kind_rep::KindRepTypeLitS{TypeLitSort::TypeLitSymbol, "hi"});
  EXPECT_EQ(showTypeable(0, mkTrCon(sym, {}).kind()), "\"hi\"");
}

TEST(TypeRep, FaultsSurfaceOnFirstDemand) {
  // An unbound kind variable: the representation forms, its kind raises.
  const TyCon poly = mkTyCon(U"p", U"m", U"Proxy", 1, kind_rep::KindRepVar{0});
  // The constructor declares one kind variable but the argument list is empty, so index 0 finds
  // nothing.
  const SomeTypeRep r = mkTrCon(poly, {});
  EXPECT_EQ(errorOf([&] { (void)r.kind(); }), "instantiateKindRep: kind variable 0 is not bound");
  // An application of a type that is not a function: its kind raises.
  const SomeTypeRep bad = mkTrApp(someTypeRep<bool>(), someTypeRep<bool>());
  EXPECT_EQ(errorOf([&] { (void)bad.kind(); }), "mkTrApp: applied a type whose kind is not a function kind: Bool");
  // Out-of-range positions raise when used, inside a kind too.
  const VecCount c = VecCount::fromPosition(6);
  EXPECT_EQ(errorOf([&] { (void)c.position(); }), "VecCount: position 6 is outside the range 0 to 5");
  // Comparing needs both positions, so a bad one raises instead of comparing unequal.
  EXPECT_EQ(errorOf([&] { (void)(c == VecCount(VecCount::Vec2)); }),
            "VecCount: position 6 is outside the range 0 to 5");
  // Position 9 is the last valid element and 10 the first invalid one, which pins both sides of
  // the limit.
  EXPECT_EQ(VecElem::fromPosition(9).value(), VecElem::DoubleElemRep);
  EXPECT_EQ(errorOf([] { (void)VecElem::fromPosition(10).value(); }),
            "VecElem: position 10 is outside the range 0 to 9");
  const TyCon vec = mkTyCon(U"p", U"m", U"V", 0, kind_rep::KindRepTYPE{runtime_rep::VecRep{c, VecElem::Int8ElemRep}});
  // Neither mkTyCon nor mkTrCon looks at the bad count carried inside the kind; it is first read
  // when kind() builds the result.
  const SomeTypeRep v = mkTrCon(vec, {});
  EXPECT_EQ(errorOf([&] { (void)v.kind(); }), "VecCount: position 6 is outside the range 0 to 5");
}

TEST(TypeRep, RuntimeRepEquality) {
  using namespace runtime_rep;
  // liftedRep() is the same value as a lifted BoxedRep, and equality compares the elements nested
  // in a tuple.
  EXPECT_EQ(RuntimeRep(TupleRep{{IntRep{}, RuntimeRep::liftedRep()}}),
            RuntimeRep(TupleRep{{IntRep{}, BoxedRep{Levity::Lifted}}}));
  // The element lists are equal here, so only the choice of tuple or sum tells the two apart.
  EXPECT_NE(RuntimeRep(TupleRep{{IntRep{}}}), RuntimeRep(SumRep{{IntRep{}}}));
  EXPECT_NE(RuntimeRep(BoxedRep{Levity::Lifted}), RuntimeRep(BoxedRep{Levity::Unlifted}));
  EXPECT_NE(RuntimeRep(VecRep{VecCount::Vec2, VecElem::Int8ElemRep}),
            RuntimeRep(VecRep{VecCount::Vec4, VecElem::Int8ElemRep}));
}

}  // namespace
