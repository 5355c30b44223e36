/*
 * Turns a language definition into a set of token parsers held as values. The constructor builds
 * white space first, then identifiers, operators, numbers and literals, each wrapped so that it
 * skips the white space behind it. Parsers for given words are made on request from the definition
 * kept in the object, and a separate function supplies definitions that vary comment markers,
 * nesting and reserved words.
 */
#pragma once
// The token parsers written as plain compositions of the general combinators: the reference
// the token parsers' own loops must match exactly, for the tests and the fuzzer.
#include <algorithm>
#include <functional>

#include "support.hpp"

namespace tessel_test::token_ref {

using Def = GenLanguageDef<In, Unit, Identity>;
template <class A>
using P = Parser<A>;

// The compositions, written with the general combinators only.
struct Reference {
  explicit Reference(const Def& d) : d(d) {
    auto spaceRun = skipMany1(satisfy([](char32_t c) { return base::isSpace(c); }));
    std::vector<P<Unit>> alts{spaceRun};
    if (!d.commentLine.empty())
      alts.push_back(apRight(try_(string(d.commentLine)), skipMany(satisfy([](char32_t c) { return c != U'\n'; }))));
    // An empty marker means no comment of that kind and adds no alternative. try_ gives back a
    // half-matched marker, so a character that only begins like a comment stays for the tokens.
    if (!d.commentStart.empty()) alts.push_back(apRight(try_(string(d.commentStart)), detail::commentBody(d)));
    P<Unit> body = alts.front();
    for (std::size_t i = 1; i < alts.size(); ++i) body = parserPlus(body, alts[i]);
    // Must come before the first lexeme call, which reads this member at once; up to here it is
    // still a parser that fails.
    whiteSpace = skipMany(label(body, U""));

    std::vector<std::u32string> names, ops = d.reservedOpNames;
    for (const auto& n : d.reservedNames) names.push_back(d.caseSensitive ? n : detail::lowerString(n));
    // Sorting follows the lowering because lowering can change the order: "Let" sorts before "in"
    // but "let" after it, and binary_search needs the final order.
    std::sort(names.begin(), names.end());
    std::sort(ops.begin(), ops.end());
    auto cons = [](char32_t&& c, std::u32string&& cs) { return std::u32string(1, c) + cs; };
    auto identWord = label(liftA2(cons, d.identStart, many(d.identLetter)), U"identifier");
    auto opWord = label(liftA2(cons, d.opStart, many(d.opLetter)), U"operator");
    const bool cs = d.caseSensitive;
    // The whole word is read before the lookup, so a longer word that begins with a reserved one
    // is still an identifier. try_ gives a reserved word back for another parser to read.
    identifier = lexeme(try_(parserBind(identWord, [names, cs](std::u32string&& w) {
      // Only the lookup uses the lowered copy; the message below shows the word as it was written.
      if (std::binary_search(names.begin(), names.end(), cs ? w : detail::lowerString(w)))
        return unexpected<In, Unit, Identity, std::u32string>(U"reserved word " + showQuotedString(w));
      return parserReturn(std::move(w));
    })));
    operator_ = lexeme(try_(parserBind(opWord, [ops](std::u32string&& w) {
      if (std::binary_search(ops.begin(), ops.end(), w))
        return unexpected<In, Unit, Identity, std::u32string>(U"reserved operator " + showQuotedString(w));
      return parserReturn(std::move(w));
    })));

    auto radix = [](int base, const P<char32_t>& digitP) {
      return fmap(
          [base](std::u32string&& ds) {
            base::Integer v;
            // Each digit moves the sum up one place: "1F" in base 16 gives 1, then 1 * 16 + 15 =
            // 31.
            for (char32_t c : ds) v = v * base + base::digitToInt(c);
            return v;
          },
          many1(digitP));
    };
    auto decimal = radix(10, digit());
    auto hexadecimal = apRight(oneOf(U"xX"), radix(16, hexDigit()));
    auto octal = apRight(oneOf(U"oO"), radix(8, octDigit()));
    auto digitsText = label(many1(digit()), U"fraction");
    auto fraction =
        label(fmap([](std::u32string&& ds) { return U"." + ds; }, apRight(char_(U'.'), digitsText)), U"fraction");
    auto expSign = option(std::u32string(), fmap([](char32_t c) { return std::u32string(1, c); }, oneOf(U"+-")));
    auto exponent =
        label(apRight(oneOf(U"eE"),
                      liftA2([](std::u32string&& s, base::Integer&& e) { return U"e" + s + detail::integerDigits(e); },
                             expSign, label(decimal, U"exponent"))),
              U"exponent");
    // Works on text so that the double is read once from the complete literal: 3 with ".25" and
    // "e2" is read as "3.25e2". A number followed by neither part fails here.
    auto suffix = [fraction, exponent](base::Integer n) {
      const std::u32string r = detail::integerDigits(n);
      auto withFraction =
          liftA2([r](std::u32string&& f, std::u32string&& x) { return detail::readDecimalDouble(r + f + x); }, fraction,
                 option(std::u32string(), exponent));
      auto onlyExponent = fmap([r](std::u32string&& x) { return detail::readDecimalDouble(r + x); }, exponent);
      return parserPlus(withFraction, onlyExponent);
    };
    float_ = label(lexeme(parserBind(decimal, suffix)), U"float");
    using NF = Either<base::Integer, double>;
    auto asRight = [](double v) { return NF(base::Right(v)); };
    // Falls back to the integer only when the suffix fails without consuming: "42" stays an
    // integer, "3.25" becomes a double, and "1e" fails.
    auto afterDigits = [suffix, asRight](base::Integer n) {
      return option(NF(base::Left(n)), fmap(asRight, suffix(n)));
    };
    // After '0' come the x and o forms, then more digits, so that "012.5" gives 12.5, then a
    // fraction or exponent on zero. The plain 0 succeeds without input and so must stay last.
    auto zeroForms = apRight(
        char_(U'0'),
        choice({fmap([](base::Integer&& n) { return NF(base::Left(std::move(n))); }, parserPlus(hexadecimal, octal)),
                parserBind(decimal, afterDigits), fmap(asRight, suffix(base::Integer(0))),
                parserReturn(NF(base::Left(base::Integer(0))))}));
    naturalOrFloat = label(lexeme(parserPlus(zeroForms, parserBind(decimal, afterDigits))), U"number");
    auto zeroNumber =
        label(apRight(char_(U'0'), choice({hexadecimal, octal, decimal, parserReturn(base::Integer(0))})), U"");
    natural = label(lexeme(parserPlus(zeroNumber, decimal)), U"natural");
    using Neg = std::function<base::Integer(base::Integer)>;
    auto sign = choice({replaceWith(Neg([](base::Integer n) { return -n; }), char_(U'-')),
                        replaceWith(Neg([](base::Integer n) { return n; }), char_(U'+')),
                        parserReturn(Neg([](base::Integer n) { return n; }))});
    // The sign is a lexeme of its own, so "- 5" gives -5, and white space before the digits is
    // skipped even when there is no sign.
    integer = label(lexeme(liftA2([](Neg&& f, base::Integer&& n) { return f(std::move(n)); }, lexeme(sign),
                                  parserPlus(zeroNumber, decimal))),
                    U"integer");

    // Paired by index with codes, so both must change together: letters[3], 'n', stands for
    // codes[3], the line feed.
    static const std::u32string letters = U"abfnrtv\\\"'";
    static const std::u32string codes = U"\a\b\f\n\r\t\v\\\"'";
    P<char32_t> single = parserZero<In, Unit, Identity, char32_t>();
    for (std::size_t i = letters.size(); i-- > 0;)
      single = parserPlus(replaceWith(codes[i], char_(letters[i])), single);
    auto numeric = parserBind(choice({radix(10, digit()), apRight(char_(U'o'), radix(8, octDigit())),
                                      apRight(char_(U'x'), radix(16, hexDigit()))}),
                              [](base::Integer&& v) {
                                // Checked before the conversion to 32 bits, which could not hold
                                // every value the digits can spell.
                                if (v > base::Integer(0x10FFFF))
                                  return parserFail<In, Unit, Identity, char32_t>(U"invalid escape sequence");
                                return parserReturn(static_cast<char32_t>(base::fromInteger<std::uint32_t>(v)));
                              });
    // SOH must stay ahead of SO, or "SOH" would be read as SO followed by an 'H'. Names share
    // first letters, so each is wrapped in try_ below.
    const std::pair<const char32_t*, char32_t> escapeNames[] = {
        {U"NUL", 0},  {U"SOH", 1},  {U"STX", 2},  {U"ETX", 3},  {U"EOT", 4},  {U"ENQ", 5},   {U"ACK", 6},
        {U"BEL", 7},  {U"DLE", 16}, {U"DC1", 17}, {U"DC2", 18}, {U"DC3", 19}, {U"DC4", 20},  {U"NAK", 21},
        {U"SYN", 22}, {U"ETB", 23}, {U"CAN", 24}, {U"SUB", 26}, {U"ESC", 27}, {U"DEL", 127}, {U"BS", 8},
        {U"HT", 9},   {U"LF", 10},  {U"VT", 11},  {U"FF", 12},  {U"CR", 13},  {U"SO", 14},   {U"SI", 15},
        {U"EM", 25},  {U"FS", 28},  {U"GS", 29},  {U"RS", 30},  {U"US", 31},  {U"SP", 32}};
    std::vector<P<char32_t>> named;
    for (const auto& [n, v] : escapeNames) named.push_back(try_(replaceWith(v, string(n))));
    auto control = fmap([](char32_t c) { return static_cast<char32_t>(c - 64); }, apRight(char_(U'^'), upper()));
    auto escapeCode =
        label(parserPlus(parserPlus(parserPlus(single, numeric), choice(named)), control), U"escape code");
    // Raw characters up to 26, line breaks and tabs among them, are refused and have to be written
    // as escapes.
    auto charLetter = satisfy([](char32_t c) { return c != U'\'' && c != U'\\' && c > 26; });
    auto charChar = label(parserPlus(charLetter, apRight(char_(U'\\'), escapeCode)), U"literal character");
    charLiteral =
        label(lexeme(between(char_(U'\''), label(char_(U'\''), U"end of character"), charChar)), U"character");
    using Item = std::optional<char32_t>;
    auto stringLetter =
        fmap([](char32_t c) { return Item(c); }, satisfy([](char32_t c) { return c != U'"' && c != U'\\' && c > 26; }));
    // An empty Item stands for an escape that adds no character. escape has taken the first
    // backslash, so gap reads the white space and the closing one. "\&" adds nothing either but
    // separates: "\1\&2" is character 1 and then '2', where "\12" is character 12.
    auto gap = replaceWith(Item(), apRight(many1(space()), label(char_(U'\\'), U"end of string gap")));
    auto escape = apRight(char_(U'\\'), parserPlus(parserPlus(gap, replaceWith(Item(), char_(U'&'))),
                                                   fmap([](char32_t c) { return Item(c); }, escapeCode)));
    auto strBody = fmap(
        [](std::vector<Item>&& items) {
          std::u32string s;
          for (const auto& i : items)
            if (i) s.push_back(*i);
          return s;
        },
        many(label(parserPlus(stringLetter, escape), U"string character")));
    stringLiteral =
        lexeme(label(between(char_(U'"'), label(char_(U'"'), U"end of string"), strBody), U"literal string"));
  }

  // Defined for case-sensitive definitions only.
  P<Unit> reserved(const std::u32string& name) const {
    // try_ covers the check for a following letter too, so a longer word is given back whole.
    return lexeme(
        try_(apRight(string(name), label(notFollowedBy(d.identLetter), U"end of " + showQuotedString(name)))));
  }
  P<Unit> reservedOp(const std::u32string& name) const {
    return lexeme(try_(apRight(string(name), label(notFollowedBy(d.opLetter), U"end of " + showQuotedString(name)))));
  }
  P<std::u32string> symbol(const std::u32string& name) const { return lexeme(string(name)); }

  template <class A>
  P<A> lexeme(const P<A>& p) const {
    return apLeft(p, whiteSpace);
  }

  Def d;
  P<Unit> whiteSpace = parserZero();
  P<std::u32string> identifier = parserZero<In, Unit, Identity, std::u32string>();
  // Copies the member above, which must therefore be declared first; both are failing placeholders
  // until the constructor assigns them.
  P<std::u32string> operator_ = identifier;
  P<double> float_ = parserZero<In, Unit, Identity, double>();
  P<Either<base::Integer, double>> naturalOrFloat = parserZero<In, Unit, Identity, Either<base::Integer, double>>();
  P<base::Integer> natural = parserZero<In, Unit, Identity, base::Integer>();
  P<base::Integer> integer = natural;
  P<char32_t> charLiteral = parserZero<In, Unit, Identity, char32_t>();
  P<std::u32string> stringLiteral = identifier;
};

inline std::vector<Def> definitions() {
  std::vector<Def> defs = {lambdaDef(), javaStyle(), emptyDef(), mondrianDef()};
  defs[1].reservedNames = {U"Let", U"in"};
  defs[1].reservedOpNames = {U"->", U"="};
  defs.push_back(lambdaDef());
  // back() is the definition just pushed, so each group of changes must stay directly behind its
  // push_back.
  defs.back().nestedComments = false;
  defs.back().commentLine = U"#";
  // Block comment markers beyond ASCII, below 256 and above.
  defs.push_back(lambdaDef());
  defs.back().commentStart = U"\u00ab-";
  defs.back().commentEnd = U"-\u00bb";
  defs.push_back(javaStyle());
  defs.back().commentStart = U"\u2192\u2192";
  defs.back().commentEnd = U"\u2190";
  defs.back().nestedComments = true;
  return defs;
}

}  // namespace tessel_test::token_ref
