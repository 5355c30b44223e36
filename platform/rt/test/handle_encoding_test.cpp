#include <gtest/gtest.h>

#include "base/exception.hpp"
#include "rt/io_encoding.hpp"

namespace {

// The test environment's locale is UTF-8 or C, both read as UTF-8.
TEST(LocaleConversion, DecodedBytesEncodeBackUnchanged) {
  struct Case {
    std::string bytes;
    std::u32string chars;
  } cases[] = {
      {"plain", U"plain"},
      {"caf\xC3\xA9", U"caf\u00e9"},
      {"a\xFF"
       "b",
       {U'a', 0xDCFF, U'b'}},
      {"\xC3", {0xDCC3}},                          // a character cut at the end
      {"\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},  // an encoded surrogate is three bad bytes
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
  };
  ASSERT_EQ(rt::localeEncoding(), rt::utf8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(rt::decodeCString(c.bytes), c.chars);
    EXPECT_EQ(rt::encodeCString(c.chars), c.bytes);
  }
}

TEST(LocaleConversion, WhatCCannotCarryRaises) {
  for (std::u32string s :
       {std::u32string(U"a\0b", 3), std::u32string(1, char32_t(0xD800)), std::u32string(1, char32_t(0x110000))}) {
    try {
      rt::encodeCString(s);
      ADD_FAILURE() << "no error";
    } catch (const base::IOError& e) {
      EXPECT_EQ(e.type(), base::IOErrorType::InvalidArgument);
      EXPECT_EQ(e.operation(), "encodeCString");
    }
  }
}

}  // namespace
