#pragma once
// Decimal digit sequences to Integer. Each character counts its code (a byte its value)
// minus 48, unchecked, so "-5" is -3 * 10 + 5 = -25. Long inputs are combined pairwise in
// passes, so that the big multiplications work on operands of equal size.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "base/integer.hpp"
#include "base/text.hpp"

namespace bigdigits {

/// The Integer the digits spell, each character counting its code minus 48, unchecked.
FAMILY_EXPORT base::Integer textToInteger(const base::Text& digits);
FAMILY_EXPORT base::Integer byteStringToInteger(const base::ByteString& digits);
FAMILY_EXPORT base::Integer stringToInteger(std::u32string_view digits);
/// The length must be the string's own; the string's true length is used whatever is
/// passed, so a wrong count can neither size the work array nor drop digits.
FAMILY_EXPORT base::Integer stringToIntegerWithLen(std::u32string_view digits, std::int64_t length);
/// The same over UTF-8 (a std::string_view, a std::string or a literal), read as the code points
/// base::fromUtf8 gives: each ill-formed part is one U+FFFD and counts its code like any other
/// character. ASCII input is read as it stands, without decoding.
FAMILY_EXPORT base::Integer stringToInteger(std::string_view digits);
FAMILY_EXPORT base::Integer stringToIntegerWithLen(std::string_view digits, std::int64_t length);
/// The digit value of one character: its code point minus 48.
FAMILY_EXPORT base::Integer fromChar(char32_t c);

}  // namespace bigdigits
