#pragma once
// The scanners of numeric, character and string literals and of symbols.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/export.hpp"
#include "base/integer.hpp"
#include "tessel/detail/lexeme.hpp"

namespace tessel::detail {

// The messages of the number scanners, built once per token parser.
struct NumParts {
  End digit, hex, oct;
  Parts fraction;                 // '.' and no digit
  Parts exponent;                 // exponent sign and no digit
  Parts signOrExponent;           // 'e' and neither sign nor digit
  End digitExponent;              // fraction digits, no exponent
  End afterDigits;                // integer digits, no fraction and no exponent
  End afterZero;                  // "0" alone, for naturalOrFloat
  End afterZeroNat;               // "0" alone, for natural
  Parts number, float_, natural;  // the labelled empty failures

  NumParts(const std::vector<Message>& digitP, const std::vector<Message>& hexP, const std::vector<Message>& octP,
           const Parts& ws) {
    const Message e = seen();
    const Message lF(MessageKind::Expect, std::u32string(U"fraction"));
    const Message lE(MessageKind::Expect, std::u32string(U"exponent"));
    digit = endOf(makeParts(digitP), ws);
    hex = endOf(makeParts(hexP), ws);
    oct = endOf(makeParts(octP), ws);
    fraction = makeParts({lF, e});
    exponent = makeParts({lE, e});
    signOrExponent = makeParts({e, lE, e});
    const std::vector<Message> exp{lE, e};
    const std::vector<Message> fracExp{lF, e, lE, e};
    digitExponent = endOf(makeParts(joined({&digitP, &exp})), ws);
    afterDigits = endOf(makeParts(joined({&digitP, &fracExp})), ws);
    const std::vector<Message> twice{e, e};
    afterZero = endOf(makeParts(joined({&twice, &digitP, &fracExp})), ws);
    afterZeroNat = endOf(makeParts(joined({&twice, &digitP})), ws);
    number = makeParts(relabelled(U"number", {e, e}));
    float_ = makeParts(relabelled(U"float", {e}));
    natural = makeParts(relabelled(U"natural", {e, e}));
  }
};

// The text of a numeral as the double reader takes it: no leading zeros ("0" for none).
inline void appendDigits(std::string& txt, const std::string& ds) {
  const auto i = ds.find_first_not_of('0');
  if (i == std::string::npos)
    txt.push_back('0');
  else
    txt.append(ds, i);
}
// The text of a numeral whose value is dropped: only whether it has any character.
struct NoText {
  bool any = false;
  void push_back(char) noexcept { any = true; }
  bool empty() const noexcept { return !any; }
};
inline void appendDigits(NoText& txt, const NoText&) noexcept { txt.any = true; }
FAMILY_EXPORT base::Integer digitsValue(const std::string& ds, int radix);
FAMILY_EXPORT double readDecimalDouble(std::string_view text);

template <class S, class U, class T, class P>
void readDigits(Frame<S, U>& f, T& ds, P isDigitOfBase) {
  char32_t c = 0;
  while (peekAt(f, c) && isDigitOfBase(c)) {
    ds.push_back(static_cast<char>(c));
    stepOver(f, c);
  }
}

// The exponent after 'e' or 'E', read into txt. COk with the error it ends with in `end`, or
// CErr with the error set.
template <class S, class U, class T>
Tag readExponent(Frame<S, U>& f, T& txt, const NumParts& np, const End*& end) {
  char32_t c = 0;
  peekAt(f, c);
  stepOver(f, c);
  txt.push_back('e');
  char32_t z = 0;
  const bool more = peekAt(f, z);
  if (more && (z == U'+' || z == U'-')) {
    stepOver(f, z);
    txt.push_back(static_cast<char>(z));
    char32_t w = 0;
    if (!(peekAt(f, w) && base::isDigit(w))) {
      failHere(f, np.exponent);
      return Tag::CErr;
    }
  } else if (!(more && base::isDigit(z))) {
    failHere(f, np.signOrExponent);
    return Tag::CErr;
  }
  T ds;
  readDigits(f, ds, [](char32_t x) { return base::isDigit(x); });
  appendDigits(txt, ds);
  end = &np.digit;
  return Tag::COk;
}

// A fraction and optional exponent, or an exponent, after the integer digits, read into txt;
// as readExponent, and EErr (nothing read, no error set) when neither starts here.
template <class S, class U, class T>
Tag readSuffix(Frame<S, U>& f, T& txt, const NumParts& np, const End*& end) {
  char32_t y = 0;
  if (!peekAt(f, y)) return Tag::EErr;
  if (y == U'.') {
    stepOver(f, y);
    txt.push_back('.');
    char32_t z = 0;
    if (!(peekAt(f, z) && base::isDigit(z))) {
      failHere(f, np.fraction);
      return Tag::CErr;
    }
    readDigits(f, txt, [](char32_t x) { return base::isDigit(x); });
    char32_t w = 0;
    if (peekAt(f, w) && (w == U'e' || w == U'E')) return readExponent(f, txt, np, end);
    end = &np.digitExponent;
    return Tag::COk;
  }
  if (y == U'e' || y == U'E') return readExponent(f, txt, np, end);
  return Tag::EErr;
}

// The number forms; which one a node reads is its Kind.
template <class S, class U>
struct NumberSpec {
  enum class Kind : std::uint8_t { NaturalOrFloat, Float, Natural };
  NumParts np;
  std::shared_ptr<const WhiteSpaceNode<S, U>> ws;

  using NF = Either<base::Integer, double>;
  // The value type of a read whose value is dropped: the token is read, its value not made.
  struct Dropped {};
  template <class A>
  static constexpr bool kKeep = !std::is_same_v<A, Dropped>;
  // The digits and text of a numeral: kept only when its value is.
  template <class A>
  using Text = std::conditional_t<kKeep<A>, std::string, NoText>;

  // Hexadecimal or octal digits after the '0' and the letter; their value in n when kept.
  template <class A, class N>
  Tag radixDigits(Frame<S, U>& f, int radix, N& n) const {
    char32_t c = 0;
    peekAt(f, c);
    stepOver(f, c);  // the letter
    Text<A> ds;
    if (radix == 16)
      readDigits(f, ds, [](char32_t x) { return base::isHexDigit(x); });
    else
      readDigits(f, ds, [](char32_t x) { return base::isOctDigit(x); });
    if (ds.empty()) {
      failHere(f, (radix == 16 ? np.hex : np.oct).alone);
      return Tag::CErr;
    }
    if constexpr (kKeep<A>) n = digitsValue(ds, radix);
    return Tag::COk;
  }

  template <class A>
  Tag run(Frame<S, U>& f, std::optional<A>& out, Kind kind) const {
    char32_t c = 0;
    if (!(peekAt(f, c) && base::isDigit(c))) {
      failEmpty(f, kind == Kind::Float ? np.float_ : kind == Kind::Natural ? np.natural : np.number);
      return Tag::EErr;
    }
    Text<A> ds;
    if (c == U'0' && kind != Kind::Float) {
      stepOver(f, c);
      char32_t y = 0;
      const bool more = peekAt(f, y);
      if (more && (y == U'x' || y == U'X' || y == U'o' || y == U'O')) {
        const bool hex = y == U'x' || y == U'X';
        std::conditional_t<kKeep<A>, base::Integer, NoText> n;
        if (radixDigits<A>(f, hex ? 16 : 8, n) == Tag::CErr) return Tag::CErr;
        if constexpr (kKeep<A>) emit(out, std::move(n));
        return lexemeEnd(f, *ws, hex ? np.hex : np.oct);
      }
      if (more && base::isDigit(y)) {
        ds.push_back('0');
        readDigits(f, ds, [](char32_t x) { return base::isDigit(x); });
        return afterDigits(f, out, kind, ds, 1);
      }
      if (kind == Kind::NaturalOrFloat && more && (y == U'.' || y == U'e' || y == U'E')) {
        Text<A> txt;
        txt.push_back('0');
        const End* end = nullptr;
        if (readSuffix(f, txt, np, end) == Tag::CErr) return Tag::CErr;
        if constexpr (std::is_same_v<A, NF>) out.emplace(NF(base::Right(readDecimalDouble(txt))));
        return lexemeEnd(f, *ws, *end);
      }
      if constexpr (kKeep<A>) emit(out, base::Integer(0));
      return lexemeEnd(f, *ws, kind == Kind::Natural ? np.afterZeroNat : np.afterZero);
    }
    readDigits(f, ds, [](char32_t x) { return base::isDigit(x); });
    return afterDigits(f, out, kind, ds, 0);
  }

  // Integer values go to a result that holds them; a natural-or-float's on its left.
  template <class A>
  static void emit(std::optional<A>& out, base::Integer&& n) {
    if constexpr (std::is_same_v<A, NF>)
      out.emplace(NF(base::Left(std::move(n))));
    else if constexpr (std::is_same_v<A, base::Integer>)
      out.emplace(std::move(n));
  }

  // The integer digits ds were read (the first `skip` of them a leading '0'); what follows.
  template <class A>
  Tag afterDigits(Frame<S, U>& f, std::optional<A>& out, Kind kind, const Text<A>& ds, std::size_t skip) const {
    if (kind == Kind::Natural) {
      if constexpr (kKeep<A>) emit(out, digitsValue(ds.substr(skip), 10));
      return lexemeEnd(f, *ws, np.digit);
    }
    Text<A> txt;
    appendDigits(txt, ds);
    const End* end = nullptr;
    const Tag t = readSuffix(f, txt, np, end);
    if (t == Tag::CErr) return t;
    if (t == Tag::COk) {
      if constexpr (std::is_same_v<A, NF>)
        out.emplace(NF(base::Right(readDecimalDouble(txt))));
      else if constexpr (kKeep<A>)
        out.emplace(readDecimalDouble(txt));
      return lexemeEnd(f, *ws, *end);
    }
    if (kind == Kind::NaturalOrFloat) {
      if constexpr (std::is_same_v<A, NF>) out.emplace(NF(base::Left(digitsValue(ds.substr(skip), 10))));
      return lexemeEnd(f, *ws, np.afterDigits);
    }
    failHere(f, np.afterDigits.alone);
    return Tag::CErr;  // a float needs its fraction or exponent
  }
};

// integer: a sign, the white space after it, then a natural. Forms without a sign or digit
// first (which fail, or start with white space) go to the composition.
template <class S, class U>
struct IntegerSpec {
  std::shared_ptr<const NumberSpec<S, U>> num;
  std::shared_ptr<const Node<S, U, base::Integer>> composed;
  Parts natFail;  // the natural does not start after the sign

  Tag run(Frame<S, U>& f, std::optional<base::Integer>& out) const {
    using Kind = typename NumberSpec<S, U>::Kind;
    char32_t c = 0;
    const bool more = peekAt(f, c);
    if (more && base::isDigit(c)) return num->run(f, out, Kind::Natural);
    if (!(more && (c == U'-' || c == U'+'))) return composed->run(f, out);
    stepOver(f, c);
    if (num->ws->skip(f, nullptr, nullptr) == Tag::CErr) return Tag::CErr;
    char32_t d = 0;
    const bool digitNext = peekAt(f, d);
    if (!(digitNext && base::isDigit(d))) {
      const Err sep = f.takeErr();
      f.setErr(f.merge(sep, f.pool->chars(f.st.statePos, natFail, !digitNext, d)));
      return Tag::CErr;
    }
    const Tag t = num->run(f, out, Kind::Natural);
    if (t == Tag::COk && c == U'-') *out = -*out;
    return t;
  }
};

// stringLiteral: plain characters in a loop, escapes through the composed step.
template <class S, class U>
struct StringSpec {
  std::shared_ptr<const Node<S, U, std::optional<char32_t>>> item;  // one string character, composed
  Parts openFail;                                                   // no opening quote
  Parts closeFail;                                                  // the characters end without a closing quote
  std::shared_ptr<const WhiteSpaceNode<S, U>> ws;

  static bool plain(char32_t c) { return c != U'"' && c != U'\\' && c > 26; }

  // Without `out` the characters are read, not kept.
  Tag run(Frame<S, U>& f, std::optional<std::u32string>* out) const {
    char32_t c = 0;
    if (!(peekAt(f, c) && c == U'"')) {
      failEmpty(f, openFail);
      return Tag::EErr;
    }
    stepOver(f, c);
    WordBuf w;
    for (;;) {
      const bool more = peekAt(f, c);
      if (more && plain(c)) {
        if (out) w.push(c);
        stepOver(f, c);
        continue;
      }
      if (more && c == U'\\') {
        std::optional<std::optional<char32_t>> x;
        f.setHere();
        const Tag t = item->run(f, x);
        if (t == Tag::CErr) return t;
        if (t != Tag::COk) manyErrThrow();  // an escape always reads its backslash
        if (out && *x) w.push(**x);
        continue;
      }
      if (!more || c != U'"') {
        failHere(f, closeFail);
        return Tag::CErr;
      }
      stepOver(f, c);
      f.setHere();
      if (out) out->emplace(w.take());
      return lexemeTail(f, *ws);
    }
  }
};

// charLiteral: a quoted plain character here, anything else through the composition.
template <class S, class U>
struct CharSpec {
  std::shared_ptr<const Node<S, U, char32_t>> composed;
  Parts openFail;
  std::shared_ptr<const WhiteSpaceNode<S, U>> ws;

  Tag run(Frame<S, U>& f, std::optional<char32_t>& out) const {
    char32_t c = 0;
    if (!(peekAt(f, c) && c == U'\'')) {
      failEmpty(f, openFail);
      return Tag::EErr;
    }
    S in = f.st.stateInput;
    Stream<S>::advance(in);
    char32_t x = 0, q = 0;
    if (!(Stream<S>::peek(in, x) && x != U'\'' && x != U'\\' && x > 26)) return composed->run(f, out);
    Stream<S>::advance(in);
    if (!(Stream<S>::peek(in, q) && q == U'\'')) return composed->run(f, out);
    Stream<S>::advance(in);
    f.st.stateInput = std::move(in);
    f.st.statePos.advance(c);
    f.st.statePos.advance(x);
    f.st.statePos.advance(q);
    f.setHere();
    out.emplace(x);
    return lexemeTail(f, *ws);
  }
};

// A token whose text value replaceWith may drop: it then runs `match`, which does not make
// the value. spec.run(f, out) reads the token, making the value when out is given.
template <class S, class U, class Spec>
struct TextTokenNode final : Node<S, U, std::u32string>, TokensMatch<S, U>, TokenProbe<S, U> {
  TextTokenNode(std::shared_ptr<const Spec> spec, std::shared_ptr<const FirstInfo> first)
      : Node<S, U, std::u32string>(true, std::move(first)), spec(std::move(spec)) {}
  Tag run(Frame<S, U>& f, std::optional<std::u32string>& out) const override { return spec->run(f, &out); }
  Tag match(Frame<S, U>& f) const override { return spec->run(f, nullptr); }
  bool failsEmptyHere(const Frame<S, U>& f) const override {
    if constexpr (requires { spec->failsEmptyHere(f); })
      return spec->failsEmptyHere(f);
    else
      return false;
  }
  bool mayFailOn(char32_t c) const override {
    if constexpr (requires { spec->mayFailOn(c); })
      return spec->mayFailOn(c);
    else
      return false;
  }
  std::shared_ptr<const Spec> spec;
};

// A number token whose value replaceWith may drop: `match` reads it without making the value
// (no digits turned into an integer or a double).
template <class S, class U, class A>
struct NumberTokenNode final : Node<S, U, A>, TokensMatch<S, U> {
  using Spec = NumberSpec<S, U>;
  NumberTokenNode(std::shared_ptr<const Spec> spec, typename Spec::Kind kind, std::shared_ptr<const FirstInfo> first)
      : Node<S, U, A>(true, std::move(first)), spec(std::move(spec)), kind(kind) {}
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override { return spec->run(f, out, kind); }
  Tag match(Frame<S, U>& f) const override {
    std::optional<typename Spec::Dropped> none;
    return spec->run(f, none, kind);
  }
  std::shared_ptr<const Spec> spec;
  typename Spec::Kind kind;
};

// symbol: a fixed text whose value is that text.
template <class S, class U>
struct SymbolSpec {
  std::shared_ptr<const FixedSpec<S, U>> fixed;
  std::u32string name;
  Tag run(Frame<S, U>& f, std::optional<std::u32string>* out) const {
    const Tag t = fixed->run(f);
    if (out && isOk(t)) out->emplace(name);
    return t;
  }
};

}  // namespace tessel::detail
