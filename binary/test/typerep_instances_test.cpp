/*
 * Checks the wire forms of fingerprints, runtime representations, kinds, type constructors and
 * type representations, roughly from the smallest part up, because the later forms embed the
 * earlier ones. Expected bytes are put together by hand from counts, texts and tags, and values
 * are compared with them in both directions. The failure cases pin the message and the number of
 * bytes consumed before it. Type representations also have their kinds checked as they are read,
 * and the typed ones are then compared with the type the caller asked for.
 */
#include <gtest/gtest.h>

#include "instance_support.hpp"

namespace {
using namespace binary;
namespace rr = base::runtime_rep;
namespace kr = base::kind_rep;

// The count is taken in bytes while the wire counts characters, so this fits ASCII only. Names
// with an accented letter are spelled out by hand below.
Bytes text(const std::string& s) { return cat({count(s.size()), Bytes(s.begin(), s.end())}); }

// ---- fingerprints -----------------------------------------------------------------------------------

TEST(FingerprintInstance, TwoBigEndianWords) {
  roundTrip(Fingerprint{0x0123456789ABCDEFULL, 0xFEDCBA9876543210ULL},
            {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}, "words");
  // `count` serves here as any eight-byte big-endian number, not as a list length.
  roundTrip(Fingerprint{1, 2}, cat({count(1), count(2)}), "1 and 2");
  roundTrip(Fingerprint{}, Bytes(16, 0), "zero");
  roundTrip(std::vector<Fingerprint>{{1, 2}, {3, 4}}, cat({count(2), count(1), count(2), count(3), count(4)}), "list");
  // The first word is complete and the second is one byte short, so the offset rests at 8, between
  // them.
  failsWith<Fingerprint>(Bytes(15, 7), "not enough bytes", 8, "15 bytes");
  const Bytes all = cat({count(5), count(6)});
  // The cut after five bytes falls inside the first word, which must then be joined across chunks.
  auto d = feed(get<Fingerprint>(), {Bytes(all.begin(), all.begin() + 5), Bytes(all.begin() + 5, all.end())});
  ASSERT_TRUE(d.isDone());
  EXPECT_EQ(d.done().value, (Fingerprint{5, 6}));
}

// ---- runtime representations and their parts --------------------------------------------------------

TEST(RuntimeRepInstance, Tags) {
  struct Case {
    RuntimeRep rep;
    Bytes bytes;
  };
  // The first byte is the tag. Boxed representations have no levity byte: lifted is tag 3 and
  // unlifted tag 4. Vectors add two positions, and tuples and sums add a list of representations,
  // so a sum of two IntRep is 2, the count 2, then 5 5.
  const std::vector<Case> cases = {
      {rr::BoxedRep{base::Levity::Lifted}, {3}},
      {rr::BoxedRep{base::Levity::Unlifted}, {4}},
      {rr::IntRep{}, {5}},
      {rr::WordRep{}, {6}},
      {rr::Int64Rep{}, {7}},
      {rr::Word64Rep{}, {8}},
      {rr::AddrRep{}, {9}},
      {rr::FloatRep{}, {10}},
      {rr::DoubleRep{}, {11}},
      {rr::Int8Rep{}, {12}},
      {rr::Word8Rep{}, {13}},
      {rr::Int16Rep{}, {14}},
      {rr::Word16Rep{}, {15}},
      {rr::Int32Rep{}, {16}},
      {rr::Word32Rep{}, {17}},
      {rr::VecRep{VecCount::Vec8, VecElem::FloatElemRep}, {0, 2, 8}},
      {rr::TupleRep{}, cat({{1}, kZero8})},
      {rr::SumRep{{rr::IntRep{}, rr::IntRep{}}}, cat({{2}, count(2), {5, 5}})},
      {rr::TupleRep{{rr::SumRep{}, rr::AddrRep{}}}, cat({{1}, count(2), {2}, kZero8, {9}})},
  };
  for (const auto& c : cases) roundTrip(c.rep, c.bytes, "tag " + std::to_string(c.bytes[0]));
  roundTrip(std::vector<RuntimeRep>{rr::IntRep{}}, cat({count(1), {5}}), "list");
}

TEST(RuntimeRepInstance, Failures) {
  failsWith<RuntimeRep>({18}, "Vexil.MQ.Binary.putRuntimeRep: invalid tag", 1, "tag 18");
  failsWith<RuntimeRep>({255, 5}, "Vexil.MQ.Binary.putRuntimeRep: invalid tag", 1, "tag 255");
  // One tag byte, eight count bytes and one element make 10. The second element is the one
  // missing.
  failsWith<RuntimeRep>(cat({{1}, count(2), {5}}), "not enough bytes", 10, "tuple count beyond the input");
  failsWith<RuntimeRep>(cat({{2}, count(1), {18}}), "Vexil.MQ.Binary.putRuntimeRep: invalid tag", 10, "bad element");
  failsWith<TypeLitSort>({3}, "Vexil.MQ.Binary.putTypeLitSort: invalid tag", 1, "sort 3");
  for (std::uint8_t b : {0, 1, 2}) roundTrip(static_cast<TypeLitSort>(b), {b}, "sort");
}

// Decoding accepts any byte as a vector position. The range is checked when the position is asked
// for, so a successful decode does not mean the value can be used.
TEST(RuntimeRepInstance, OutOfRangePositionsRaiseOnUse) {
  auto c = decodeOrFail<VecCount>(lazyOf({{6, 99}}));
  ASSERT_TRUE(c.isRight());
  EXPECT_EQ(std::get<1>(c.right()), 1);
  EXPECT_EQ(errorOf([&] { (void)std::get<2>(c.right()).position(); }),
            "VecCount: position 6 is outside the range 0 to 5");
  // 9 is the last position in range and 10 the first beyond it.
  EXPECT_EQ(decode<VecElem>(lazyOf({{9}})).value(), VecElem::DoubleElemRep);
  const VecElem e = decode<VecElem>(lazyOf({{10}}));
  EXPECT_EQ(errorOf([&] { (void)e.value(); }), "VecElem: position 10 is outside the range 0 to 9");
  // Inside a runtime representation, too.
  const RuntimeRep r = decode<RuntimeRep>(lazyOf({{0, 7, 0}}));
  // Comparing is a use as well, so even r == r raises.
  EXPECT_EQ(errorOf([&] { (void)(r == r); }), "VecCount: position 7 is outside the range 0 to 5");
}

// ---- kinds and type constructors ----------------------------------------------------------------------

// The bytes of a constructor of kind Type: package, module, name, no kind arguments, kind Type.
Bytes simpleCon(const std::string& pkg, const std::string& mod, const std::string& name) {
  // 4 is the kind tag for TYPE and 3 the tag of the lifted boxed representation. Together they
  // spell the kind Type.
  return cat({text(pkg), text(mod), text(name), kZero8, {4, 3}});
}

TEST(KindRepInstance, Variants) {
  const TyCon t = base::simpleTyCon("p", "m", "T");
  struct Case {
    KindRep kind;
    Bytes bytes;
  };
  // Each kind opens with its own tag, and its parts follow in order. The function row reads 3 for
  // the arrow, 4 3 for Type as argument, then 4 5 for TYPE of IntRep as result. The variable is a
  // signed eight-byte number, so -2 ends in 0xFE.
  const std::vector<Case> cases = {
      {kr::KindRepTyConApp{t, {KindRep::type()}}, cat({{0}, simpleCon("p", "m", "T"), count(1), {4, 3}})},
      {kr::KindRepVar{-2}, cat({{1}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}})},
      {kr::KindRepApp{kr::KindRepVar{0}, KindRep::type()}, cat({{2, 1}, kZero8, {4, 3}})},
      {kr::KindRepFun{KindRep::type(), kr::KindRepTYPE{rr::IntRep{}}}, {3, 4, 3, 4, 5}},
      {kr::KindRepTypeLitD{TypeLitSort::TypeLitNat, U"42"}, cat({{5, 1}, text("42")})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytesOf(encode(c.kind)), c.bytes);
    auto back = decodeOrFail<KindRep>(lazyOf({c.bytes}));
    ASSERT_TRUE(back.isRight());
    EXPECT_EQ(std::get<1>(back.right()), static_cast<std::int64_t>(c.bytes.size()));
    // Encoding the value read and getting the same bytes back shows that the decoder lost nothing,
    // without comparing kinds directly.
    EXPECT_EQ(bytesOf(encode(std::get<2>(back.right()))), c.bytes) << "re-encoded";
  }
  // The compact literal writes the bytes of the character-string one and reads back as it.
  const KindRep compact = kr::KindRepTypeLitS{TypeLitSort::TypeLitSymbol, "\xC3\xA9t\xC3\xA9"};
  const Bytes lit = cat({{5, 0}, count(3), {0xC3, 0xA9, 't', 0xC3, 0xA9}});
  EXPECT_EQ(bytesOf(encode(compact)), lit);
  EXPECT_EQ(bytesOf(encode(KindRep(kr::KindRepTypeLitD{TypeLitSort::TypeLitSymbol, U"\u00e9t\u00e9"}))), lit);
  const KindRep back = decode<KindRep>(lazyOf({lit}));
  // The bytes do not record which literal form wrote them, and decoding gives KindRepTypeLitD.
  // Code that visits decoded kinds must handle that form even when only compact literals were
  // written.
  const auto* d = std::get_if<kr::KindRepTypeLitD>(&back.node().v);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->text, U"\u00e9t\u00e9");
}

TEST(KindRepInstance, Failures) {
  failsWith<KindRep>({6}, "Vexil.MQ.Binary.putKindRep: invalid tag", 1, "tag 6");
  // The error comes from the nested runtime representation, but the offset counts from the start
  // of the whole input: arrow, TYPE, then the bad tag.
  failsWith<KindRep>({3, 4, 18}, "Vexil.MQ.Binary.putRuntimeRep: invalid tag", 3, "inside a kind");
  failsWith<KindRep>({5, 3}, "Vexil.MQ.Binary.putTypeLitSort: invalid tag", 2, "literal sort");
  failsWith<KindRep>({1, 0, 0}, "not enough bytes", 1, "variable cut");
}

TEST(TyConInstance, FiveParts) {
  const TyCon c = base::mkTyCon(U"", U"M", U"\u00e9", 2, kr::KindRepVar{1});
  // The order is package, module, name, number of kind arguments, kind. The last two items here
  // are the tag 1 of a kind variable and its eight-byte index 1.
  const Bytes bytes = cat({kZero8, text("M"), count(1), {0xC3, 0xA9}, count(2), {1}, count(1)});
  EXPECT_EQ(bytesOf(encode(c)), bytes);
  auto back = decodeOrFail<TyCon>(lazyOf({bytes}));
  ASSERT_TRUE(back.isRight());
  const TyCon& d = std::get<2>(back.right());
  EXPECT_EQ(d, c);
  EXPECT_EQ(base::tyConName(d), U"\u00e9");
  EXPECT_EQ(base::tyConKindArgs(d), 2);
  EXPECT_EQ(bytesOf(encode(d)), bytes);
  EXPECT_EQ(bytesOf(encode(std::vector<TyCon>{c})), cat({count(1), bytes}));
  // The empty package takes 8 bytes and the module 8 + 1, which makes 17. The name's count is then
  // missing and consumes nothing.
  failsWith<TyCon>(cat({kZero8, text("M")}), "not enough bytes", 17, "no name");
}

// ---- type representations ------------------------------------------------------------------------------

TEST(TypeRepInstance, WireForms) {
  roundTrip(base::typeRepType(), {0}, "Type");
  roundTrip(base::someTypeRep<bool>(), cat({{1}, simpleCon("std", "std", "Bool"), kZero8}), "constructor");
  // The list constructor has kind Type -> Type, written 3 4 3 4 3. The zero count before it is the
  // constructor's number of kind arguments, and the one after it is the empty list of kinds it is
  // applied to.
  const Bytes listCon = cat({{1}, text("std"), text("std"), text("[]"), kZero8, {3, 4, 3, 4, 3}, kZero8});
  roundTrip(base::someTypeRep<std::vector<bool>>(), cat({{2}, listCon, {1}, simpleCon("std", "std", "Bool"), kZero8}),
            "application");
  // Representations made in C++ read back equal, whatever their shape.
  const std::vector<SomeTypeRep> reps = {
      base::someTypeRep<std::vector<std::optional<base::Either<std::int64_t, std::u32string>>>>(),
      base::someTypeRep<std::tuple<bool, base::Unit, double>>(),
      base::someTypeRep<bool(std::int64_t)>(),
      base::mkTrCon(base::mkTyCon(U"p", U"m", U"Proxy", 1, kr::KindRepFun{kr::KindRepVar{0}, KindRep::type()}),
                    {base::mkFunTy(base::typeRepType(), base::typeRepType())}),
  };
  for (const auto& r : reps) {
    // These bytes come from the writer itself, so the loop proves that reading undoes writing. The
    // layout is pinned by the handwritten cases above.
    const Bytes b = bytesOf(putTypeRep(r));
    roundTrip(r, b, base::showTypeable(0, r));
  }
  EXPECT_EQ(bytesOf(encode(reps)).size(),
            8 + bytesOf(putTypeRep(reps[0])).size() + bytesOf(putTypeRep(reps[1])).size() +
                bytesOf(putTypeRep(reps[2])).size() + bytesOf(putTypeRep(reps[3])).size());
}

TEST(TypeRepInstance, KindChecks) {
  const std::string p = "Vexil.MQ.Binary.getSomeTypeRep: ";
  // Tag 2 applies the first representation to the second, here Type to Type. The check runs after
  // both parts are read, so the offset is 3, and the other kind failures below also end after the
  // argument.
  failsWith<SomeTypeRep>({2, 0, 0}, p + "Applied non-arrow type\n    Applied type: Type\n    To argument:  Type\n", 3,
                         "Type Type");
  failsWith<SomeTypeRep>({3}, p + "Invalid SomeTypeRep\n", 1, "tag 3");
  // With no argument applied, Maybe has kind Type -> Type. It can take Bool but not another Maybe,
  // whose kind is not Type.
  const Bytes maybe = bytesOf(putTypeRep(base::mkTrCon(base::typeConstructor("std", "std", "Maybe", 1), {})));
  const Bytes boolean = bytesOf(putTypeRep(base::someTypeRep<bool>()));
  failsWith<SomeTypeRep>(cat({{2}, maybe, maybe}),
                         p + "Kind mismatch\n    Found argument of kind:      Type -> Type\n"
                             "    Where the constructor:       Maybe\n    Expects an argument of kind: Type\n",
                         static_cast<std::int64_t>(1 + 2 * maybe.size()), "Maybe Maybe");
  failsWith<SomeTypeRep>(cat({{2}, boolean, boolean}),
                         p + "Applied non-arrow type\n    Applied type: Bool\n    To argument:  Bool\n",
                         static_cast<std::int64_t>(1 + 2 * boolean.size()), "Bool Bool");
  // A result whose kind is not Type: f :: Type -> P, where P is a constructor of kind L.
  const TyCon l = base::simpleTyCon("p", "m", "L");
  const TyCon pcon = base::mkTyCon(U"p", U"m", U"P", 0, kr::KindRepTyConApp{l, {}});
  // Bool is a valid argument for F, so this case gets past the argument check and is refused for
  // the kind of its result.
  const TyCon f = base::mkTyCon(U"p", U"m", U"F", 0, kr::KindRepFun{KindRep::type(), kr::KindRepTyConApp{pcon, {}}});
  const Bytes fb = bytesOf(putTypeRep(base::mkTrCon(f, {})));
  failsWith<SomeTypeRep>(cat({{2}, fb, boolean}), p + "Kind mismatch\n",
                         static_cast<std::int64_t>(1 + fb.size() + boolean.size()), "result kind");
  // A kind the facility cannot form fails the read with the facility's message.
  const TyCon unbound = base::mkTyCon(U"p", U"m", U"V", 0, kr::KindRepVar{0});
  // Writing does not examine the kind, so such bytes can be produced. V takes no kind arguments,
  // which leaves variable 0 without a value once the application needs its kind.
  const Bytes ub = bytesOf(putTypeRep(base::mkTrCon(unbound, {})));
  failsWith<SomeTypeRep>(cat({{2}, ub, boolean}), "instantiateKindRep: kind variable 0 is not bound",
                         static_cast<std::int64_t>(1 + ub.size() + boolean.size()), "unbound variable");
  // Well-kinded applications pass.
  EXPECT_EQ(decode<SomeTypeRep>(lazyOf({cat({{2}, maybe, boolean})})), base::someTypeRep<std::optional<bool>>());
}

TEST(TypeRepInstance, DeepNestingIsRefused) {
  const std::string deep = "Vexil.MQ.Binary: type representation nested too deeply";
  // Each byte 2 opens an application whose function part comes first, so 5000 of them nest 5000
  // deep. The offset shows 257 levels consumed before the refusal, which keeps the recursion
  // bounded whatever the input length.
  failsWith<SomeTypeRep>(Bytes(5000, 2), deep, 257, "applications");
  failsWith<KindRep>(Bytes(5000, 3), deep, 257, "function kinds");
  Bytes tuples;
  // Nine bytes make one level: the tuple tag 1 and a count of 1. The same 257 levels therefore end
  // at 9 * 257 = 2313.
  for (int i = 0; i < 2000; ++i) tuples.insert(tuples.end(), {1, 0, 0, 0, 0, 0, 0, 0, 1});
  failsWith<RuntimeRep>(tuples, deep, 9 * 257, "nested tuples");
}

TEST(TypedTypeRep, ChecksTheExpectedType) {
  // The typed form writes the same bytes as the untyped one, so the expected type comes from the
  // reader and not from the wire.
  roundTrip(base::typeRep<std::vector<bool>>(), bytesOf(putTypeRep(base::someTypeRep<std::vector<bool>>())), "typed");
  roundTrip(base::typeRep<base::Type>(), {0}, "Type");
  const Bytes boolean = bytesOf(putTypeRep(base::someTypeRep<bool>()));
  // The whole representation is read before the types are compared, so a mismatch leaves the
  // offset at its end.
  failsWith<TypeRep<std::int64_t>>(
      boolean, "Vexil.MQ.Binary: Type mismatch\n    Deserialized type: Bool\n    Expected type:     Int64\n",
      static_cast<std::int64_t>(boolean.size()), "Bool for Int64");
  failsWith<TypeRep<std::vector<char32_t>>>(
      {0}, "Vexil.MQ.Binary: Type mismatch\n    Deserialized type: Type\n    Expected type:     [Char]\n", 1, "Type");
  // Malformed input fails in the untyped reader, before there is a type to compare, and keeps that
  // reader's message.
  failsWith<TypeRep<bool>>({3}, "Vexil.MQ.Binary.getSomeTypeRep: Invalid SomeTypeRep\n", 1, "bad tag first");
  roundTrip(std::vector<TypeRep<bool>>{{}, {}}, cat({count(2), boolean, boolean}), "list");
}

}  // namespace
