// The token parsers read white space, words and numbers with loops and continuations built
// once; their outcomes must be exactly those of the plain compositions they stand for, which
// this suite keeps as the reference: values, consumption, remaining input and every message
// of every error, in order.
#include <gtest/gtest.h>

#include <algorithm>

#include "support.hpp"

using namespace tessel_test;

namespace {
using Def = GenLanguageDef<In, Unit, Identity>;
template <class A>
using P = Parser<A>;

// The compositions, written with the general combinators only.
struct Reference {
  // Builds the parsers in dependency order. whiteSpace has to be assigned before the first lexeme
  // call, since lexeme combines its argument with what that member holds at that moment; called
  // earlier, it would pick up the parserZero placeholder and fail after a good token.
  explicit Reference(const Def& d) : d(d) {
    auto spaceRun = skipMany1(satisfy([](char32_t c) { return base::isSpace(c); }));
    std::vector<P<Unit>> alts{spaceRun};
    // An empty commentLine means no line comments. Without this test the empty opener would match
    // anywhere and skipMany would swallow ordinary text up to the newline. try_ gives back a
    // partial opener, so with "--" the input "-x" keeps its minus. The newline itself is left to
    // the next round's space run.
    if (!d.commentLine.empty())
      alts.push_back(apRight(try_(string(d.commentLine)), skipMany(satisfy([](char32_t c) { return c != U'\n'; }))));
    if (!d.commentStart.empty()) alts.push_back(apRight(try_(string(d.commentStart)), detail::commentBody(d)));
    P<Unit> body = alts.front();
    for (std::size_t i = 1; i < alts.size(); ++i) body = parserPlus(body, alts[i]);
    whiteSpace = skipMany(label(body, U""));

    std::vector<std::u32string> names, ops = d.reservedOpNames;
    for (const auto& n : d.reservedNames) names.push_back(d.caseSensitive ? n : detail::lowerString(n));
    // binary_search below needs sorted ranges. Sorting comes after lowering, because lowering can
    // change the order: "Z" sorts before "a", but "z" after it.
    std::sort(names.begin(), names.end());
    std::sort(ops.begin(), ops.end());
    auto cons = [](char32_t&& c, std::u32string&& cs) { return std::u32string(1, c) + cs; };
    auto identWord = label(liftA2(cons, d.identStart, many(d.identLetter)), U"identifier");
    auto opWord = label(liftA2(cons, d.opStart, many(d.opLetter)), U"operator");
    const bool cs = d.caseSensitive;
    // try_ encloses the reserved word check as well as the reading, so a refused "let" gives its
    // letters back and fails without consuming. lexeme stays outside, so an unclosed comment after
    // a good word is still a failure after consuming.
    identifier = lexeme(try_(parserBind(identWord, [names, cs](std::u32string&& w) {
      if (std::binary_search(names.begin(), names.end(), cs ? w : detail::lowerString(w)))
        return unexpected<In, Unit, Identity, std::u32string>(U"reserved word " + showQuotedString(w));
      return parserReturn(std::move(w));
    })));
    operator_ = lexeme(try_(parserBind(opWord, [ops](std::u32string&& w) {
      if (std::binary_search(ops.begin(), ops.end(), w))
        return unexpected<In, Unit, Identity, std::u32string>(U"reserved operator " + showQuotedString(w));
      return parserReturn(std::move(w));
    })));

    // Folds the digits from the left: "1F" in base 16 gives 1, then 1 * 16 + 15 = 31. The sum is
    // an Integer, so long literals do not wrap.
    auto radix = [](int base, const P<char32_t>& digitP) {
      return fmap(
          [base](std::u32string&& ds) {
            base::Integer v;
            for (char32_t c : ds) v = v * base + base::digitToInt(c);
            return v;
          },
          many1(digitP));
    };
    auto decimal = radix(10, digit());
    auto hexadecimal = apRight(oneOf(U"xX"), radix(16, hexDigit()));
    auto octal = apRight(oneOf(U"oO"), radix(8, octDigit()));
    auto digitsText = label(many1(digit()), U"fraction");
    auto fraction = label(fmap([](std::u32string&& ds) { return U"." + ds; }, apRight(char_(U'.'), digitsText)),
                          U"fraction");
    auto expSign = option(std::u32string(), fmap([](char32_t c) { return std::u32string(1, c); }, oneOf(U"+-")));
    // The exponent digits pass through an Integer and back into text, which drops leading zeros:
    // "E+007" is handed on as "e+7".
    auto exponent = label(apRight(oneOf(U"eE"), liftA2([](std::u32string&& s, base::Integer&& e) {
                                                   return U"e" + s + detail::integerDigits(e);
                                                 },
                                                 expSign, label(decimal, U"exponent"))),
                          U"exponent");
    // Continues after the integral part n with a fraction and optional exponent, or with an
    // exponent alone; a bare integer fails. The pieces are joined as text and converted once, so
    // 12 and ".5e2" become "12.5e2" with no rounding in between. Once the point is read the second
    // form is not tried, so "1.x" fails after consuming.
    auto suffix = [fraction, exponent](base::Integer n) {
      const std::u32string r = detail::integerDigits(n);
      auto withFraction = liftA2(
          [r](std::u32string&& f, std::u32string&& x) { return detail::readDecimalDouble(r + f + x); }, fraction,
          option(std::u32string(), exponent));
      auto onlyExponent = fmap([r](std::u32string&& x) { return detail::readDecimalDouble(r + x); }, exponent);
      return parserPlus(withFraction, onlyExponent);
    };
    float_ = label(lexeme(parserBind(decimal, suffix)), U"float");
    using NF = Either<base::Integer, double>;
    auto asRight = [](double v) { return NF(base::Right(v)); };
    // option falls back to the integer only if suffix fails without consuming: "12 " gives
    // Left(12), but "12.x" is an error, not 12 with ".x" left over.
    auto afterDigits = [suffix, asRight](base::Integer n) {
      return option(NF(base::Left(n)), fmap(asRight, suffix(n)));
    };
    // The 0 is already read when the choice starts. "0x1F" takes the first branch and gets no
    // fraction, "017" reads 17 in base 10, "0.25" continues from an integral part of 0, and a lone
    // "0" reaches parserReturn, which must stand last because it succeeds on whatever follows.
    auto zeroForms = apRight(
        char_(U'0'),
        choice({fmap([](base::Integer&& n) { return NF(base::Left(std::move(n))); }, parserPlus(hexadecimal, octal)),
                parserBind(decimal, afterDigits), fmap(asRight, suffix(base::Integer(0))),
                parserReturn(NF(base::Left(base::Integer(0))))}));
    // zeroForms goes first because decimal accepts the 0 too: "0x1F" would then give 0 and leave
    // "x1F".
    naturalOrFloat = label(lexeme(parserPlus(zeroForms, parserBind(decimal, afterDigits))), U"number");
    // The last alternative makes a lone 0 a complete number, so "0b1" gives 0 and leaves "b1".
    // "0xg" still fails, since the x has been consumed.
    auto zeroNumber = label(apRight(char_(U'0'), choice({hexadecimal, octal, decimal, parserReturn(base::Integer(0))})),
                            U"");
    natural = label(lexeme(parserPlus(zeroNumber, decimal)), U"natural");
    using Neg = std::function<base::Integer(base::Integer)>;
    auto sign = choice({replaceWith(Neg([](base::Integer n) { return -n; }), char_(U'-')),
                        replaceWith(Neg([](base::Integer n) { return n; }), char_(U'+')),
                        parserReturn(Neg([](base::Integer n) { return n; }))});
    // lexeme around the sign skips white space even when no sign was read. "- 12" therefore gives
    // -12, and " 42" gives 42 where natural refuses the leading blank.
    integer = label(lexeme(liftA2([](Neg&& f, base::Integer&& n) { return f(std::move(n)); }, lexeme(sign),
                                  parserPlus(zeroNumber, decimal))),
                    U"integer");

    // The two strings are parallel: n at index 3 yields the newline at index 3 of codes. Both must
    // keep the same length and order.
    static const std::u32string letters = U"abfnrtv\\\"'";
    static const std::u32string codes = U"\a\b\f\n\r\t\v\\\"'";
    P<char32_t> single = parserZero<In, Unit, Identity, char32_t>();
    for (std::size_t i = letters.size(); i-- > 0;) single = parserPlus(replaceWith(codes[i], char_(letters[i])), single);
    auto numeric = parserBind(choice({radix(10, digit()), apRight(char_(U'o'), radix(8, octDigit())),
                                      apRight(char_(U'x'), radix(16, hexDigit()))}),
                              [](base::Integer&& v) {
                                // The bound is checked on the Integer before narrowing to 32 bits,
                                // so a huge number cannot wrap into a valid character. 1114111
                                // passes; 1114112 fails after its digits are consumed.
                                if (v > base::Integer(0x10FFFF))
                                  return parserFail<In, Unit, Identity, char32_t>(U"invalid escape sequence");
                                return parserReturn(static_cast<char32_t>(base::fromInteger<std::uint32_t>(v)));
                              });
    // Order decides here, because choice takes the first name that matches. Three-letter names
    // stand before two-letter ones, so "SOH" is code 1; with SO ahead of it the result would be
    // code 14 and a left-over H.
    const std::pair<const char32_t*, char32_t> escapeNames[] = {
        {U"NUL", 0},  {U"SOH", 1},  {U"STX", 2},  {U"ETX", 3},  {U"EOT", 4},  {U"ENQ", 5},   {U"ACK", 6},
        {U"BEL", 7},  {U"DLE", 16}, {U"DC1", 17}, {U"DC2", 18}, {U"DC3", 19}, {U"DC4", 20},  {U"NAK", 21},
        {U"SYN", 22}, {U"ETB", 23}, {U"CAN", 24}, {U"SUB", 26}, {U"ESC", 27}, {U"DEL", 127}, {U"BS", 8},
        {U"HT", 9},   {U"LF", 10},  {U"VT", 11},  {U"FF", 12},  {U"CR", 13},  {U"SO", 14},   {U"SI", 15},
        {U"EM", 25},  {U"FS", 28},  {U"GS", 29},  {U"RS", 30},  {U"US", 31},  {U"SP", 32}};
    std::vector<P<char32_t>> named;
    // Names share first letters: without try_, "STX" would lose its S to the failed attempt at
    // "SOH" and the choice would stop there.
    for (const auto& [n, v] : escapeNames) named.push_back(try_(replaceWith(v, string(n))));
    auto control = fmap([](char32_t c) { return static_cast<char32_t>(c - 64); }, apRight(char_(U'^'), upper()));
    auto escapeCode = label(parserPlus(parserPlus(parserPlus(single, numeric), choice(named)), control), U"escape code");
    auto charLetter = satisfy([](char32_t c) { return c != U'\'' && c != U'\\' && c > 26; });
    auto charChar = label(parserPlus(charLetter, apRight(char_(U'\\'), escapeCode)), U"literal character");
    // between takes the opener, the closer and then the body. The closer has its own label, so
    // "'ab'" reports a missing end of character at the b.
    charLiteral = label(lexeme(between(char_(U'\''), label(char_(U'\''), U"end of character"), charChar)), U"character");
    using Item = std::optional<char32_t>;
    // An empty Item marks a piece that is valid but adds no character: a gap or "\&". The body
    // drops these when it builds the string.
    auto stringLetter =
        fmap([](char32_t c) { return Item(c); }, satisfy([](char32_t c) { return c != U'"' && c != U'\\' && c > 26; }));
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
    // notFollowedBy refuses a longer word, so "lets" is not the reserved "let". try_ covers both
    // steps, so a refusal gives back the letters already matched.
    return lexeme(try_(apRight(string(name), label(notFollowedBy(d.identLetter), U"end of " + showQuotedString(name)))));
  }
  P<Unit> reservedOp(const std::u32string& name) const {
    return lexeme(try_(apRight(string(name), label(notFollowedBy(d.opLetter), U"end of " + showQuotedString(name)))));
  }
  // Nothing checks what follows and there is no try_: "let" matches the front of "lets", and "->"
  // on "-x" fails after consuming the minus.
  P<std::u32string> symbol(const std::u32string& name) const { return lexeme(string(name)); }

  template <class A>
  P<A> lexeme(const P<A>& p) const {
    return apLeft(p, whiteSpace);
  }

  Def d;
  // The parsers start as parserZero until the constructor replaces them. Those copied from
  // identifier or natural rely on that member being declared earlier, as members are initialised
  // in declaration order.
  P<Unit> whiteSpace = parserZero();
  P<std::u32string> identifier = parserZero<In, Unit, Identity, std::u32string>();
  P<std::u32string> operator_ = identifier;
  P<double> float_ = parserZero<In, Unit, Identity, double>();
  P<Either<base::Integer, double>> naturalOrFloat = parserZero<In, Unit, Identity, Either<base::Integer, double>>();
  P<base::Integer> natural = parserZero<In, Unit, Identity, base::Integer>();
  P<base::Integer> integer = natural;
  P<char32_t> charLiteral = parserZero<In, Unit, Identity, char32_t>();
  P<std::u32string> stringLiteral = identifier;
};

// Every string over the alphabet up to the length, then the extra ones.
std::vector<std::u32string> inputs(std::u32string_view alphabet, std::size_t maxLen,
                                   std::initializer_list<const char32_t*> extra) {
  // Grows one generation per length: the range from "from" to "to" holds the strings of the
  // previous length, each extended by every letter. Eight letters and length 4 give 1 + 8 + 64 +
  // 512 + 4096 = 4681 strings, so raising either costs a lot of run time.
  std::vector<std::u32string> out = {U""};
  for (std::size_t len = 1, from = 0; len <= maxLen; ++len) {
    // The end is fixed beforehand because out grows inside the loop, and indices stay valid when
    // push_back moves the elements.
    const std::size_t to = out.size();
    for (std::size_t i = from; i < to; ++i)
      for (char32_t c : alphabet) out.push_back(out[i] + c);
    from = to;
  }
  for (const char32_t* e : extra) out.push_back(e);
  return out;
}

template <class A>
void expectSame(const P<A>& ours, const P<A>& reference, const std::vector<std::u32string>& ins, const char* what) {
  for (const auto& in : ins) {
    EXPECT_EQ(describe(runOn(ours, in)), describe(runOn(reference, in))) << what << " on " << u8(in);
    // A failure after the token shows the error the token's success carried.
    auto then = [](const P<A>& p) { return apRight(p, label(char_(U'@'), U"at")); };
    EXPECT_EQ(describe(runOn(then(ours), in)), describe(runOn(then(reference), in))) << what << " then @ on " << u8(in);
  }
}

std::vector<Def> definitions() {
  std::vector<Def> defs = {lambdaDef(), javaStyle(), emptyDef(), mondrianDef()};
  // The capital makes lowering matter where case is ignored: stored as given, "Let" would not
  // match the lowered word "let".
  defs[1].reservedNames = {U"Let", U"in"};
  defs[1].reservedOpNames = {U"->", U"="};
  defs.push_back(lambdaDef());
  defs.back().nestedComments = false;
  defs.back().commentLine = U"#";
  return defs;
}

TEST(TokenReference, SameOutcomesAsTheComposedDefinitions) {
  const auto defs = definitions();
  const auto spaceIns =
      inputs(U" \n-{}a/*", 4, {U"  -- c\n x", U"{- a {- b -} c -} x", U"{- open", U"/* a */ /", U"\t\t-}"});
  const auto wordIns = inputs(U"aL1_'#-=>", 3, {U"let", U"lets", U"let'", U"let#", U"LET x", U"in  ", U"where", U"x'' y",
                                              U"->", U"-->", U"->>", U"-> x", U"=>", U"<+> 1", U"::", U"=", U"a -- c\n",
                                              U"l", U"le", U"\u00e9t\u00e9 x", U"\u03bbx", U"x\u03bb", U"let\u03bb",
                                              U"\u00e9", U"wher", U"where{- c -}"});
  // The extras reach past the short strings: overflow and underflow (1e400, 1e-400), integers
  // beyond 64 bits, leading zeros, prefixes without digits, and a comment between sign and number.
  const auto numIns = inputs(U"01.eE+-x8", 3, {U"3.25 ", U"0x1F.5", U"0o17", U"0O78", U"0X", U"12e-3", U"1e400",
                                             U"1e-400", U"0.5e+2x", U"007", U"42 {- c -}", U"9.", U"1.5e", U"1.5e+",
                                             U"0xfFg", U"123456789012345678901234567890", U"0x123456789abcdef0123",
                                             U"1.0000000000000000000001", U"1e0007", U"00.5", U"08e1", U"- 5",
                                             U"-{- c -}0x1F", U"+ x", U"-", U"+", U" 7", U"-- c\n7", U"{- c", U"-0o"});
  const auto litIns = inputs(U"\"'a\\n &", 3, {U"\"abc\" x", U"\"a\\nb\"", U"\"a\\   \\b\"", U"\"a\\ x\"",
                                                U"\"\\&\"", U"\"open", U"'a' x", U"'\\n'", U"'ab'", U"''", U"'",
                                                U"\"\\x41\\o101\\65\"", U"\"\\^A\\NUL\\SOH\"", U"'\\DEL'",
                                                U"\"\x01\"", U"'\x01'", U"\"\\1114112\"", U"\"\\q\"",
                                                U"'\u00e9'", U"\"\u03bb\\\"\" ", U"\"a\n\"", U"'\\'"});
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const auto ours = makeTokenParser(defs[i]);
    const Reference ref(defs[i]);
    SCOPED_TRACE("definition " + std::to_string(i));
    expectSame(ours.whiteSpace, ref.whiteSpace, spaceIns, "whiteSpace");
    expectSame(ours.identifier, ref.identifier, wordIns, "identifier");
    expectSame(ours.operator_, ref.operator_, wordIns, "operator");
    expectSame(ours.float_, ref.float_, numIns, "float");
    expectSame(ours.naturalOrFloat, ref.naturalOrFloat, numIns, "naturalOrFloat");
    expectSame(ours.natural, ref.natural, numIns, "natural");
    expectSame(ours.integer, ref.integer, numIns, "integer");
    expectSame(ours.charLiteral, ref.charLiteral, litIns, "charLiteral");
    expectSame(ours.stringLiteral, ref.stringLiteral, litIns, "stringLiteral");
    for (const char32_t* op : {U"->", U"=", U"-"}) {
      expectSame(ours.reservedOp(op), ref.reservedOp(op), wordIns, "reservedOp");
      expectSame(ours.symbol(op), ref.symbol(op), wordIns, "symbol");
    }
    for (const char32_t* w : {U"let", U"where", U"a"}) {
      expectSame(ours.symbol(w), ref.symbol(w), wordIns, "symbol");
      // Reference::reserved matches the exact spelling, so it cannot serve as the reference where
      // case is ignored.
      if (defs[i].caseSensitive) expectSame(ours.reserved(w), ref.reserved(w), wordIns, "reserved");
    }
    // A step that may succeed without consuming, then the white space.
    const auto maybeA = option(U'z', char_(U'a'));
    // Without a leading a, the step yields z and consumes nothing, so whether the whole has
    // consumed depends on the white space alone.
    expectSame(ours.lexeme(maybeA), ref.lexeme(maybeA), spaceIns, "lexeme");
  }
}

// A token parser that says which characters it cannot start on fails on each of them at once,
// empty, with exactly the error it declares.
template <class A>
void expectFirstInfo(const P<A>& p, const char* what) {
  const auto& fi = p.node().first;
  // Guards the dereferences below. A failed ASSERT leaves only this function, so the caller goes
  // on to its other parsers.
  ASSERT_TRUE(fi) << what;
  std::vector<char32_t> probes;
  for (char32_t c = 0; c < 256; ++c) probes.push_back(c);
  for (char32_t c : {0x100u, 0x3bbu, 0xffffu, 0x10ffffu}) probes.push_back(c);
  probes.push_back(0);  // the end of input, last
  for (std::size_t i = 0; i < probes.size(); ++i) {
    // The end is told by position, not by value: 0 is probed first as a real character and last as
    // the end of input.
    const bool atEnd = i + 1 == probes.size();
    const char32_t c = probes[i];
    if (!fi->excludes(atEnd, c)) continue;
    // Braces make a string of these two characters; parentheses would ask for c copies of x.
    const std::u32string in = atEnd ? U"" : std::u32string{c, U'x'};
    const SourcePos start = newPos(U"src", 3, 7);
    detail::ErrPool pool;
    detail::Frame<In, Unit> f(State<In, Unit>{In(in), start, unit}, &pool);
    std::optional<A> out;
    const detail::Tag t = p.node().run(f, out);
    const std::string where = std::string(what) + " on " + (atEnd ? "end" : std::to_string(c));
    EXPECT_EQ(t, detail::Tag::EErr) << where;
    EXPECT_EQ(f.st.stateInput, In(in)) << where;
    EXPECT_EQ(f.st.statePos, start) << where;
    const ParseError got = f.built();
    const ParseError want = detail::buildError(pool.chars(start, fi->parts, atEnd, c));
    EXPECT_EQ(show(got.pos()), show(want.pos())) << where;
    EXPECT_EQ(msgs(got), msgs(want)) << where;
  }
}

TEST(TokenReference, DeclaredFirstCharactersMatchTheRun) {
  for (const auto& d : definitions()) {
    const auto t = makeTokenParser(d);
    expectFirstInfo(t.identifier, "identifier");
    expectFirstInfo(t.operator_, "operator");
    expectFirstInfo(t.natural, "natural");
    expectFirstInfo(t.integer, "integer");
    expectFirstInfo(t.decimal, "decimal");
    expectFirstInfo(t.hexadecimal, "hexadecimal");
    expectFirstInfo(t.octal, "octal");
    expectFirstInfo(t.float_, "float");
    expectFirstInfo(t.naturalOrFloat, "naturalOrFloat");
    expectFirstInfo(t.charLiteral, "charLiteral");
    expectFirstInfo(t.stringLiteral, "stringLiteral");
    expectFirstInfo(t.reservedOp(U"->"), "reservedOp");
    expectFirstInfo(t.symbol(U"("), "symbol");
    expectFirstInfo(t.symbol(U"\u03bb."), "symbol");
    // Wrapping in lexeme has to keep the first-character information, or the ASSERT in
    // expectFirstInfo fails.
    expectFirstInfo(t.lexeme(t.identifier), "lexeme");
    if (d.caseSensitive) expectFirstInfo(t.reserved(U"let"), "reserved");
  }
}

// Long tokens and runs of white space are loops: a million characters take no stack.
TEST(TokenReference, LongTokensRunInConstantStack) {
  // A reader that recursed once per character would need a million nested calls, so a regression
  // may show as a crash and not as a failed expectation.
  const auto& t = lambda();
  const std::size_t n = 1000000;
  const std::u32string spaces(n, U' ');
  EXPECT_FALSE(runOn(t.whiteSpace, spaces).state->stateInput.size());
  const std::u32string word = std::u32string(n, U'a') + U" ";
  EXPECT_EQ(runOn(t.identifier, word).value->size(), n);
  const std::u32string ops(n, U'+');
  EXPECT_EQ(runOn(t.operator_, ops).value->size(), n);
  const std::u32string digits(n, U'7');
  EXPECT_TRUE(runOn(t.naturalOrFloat, digits + U".5").ok);
  std::u32string escapes = U"\"";
  // An escape takes two characters of input and gives one, hence n / 2 in the result.
  for (std::size_t i = 0; i < n / 2; ++i) escapes += U"\\n";
  escapes += U"\"";
  EXPECT_EQ(runOn(t.stringLiteral, escapes).value->size(), n / 2);
  const std::u32string line = U"--" + std::u32string(n, U'x') + U"\n";
  EXPECT_TRUE(runOn(t.whiteSpace, line).state->stateInput.empty());
}

}  // namespace
