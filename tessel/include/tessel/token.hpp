#pragma once
// Lexers from a language definition: white space and comments, identifiers, reserved words,
// operators, numeric, character and string literals and punctuation, each a lexeme that
// skips the white space after its token.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/integer.hpp"
#include "base/unicode.hpp"
#include "tessel/char.hpp"
#include "tessel/combinator.hpp"

namespace tessel {

template <class S, class U, class M = Identity>
struct GenLanguageDef {
  std::u32string commentStart;
  std::u32string commentEnd;
  std::u32string commentLine;
  bool nestedComments;
  TesselT<S, U, M, char32_t> identStart;
  TesselT<S, U, M, char32_t> identLetter;
  TesselT<S, U, M, char32_t> opStart;
  TesselT<S, U, M, char32_t> opLetter;
  std::vector<std::u32string> reservedNames;
  std::vector<std::u32string> reservedOpNames;
  bool caseSensitive;
};

// The constructor, with its fields in order.
template <class S, class U, class M>
GenLanguageDef<S, U, M> LanguageDef(std::u32string commentStart, std::u32string commentEnd,
                                    std::u32string commentLine, bool nestedComments,
                                    TesselT<S, U, M, char32_t> identStart, TesselT<S, U, M, char32_t> identLetter,
                                    TesselT<S, U, M, char32_t> opStart, TesselT<S, U, M, char32_t> opLetter,
                                    std::vector<std::u32string> reservedNames,
                                    std::vector<std::u32string> reservedOpNames, bool caseSensitive) {
  return {std::move(commentStart), std::move(commentEnd), std::move(commentLine), nestedComments,
          std::move(identStart),   std::move(identLetter), std::move(opStart),   std::move(opLetter),
          std::move(reservedNames), std::move(reservedOpNames), caseSensitive};
}

namespace detail {
// The double nearest to a well-formed decimal numeral; infinity above the range, zero below.
double readDecimalDouble(const std::u32string& text);
// The decimal digits of a non-negative integer.
std::u32string integerDigits(const base::Integer& n);
// Whether a sorted list holds w, by a linear scan that stops at the first greater entry.
bool sortedMember(const std::vector<std::u32string>& sorted, const std::u32string& w);
std::u32string lowerString(std::u32string s);

// The body of a block comment after its opening marker, as a loop: `depth` counts the open
// comments, so long and deeply nested comments take no stack.
template <class S, class U, class M>
TesselT<S, U, M, Unit> commentBody(const GenLanguageDef<S, U, M>& def) {
  std::u32string markers;
  for (char32_t c : def.commentEnd + def.commentStart)
    if (markers.find(c) == std::u32string::npos) markers.push_back(c);
  auto closeP = replaceWith(unit, try_(string<S, U, M>(def.commentEnd)));
  auto openP = replaceWith(unit, try_(string<S, U, M>(def.commentStart)));
  auto runP = skipMany1(noneOf<S, U, M>(markers));
  auto oneP = replaceWith(unit, oneOf<S, U, M>(markers));
  const bool nested = def.nestedComments;
  const auto label = std::make_shared<const std::vector<Message>>(expectMessages({U"end of comment"}));
  return make<S, U, M, Unit>(
      [closeP = closeP.nodePtr(), openP = openP.nodePtr(), runP = runP.nodePtr(), oneP = oneP.nodePtr(), nested,
       label](Frame<S, U>& f, std::optional<Unit>& out) {
        std::size_t depth = 1;
        Err prev;  // the error the last consumed step carried, with messages
        for (;;) {
          Err acc;
          auto attempt = [&](const Node<S, U, Unit>& n) {
            std::optional<Unit> v;
            f.setHere();
            const Tag t = n.run(f, v);
            if (t == Tag::EErr) f.accumulate(acc, f.takeErr());
            return t;
          };
          Tag t = attempt(*closeP);
          if (isOk(t)) {
            if (--depth == 0) {
              f.setHere();
              out.emplace(unit);
              return Tag::COk;
            }
          } else if (t == Tag::EErr && nested && isOk(t = attempt(*openP))) {
            ++depth;
          } else if (t == Tag::EErr && isOk(t = attempt(*runP))) {
          } else if (t == Tag::EErr && isOk(t = attempt(*oneP))) {
          }
          if (t == Tag::CErr) return Tag::CErr;
          if (t == Tag::EErr) {
            Err e = f.pool->label(f.merge(acc, f.hereErr()), label);
            f.setErr(prev ? f.merge(prev, e) : std::move(e));
            return Tag::CErr;
          }
          if (f.errHasMessages())
            prev = f.err;
          else
            prev.reset();
        }
      },
      false);
}
}  // namespace detail

namespace detail {
// White space and comments: skipMany (label (spaces <|> lineComment <|> blockComment) ""), with
// the runs of spaces read by a loop here. A character that starts a comment marker goes to
// the composed step; any other character ends the white space with the error every
// alternative would give on it (each reports it unexpected, the empty label in front), which
// is the whole error, since the errors of consumed steps are dropped by the repetition.
template <class S, class U>
struct WhiteSpaceNode final : Node<S, U, Unit> {
  WhiteSpaceNode(std::shared_ptr<const Node<S, U, Unit>> step, std::u32string starts, std::uint8_t alternatives)
      : Node<S, U, Unit>(true),
        step(std::move(step)),
        starts(std::move(starts)),
        alternatives(alternatives),
        none(MessageKind::Expect, std::u32string()) {}

  Tag run(Frame<S, U>& f, std::optional<Unit>& out) const override {
    bool consumed = false;
    for (;;) {
      char32_t c = 0;
      bool more = Stream<S>::peek(f.st.stateInput, c);
      if (more && base::isSpace(c)) {
        do {
          Stream<S>::advance(f.st.stateInput);
          f.st.statePos.advance(c);
          more = Stream<S>::peek(f.st.stateInput, c);
        } while (more && base::isSpace(c));
        consumed = true;
        continue;
      }
      if (more && starts.find(c) != std::u32string::npos) {
        std::optional<Unit> v;
        f.setHere();
        const Tag t = step->run(f, v);
        if (t == Tag::CErr) return t;
        if (t == Tag::EOk) manyErrThrow();
        if (t == Tag::COk) {
          consumed = true;
          continue;
        }
        if (!f.errHasMessages()) f.setHere();
      } else {
        f.setErr(f.pool->leafChar(f.st.statePos, &none, !more, c, alternatives));
      }
      out.emplace(unit);
      return consumed ? Tag::COk : Tag::EOk;
    }
  }

  std::shared_ptr<const Node<S, U, Unit>> step;
  std::u32string starts;  // the first characters of the comment markers
  std::uint8_t alternatives;
  Message none;
};
}  // namespace detail

// The record of token parsers for one language definition.
template <class S, class U, class M = Identity>
class GenTokenParser {
 public:
  template <class A>
  using P = TesselT<S, U, M, A>;
  using Def = GenLanguageDef<S, U, M>;

  explicit GenTokenParser(Def d) : def_(std::make_shared<const Def>(std::move(d))), whiteSpace(buildWhiteSpace()) {
    semi = symbol(U";");
    comma = symbol(U",");
    colon = symbol(U":");
    dot = symbol(U".");
    buildNumbers();
    buildLiterals();
    buildWords();
  }

  const Def& languageDef() const noexcept { return *def_; }

  // p, then the white space after it.
  template <class A>
  P<A> lexeme(const P<A>& p) const {
    return detail::seqWith<S, U, M, A, Unit, A>(p, whiteSpace, [](A&& a, Unit&&) { return std::move(a); });
  }
  P<std::u32string> symbol(std::u32string name) const { return lexeme(string<S, U, M>(std::move(name))); }

  template <class A>
  P<A> parens(const P<A>& p) const {
    return between(symbol(U"("), symbol(U")"), p);
  }
  template <class A>
  P<A> braces(const P<A>& p) const {
    return between(symbol(U"{"), symbol(U"}"), p);
  }
  template <class A>
  P<A> angles(const P<A>& p) const {
    return between(symbol(U"<"), symbol(U">"), p);
  }
  template <class A>
  P<A> brackets(const P<A>& p) const {
    return between(symbol(U"["), symbol(U"]"), p);
  }
  template <class A>
  P<A> squares(const P<A>& p) const {
    return brackets(p);
  }
  template <class A>
  P<List<A>> semiSep(const P<A>& p) const {
    return sepBy(p, semi);
  }
  template <class A>
  P<List<A>> semiSep1(const P<A>& p) const {
    return sepBy1(p, semi);
  }
  template <class A>
  P<List<A>> commaSep(const P<A>& p) const {
    return sepBy(p, comma);
  }
  template <class A>
  P<List<A>> commaSep1(const P<A>& p) const {
    return sepBy1(p, comma);
  }

  // A reserved word matched whole (not followed by an identifier letter).
  P<Unit> reserved(const std::u32string& name) const {
    const auto& d = *def_;
    P<std::u32string> word = caseAwareString(name);
    auto end = label(notFollowedBy(d.identLetter), U"end of " + showQuotedString(name));
    return lexeme(try_(apRight(word, end)));
  }
  P<Unit> reservedOp(const std::u32string& name) const {
    auto end = label(notFollowedBy(def_->opLetter), U"end of " + showQuotedString(name));
    return lexeme(try_(apRight(string<S, U, M>(name), end)));
  }

 private:
  std::shared_ptr<const Def> def_;

 public:
  P<Unit> whiteSpace;
  P<std::u32string> semi = parserZero<S, U, M, std::u32string>();
  P<std::u32string> comma = semi, colon = semi, dot = semi;
  P<base::Integer> decimal = parserZero<S, U, M, base::Integer>();
  P<base::Integer> hexadecimal = decimal, octal = decimal, natural = decimal, integer = decimal;
  P<double> float_ = parserZero<S, U, M, double>();
  P<Either<base::Integer, double>> naturalOrFloat = parserZero<S, U, M, Either<base::Integer, double>>();
  P<char32_t> charLiteral = parserZero<S, U, M, char32_t>();
  P<std::u32string> stringLiteral = semi;
  P<std::u32string> identifier = semi;
  P<std::u32string> operator_ = semi;

 private:
  P<Unit> buildWhiteSpace() const {
    const Def& d = *def_;
    auto spaceRun = skipMany1(satisfy<S, U, M>([](char32_t c) { return base::isSpace(c); }));
    std::vector<P<Unit>> alts{spaceRun};
    if (!d.commentLine.empty()) {
      auto lineComment = apRight(try_(string<S, U, M>(d.commentLine)),
                                 skipMany(satisfy<S, U, M>([](char32_t c) { return c != U'\n'; })));
      alts.push_back(lineComment);
    }
    if (!d.commentStart.empty()) alts.push_back(blockComment());
    P<Unit> body = alts.front();
    for (std::size_t i = 1; i < alts.size(); ++i) body = parserPlus(body, alts[i]);
    std::u32string starts;
    if (!d.commentLine.empty()) starts.push_back(d.commentLine.front());
    if (!d.commentStart.empty()) starts.push_back(d.commentStart.front());
    return P<Unit>(std::make_shared<const detail::WhiteSpaceNode<S, U>>(
        label(body, U"").nodePtr(), std::move(starts), static_cast<std::uint8_t>(alts.size())));
  }
  P<Unit> blockComment() const {
    return apRight(try_(string<S, U, M>(def_->commentStart)), detail::commentBody(*def_));
  }

  static P<base::Integer> radixNumber(int base, const P<char32_t>& digitP) {
    return fmap(
        [base](std::u32string&& ds) {
          base::Integer v;
          for (char32_t c : ds) v = v * base + base::digitToInt(c);
          return v;
        },
        many1(digitP));
  }

  void buildNumbers() {
    decimal = radixNumber(10, digit<S, U, M>());
    hexadecimal = apRight(oneOf<S, U, M>(U"xX"), radixNumber(16, hexDigit<S, U, M>()));
    octal = apRight(oneOf<S, U, M>(U"oO"), radixNumber(8, octDigit<S, U, M>()));
    auto zeroNumber = label(apRight(char_<S, U, M>(U'0'),
                                    choice({hexadecimal, octal, decimal, parserReturn<S, U, M>(base::Integer(0))})),
                            U"");
    auto nat = parserPlus(zeroNumber, decimal);
    using Neg = std::function<base::Integer(base::Integer)>;
    auto sign = choice({replaceWith(Neg([](base::Integer n) { return -n; }), char_<S, U, M>(U'-')),
                        replaceWith(Neg([](base::Integer n) { return n; }), char_<S, U, M>(U'+')),
                        parserReturn<S, U, M>(Neg([](base::Integer n) { return n; }))});
    auto intBody = liftA2([](Neg&& f, base::Integer&& n) { return f(std::move(n)); }, lexeme(sign), nat);
    natural = label(lexeme(nat), U"natural");
    integer = label(lexeme(intBody), U"integer");

    auto digitsText = label(many1(digit<S, U, M>()), U"fraction");
    auto fraction = label(fmap([](std::u32string&& ds) { return U"." + ds; }, apRight(char_<S, U, M>(U'.'), digitsText)),
                          U"fraction");
    auto expSign = option(std::u32string(), fmap([](char32_t c) { return std::u32string(1, c); }, oneOf<S, U, M>(U"+-")));
    auto exponent = label(apRight(oneOf<S, U, M>(U"eE"),
                                  liftA2([](std::u32string&& s, base::Integer&& e) { return U"e" + s + detail::integerDigits(e); },
                                         expSign, label(decimal, U"exponent"))),
                          U"exponent");
    // The text after the digits of a float: fraction and optional exponent, or an exponent.
    // Only the value depends on the digits, so this is built once and the digits join it when
    // it has matched.
    auto suffixText = parserPlus(
        liftA2([](std::u32string&& f, std::u32string&& x) { return f + x; }, fraction, option(std::u32string(), exponent)),
        exponent);
    auto floatOf = [](const base::Integer& n, const std::u32string& sfx) {
      return detail::readDecimalDouble(detail::integerDigits(n) + sfx);
    };
    auto floatBody = detail::bindWith<S, U, M, double>(
        decimal, [sfx = suffixText.nodePtr(), floatOf](detail::Frame<S, U>& f, base::Integer&& n,
                                                          std::optional<double>& out) {
          std::optional<std::u32string> x;
          const detail::Tag t = sfx->run(f, x);
          if (detail::isOk(t)) out.emplace(floatOf(n, *x));
          return t;
        });
    float_ = label(lexeme(floatBody), U"float");

    using NF = Either<base::Integer, double>;
    // option (Left n) (Right <$> suffix n)
    auto afterDigits = [sfx = suffixText.nodePtr(), floatOf](detail::Frame<S, U>& f, base::Integer&& n,
                                                             std::optional<NF>& out) {
      std::optional<std::u32string> x;
      const detail::Tag t = sfx->run(f, x);
      if (detail::isOk(t)) {
        out.emplace(base::Right(floatOf(n, *x)));
        return t;
      }
      if (t != detail::Tag::EErr) return t;
      const detail::Err e1 = f.takeErr();
      out.emplace(base::Left(std::move(n)));
      f.setHere();
      f.mergeFront(e1);
      return detail::Tag::EOk;
    };
    auto zeroFloat = fmap([floatOf](std::u32string&& x) { return NF(base::Right(floatOf(base::Integer(0), x))); },
                          suffixText);
    auto zeroForms = apRight(
        char_<S, U, M>(U'0'),
        choice({fmap([](base::Integer&& n) { return NF(base::Left(std::move(n))); }, parserPlus(hexadecimal, octal)),
                detail::bindWith<S, U, M, NF>(decimal, afterDigits), zeroFloat,
                parserReturn<S, U, M>(NF(base::Left(base::Integer(0))))}));
    auto numberBody = parserPlus(zeroForms, detail::bindWith<S, U, M, NF>(decimal, afterDigits));
    naturalOrFloat = label(lexeme(numberBody), U"number");
  }

  void buildLiterals() {
    static const std::u32string letters = U"abfnrtv\\\"'";
    static const std::u32string codes = U"\a\b\f\n\r\t\v\\\"'";
    std::vector<P<char32_t>> single;
    for (std::size_t i = 0; i < letters.size(); ++i) single.push_back(replaceWith(codes[i], char_<S, U, M>(letters[i])));
    single.push_back(parserZero<S, U, M, char32_t>());
    P<char32_t> singleChain = single.back();
    for (std::size_t i = single.size() - 1; i-- > 0;) singleChain = parserPlus(single[i], singleChain);

    auto toChar = [](base::Integer&& v) {
      if (v > base::Integer(0x10FFFF)) return parserFail<S, U, M, char32_t>(U"invalid escape sequence");
      return parserReturn<S, U, M>(static_cast<char32_t>(base::fromInteger<std::uint32_t>(v)));
    };
    auto numeric = parserBind(choice({radixNumber(10, digit<S, U, M>()),
                                      apRight(char_<S, U, M>(U'o'), radixNumber(8, octDigit<S, U, M>())),
                                      apRight(char_<S, U, M>(U'x'), radixNumber(16, hexDigit<S, U, M>()))}),
                              toChar);
    static const char32_t* names[] = {U"NUL", U"SOH", U"STX", U"ETX", U"EOT", U"ENQ", U"ACK", U"BEL", U"DLE",
                                      U"DC1", U"DC2", U"DC3", U"DC4", U"NAK", U"SYN", U"ETB", U"CAN", U"SUB",
                                      U"ESC", U"DEL", U"BS",  U"HT",  U"LF",  U"VT",  U"FF",  U"CR",  U"SO",
                                      U"SI",  U"EM",  U"FS",  U"GS",  U"RS",  U"US",  U"SP"};
    static const char32_t values[] = {0,  1,  2,  3,  4,  5,  6,  7,  16, 17, 18, 19, 20, 21, 22, 23, 24,
                                      26, 27, 127, 8, 9, 10, 11, 12, 13, 14, 15, 25, 28, 29, 30, 31, 32};
    std::vector<P<char32_t>> named;
    for (std::size_t i = 0; i < 34; ++i) named.push_back(try_(replaceWith(values[i], string<S, U, M>(names[i]))));
    auto control = fmap([](char32_t c) { return static_cast<char32_t>(c - 64); },
                        apRight(char_<S, U, M>(U'^'), upper<S, U, M>()));
    auto escapeCode =
        label(parserPlus(parserPlus(parserPlus(singleChain, numeric), choice(named)), control), U"escape code");

    auto charLetter = satisfy<S, U, M>([](char32_t c) { return c != U'\'' && c != U'\\' && c > 26; });
    auto charChar = label(parserPlus(charLetter, apRight(char_<S, U, M>(U'\\'), escapeCode)), U"literal character");
    charLiteral = label(lexeme(between(char_<S, U, M>(U'\''), label(char_<S, U, M>(U'\''), U"end of character"),
                                       charChar)),
                        U"character");

    using Item = std::optional<char32_t>;
    auto stringLetter = fmap([](char32_t c) { return Item(c); },
                             satisfy<S, U, M>([](char32_t c) { return c != U'"' && c != U'\\' && c > 26; }));
    auto gap = replaceWith(Item(), apRight(many1(space<S, U, M>()), label(char_<S, U, M>(U'\\'), U"end of string gap")));
    auto emptyEsc = replaceWith(Item(), char_<S, U, M>(U'&'));
    auto escItem = fmap([](char32_t c) { return Item(c); }, escapeCode);
    auto stringEscape = apRight(char_<S, U, M>(U'\\'), parserPlus(parserPlus(gap, emptyEsc), escItem));
    auto stringChar = label(parserPlus(stringLetter, stringEscape), U"string character");
    auto body = fmap(
        [](std::vector<Item>&& items) {
          std::u32string s;
          for (const auto& i : items)
            if (i) s.push_back(*i);
          return s;
        },
        many(stringChar));
    stringLiteral = lexeme(label(between(char_<S, U, M>(U'"'), label(char_<S, U, M>(U'"'), U"end of string"), body),
                                 U"literal string"));
  }

  P<std::u32string> caseAwareString(const std::u32string& name) const {
    if (def_->caseSensitive) return string<S, U, M>(name);
    const std::u32string shown = showQuotedString(name);
    P<std::u32string> acc = parserReturn<S, U, M>(name);
    for (std::size_t i = name.size(); i-- > 0;) {
      const char32_t c = name[i];
      P<char32_t> one = base::isAlpha(c)
                            ? parserPlus(char_<S, U, M>(base::toLower(c)), char_<S, U, M>(base::toUpper(c)))
                            : char_<S, U, M>(c);
      acc = apRight(label(one, shown), acc);
    }
    return acc;
  }

  void buildWords() {
    const Def& d = *def_;
    auto names = std::make_shared<std::unordered_set<std::u32string>>();
    for (const auto& n : d.reservedNames) names->insert(d.caseSensitive ? n : detail::lowerString(n));
    auto ops = std::make_shared<const std::unordered_set<std::u32string>>(d.reservedOpNames.begin(),
                                                                           d.reservedOpNames.end());

    auto cons = [](char32_t&& c, std::u32string&& cs) { return std::u32string(1, c) + cs; };
    auto identWord = label(liftA2(cons, d.identStart, many(d.identLetter)), U"identifier");
    auto opWord = label(liftA2(cons, d.opStart, many(d.opLetter)), U"operator");
    const bool cs = d.caseSensitive;
    using Out = std::optional<std::u32string>;
    auto checkIdent = [names = std::shared_ptr<const std::unordered_set<std::u32string>>(std::move(names)), cs](
                          detail::Frame<S, U>& f, std::u32string&& w, Out& out) {
      if (names->contains(cs ? w : detail::lowerString(w)))
        return detail::unexpectedIn(f, U"reserved word " + showQuotedString(w));
      return detail::returnIn(f, out, std::move(w));
    };
    auto checkOp = [ops](detail::Frame<S, U>& f, std::u32string&& w, Out& out) {
      if (ops->contains(w)) return detail::unexpectedIn(f, U"reserved operator " + showQuotedString(w));
      return detail::returnIn(f, out, std::move(w));
    };
    identifier = lexeme(try_(detail::bindWith<S, U, M, std::u32string>(identWord, checkIdent)));
    operator_ = lexeme(try_(detail::bindWith<S, U, M, std::u32string>(opWord, checkOp)));
  }
};

template <class S, class U, class M>
GenTokenParser<S, U, M> makeTokenParser(GenLanguageDef<S, U, M> def) {
  return GenTokenParser<S, U, M>(std::move(def));
}

template <class U = Unit>
using LanguageDefOf = GenLanguageDef<std::u32string_view, U, Identity>;
template <class U = Unit>
using TokenParser = GenTokenParser<std::u32string_view, U, Identity>;

}  // namespace tessel
