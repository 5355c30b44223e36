// The Read framework: the lexer of the standard lexical forms and the number/string readers.
#include "base/read.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace base {

namespace {

// The first 32 entries stand at their own code points, and lexEscape relies on that order.
constexpr const char* kAsciiNames[34] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT",  "LF",  "VT", "FF", "CR", "SO", "SI", "DLE",
    "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US", "SP", "DEL"};

bool isSymbolChar(char32_t c) {
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '*':
    case '+':
    case '.':
    case '/':
    case '<':
    case '=':
    case '>':
    case '?':
    case '@':
    case '\\':
    case '^':
    case '|':
    case '-':
    case '~':
    case ':':
      return true;
    default:
      return false;
  }
}
bool isPuncChar(char32_t c) {
  return c == ',' || c == ';' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '`';
}
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
// Everything from 0x80 up counts as a letter, so a non-ASCII symbol lexes as part of a name.
bool isIdentStart(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool isIdentChar(char32_t c) { return isIdentStart(c) || isDigit(c) || c == '\''; }
bool isSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0; }
// The 99 for a non-digit is above every base in use, so `digitValue(c) < base` is the whole digit
// test.
int digitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 10);
  return 99;
}

// UTF-8 decoding of one code point; invalid bytes stand for themselves.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
  auto b0 = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b0 < 0x80) return b0;
  int n = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  // A sequence cut off by the end of the text is not read past it: its lead byte stands alone,
  // with len still 1.
  if (n == 0 || i + n > s.size()) return b0;
  // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four.
  char32_t cp = b0 & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return b0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by sequence length, this is the smallest value that needs that many bytes. The bytes
  // C0 80 decode to 0, below 0x80, so the result is 0xC0 alone and the next call starts at the 80.
  static constexpr char32_t mins[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < mins[n] || cp > 0x10FFFF) return b0;
  len = static_cast<std::size_t>(n);
  return cp;
}

void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A byte position in UTF-8 text that moves by whole code points. Copying it, or saving i, is
// enough to come back to a place.
struct Cursor {
  std::string_view s;
  std::size_t i;
  bool done() const { return i >= s.size(); }
  char32_t peek() const {
    // The end marker is no code point, yet it passes the `c >= 0x80` test of isIdentStart, so
    // loops must ask done() before they peek.
    if (done()) return 0xFFFFFFFF;
    std::size_t len;
    return decodeAt(s, i, len);
  }
  // The caller must have checked done(), since decodeAt reads s[i] without a bounds test.
  char32_t get() {
    std::size_t len;
    char32_t c = decodeAt(s, i, len);
    i += len;
    return c;
  }
  // The inner substr clamps at the end of the text, so a remainder shorter than p compares
  // unequal.
  bool startsWith(std::string_view p) const { return s.substr(i).substr(0, p.size()) == p; }
};

// Reads the digits of a numeric escape in the given base; false on overflow or no digit.
bool numericEscape(Cursor& c, int base, char32_t& out) {
  std::uint64_t v = 0;
  int n = 0;
  while (!c.done() && digitValue(c.peek()) < base) {
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(digitValue(c.get()));
    // Tested after each digit, so v stays far below the 64-bit limit however long the run of
    // digits is.
    if (v > 0x10FFFF) return false;
    ++n;
  }
  out = static_cast<char32_t>(v);
  // A prefix with no digit after it, as in `\x` before a closing quote, fails here even though out
  // has been set to 0.
  return n > 0;
}

// Empty is a valid escape that adds no character, which a string skips and a character literal
// refuses.
enum class Esc { Char, Empty, Bad };

// After a backslash: one escape. `inString` allows `\&` and gaps.
Esc lexEscape(Cursor& c, bool inString, char32_t& out) {
  if (c.done()) return Esc::Bad;
  char32_t e = c.peek();
  switch (e) {
    case 'a':
      c.get();
      out = 7;
      return Esc::Char;
    case 'b':
      c.get();
      out = 8;
      return Esc::Char;
    case 'f':
      c.get();
      out = 12;
      return Esc::Char;
    case 'n':
      c.get();
      out = 10;
      return Esc::Char;
    case 'r':
      c.get();
      out = 13;
      return Esc::Char;
    case 't':
      c.get();
      out = 9;
      return Esc::Char;
    case 'v':
      c.get();
      out = 11;
      return Esc::Char;
    case '\\':
    case '"':
    case '\'':
      c.get();
      out = e;
      return Esc::Char;
    case '&':
      if (!inString) return Esc::Bad;
      c.get();
      return Esc::Empty;
    case '^': {
      c.get();
      // At the end of the text k becomes 0, which lies outside '@' to '_' and so ends as Bad.
      char32_t k = c.done() ? 0 : c.get();
      if (k >= '@' && k <= '_') {
        // Control characters count from '@': `\^A` gives 1 and `\^@` gives 0.
        out = k - '@';
        return Esc::Char;
      }
      return Esc::Bad;
    }
    case 'x':
    case 'X':
      c.get();
      return numericEscape(c, 16, out) ? Esc::Char : Esc::Bad;
    case 'o':
    case 'O':
      c.get();
      return numericEscape(c, 8, out) ? Esc::Char : Esc::Bad;
    default:
      break;
  }
  // The leading digit is still unread here, so numericEscape sees the whole number. It takes as
  // many digits as follow, which is why a string needs `\12\&3` to put a '3' after character 12.
  if (isDigit(e)) return numericEscape(c, 10, out) ? Esc::Char : Esc::Bad;
  if (inString && isSpace(e)) {  // a gap: white space up to the next backslash
    while (!c.done() && isSpace(c.peek())) c.get();
    // The closing backslash is consumed with the gap and starts no escape of its own, so the text
    // after it is read as plain characters.
    if (c.done() || c.get() != '\\') return Esc::Bad;
    return Esc::Empty;
  }
  // ASCII names, longest first (SOH before SO).
  std::size_t best = 0;
  int which = -1;
  for (int k = 0; k < 34; ++k) {
    std::string_view name = kAsciiNames[k];
    if (name.size() > best && c.startsWith(name)) best = name.size(), which = k;
  }
  if (which < 0) return Esc::Bad;
  c.i += best;
  // The index is the code for entries 0 to 31, so "ESC" at 27 gives 27. SP and DEL sit after them
  // at 32 and 33, and DEL needs its real code 0x7F.
  out = which == 32 ? 32 : which == 33 ? 0x7F : static_cast<char32_t>(which);
  return Esc::Char;
}

}  // namespace

// Lexes the one token at or after pos, choosing the form by its first character. Malformed input
// is not thrown but returned as an Error token, whose end is where lexing stopped. The begin of a
// token lies after the skipped white space.
Token lexToken(std::string_view text, std::size_t pos) {
  Cursor c{text, pos};
  while (!c.done() && isSpace(c.peek())) c.get();
  Token t;
  t.begin = c.i;
  if (c.done()) {
    t.kind = Token::End;
    t.end = c.i;
    return t;
  }
  auto fail = [&] {
    t.kind = Token::Error;
    t.end = c.i;
    return t;
  };
  char32_t ch = c.peek();
  if (ch == '\'') {
    c.get();
    if (c.done()) return fail();
    char32_t v = c.get();
    // Two quotes in a row hold no character; a quote as the character must be written as an
    // escape, which the next branch reads.
    if (v == '\'') return fail();
    if (v == '\\') {
      if (lexEscape(c, false, v) != Esc::Char) return fail();
    }
    if (c.done() || c.get() != '\'') return fail();
    t.kind = Token::Char;
    t.chars.assign(1, v);
  } else if (ch == '"') {
    c.get();
    for (;;) {
      if (c.done()) return fail();
      char32_t v = c.get();
      // Only an unescaped quote gets here as the end, because lexEscape consumes the quote of `\"`
      // itself.
      if (v == '"') break;
      if (v == '\\') {
        Esc k = lexEscape(c, true, v);
        if (k == Esc::Bad) return fail();
        if (k == Esc::Empty) continue;
      }
      // What is stored is the decoded character, so an escape such as `\n` takes one element.
      t.chars.push_back(v);
    }
    t.kind = Token::String;
  } else if (isPuncChar(ch)) {
    c.get();
    t.kind = Token::Punc;
  } else if (isSymbolChar(ch)) {
    while (!c.done() && isSymbolChar(c.peek())) c.get();
    t.kind = Token::Symbol;
    std::string_view s = text.substr(t.begin, c.i - t.begin);
    // The whole run of symbols is compared, never a prefix: "=" is punctuation while "==" stays a
    // Symbol.
    for (std::string_view r : {"..", "::", "=", "\\", "|", "<-", "->", "@", "~", "=>"})
      if (s == r) t.kind = Token::Punc;
  } else if (isDigit(ch)) {
    t.kind = Token::Number;
    t.integral = true;
    // The prefix counts only with a digit of its base behind it. "0x1F" is one number, but "0xg"
    // lexes as the number "0" and leaves "xg" for the next token.
    if (ch == '0' && c.i + 2 <= text.size() &&
        (text[c.i + 1] == 'x' || text[c.i + 1] == 'X' || text[c.i + 1] == 'o' || text[c.i + 1] == 'O') &&
        c.i + 2 < text.size() &&
        digitValue(static_cast<unsigned char>(text[c.i + 2])) <
            (text[c.i + 1] == 'x' || text[c.i + 1] == 'X' ? 16 : 8)) {
      int base = text[c.i + 1] == 'x' || text[c.i + 1] == 'X' ? 16 : 8;
      c.i += 2;
      while (!c.done() && digitValue(c.peek()) < base) c.get();
    } else {
      while (!c.done() && isDigit(c.peek())) c.get();
      // A dot belongs to the number only when a digit follows, so "1..5" lexes as "1", ".." and
      // "5".
      if (c.i + 1 < text.size() && text[c.i] == '.' && isDigit(static_cast<unsigned char>(text[c.i + 1]))) {
        t.integral = false;
        c.get();
        while (!c.done() && isDigit(c.peek())) c.get();
      }
      if (!c.done() && (c.peek() == 'e' || c.peek() == 'E')) {
        // The exponent is tried on j, so that the cursor stays put when no digit turns up: "2e+"
        // gives the number "2" and leaves "e+" unread.
        std::size_t j = c.i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(static_cast<unsigned char>(text[j]))) {
          // An exponent alone makes the number non-integral, so integerOfToken refuses "1e3".
          t.integral = false;
          c.i = j;
          while (!c.done() && isDigit(c.peek())) c.get();
        }
      }
    }
  } else if (isIdentStart(ch)) {
    while (!c.done() && isIdentChar(c.peek())) c.get();
    t.kind = Token::Ident;
  } else {
    // Consuming the character puts the end of the Error token past it.
    c.get();
    return fail();
  }
  t.end = c.i;
  // Character and string literals carry their value in chars; the other kinds keep their source
  // text, which take and the number readers compare and convert.
  if (t.kind != Token::Char && t.kind != Token::String) t.text.assign(text.substr(t.begin, t.end - t.begin));
  return t;
}

// Returns the token at the current position without moving. Tokens are kept by the position they
// were lexed from, so going back to a mark can find them again without lexing. The slots are
// reused in turn, so the reference holds only until kKept more tokens have been lexed.
const Token& ReadInput::peek() {
  for (const Kept& k : kept_)
    if (k.from == pos_) return k.tok;
  Kept& slot = kept_[nextSlot_];
  nextSlot_ = (nextSlot_ + 1) % kKept;
  slot.tok = lexToken(text_, pos_);
  slot.from = pos_;
  return slot.tok;
}

const Token& ReadInput::next() {
  const Token& t = peek();
  // End and Error are not stepped over, so a further call yields the same token again. Moving pos_
  // leaves the slot behind t untouched.
  if (t.kind != Token::End && t.kind != Token::Error) pos_ = t.end;
  return t;
}

std::size_t ReadInput::offset() { return pos_; }

// The position moves only on a match, so callers can try one name after another without a mark.
bool ReadInput::take(Token::Kind kind, std::string_view name) {
  const Token& t = peek();
  if (t.kind != kind || t.text != name) return false;
  pos_ = t.end;
  return true;
}

void throwNoParse() { throw ErrorCall("Prelude.read: no parse"); }
void throwAmbiguousParse() { throw ErrorCall("Prelude.read: ambiguous parse"); }

namespace detail {
bool readFieldName(ReadInput& in, std::string_view name) {
  if (in.ident(name)) return true;
  std::size_t m = in.mark();
  // An operator field is written in parentheses. Both kinds are tried because lexToken marks some
  // symbol runs, such as "|", as Punc. If a later part fails, the "(" already taken is given back
  // by the reset.
  if (in.punc("(") && (in.symbol(name) || in.punc(name)) && in.punc(")")) return true;
  in.reset(m);
  return false;
}
}  // namespace detail

namespace {

std::optional<Integer> integerOfToken(const Token& t) {
  if (t.kind != Token::Number || !t.integral) return std::nullopt;
  std::string_view s = t.text;
  // The size test guarantees a digit after the prefix, which fromString does not get to see:
  // "0x1F" passes "1F" with base 16.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return Integer::fromString(s.substr(2), 16);
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'O')) return Integer::fromString(s.substr(2), 8);
  return Integer::fromString(s, 10);
}

// Optional '-' (allowed only when d <= 6), then the token read by `conv`.
template <class V, class F>
std::optional<V> readSigned(ReadInput& in, int d, F conv) {
  std::size_t m = in.mark();
  bool neg = false;
  // The lexer never makes the sign part of a number, so "-5" and "- 5" both arrive as two tokens,
  // while "--5" starts with the symbol "--" and does not match.
  if (in.peek().kind == Token::Symbol && in.peek().text == "-") {
    if (d > 6) return std::nullopt;
    in.next();
    neg = true;
  }
  // The token is only looked at here and is consumed after conv accepts it. On failure the reset
  // also gives back a minus already taken.
  std::optional<V> v = conv(in.peek());
  if (!v) {
    in.reset(m);
    return std::nullopt;
  }
  in.next();
  if (neg) *v = -std::move(*v);
  return v;
}

template <class F>
std::optional<F> floatOfToken(const Token& t) {
  if (t.kind == Token::Ident) {
    if (t.text == "NaN") return std::numeric_limits<F>::quiet_NaN();
    if (t.text == "Infinity") return std::numeric_limits<F>::infinity();
    return std::nullopt;
  }
  if (t.kind != Token::Number) return std::nullopt;
  std::string_view s = t.text;
  // Separates "0x10" and "0o17" from decimals that start with 0: "0.5", "0e5" and "012" fail one
  // of these tests and go on to from_chars.
  if (s.size() > 2 && s[0] == '0' && (s[1] != 'e' && s[1] != 'E' && s[1] != '.') && !isDigit(s[1])) {
    auto i = integerOfToken(t);  // hexadecimal or octal
    if (!i) return std::nullopt;
    return static_cast<F>(toDouble(*i));
  }
  F v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars reports overflow and underflow with the same code and leaves v alone, so the text
  // itself has to tell them apart.
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small: the decimal magnitude decides which.
    std::size_t epos = s.find_first_of("eE");
    long ex = 0;
    if (epos != std::string_view::npos) {
      std::string_view es = s.substr(epos + 1);
      // from_chars accepts a leading '-' but not a '+'.
      if (!es.empty() && es[0] == '+') es.remove_prefix(1);
      auto er = std::from_chars(es.data(), es.data() + es.size(), ex);
      // An exponent too long for a long is replaced by one that outweighs any mantissa of ordinary
      // length, keeping its sign.
      if (er.ec == std::errc::result_out_of_range) ex = es[0] == '-' ? -1000000000L : 1000000000L;
    }
    std::string_view mant = s.substr(0, epos);
    std::size_t dot = mant.find('.');
    std::string_view ip = mant.substr(0, dot);
    std::size_t nz = ip.find_first_not_of('0');
    long mag;
    if (nz != std::string_view::npos) {
      // Counts the integer digits after leading zeros: "00123.4" gives 3.
      mag = static_cast<long>(ip.size() - nz);
    } else {
      std::string_view fp = dot == std::string_view::npos ? std::string_view() : mant.substr(dot + 1);
      std::size_t fz = fp.find_first_not_of('0');
      // Zeros right after the point push the magnitude down: "0.001" gives -2. A mantissa of zeros
      // only gets a value so low that the result is 0.
      mag = fz == std::string_view::npos ? -1000000000L : -static_cast<long>(fz);
    }
    // Out-of-range values lie far from 1, so the sign of the decimal magnitude is enough: "1e400"
    // gives 1 + 400 and infinity, "1e-400" gives 1 - 400 and 0.
    return mag + ex > 0 ? std::numeric_limits<F>::infinity() : F(0);
  }
  // The whole token must be used up; a number read only in part counts as no parse.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<Integer> readIntegerToken(ReadInput& in, int d) { return readSigned<Integer>(in, d, integerOfToken); }
std::optional<double> readDoubleToken(ReadInput& in, int d) { return readSigned<double>(in, d, floatOfToken<double>); }
std::optional<float> readFloatToken(ReadInput& in, int d) { return readSigned<float>(in, d, floatOfToken<float>); }

// Accepts both forms of a string, the quoted literal and a list of characters such as ['a','b'].
std::optional<std::u32string> readStringToken(ReadInput& in) {
  const Token& t = in.peek();
  if (t.kind == Token::String) {
    // Copied, because t refers to a slot of the reader's token cache that later reads may
    // overwrite.
    std::u32string s = t.chars;
    in.next();
    return s;
  }
  auto xs = readListOf<char32_t>(in);
  if (!xs) return std::nullopt;
  return std::u32string(xs->begin(), xs->end());
}

std::optional<std::string> readStringTokenUtf8(ReadInput& in) {
  auto s = readStringToken(in);
  if (!s) return std::nullopt;
  std::string out;
  // One byte for each code point is the least the result can take; longer sequences let it grow.
  out.reserve(s->size());
  for (char32_t c : *s) appendUtf8(c, out);
  return out;
}

}  // namespace base
