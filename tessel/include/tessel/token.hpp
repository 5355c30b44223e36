/*
 * Turns a language definition into a record of parsers built once, in the constructor, and then
 * copied freely, since parsers and record share their nodes. The definition is stored first, the
 * white-space parser is made from it, and the remaining parsers take that one white-space node to
 * skip what follows a token. Most token kinds are first composed from general combinators. When
 * the stream's tokens are char32_t, many are then replaced by single scanner nodes that also
 * declare which characters can start them. Where a scanner cannot be used, the composed form stays
 * in place, so a change to the grammar has to be made in both.
 */
#pragma once
// Lexers from a language definition: white space and comments, identifiers, reserved words,
// operators, numeric, character and string literals and punctuation, each a lexeme that
// skips the white space after its token.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/export.hpp"
#include "base/integer.hpp"
#include "base/unicode.hpp"
#include "tessel/char.hpp"
#include "tessel/combinator.hpp"
#include "tessel/detail/lexeme.hpp"
#include "tessel/detail/literals.hpp"
#include "tessel/detail/number_instances.hpp"
#include "tessel/detail/white_space.hpp"

namespace tessel {

/// A language definition: its comment markers, the parsers of identifier and operator
/// characters, its reserved names and operators and whether names are case-sensitive.
template <class S, class U, class M = Identity>
struct GenLanguageDef {
  // An empty commentStart leaves block comments out of the white space, and an empty commentLine
  // leaves out line comments.
  std::u32string commentStart;
  std::u32string commentEnd;
  std::u32string commentLine;
  bool nestedComments;
  // These four may be arbitrary parsers, but only those whose node is a CharNode let the word
  // scanners be used; otherwise words run through the composed parsers.
  TesselT<S, U, M, char32_t> identStart;
  TesselT<S, U, M, char32_t> identLetter;
  TesselT<S, U, M, char32_t> opStart;
  TesselT<S, U, M, char32_t> opLetter;
  // Compared in lower case when caseSensitive is false, so "Begin" and "BEGIN" then reserve the
  // same word.
  std::vector<std::u32string> reservedNames;
  // Compared exactly, whatever caseSensitive says.
  std::vector<std::u32string> reservedOpNames;
  bool caseSensitive;
};

/// The constructor, with its fields in order.
template <class S, class U, class M>
GenLanguageDef<S, U, M> LanguageDef(std::u32string commentStart, std::u32string commentEnd, std::u32string commentLine,
                                    bool nestedComments, TesselT<S, U, M, char32_t> identStart,
                                    TesselT<S, U, M, char32_t> identLetter, TesselT<S, U, M, char32_t> opStart,
                                    TesselT<S, U, M, char32_t> opLetter, std::vector<std::u32string> reservedNames,
                                    std::vector<std::u32string> reservedOpNames, bool caseSensitive) {
  // Aggregate initialisation goes by position, so this list must follow the order of the fields.
  // Several neighbours share a type, and swapping them would still compile.
  return {std::move(commentStart),  std::move(commentEnd),      std::move(commentLine), nestedComments,
          std::move(identStart),    std::move(identLetter),     std::move(opStart),     std::move(opLetter),
          std::move(reservedNames), std::move(reservedOpNames), caseSensitive};
}

/// The record of token parsers for one language definition.
template <class S, class U, class M = Identity>
class GenTokenParser {
 public:
  template <class A>
  using P = TesselT<S, U, M, A>;
  using Def = GenLanguageDef<S, U, M>;

  // Takes the definition by value and moves it into shared, constant storage.
  explicit GenTokenParser(Def d);
  // Out of the class, so that a record of the library's instance is copied and destroyed by
  // the library's code.
  GenTokenParser(const GenTokenParser&);
  // Moving leaves the source's def_ and ws_ null, so a moved-from record may only be assigned to
  // or destroyed.
  GenTokenParser(GenTokenParser&&) noexcept;
  // Copies share the definition and the white-space node through their pointers, so neither is
  // rebuilt.
  GenTokenParser& operator=(const GenTokenParser&);
  GenTokenParser& operator=(GenTokenParser&&) noexcept;
  ~GenTokenParser();

  // The reference stays valid while some record sharing this definition is alive.
  const Def& languageDef() const noexcept { return *def_; }

  /// p, then the white space after it.
  template <class A>
  P<A> lexeme(const P<A>& p) const {
    // The closure holds the nodes of p and of the white space by shared pointer, so the lexeme may
    // outlive both p and this record. It starts as p starts, hence p's own stable and first.
    return detail::make<S, U, M, A>(
        [p = p.nodePtr(), ws = ws_](detail::Frame<S, U>& f, std::optional<A>& out) {
          // A failure of p is returned as it is, without skipping any white space.
          const detail::Tag t = p->run(f, out);
          if (!detail::isOk(t)) return t;
          // The tail receives p's tag because its own result becomes the tag of the whole lexeme.
          return detail::lexemeTail(f, *ws, t);
        },
        p.node().stable, p.node().first);
  }
  /// The text name as a lexeme.
  P<std::u32string> symbol(std::u32string name) const;

  /// p between the lexemes "(" and ")"; braces, angles, brackets and squares likewise.
  // Defined out of the class, so that the instances compiled in the library are not inline.
  template <class A>
  P<A> parens(const P<A>& p) const;
  template <class A>
  P<A> braces(const P<A>& p) const;
  template <class A>
  P<A> angles(const P<A>& p) const;
  template <class A>
  P<A> brackets(const P<A>& p) const;
  template <class A>
  P<A> squares(const P<A>& p) const {
    // The same parser as brackets, under a second name.
    return brackets(p);
  }
  /// p separated by semi or comma lexemes, zero or more times (one or more for the 1 forms).
  template <class A>
  P<List<A>> semiSep(const P<A>& p) const {
    // The separator skips the white space after itself but not the space before it, so p should be
    // a lexeme: in "a ; b" the blank before ";" belongs to p. The same holds for the three forms
    // below.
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

  /// A reserved word matched whole (not followed by an identifier letter).
  P<Unit> reserved(const std::u32string& name) const;
  /// A reserved operator matched whole (not followed by an operator letter).
  P<Unit> reservedOp(const std::u32string& name) const;

 private:
  // Must stay declared before whiteSpace and ws_. Members are initialised in declaration order,
  // buildWhiteSpace() reads *def_, and ws_ is taken from whiteSpace.
  std::shared_ptr<const Def> def_;

 public:
  /// White space and comments, skipped.
  P<Unit> whiteSpace;

 private:
  // The static cast holds because buildWhiteSpace() makes its result from a WhiteSpaceNode.
  // Lexemes use this pointer, so assigning another parser to the public whiteSpace does not change
  // what they skip.
  std::shared_ptr<const detail::WhiteSpaceNode<S, U>> ws_ =
      std::static_pointer_cast<const detail::WhiteSpaceNode<S, U>>(whiteSpace.nodePtr());

 public:
  /// The token parsers of the record, each a lexeme.
  P<std::u32string> semi = parserZero<S, U, M, std::u32string>();
  // The initial values here and below are placeholders that fail; the constructor body replaces
  // each of them.
  P<std::u32string> comma = semi, colon = semi, dot = semi;
  // Unlike the other parsers of the record, decimal, hexadecimal and octal do not skip the white
  // space after them.
  P<base::Integer> decimal = parserZero<S, U, M, base::Integer>();
  // hexadecimal and octal start at the letter, without the leading zero: hexadecimal reads "x1F",
  // while natural reads "0x1F".
  P<base::Integer> hexadecimal = decimal, octal = decimal, natural = decimal, integer = decimal;
  P<double> float_ = parserZero<S, U, M, double>();
  // Left holds a whole number and Right a float, so "12" gives Left 12 and "1.5" gives Right 1.5.
  P<Either<base::Integer, double>> naturalOrFloat = parserZero<S, U, M, Either<base::Integer, double>>();
  P<char32_t> charLiteral = parserZero<S, U, M, char32_t>();
  P<std::u32string> stringLiteral = semi;
  P<std::u32string> identifier = semi;
  P<std::u32string> operator_ = semi;

 private:
  // The node of p as a character test, or null when p is some other kind of parser or the stream's
  // tokens are not char32_t. Callers must check for null unless they know what p is.
  static std::shared_ptr<const detail::CharNode<S, U>> charNode(const P<char32_t>& p);
  // The scanner of a fixed text, with the letters that must not follow it when given.
  std::shared_ptr<const detail::FixedSpec<S, U>> fixedSpec(const std::u32string& name,
                                                           std::shared_ptr<const detail::CharNode<S, U>> follow,
                                                           bool backtrack) const;
  P<Unit> fixedWord(const std::u32string& name, std::shared_ptr<const detail::CharNode<S, U>> follow) const;

  P<Unit> buildWhiteSpace() const;
  P<Unit> blockComment() const;

  // One or more digits accepted by digitP, read as a number in the given base. digitP must accept
  // only digits of that base, as the value is not checked again.
  static P<base::Integer> radixNumber(int base, const P<char32_t>& digitP);

  // This and the next two builders wrap their parsers in lexeme or copy ws_, so they may run only
  // once ws_ is set.
  void buildNumbers();

  void buildLiterals();

  // Matches name in either case when the language ignores case, and yields name as given rather
  // than as spelled in the input.
  P<std::u32string> caseAwareString(const std::u32string& name) const;

  void buildWords();
};

// The white space is ready before the body starts, since symbol() and the builders all capture
// ws_. The three builders do not read each other's results, so their order among themselves is
// free.
template <class S, class U, class M>
GenTokenParser<S, U, M>::GenTokenParser(Def d)
    : def_(std::make_shared<const Def>(std::move(d))), whiteSpace(buildWhiteSpace()) {
  semi = symbol(U";");
  comma = symbol(U",");
  colon = symbol(U":");
  dot = symbol(U".");
  buildNumbers();
  buildLiterals();
  buildWords();
}

template <class S, class U, class M>
GenTokenParser<S, U, M>::GenTokenParser(const GenTokenParser&) = default;
template <class S, class U, class M>
GenTokenParser<S, U, M>::GenTokenParser(GenTokenParser&&) noexcept = default;
template <class S, class U, class M>
GenTokenParser<S, U, M>& GenTokenParser<S, U, M>::operator=(const GenTokenParser&) = default;
template <class S, class U, class M>
GenTokenParser<S, U, M>& GenTokenParser<S, U, M>::operator=(GenTokenParser&&) noexcept = default;
template <class S, class U, class M>
GenTokenParser<S, U, M>::~GenTokenParser() = default;

template <class S, class U, class M>
auto GenTokenParser<S, U, M>::symbol(std::u32string name) const -> P<std::u32string> {
  // fixedSpec() reads the first character of the name, so an empty name has to take the composed
  // route.
  if (name.empty()) return lexeme(string<S, U, M>(std::move(name)));
  // No following letters are ruled out and no backtracking is asked for, unlike a reserved word:
  // symbol("<") also matches the front of "<=".
  auto spec = fixedSpec(name, nullptr, false);
  // Copied out before spec is moved from. Read inside the call below, it could be evaluated after
  // the move, as the order of arguments is unspecified.
  auto first = spec->first;
  using Spec = detail::SymbolSpec<S, U>;
  return P<std::u32string>(detail::ownNode(new detail::TextTokenNode<S, U, Spec>(
      std::make_shared<const Spec>(Spec{std::move(spec), std::move(name)}), std::move(first))));
}

template <class S, class U, class M>
template <class A>
auto GenTokenParser<S, U, M>::parens(const P<A>& p) const -> P<A> {
  // The order is opening, closing, then content. p has to skip its own trailing white space, or
  // the blank in "(1 )" would stand where ")" is expected.
  return between(symbol(U"("), symbol(U")"), p);
}
template <class S, class U, class M>
template <class A>
auto GenTokenParser<S, U, M>::braces(const P<A>& p) const -> P<A> {
  return between(symbol(U"{"), symbol(U"}"), p);
}
template <class S, class U, class M>
template <class A>
auto GenTokenParser<S, U, M>::angles(const P<A>& p) const -> P<A> {
  return between(symbol(U"<"), symbol(U">"), p);
}
template <class S, class U, class M>
template <class A>
auto GenTokenParser<S, U, M>::brackets(const P<A>& p) const -> P<A> {
  return between(symbol(U"["), symbol(U"]"), p);
}

template <class S, class U, class M>
auto GenTokenParser<S, U, M>::reserved(const std::u32string& name) const -> P<Unit> {
  const auto& d = *def_;
  // The scanner compares one exact text, so it serves only case-sensitive languages, and only
  // non-empty names because fixedSpec() reads the first character. If identLetter is not a
  // character test, control falls through to the composed form.
  if (d.caseSensitive && !name.empty())
    if (auto letterNode = charNode(d.identLetter)) return fixedWord(name, letterNode);
  P<std::u32string> word = caseAwareString(name);
  // Labelled so that the error names the word whose end was expected, rather than the letter
  // parser.
  auto end = label(notFollowedBy(d.identLetter), U"end of " + showQuotedString(name));
  // try_ covers both the word and the check after it: for "let" on "letter" the three letters are
  // given back and an identifier can still be tried. The white space lies outside, so it is
  // skipped only after the match is settled.
  return lexeme(try_(apRight(word, end)));
}

template <class S, class U, class M>
auto GenTokenParser<S, U, M>::reservedOp(const std::u32string& name) const -> P<Unit> {
  // caseSensitive is not consulted here, since operators are compared exactly.
  if (!name.empty())
    if (auto letterNode = charNode(def_->opLetter)) return fixedWord(name, letterNode);
  auto end = label(notFollowedBy(def_->opLetter), U"end of " + showQuotedString(name));
  // With "=" reserved and "=" also an operator letter, "==" fails here and is given back whole.
  return lexeme(try_(apRight(string<S, U, M>(name), end)));
}

template <class S, class U, class M>
auto GenTokenParser<S, U, M>::charNode(const P<char32_t>& p) -> std::shared_ptr<const detail::CharNode<S, U>> {
  // The test is made at compile time, so the cast to a char32_t node is compiled only for streams
  // of that token type.
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>)
    return std::dynamic_pointer_cast<const detail::CharNode<S, U>>(p.nodePtr());
  else
    return nullptr;
}

template <class S, class U, class M>
auto GenTokenParser<S, U, M>::fixedSpec(const std::u32string& name,
                                        std::shared_ptr<const detail::CharNode<S, U>> follow, bool backtrack) const
    -> std::shared_ptr<const detail::FixedSpec<S, U>> {
  // name must not be empty, because its first character is read below.
  auto spec = std::make_shared<detail::FixedSpec<S, U>>();
  spec->text = name;
  spec->expect = Message(MessageKind::Expect, showQuotedString(name));
  if (follow) {
    spec->endOf = Message(MessageKind::Expect, U"end of " + showQuotedString(name));
    // Reads *follow, so it must come before the move of follow on the next line.
    spec->endParts = detail::endOf(detail::makeParts(detail::relabelled(spec->endOf.text(), *follow->parts)), ws_->own);
    spec->follow.emplace(std::move(follow));
  }
  spec->backtrack = backtrack;
  spec->ws = ws_;
  // True when the text holds neither a newline nor a tab: "let" is plain, "a\tb" is not.
  spec->plain = name.find_first_of(U"\n\t") == std::u32string::npos;
  const char32_t c0 = name.front();
  // Declares that only c0 can start the text. The flag tells whether that character lies at 256 or
  // above: false for ";" (59), true for U+2192 (8594).
  spec->first = detail::firstOf([c0](char32_t c) { return c == c0; }, c0 >= 256,
                                detail::makeParts({spec->expect, detail::seen()}));
  return spec;
}

template <class S, class U, class M>
auto GenTokenParser<S, U, M>::fixedWord(const std::u32string& name,
                                        std::shared_ptr<const detail::CharNode<S, U>> follow) const -> P<Unit> {
  // Backtracking is on, matching the try_ in the composed forms of reserved() and reservedOp().
  return P<Unit>(detail::ownNode(new detail::FixedWordNode<S, U>(fixedSpec(name, std::move(follow), true))));
}

template <class S, class U, class M>
auto GenTokenParser<S, U, M>::buildWhiteSpace() const -> P<Unit> {
  // Runs while whiteSpace itself is being initialised, when only def_ is set; nothing called from
  // here may use ws_ or lexeme().
  const Def& d = *def_;
  // At least one space is required, so that this alternative fails on other input and the comment
  // alternatives get their turn.
  auto spaceRun = skipMany1(satisfy<S, U, M>([](char32_t c) { return base::isSpace(c); }));
  std::vector<P<Unit>> alts{spaceRun};
  if (!d.commentLine.empty()) {
    auto lineComment = apRight(try_(string<S, U, M>(d.commentLine)),
                               skipMany(satisfy<S, U, M>([](char32_t c) { return c != U'\n'; })));
    alts.push_back(lineComment);
  }
  if (!d.commentStart.empty()) alts.push_back(blockComment());
  P<Unit> body = alts.front();
  // Joined from left to right, so the order of trial is spaces, line comment, block comment, with
  // unused kinds missing.
  for (std::size_t i = 1; i < alts.size(); ++i) body = parserPlus(body, alts[i]);
  std::u32string starts;
  if (!d.commentLine.empty()) starts.push_back(d.commentLine.front());
  if (!d.commentStart.empty()) starts.push_back(d.commentStart.front());
  return P<Unit>(detail::ownNode(new detail::WhiteSpaceNode<S, U>(label(body, U"").nodePtr(), std::move(starts),
                                                                  static_cast<std::uint8_t>(alts.size()), d.commentLine,
                                                                  d.commentStart, d.commentEnd, d.nestedComments)));
}

template <class S, class U, class M>
auto GenTokenParser<S, U, M>::blockComment() const -> P<Unit> {
  // Only the opening marker is under try_. Once it has matched, a failure in the body is not
  // undone here, so an unclosed comment is not offered to another parser as plain input.
  return apRight(try_(string<S, U, M>(def_->commentStart)), detail::commentBody(*def_));
}

template <class S, class U, class M>
auto GenTokenParser<S, U, M>::radixNumber(int base, const P<char32_t>& digitP) -> P<base::Integer> {
  return fmap(
      [base](std::u32string&& ds) {
        base::Integer v;
        // Each digit shifts the value by one place: "1f" in base 16 goes 0, then 0*16+1 = 1, then
        // 1*16+15 = 31. The start value must be zero.
        for (char32_t c : ds) v = v * base + base::digitToInt(c);
        return v;
      },
      many1(digitP));
}

template <class S, class U, class M>
void GenTokenParser<S, U, M>::buildNumbers() {
  decimal = radixNumber(10, digit<S, U, M>());
  // The letter is required and consumed first, so "x" without a digit after it is an error past
  // consumed input and not a chance for another alternative.
  hexadecimal = apRight(oneOf<S, U, M>(U"xX"), radixNumber(16, hexDigit<S, U, M>()));
  octal = apRight(oneOf<S, U, M>(U"oO"), radixNumber(8, octDigit<S, U, M>()));
  // What may follow a leading zero: "0x1F" gives 31, "0o17" gives 15, "007" gives 7 through
  // decimal, and a lone "0" gives 0. The plain result has to come last, because it succeeds on
  // whatever input is left.
  auto zeroNumber = label(
      apRight(char_<S, U, M>(U'0'), choice({hexadecimal, octal, decimal, parserReturn<S, U, M>(base::Integer(0))})),
      U"");
  // The zero forms go first. decimal would accept the "0" of "0x1F" and stop before the "x".
  auto nat = parserPlus(zeroNumber, decimal);
  using Neg = std::function<base::Integer(base::Integer)>;
  // A missing sign succeeds with the identity function, so the sign always yields a function to
  // apply to the number.
  auto sign = choice({replaceWith(Neg([](base::Integer n) { return -n; }), char_<S, U, M>(U'-')),
                      replaceWith(Neg([](base::Integer n) { return n; }), char_<S, U, M>(U'+')),
                      parserReturn<S, U, M>(Neg([](base::Integer n) { return n; }))});
  // The sign is a lexeme, so "- 5" is read as -5. With no sign it still skips white space, so
  // integer can also begin with spaces or a comment.
  auto intBody = liftA2([](Neg&& f, base::Integer&& n) { return f(std::move(n)); }, lexeme(sign), nat);
  natural = label(lexeme(nat), U"natural");
  integer = label(lexeme(intBody), U"integer");

  auto digitsText = label(many1(digit<S, U, M>()), U"fraction");
  // The point is put back in front of the digits, so the text can be joined to the rest of the
  // number. At least one digit must follow it: "1." fails after the point is consumed.
  auto fraction = label(fmap([](std::u32string&& ds) { return U"." + ds; }, apRight(char_<S, U, M>(U'.'), digitsText)),
                        U"fraction");
  auto expSign = option(std::u32string(), fmap([](char32_t c) { return std::u32string(1, c); }, oneOf<S, U, M>(U"+-")));
  // Rebuilds the exponent in one form, with a small "e" and the digits rewritten from their value:
  // "E-05" becomes "e-5".
  auto exponent =
      label(apRight(oneOf<S, U, M>(U"eE"),
                    liftA2([](std::u32string&& s, base::Integer&& e) { return U"e" + s + detail::integerDigits(e); },
                           expSign, label(decimal, U"exponent"))),
            U"exponent");
  // The text after the digits of a float: fraction and optional exponent, or an exponent.
  // Only the value depends on the digits, so this is built once and the digits join it when
  // it has matched.
  auto suffixText = parserPlus(liftA2([](std::u32string&& f, std::u32string&& x) { return f + x; }, fraction,
                                      option(std::u32string(), exponent)),
                               exponent);
  // Joins the whole part and the suffix into one text before converting: 3 and ".25e-2" are read
  // together as "3.25e-2", not computed piece by piece.
  auto floatOf = [](const base::Integer& n, const std::u32string& sfx) {
    return detail::readDecimalDouble(detail::integerDigits(n) + sfx);
  };
  // The suffix is required, so "3" alone is not a float, while "3.0" and "3e2" are.
  auto floatBody = detail::bindWith<S, U, M, double>(
      decimal,
      [sfx = suffixText.nodePtr(), floatOf](detail::Frame<S, U>& f, base::Integer&& n, std::optional<double>& out) {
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
    // Only a failure that consumed nothing means that the number ends here. After "1." without a
    // digit the error is passed on, instead of yielding Left 1 and leaving the point behind.
    if (t != detail::Tag::EErr) return t;
    // The suffix's error is taken out before setHere() and merged back after it, so the success
    // still carries what could have continued the number.
    const detail::Err e1 = f.takeErr();
    out.emplace(base::Left(std::move(n)));
    f.setHere();
    f.mergeFront(e1);
    return detail::Tag::EOk;
  };
  auto zeroFloat =
      fmap([floatOf](std::u32string&& x) { return NF(base::Right(floatOf(base::Integer(0), x))); }, suffixText);
  // Tried after a consumed "0", in this order: "0x1F" gives Left 31, "012" gives Left 12, "01.5"
  // gives Right 1.5, "0.5" gives Right 0.5 through zeroFloat, and "0" alone gives Left 0. The
  // plain zero must stay last, since it cannot fail.
  auto zeroForms = apRight(
      char_<S, U, M>(U'0'),
      choice({fmap([](base::Integer&& n) { return NF(base::Left(std::move(n))); }, parserPlus(hexadecimal, octal)),
              detail::bindWith<S, U, M, NF>(decimal, afterDigits), zeroFloat,
              parserReturn<S, U, M>(NF(base::Left(base::Integer(0))))}));
  // Numbers starting with another digit reach the second branch. Swapped, decimal would take the
  // "0" of "0x1F" and leave "x1F" unread.
  auto numberBody = parserPlus(zeroForms, detail::bindWith<S, U, M, NF>(decimal, afterDigits));
  naturalOrFloat = label(lexeme(numberBody), U"number");

  // On char32_t streams the natural, float and mixed forms are replaced by one shared number
  // scanner; the composed integer is kept inside its scanner.
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    using Spec = detail::NumberSpec<S, U>;
    // The result of charNode() is used unchecked, so digit, hexDigit and octDigit must be
    // character tests.
    auto partsOf = [](const P<char32_t>& p) { return *charNode(p)->parts; };
    auto spec =
        std::make_shared<const Spec>(Spec{detail::NumParts(partsOf(digit<S, U, M>()), partsOf(hexDigit<S, U, M>()),
                                                           partsOf(octDigit<S, U, M>()), ws_->own),
                                          ws_});
    auto isDigit = [](char32_t c) { return base::isDigit(c); };
    natural = detail::make<S, U, M, base::Integer>(
        [spec](detail::Frame<S, U>& f, std::optional<base::Integer>& out) {
          return spec->run(f, out, Spec::Kind::Natural);
        },
        true, detail::firstOf(isDigit, false, spec->np.natural));
    float_ = detail::make<S, U, M, double>(
        [spec](detail::Frame<S, U>& f, std::optional<double>& out) { return spec->run(f, out, Spec::Kind::Float); },
        true, detail::firstOf(isDigit, false, spec->np.float_));
    // Takes the node of the composed integer, so it must come before integer is reassigned below.
    auto integerSpec = std::make_shared<const detail::IntegerSpec<S, U>>(detail::IntegerSpec<S, U>{
        spec, integer.nodePtr(), detail::makeParts({Expect(U""), detail::seen(), Expect(U"digit"), detail::seen()})});
    auto ws = ws_;
    // Sizes the list from the white space's own parts: with three of them seps is 2 and the list
    // has 1 + 4 + 2 = 7 entries, the first named and the others default messages. The subtraction
    // is unsigned, so it counts on at least one part.
    const std::size_t seps = ws_->own->size() - 1;
    std::vector<Message> intParts{Expect(U"integer")};
    intParts.resize(1 + 4 + seps);
    integer = detail::make<S, U, M, base::Integer>(
        [integerSpec](detail::Frame<S, U>& f, std::optional<base::Integer>& out) { return integerSpec->run(f, out); },
        true,
        detail::firstOf(
            [ws](char32_t c) {
              // White space and comment starts belong to this set because the sign lexeme skips
              // them even when no sign is present. Leaving them out would make the declared start
              // narrower than what the parser accepts.
              return base::isDigit(c) || c == U'-' || c == U'+' || ws->kindAt(c) != detail::WhiteSpaceNode<S, U>::Other;
            },
            true, detail::makeParts(std::move(intParts))));
    // Runs the node of p unchanged and only adds the set of characters that can start it. These
    // wrappers still skip no white space afterwards.
    auto declared = [](const P<base::Integer>& p, auto starts, detail::Parts parts) {
      return detail::make<S, U, M, base::Integer>(
          [n = p.nodePtr()](detail::Frame<S, U>& f, std::optional<base::Integer>& out) { return n->run(f, out); },
          p.node().stable, detail::firstOf(starts, false, std::move(parts)));
    };
    decimal = declared(decimal, isDigit, spec->np.digit.alone);
    hexadecimal = declared(
        hexadecimal, [](char32_t c) { return c == U'x' || c == U'X'; }, detail::makeParts({detail::seen()}));
    octal = declared(
        octal, [](char32_t c) { return c == U'o' || c == U'O'; }, detail::makeParts({detail::seen()}));
    naturalOrFloat = P<NF>(detail::ownNode(new detail::NumberTokenNode<S, U, NF>(
        spec, Spec::Kind::NaturalOrFloat, detail::firstOf(isDigit, false, spec->np.number))));
  }
}

template <class S, class U, class M>
void GenTokenParser<S, U, M>::buildLiterals() {
  // The two strings run in parallel: the letter at index i after a backslash stands for the code
  // at index i, as "n" for a newline. Extend both together.
  static const std::u32string letters = U"abfnrtv\\\"'";
  static const std::u32string codes = U"\a\b\f\n\r\t\v\\\"'";
  std::vector<P<char32_t>> single;
  for (std::size_t i = 0; i < letters.size(); ++i) single.push_back(replaceWith(codes[i], char_<S, U, M>(letters[i])));
  single.push_back(parserZero<S, U, M, char32_t>());
  P<char32_t> singleChain = single.back();
  // Folds from the right, starting from the parser that fails, so the letters are tried in the
  // order of the table.
  for (std::size_t i = single.size() - 1; i-- > 0;) singleChain = parserPlus(single[i], singleChain);

  auto toChar = [](base::Integer&& v) {
    // The range is checked on the unbounded side, before narrowing to 32 bits: 0x10FFFF is
    // accepted and 0x110000 fails.
    if (v > base::Integer(0x10FFFF)) return parserFail<S, U, M, char32_t>(U"invalid escape sequence");
    return parserReturn<S, U, M>(static_cast<char32_t>(base::fromInteger<std::uint32_t>(v)));
  };
  // Decimal, octal and hexadecimal codes: "\65", "\o101" and "\x41" all give 65, the letter A.
  auto numeric = parserBind(
      choice({radixNumber(10, digit<S, U, M>()), apRight(char_<S, U, M>(U'o'), radixNumber(8, octDigit<S, U, M>())),
              apRight(char_<S, U, M>(U'x'), radixNumber(16, hexDigit<S, U, M>()))}),
      toChar);
  // Parallel to values, and the order matters: "SOH" must come before "SO", which would otherwise
  // match its first two letters and leave the "H" in the text.
  static const char32_t* names[] = {U"NUL", U"SOH", U"STX", U"ETX", U"EOT", U"ENQ", U"ACK", U"BEL", U"DLE",
                                    U"DC1", U"DC2", U"DC3", U"DC4", U"NAK", U"SYN", U"ETB", U"CAN", U"SUB",
                                    U"ESC", U"DEL", U"BS",  U"HT",  U"LF",  U"VT",  U"FF",  U"CR",  U"SO",
                                    U"SI",  U"EM",  U"FS",  U"GS",  U"RS",  U"US",  U"SP"};
  static const char32_t values[] = {0,  1,  2,   3, 4, 5,  6,  7,  16, 17, 18, 19, 20, 21, 22, 23, 24,
                                    26, 27, 127, 8, 9, 10, 11, 12, 13, 14, 15, 25, 28, 29, 30, 31, 32};
  std::vector<P<char32_t>> named;
  // Each name is under try_ because many share their first letters: "STX" fails against "SOH"
  // after the "S", which has to be given back. The bound 34 is the length of both tables.
  for (std::size_t i = 0; i < 34; ++i) named.push_back(try_(replaceWith(values[i], string<S, U, M>(names[i]))));
  // Subtracting 64 maps the letter to its control code: "^A" gives 65 - 64 = 1 and "^Z" gives 90 -
  // 64 = 26.
  auto control =
      fmap([](char32_t c) { return static_cast<char32_t>(c - 64); }, apRight(char_<S, U, M>(U'^'), upper<S, U, M>()));
  auto escapeCode =
      label(parserPlus(parserPlus(parserPlus(singleChain, numeric), choice(named)), control), U"escape code");

  // Codes up to 26 are refused, which includes tab and newline, so these have to be written as
  // escapes.
  auto charLetter = satisfy<S, U, M>([](char32_t c) { return c != U'\'' && c != U'\\' && c > 26; });
  auto charChar = label(parserPlus(charLetter, apRight(char_<S, U, M>(U'\\'), escapeCode)), U"literal character");
  // Exactly one character stands between the quotes, so an empty pair of quotes fails.
  charLiteral =
      label(lexeme(between(char_<S, U, M>(U'\''), label(char_<S, U, M>(U'\''), U"end of character"), charChar)),
            U"character");

  using Item = std::optional<char32_t>;
  // An empty Item marks a piece of the literal that adds no character. The single quote is allowed
  // here unescaped, and the double quote is not.
  auto stringLetter = fmap([](char32_t c) { return Item(c); },
                           satisfy<S, U, M>([](char32_t c) { return c != U'"' && c != U'\\' && c > 26; }));
  // A backslash, white space and a second backslash add nothing, so a literal can be continued on
  // the next line.
  auto gap = replaceWith(Item(), apRight(many1(space<S, U, M>()), label(char_<S, U, M>(U'\\'), U"end of string gap")));
  // "\&" adds nothing but ends a numeric escape: "\65\&1" is A followed by 1, whereas "\651" is
  // the single code 651.
  auto emptyEsc = replaceWith(Item(), char_<S, U, M>(U'&'));
  auto escItem = fmap([](char32_t c) { return Item(c); }, escapeCode);
  auto stringEscape = apRight(char_<S, U, M>(U'\\'), parserPlus(parserPlus(gap, emptyEsc), escItem));
  auto stringChar = label(parserPlus(stringLetter, stringEscape), U"string character");
  // Collects the pieces in order and drops the empty ones.
  auto body = fmap(
      [](std::vector<Item>&& items) {
        std::u32string s;
        for (const auto& i : items)
          if (i) s.push_back(*i);
        return s;
      },
      many(stringChar));
  stringLiteral = lexeme(
      label(between(char_<S, U, M>(U'"'), label(char_<S, U, M>(U'"'), U"end of string"), body), U"literal string"));

  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    const Message e = detail::seen();
    auto str = std::make_shared<detail::StringSpec<S, U>>();
    // The scanner keeps the composed parser of one string character, so both forms accept the same
    // escapes.
    str->item = stringChar.nodePtr();
    str->openFail = detail::makeParts(detail::relabelled(U"literal string", {e}));
    str->closeFail = detail::makeParts({Expect(U"string character"), e, e, Expect(U"end of string"), e});
    str->ws = ws_;
    // Built while str is still owned here; the next statement moves it into the node.
    auto first = detail::firstOf([](char32_t c) { return c == U'"'; }, false, str->openFail);
    stringLiteral = P<std::u32string>(
        detail::ownNode(new detail::TextTokenNode<S, U, detail::StringSpec<S, U>>(std::move(str), std::move(first))));

    auto chr = std::make_shared<detail::CharSpec<S, U>>();
    // Holds the composed literal, so it must be read before charLiteral is reassigned below.
    chr->composed = charLiteral.nodePtr();
    chr->openFail = detail::makeParts(detail::relabelled(U"character", {e}));
    chr->ws = ws_;
    charLiteral = detail::make<S, U, M, char32_t>(
        [chr = std::shared_ptr<const detail::CharSpec<S, U>>(chr)](
            detail::Frame<S, U>& f, std::optional<char32_t>& out) { return chr->run(f, out); },
        true, detail::firstOf([](char32_t c) { return c == U'\''; }, false, chr->openFail));
  }
}

template <class S, class U, class M>
auto GenTokenParser<S, U, M>::caseAwareString(const std::u32string& name) const -> P<std::u32string> {
  if (def_->caseSensitive) return string<S, U, M>(name);
  const std::u32string shown = showQuotedString(name);
  // Built from the last character back to the first, ending in a parser that yields name; an empty
  // name therefore succeeds at once.
  P<std::u32string> acc = parserReturn<S, U, M>(name);
  for (std::size_t i = name.size(); i-- > 0;) {
    const char32_t c = name[i];
    // A letter matches in either case and other characters only as they are: "if" accepts "If" and
    // "IF".
    P<char32_t> one = base::isAlpha(c) ? parserPlus(char_<S, U, M>(base::toLower(c)), char_<S, U, M>(base::toUpper(c)))
                                       : char_<S, U, M>(c);
    // Each character carries the whole word as its label, so a mismatch part-way reports the word
    // and not one letter.
    acc = apRight(label(one, shown), acc);
  }
  return acc;
}

template <class S, class U, class M>
void GenTokenParser<S, U, M>::buildWords() {
  const Def& d = *def_;
  auto names = std::make_shared<std::unordered_set<std::u32string>>();
  // Stored under the same folding that checkIdent applies to the word it looks up; the two must
  // stay in step.
  for (const auto& n : d.reservedNames) names->insert(d.caseSensitive ? n : detail::lowerString(n));
  auto ops =
      std::make_shared<const std::unordered_set<std::u32string>>(d.reservedOpNames.begin(), d.reservedOpNames.end());

  auto cons = [](char32_t&& c, std::u32string&& cs) { return std::u32string(1, c) + cs; };
  auto identWord = label(liftA2(cons, d.identStart, many(d.identLetter)), U"identifier");
  auto opWord = label(liftA2(cons, d.opStart, many(d.opLetter)), U"operator");
  const bool cs = d.caseSensitive;
  using Out = std::optional<std::u32string>;
  auto checkIdent = [names = std::shared_ptr<const std::unordered_set<std::u32string>>(std::move(names)), cs](
                        detail::Frame<S, U>& f, std::u32string&& w, Out& out) {
    // The whole word is looked up after all its letters are read, so "iffy" is an identifier even
    // when "if" is reserved. Only the lookup folds case: the result keeps the input's spelling.
    if (names->contains(cs ? w : detail::lowerString(w)))
      return detail::unexpectedIn(f, U"reserved word " + showQuotedString(w));
    return detail::returnIn(f, out, std::move(w));
  };
  auto checkOp = [ops](detail::Frame<S, U>& f, std::u32string&& w, Out& out) {
    if (ops->contains(w)) return detail::unexpectedIn(f, U"reserved operator " + showQuotedString(w));
    return detail::returnIn(f, out, std::move(w));
  };
  // try_ encloses the check as well, so a reserved word is given back in full and reserved() can
  // still match it as another alternative.
  identifier = lexeme(try_(detail::bindWith<S, U, M, std::u32string>(identWord, checkIdent)));
  operator_ = lexeme(try_(detail::bindWith<S, U, M, std::u32string>(opWord, checkOp)));

  // Replaces field with a scanner for the same words. It is called only within this function, so
  // capturing this does not outlive the record.
  auto fastWord = [this](const P<char32_t>& start, const P<char32_t>& letter, const std::u32string& label,
                         const std::vector<std::u32string>& reserved, bool lower, const std::u32string& what,
                         P<std::u32string>& field) {
    auto s0 = charNode(start);
    auto l0 = charNode(letter);
    // If either parser is not a character test, the composed parser already stored in field stays.
    if (!s0 || !l0) return;
    auto spec = std::make_shared<detail::WordSpec<S, U>>(
        detail::WordSpec<S, U>{detail::CharTable<S, U>(s0),
                               detail::CharTable<S, U>(l0),
                               detail::makeParts(detail::relabelled(label, *s0->parts)),
                               detail::endOf(l0->parts, ws_->own),
                               {},
                               lower,
                               what,
                               ws_});
    // Keys are folded just as in the composed check, and lower must agree with the flag given to
    // the spec above.
    for (const auto& n : reserved) spec->reserved.insert(lower ? detail::lowerString(n) : n, what, *l0->parts);
    // True when neither test accepts a newline or a tab.
    spec->plainLetters =
        !spec->start.test(U'\n') && !spec->start.test(U'\t') && !spec->letter.test(U'\n') && !spec->letter.test(U'\t');
    // Reads spec->startFail, so it has to precede the move of spec into the node.
    auto first = detail::firstOf([s0](char32_t c) { return s0->test(c); }, true, spec->startFail);
    field = P<std::u32string>(
        detail::ownNode(new detail::TextTokenNode<S, U, detail::WordSpec<S, U>>(std::move(spec), std::move(first))));
  };
  // Reserved words ignore case when the language does, while operators pass false and stay exact.
  fastWord(d.identStart, d.identLetter, U"identifier", d.reservedNames, !cs, U"reserved word ", identifier);
  fastWord(d.opStart, d.opLetter, U"operator", d.reservedOpNames, false, U"reserved operator ", operator_);
}

/// The record of token parsers of def, around one shared white-space parser.
template <class S, class U, class M>
GenTokenParser<S, U, M> makeTokenParser(GenLanguageDef<S, U, M> def) {
  return GenTokenParser<S, U, M>(std::move(def));
}

/// A language definition and a token-parser record over code-point strings.
template <class U = Unit>
using LanguageDefOf = GenLanguageDef<std::u32string_view, U, Identity>;
template <class U = Unit>
using TokenParser = GenTokenParser<std::u32string_view, U, Identity>;

// The record over code-point strings is compiled once, in the library.
extern template class FAMILY_EXPORT GenTokenParser<std::u32string_view, Unit, Identity>;
// Declares that the instance exists elsewhere, so including code links to it instead of compiling
// its own; the library must define each instance declared this way.
extern template FAMILY_EXPORT GenTokenParser<std::u32string_view, Unit, Identity> makeTokenParser(
    GenLanguageDef<std::u32string_view, Unit, Identity>);
// A number parser in parentheses, a calculator's term.
extern template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, base::Integer>
GenTokenParser<std::u32string_view, Unit, Identity>::parens(
    const TesselT<std::u32string_view, Unit, Identity, base::Integer>&) const;
// Instantiating the class does not instantiate its member templates, so each content type of
// parens needs its own declaration. Other content types are compiled where they are used.
extern template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, double> GenTokenParser<
    std::u32string_view, Unit, Identity>::parens(const TesselT<std::u32string_view, Unit, Identity, double>&) const;

}  // namespace tessel
