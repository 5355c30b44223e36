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
  explicit Reference(const Def& d) : d(d) {
    auto spaceRun = skipMany1(satisfy([](char32_t c) { return base::isSpace(c); }));
    std::vector<P<Unit>> alts{spaceRun};
    if (!d.commentLine.empty())
      alts.push_back(apRight(try_(string(d.commentLine)), skipMany(satisfy([](char32_t c) { return c != U'\n'; }))));
    if (!d.commentStart.empty()) alts.push_back(apRight(try_(string(d.commentStart)), detail::commentBody(d)));
    P<Unit> body = alts.front();
    for (std::size_t i = 1; i < alts.size(); ++i) body = parserPlus(body, alts[i]);
    whiteSpace = skipMany(label(body, U""));

    std::vector<std::u32string> names, ops = d.reservedOpNames;
    for (const auto& n : d.reservedNames) names.push_back(d.caseSensitive ? n : detail::lowerString(n));
    std::sort(names.begin(), names.end());
    std::sort(ops.begin(), ops.end());
    auto cons = [](char32_t&& c, std::u32string&& cs) { return std::u32string(1, c) + cs; };
    auto identWord = label(liftA2(cons, d.identStart, many(d.identLetter)), U"identifier");
    auto opWord = label(liftA2(cons, d.opStart, many(d.opLetter)), U"operator");
    const bool cs = d.caseSensitive;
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
    auto exponent = label(apRight(oneOf(U"eE"), liftA2([](std::u32string&& s, base::Integer&& e) {
                                                   return U"e" + s + detail::integerDigits(e);
                                                 },
                                                 expSign, label(decimal, U"exponent"))),
                          U"exponent");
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
    auto afterDigits = [suffix, asRight](base::Integer n) {
      return option(NF(base::Left(n)), fmap(asRight, suffix(n)));
    };
    auto zeroForms = apRight(
        char_(U'0'),
        choice({fmap([](base::Integer&& n) { return NF(base::Left(std::move(n))); }, parserPlus(hexadecimal, octal)),
                parserBind(decimal, afterDigits), fmap(asRight, suffix(base::Integer(0))),
                parserReturn(NF(base::Left(base::Integer(0))))}));
    naturalOrFloat = label(lexeme(parserPlus(zeroForms, parserBind(decimal, afterDigits))), U"number");
  }

  template <class A>
  P<A> lexeme(const P<A>& p) const {
    return apLeft(p, whiteSpace);
  }

  Def d;
  P<Unit> whiteSpace = parserZero();
  P<std::u32string> identifier = parserZero<In, Unit, Identity, std::u32string>();
  P<std::u32string> operator_ = identifier;
  P<double> float_ = parserZero<In, Unit, Identity, double>();
  P<Either<base::Integer, double>> naturalOrFloat = parserZero<In, Unit, Identity, Either<base::Integer, double>>();
};

// Every string over the alphabet up to the length, then the extra ones.
std::vector<std::u32string> inputs(std::u32string_view alphabet, std::size_t maxLen,
                                   std::initializer_list<const char32_t*> extra) {
  std::vector<std::u32string> out = {U""};
  for (std::size_t len = 1, from = 0; len <= maxLen; ++len) {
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

TEST(TokenReference, SameOutcomesAsTheComposedDefinitions) {
  std::vector<Def> defs = {lambdaDef(), javaStyle(), emptyDef(), mondrianDef()};
  defs[1].reservedNames = {U"Let", U"in"};
  defs[1].reservedOpNames = {U"->", U"="};
  defs.push_back(lambdaDef());
  defs.back().nestedComments = false;
  defs.back().commentLine = U"#";
  const auto spaceIns =
      inputs(U" \n-{}a/*", 4, {U"  -- c\n x", U"{- a {- b -} c -} x", U"{- open", U"/* a */ /", U"\t\t-}"});
  const auto wordIns = inputs(U"aL1_'#-=>", 3, {U"let", U"lets", U"LET x", U"in  ", U"where", U"x'' y", U"->", U"-->",
                                              U"<+> 1", U"::", U"=", U"a -- c\n"});
  const auto numIns = inputs(U"01.eE+-x8", 3, {U"3.25 ", U"0x1F.5", U"0o17", U"12e-3", U"1e400", U"0.5e+2x", U"007",
                                             U"42 {- c -}", U"9.", U"1.5e"});
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const auto ours = makeTokenParser(defs[i]);
    const Reference ref(defs[i]);
    SCOPED_TRACE("definition " + std::to_string(i));
    expectSame(ours.whiteSpace, ref.whiteSpace, spaceIns, "whiteSpace");
    expectSame(ours.identifier, ref.identifier, wordIns, "identifier");
    expectSame(ours.operator_, ref.operator_, wordIns, "operator");
    expectSame(ours.float_, ref.float_, numIns, "float");
    expectSame(ours.naturalOrFloat, ref.naturalOrFloat, numIns, "naturalOrFloat");
  }
}

}  // namespace
