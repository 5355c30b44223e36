#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "idmint/internal.hpp"

namespace idmint {
namespace {

const std::string kUtf8Uuid = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

// UTF-8 inputs around the text form: valid and invalid texts, white space of every width,
// characters outside ASCII where digits belong, and ill-formed bytes in every place.
const std::string kUtf8UuidInputs[] = {
    kUtf8Uuid,
    "6BA7B810-9DAD-11D1-80B4-00C04FD430C8",
    "6ba7B810-9Dad-11d1-80B4-00c04fd430C8",
    "",
    "-",
    kUtf8Uuid.substr(0, 35),
    kUtf8Uuid + "0",
    "6ba7b81\xC3\xA9-9dad-11d1-80b4-00c04fd430c8",  // 36 characters, 37 bytes
    "6ba7b8\xC3\xA9-9dad-11d1-80b4-00c04fd430c8",   // 36 bytes, 35 characters
    "6ba7b81\x80-9dad-11d1-80b4-00c04fd430c8",      // a stray byte for a digit
    "6ba7b810\xE2\x80\x90"
    "9dad-11d1-80b4-00c04fd430c8",  // U+2010 HYPHEN
    " \t" + kUtf8Uuid + " and more",
    "\xC2\xA0\xE3\x80\x80" + kUtf8Uuid,       // U+00A0 and U+3000 are white space
    "\xC2" + kUtf8Uuid,                       // a cut sequence is not
    kUtf8Uuid + " \xC3\xA9\xFF\xED\xA0\x80",  // the rest holds anything
    "(" + kUtf8Uuid + ")",
    "--ab-cd\xC3\xA9",  // hyphens before the digit pairs
    "ab\xFF"
    "cd",
    "a\xC3\xA9",
};

TEST(Utf8TextForm, ReadersAgreeWithTheCodePointReaders) {
  for (const std::string& s : kUtf8UuidInputs) {
    const std::u32string cps = base::fromUtf8(s);
    const std::u32string_view v = cps;
    const std::string shown = base::show(s);
    EXPECT_EQ(fromString(s), fromString(v)) << shown;
    EXPECT_EQ(fromString(std::string_view(s)), fromString(v)) << shown;

    const auto r8 = readsPrec(0, std::string_view(s));
    const auto r32 = readsPrec(0, v);
    ASSERT_EQ(r8.size(), r32.size()) << shown;
    if (!r8.empty()) {
      EXPECT_EQ(r8[0].first, r32[0].first) << shown;
      EXPECT_EQ(base::fromUtf8(r8[0].second), r32[0].second) << shown;
    }

    const auto w8 = hexWord(std::string_view(s));
    const auto w32 = hexWord(v);
    ASSERT_EQ(w8.has_value(), w32.has_value()) << shown;
    if (w8) {
      EXPECT_EQ(w8->first, w32->first) << shown;
      EXPECT_EQ(base::fromUtf8(w8->second), w32->second) << shown;
    }
    const auto b8 = hexByte(0x12, std::string_view(s));
    const auto b32 = hexByte(0x12, v);
    ASSERT_EQ(b8.has_value(), b32.has_value()) << shown;
    if (b8) {
      EXPECT_EQ(b8->first, b32->first) << shown;
      EXPECT_EQ(base::fromUtf8(b8->second), b32->second) << shown;
    }
  }
}

TEST(Utf8TextForm, WritersGiveTheSameCharacters) {
  const UUID us[] = {nil, UUID{0x6ba7b8109dad11d1ULL, 0x80b400c04fd430c8ULL}, UUID{~0ULL, ~0ULL}};
  for (const UUID& u : us) {
    const std::string text = toUtf8(u);
    EXPECT_EQ(text, base::toUtf8(toString(u)));
    EXPECT_EQ(text, base::show(u));
    EXPECT_EQ(fromString(text), u);
  }
  EXPECT_EQ(toUtf8(nil), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(fromString("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"), fromString(kUtf8Uuid));
}

}  // namespace
}  // namespace idmint
