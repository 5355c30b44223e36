/*
 * Checks the word, field and byte views of a UUID, the version builders, the text and byte forms,
 * and hashing, Show and Read. Many cases use a value whose byte i is i, or one fixed text, so that
 * a misplaced byte or digit is easy to see. Readers are run on the output of their writers and on
 * near misses that they must all refuse. The tests named Reading also compare the generic readers
 * with idmint's own on the same input.
 */
#include "idmint/internal.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "base/exception.hpp"

namespace idmint {
namespace {

constexpr UUID kFieldsCounting{0x0001020304050607ULL, 0x08090A0B0C0D0E0FULL};  // byte i holds i

TEST(Fields, WordsFieldsAndBytes) {
  EXPECT_TRUE(null(nil));
  // lo alone makes a UUID non-null, so both words must be examined.
  EXPECT_FALSE(null(UUID{0, 1}));
  const auto bytes = toList(kFieldsCounting);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], i);
  const UnpackedUUID r = unpack(kFieldsCounting);
  EXPECT_EQ(r, (UnpackedUUID{0x00010203, 0x0405, 0x0607, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(pack(r), kFieldsCounting);
  EXPECT_EQ(toWords(fromWords(1, 2, 3, 0xFFFFFFFF)), std::make_tuple(1u, 2u, 3u, 0xFFFFFFFFu));
  // hi decides before lo, and the comparison is unsigned: as a signed number 1 << 63 would be the
  // smaller one.
  EXPECT_GT((UUID{1ULL << 63, 0}), (UUID{~(1ULL << 63), ~0ULL}));
  // The values differ only in time_hi_and_version, so the comparison has to go on past two equal
  // fields.
  EXPECT_LT(unpack(UUID{1, 0}), unpack(UUID{2, 0}));
}

TEST(Fields, Builders) {
  // All ones show which bits the builders clear, and the zero array further down shows which bits
  // they set.
  std::array<std::uint8_t, 16> ff;
  ff.fill(0xFF);
  const UUID v4 = buildFromBytes(4, ff);
  const auto b = toList(v4);
  EXPECT_EQ(b[6], 0x4F);
  EXPECT_EQ(b[8], 0xBF);
  EXPECT_EQ(b[5], 0xFF);
  EXPECT_EQ(buildFromBytes(0x14, ff), v4);
  // Both builders must put version and variant in the same places.
  EXPECT_EQ(buildFromWords(4, ~0u, ~0u, ~0u, ~0u), v4);
  std::array<std::uint8_t, 16> zero{};
  // A version above 15 reaches into byte 5 through the word builder only.
  EXPECT_EQ(toList(buildFromWords(0x14, 0, 0, 0, 0))[5], 0x01);
  EXPECT_EQ(toList(buildFromBytes(0x14, zero))[5], 0x00);
}

TEST(TextForm, WritesLowerCaseAndReadsAnyCase) {
  EXPECT_EQ(toString(nil), U"00000000-0000-0000-0000-000000000000");
  const std::u32string lower = U"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  const std::u32string upper = U"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
  const std::u32string mixed = U"0f1E2d3C-4b5A-6978-8796-a5B4c3D2e1F0";
  const auto u = fromString(lower);
  ASSERT_TRUE(u);
  EXPECT_EQ(fromString(upper), u);
  EXPECT_EQ(fromString(mixed), u);
  EXPECT_EQ(toString(*u), lower);
  EXPECT_EQ(base::show(*u), "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  std::string shown;
  // Level 11 would put a record in parentheses, but the UUID text stays bare.
  base::Show<UUID>::showsPrec(11, *u, shown);
  EXPECT_EQ(shown, "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
}

TEST(TextForm, EveryReaderRejectsTheSameTexts) {
  const std::string good = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  // Besides wrong lengths, these include texts of exactly 36 characters: a hyphen moved by one, a
  // hyphen in place of a digit, a g, and a space at either end. A length check alone would let
  // them through.
  const std::string bad[] = {
      good.substr(0, 35),
      good + "0",
      "0f1e2d3-c4b5a-6978-8796-a5b4c3d2e1f0",
      "0f1e2d3c-4b5a-6978-8796-a5b4c3d2-1f0",
      "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1fg",
      " 0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f",
      "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f ",
      "",
  };
  for (const std::string& s : bad) {
    // Widening char by char is right here because the texts are all ASCII.
    EXPECT_FALSE(fromString(std::u32string(s.begin(), s.end()))) << s;
    EXPECT_FALSE(fromText(base::Text(std::string_view(s)))) << s;
    EXPECT_FALSE(fromASCIIBytes(base::ByteString(std::string_view(s)))) << s;
    EXPECT_FALSE(fromLazyASCIIBytes(base::LazyByteString::fromStrict(base::ByteString(std::string_view(s))))) << s;
  }
  std::u32string wide(good.begin(), good.end());
  // The text still has 36 characters, but U+00E9 takes two bytes in UTF-8, so fromText sees 37
  // bytes and refuses the length, while fromString refuses the character itself.
  wide[3] = U'\u00E9';
  EXPECT_FALSE(fromString(wide));
  EXPECT_FALSE(fromText(base::Text(wide)));
}

// The byte and word steps of reading the text form: hyphens before a pair are skipped, the
// accumulator wraps at 32 bits, and the rest after the digits is handed on.
TEST(TextForm, ByteAndWordSteps) {
  struct Case {
    std::uint32_t acc;
    std::u32string_view in;
    std::optional<std::pair<std::uint32_t, std::u32string_view>> want;
  };
  using P = std::pair<std::uint32_t, std::u32string_view>;
  // A pair must be adjacent: a-b fails although it holds two digits. Hyphens alone or a single
  // digit after them fail for lack of characters.
  const Case bytes[] = {
      {0, U"aB-c", P{0xAB, U"-c"}},
      {0x12, U"---0fz", P{0x120F, U"z"}},
      {0x12345678, U"9a", P{0x3456789A, U""}},  // kept in 32 bits
      {0, U"", std::nullopt},
      {0, U"---", std::nullopt},
      {0, U"a", std::nullopt},
      {0, U"-a", std::nullopt},
      {0, U"ag", std::nullopt},
      {0, U"a-b", std::nullopt},
      {0, U"\u00e9a", std::nullopt},
  };
  for (const Case& c : bytes) EXPECT_EQ(hexByte(c.acc, c.in), c.want) << c.in.size() << " chars, acc " << c.acc;
  // The hyphen after 3c stays in the rest, since hyphens are skipped only in front of a pair and
  // no fifth step runs.
  EXPECT_EQ(hexWord(U"0f1e-2d3c-rest"), (P{0x0F1E2D3C, U"-rest"}));
  EXPECT_EQ(hexWord(U"-0f-1e-2d-3c"), (P{0x0F1E2D3C, U""}));
  // Three pairs are read before the fourth step fails, and the partial value is discarded.
  EXPECT_EQ(hexWord(U"0f1e2d"), std::nullopt);
  EXPECT_EQ(hexWord(U"0f1e2dxx"), std::nullopt);
}

TEST(TextForm, EachReaderInvertsItsWriter) {
  // The last value has a hi of 0x00000000DEADBEEF, so its first eight digits are zeros that the
  // writers must not drop.
  const UUID us[] = {nil, kFieldsCounting, UUID{~0ULL, ~0ULL}, UUID{0xDEADBEEF, 0x123456789ABCDEF0ULL}};
  for (const UUID& u : us) {
    EXPECT_EQ(fromString(toString(u)), u);
    EXPECT_EQ(fromText(toText(u)), u);
    EXPECT_EQ(fromASCIIBytes(toASCIIBytes(u)), u);
    EXPECT_EQ(fromLazyASCIIBytes(toLazyASCIIBytes(u)), u);
    EXPECT_EQ(fromByteString(toByteString(u)), u);
    EXPECT_EQ(toLazyASCIIBytes(u).chunkCount(), 1u);
  }
}

TEST(ByteForms, ChunksAndLengths) {
  const std::string text = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  std::vector<base::ByteString> pieces;
  // Pieces of 5 make seven full chunks and one of a single byte, and some digit pairs are split,
  // such as the one at offsets 4 and 5.
  for (std::size_t i = 0; i < text.size(); i += 5) pieces.emplace_back(std::string_view(text).substr(i, 5));
  EXPECT_EQ(fromLazyASCIIBytes(base::LazyByteString::fromChunks(pieces)),
            fromString(U"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
  // Endless input is rejected once more than 36 bytes have been seen.
  const auto endless = base::LazyByteString::unfoldrChunks(
      [](int k) { return std::optional(std::pair(base::ByteString(std::string_view("0123456789")), k + 1)); }, 0);
  // Three chunks make 30 bytes and a fourth would make 40, so the reader gives up there.
  EXPECT_FALSE(fromLazyASCIIBytes(endless));
  // Gives up at the second chunk, since 20 bytes exceed 16.
  EXPECT_FALSE(fromByteString(endless));
  // 0x80 is negative where char is signed. Sign extension would overwrite the higher bytes of the
  // word with ones.
  std::string sixteen(16, '\x80');
  EXPECT_EQ(fromByteString(base::LazyByteString::fromStrict(base::ByteString(std::string_view(sixteen)))),
            (UUID{0x8080808080808080ULL, 0x8080808080808080ULL}));
  // 15 bytes are refused here and 17 on the next line.
  EXPECT_FALSE(fromByteString(base::LazyByteString::fromStrict(base::ByteString(std::string_view(sixteen).substr(1)))));
  EXPECT_FALSE(fromByteString(base::LazyByteString::fromStrict(base::ByteString(std::string_view(sixteen + "x")))));
}

TEST(UnpackedShow, RecordForm) {
  // The decimals match the counting bytes: 66051 is 0x00010203, 1029 is 0x0405 and 1543 is 0x0607.
  const std::string body =
      "UnpackedUUID {time_low = 66051, time_mid = 1029, time_hi_and_version = 1543, clock_seq_hi_res = 8, "
      "clock_seq_low = 9, node_0 = 10, node_1 = 11, node_2 = 12, node_3 = 13, node_4 = 14, node_5 = 15}";
  std::string at10, at11;
  // Levels 10 and 11 lie on either side of the limit for parentheses.
  base::Show<UnpackedUUID>::showsPrec(10, unpack(kFieldsCounting), at10);
  base::Show<UnpackedUUID>::showsPrec(11, unpack(kFieldsCounting), at11);
  EXPECT_EQ(at10, body);
  EXPECT_EQ(at11, "(" + body + ")");
}

TEST(Hashing, WordStep) {
  EXPECT_EQ(hash(nil), 0u);
  EXPECT_EQ(base::hashWithSalt(0, nil), 0u);
  // Swapping the words must change the hash, so hi and lo cannot simply be combined symmetrically.
  EXPECT_NE(hash(kFieldsCounting), hash(UUID{kFieldsCounting.lo, kFieldsCounting.hi}));
  std::unordered_set<UUID> set;
  for (std::uint64_t i = 0; i < 1000; ++i) set.insert(UUID{i, i * 7});
  // Colliding hashes would not shrink the set. A smaller size would mean that different UUIDs
  // compare equal.
  EXPECT_EQ(set.size(), 1000u);
}

}  // namespace
}  // namespace idmint

namespace idmint {
namespace {

TEST(Reading, UUIDText) {
  const std::u32string text = U"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  const auto r = readsPrec(11, U"  \t" + text + U" and more");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].first, *fromString(text));
  // The rest keeps its space, since white space is skipped only in front of the UUID.
  EXPECT_EQ(r[0].second, U" and more");
  EXPECT_TRUE(readsPrec(0, U"(" + text + U")").empty());
  EXPECT_TRUE(readsPrec(0, text.substr(1)).empty());
}

// The generic readers reach the text form through the parenthesis-adding path of every other
// type; they must read exactly what idmint::readsPrec reads.
TEST(Reading, GenericReadersTakeNoParentheses) {
  const std::string text = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
  const UUID u{0x6ba7b8109dad11d1ULL, 0x80b400c04fd430c8ULL};
  struct Case {
    std::string input;
    bool reads;
    std::string rest;
  };
  const Case cases[] = {
      {text, true, ""},
      {" \t" + text + " tail", true, " tail"},
      {"(" + text + ")", false, ""},
      {"( " + text + " )", false, ""},
      {"((" + text + "))", false, ""},
      {"(" + text, false, ""},
  };
  for (const Case& c : cases) {
    // Level 11 is where parentheses would matter for a record. The outcome must be the same as at
    // 0.
    for (int d : {0, 11}) {
      const auto generic = base::readsPrec<UUID>(d, c.input);
      const auto own = readsPrec(d, std::u32string(c.input.begin(), c.input.end()));
      ASSERT_EQ(generic.size(), c.reads ? 1u : 0u) << c.input << " at " << d;
      ASSERT_EQ(own.size(), generic.size()) << c.input;
      // Both result lists are empty here, so there is no element to compare.
      if (!c.reads) continue;
      EXPECT_EQ(generic[0].first, u);
      EXPECT_EQ(generic[0].second, c.rest);
    }
    // readMaybe succeeds only if nothing but white space is left over, so the case with a tail
    // gives no value although readsPrec reads it.
    EXPECT_EQ(base::readMaybe<UUID>(c.input).has_value(), c.reads && c.rest.empty()) << c.input;
  }
  // Parentheses are refused inside containers too, where the list or optional reader calls the one
  // for UUID.
  EXPECT_EQ(base::readMaybe<std::vector<UUID>>("[(" + text + ")]"), std::nullopt);
  EXPECT_EQ(base::readMaybe<std::optional<UUID>>("Just (" + text + ")"), std::nullopt);
  EXPECT_EQ(base::readMaybe<std::optional<UUID>>("Just " + text), std::optional<UUID>(u));
  EXPECT_THROW(base::read<UUID>("(" + text + ")"), base::ErrorCall);
}

// The Read instance: the text form after white space at any precedence, alone or in lists.
TEST(Reading, ReadInstanceAndLists) {
  const std::string a = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", b = "6BA7B810-9DAD-11D1-80B4-00C04FD430C8";
  const UUID ua = *fromString(std::u32string(a.begin(), a.end()));
  const UUID ub{0x6ba7b8109dad11d1ULL, 0x80b400c04fd430c8ULL};
  struct Case {
    std::string text;
    std::optional<UUID> want;
  };
  // White space is accepted on both sides, but any other remainder, such as an extra digit, fails
  // the whole read.
  const Case one[] = {
      {a, ua},
      {" \t\n" + a + "  ", ua},
      {b, ub},
      {a.substr(1), std::nullopt},
      {a + "0", std::nullopt},  // left over
      {a.substr(0, 35) + "g", std::nullopt},
      {"", std::nullopt},
      {"0f1e2d3c", std::nullopt},  // shorter than the text form: nothing read past the end
  };
  for (const Case& c : one) EXPECT_EQ(base::readMaybe<UUID>(c.text), c.want) << c.text;
  EXPECT_EQ(base::readMaybe<std::vector<UUID>>("[" + a + ", " + b + "]"), (std::vector<UUID>{ua, ub}));
  EXPECT_EQ(base::readMaybe<std::vector<UUID>>("[ ]"), std::vector<UUID>{});
  // One bad element fails the whole list, and the good one before it is not returned.
  EXPECT_EQ(base::readMaybe<std::vector<UUID>>("[" + a + "," + a.substr(1) + "]"), std::nullopt);
  EXPECT_EQ(base::read<UUID>(base::show(ub)), ub);
}

TEST(Reading, UnpackedRecord) {
  const UnpackedUUID r = unpack(UUID{0x0001020304050607ULL, 0x08090A0B0C0D0E0FULL});
  const std::string shown = base::show(r);
  EXPECT_EQ(base::read<UnpackedUUID>(shown), r);
  std::string spaced = shown;
  // Each comma becomes four characters with the comma second. Stepping on by 3 passes the new
  // comma, which would otherwise be found again without end.
  for (std::size_t at = 0; (at = spaced.find(',', at)) != std::string::npos; at += 3) spaced.replace(at, 1, " ,  ");
  // Unlike a plain UUID, the record may stand in extra parentheses.
  EXPECT_EQ(base::read<UnpackedUUID>("((" + spaced + "))"), r);
  std::string wrapped = shown;
  // 266 is 0x10A. Cut to eight bits it is 0x0A, so node_0 comes back as 10.
  wrapped.replace(wrapped.find("node_0 = 10"), 11, "node_0 = 266");
  EXPECT_EQ(base::read<UnpackedUUID>(wrapped).node_0, 10);
  std::string swapped = shown;
  // The replacement has the same length, so only the field name is wrong. Names are checked, not
  // just positions.
  swapped.replace(swapped.find("time_mid"), 8, "time_xxx");
  EXPECT_FALSE(base::readMaybe<UnpackedUUID>(swapped));
  const std::string inParens = "(" + shown + ")";
  base::ReadInput bare(shown), paren(inParens);
  // At level 12 the bare record is refused, while the same text in parentheses is read.
  EXPECT_FALSE(base::readPrec<UnpackedUUID>(bare, 12));
  EXPECT_TRUE(base::readPrec<UnpackedUUID>(paren, 12));
}

}  // namespace
}  // namespace idmint
