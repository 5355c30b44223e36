// The compiled part of the Show framework: escapes, integers, floating point, records.
#include "base/show.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace base {

namespace {

// Indexed by the code itself. Codes 7 to 13 have the one-letter escapes, so a newline is written
// as a backslash and "n" and not by its ASCII name.
constexpr const char* kAsciiNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",   "n",
                                         "v",   "f",   "r",   "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                         "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Takes a long so that -1, which stands for no next character, can be asked about too.
bool isAsciiDigit(long c) { return c >= '0' && c <= '9'; }

void appendUnsigned(std::uint64_t v, std::string& out) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its error
  // code needs no test.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Decodes one code point of UTF-8 at s[i]; a byte that does not start a valid
// sequence is returned as its own value and consumes one byte.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  // The smallest value that needs the sequence's length; a longer encoding than necessary is
  // refused by it below, and the lead byte then stands for itself.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return b0;
  }
  if (i + len > s.size()) {
    ++i;
    return b0;
  }
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return b0;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF) {
    ++i;
    return b0;
  }
  i += len;
  return cp;
}

}  // namespace

// Writes one character as it appears inside a literal. `next` is the character that will follow,
// or -1 for none, and decides whether `\&` must keep the two apart.
void showLitChar(char32_t c, long next, std::string& out) {
  if (c > 0x7F) {
    out.push_back('\\');
    appendUnsigned(c, out);
    // Character 233 before a '5' is written `\233\&5`, since `\2335` would read back as a single
    // number.
    if (isAsciiDigit(next)) out.append("\\&");
    return;
  }
  if (c == 0x7F) {
    out.append("\\DEL");
    return;
  }
  if (c == '\\') {
    out.append("\\\\");
    return;
  }
  if (c >= ' ') {
    out.push_back(static_cast<char>(c));
    return;
  }
  out.push_back('\\');
  out.append(kAsciiNames[c]);
  // Without the separator, code 14 before an 'H' would read back as `\SOH`, which is code 1.
  if (c == 0x0E && next == 'H') out.append("\\&");
}

void showCharLiteral(char32_t c, std::string& out) {
  if (c == '\'') {
    out.append("'\\''");
    return;
  }
  out.push_back('\'');
  // The closing quote as next is neither a digit nor an 'H', so no `\&` can get into a character
  // literal.
  showLitChar(c, '\'', out);
  out.push_back('\'');
}

void showStringLiteral(std::u32string_view s, std::string& out) {
  out.push_back('"');
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Handled here because showLitChar leaves a double quote bare, as a character literal wants
    // it.
    if (c == '"')
      out.append("\\\"");
    else
      showLitChar(c, i + 1 < s.size() ? static_cast<long>(s[i + 1]) : -1L, out);
  }
  out.push_back('"');
}

void showStringLiteralUtf8(std::string_view s, std::string& out) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = decodeUtf8(s, i);
    if (c == '"') {
      out.append("\\\"");
      continue;
    }
    long next = -1;
    if (i < s.size()) {
      // The look ahead decodes through a copy, so i still points at the next character for the
      // following round.
      std::size_t j = i;
      next = static_cast<long>(decodeUtf8(s, j));
    }
    showLitChar(c, next, out);
  }
  out.push_back('"');
}

void showUnsignedInt(std::uint64_t v, std::string& out) { appendUnsigned(v, out); }

void showSignedInt(int d, std::int64_t v, std::string& out) {
  if (v < 0) {
    if (d > 6) out.push_back('(');
    out.push_back('-');
    // Negated as unsigned, because the smallest value has no positive counterpart in int64_t: it
    // comes out as 9223372036854775808.
    appendUnsigned(std::uint64_t{0} - static_cast<std::uint64_t>(v), out);
    if (d > 6) out.push_back(')');
  } else {
    appendUnsigned(static_cast<std::uint64_t>(v), out);
  }
}

namespace {

// `digits` are the shortest significant digits, the value is 0.digits * 10^e.
void formatDigits(std::string_view digits, int e, std::string& out) {
  if (digits == "0") {
    out.append("0.0");
    return;
  }
  // Outside 0.1 up to 10^7 the scientific form is used: digits "123" with e = 8 give 1.23e7, the
  // exponent dropping by one as the point moves behind the first digit.
  if (e < 0 || e > 7) {
    out.push_back(digits[0]);
    out.push_back('.');
    if (digits.size() == 1)
      out.push_back('0');
    else
      out.append(digits.substr(1));
    out.push_back('e');
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, e - 1);
    out.append(buf, r.ptr);
    return;
  }
  // Fixed: e digits before the point (zero-padded), the rest (or 0) after it.
  auto ue = static_cast<std::size_t>(e);
  // With e = 0 all digits belong after the point, so "5" becomes 0.5.
  if (ue == 0) {
    out.push_back('0');
  } else if (digits.size() >= ue) {
    out.append(digits.substr(0, ue));
  } else {
    // Too few digits for the integer part: "12" with e = 4 gives 1200, and a ".0" follows.
    out.append(digits);
    out.append(ue - digits.size(), '0');
  }
  out.push_back('.');
  if (digits.size() > ue)
    out.append(digits.substr(ue));
  else
    out.push_back('0');
}

template <class F>
void showFloating(int d, F x, std::string& out) {
  if (std::isnan(x)) {
    out.append("NaN");
    return;
  }
  // The sign bit is asked rather than `x < 0`, so that negative zero keeps its minus and shows as
  // -0.0.
  bool neg = std::signbit(x);
  if (neg) {
    if (d > 6) out.push_back('(');
    out.push_back('-');
    x = -x;
  }
  if (std::isinf(x)) {
    out.append("Infinity");
  } else {
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same F, so a
    // float must not be widened to double first.
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
    auto epos = t.find('e');
    std::string_view mant = t.substr(0, epos);
    int ex = 0;
    // from_chars takes a '-' but no '+', so a plus sign is stepped over.
    std::from_chars(t.data() + epos + 1 + (t[epos + 1] == '+' ? 1 : 0), t.data() + t.size(), ex);
    char digits[40];
    std::size_t n = 0;
    for (char c : mant)
      if (c != '.') digits[n++] = c;
    // Moving the point before the first digit raises the exponent by one: 150 comes as "1.5e+02",
    // which passes "15" and 3 and shows as 150.0.
    formatDigits(std::string_view(digits, n), ex + 1, out);
  }
  if (neg && d > 6) out.push_back(')');
}

bool isOperatorName(std::string_view name) {
  if (name.empty()) return false;
  auto c = static_cast<unsigned char>(name[0]);
  // The first byte decides. Bytes from 0x80 count as letters, as they do in the lexer of the Read
  // framework, so such names get no parentheses.
  return !(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80);
}

}  // namespace

void showDouble(int d, double x, std::string& out) { showFloating(d, x, out); }
void showFloat(int d, float x, std::string& out) { showFloating(d, x, out); }

void showRecord(std::string& out, int d, std::string_view con, std::initializer_list<ShowField> fields) {
  // Parentheses go round the whole record, braces included, when d is 11 or more.
  if (d >= 11) out.push_back('(');
  if (isOperatorName(con)) {
    out.push_back('(');
    out.append(con);
    out.push_back(')');
  } else {
    out.append(con);
  }
  out.append(" {");
  bool sep = false;
  for (const auto& f : fields) {
    if (sep) out.append(", ");
    sep = true;
    if (isOperatorName(f.name)) {
      out.push_back('(');
      out.append(f.name);
      out.push_back(')');
    } else {
      out.append(f.name);
    }
    out.append(" = ");
    f.shower(f.value, out);
  }
  out.push_back('}');
  if (d >= 11) out.push_back(')');
}

}  // namespace base
