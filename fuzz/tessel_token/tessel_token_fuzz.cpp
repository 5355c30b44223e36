// The token parsers over arbitrary text: lexing with `lambda` never crashes and every error
// renders, and each token parser of five language definitions gives on the text exactly the
// outcome of its plain composition (value, consumption, rest, position, every message), alone
// and in a lexer that drops the tokens' values and skips the white space after each.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "tessel/tessel.hpp"
#include "token_reference.hpp"

namespace {
using namespace tessel_test;
using namespace tessel_test::token_ref;

// Compares descriptions of the two outcomes rather than the values themselves, so A needs no
// equality of its own; a difference traps at once.
template <class A>
void same(const P<A>& ours, const P<A>& reference, In in) {
  if (describe(runOn(ours, in)) != describe(runOn(reference, in))) __builtin_trap();
}

// Pairs the parsers made from one definition with their references and runs each pair on the same
// text. ours and ref must stay declared above the parsers built from them: members are initialised
// in declaration order, so moving either down would make those initialisers read an object not yet
// built.
struct Both {
  explicit Both(const Def& d) : ours(makeTokenParser(d)), ref(d), cs(d.caseSensitive) {
    // Runs after the member initialisers and so replaces the parserZero placeholders; without case
    // sensitivity they stay, and check skips the pair.
    if (cs) {
      oursLet = ours.reserved(U"let");
      refLet = ref.reserved(U"let");
    }
  }
  void check(In in) const {
    same(ours.whiteSpace, ref.whiteSpace, in);
    same(ours.identifier, ref.identifier, in);
    same(ours.operator_, ref.operator_, in);
    same(ours.float_, ref.float_, in);
    same(ours.naturalOrFloat, ref.naturalOrFloat, in);
    same(ours.natural, ref.natural, in);
    same(ours.integer, ref.integer, in);
    same(ours.charLiteral, ref.charLiteral, in);
    same(ours.stringLiteral, ref.stringLiteral, in);
    same(arrow, refArrow, in);
    same(arrowSym, refArrowSym, in);
    if (cs) same(oursLet, refLet, in);
    same(lexer, refLexer, in);
  }
  // One template builds both lexers, so they differ only in the token parsers taken from t.
  template <class T>
  static P<std::size_t> lexerOf(const T& t) {
    auto tok =
        choice({replaceWith(unit, t.identifier), replaceWith(unit, t.operator_), replaceWith(unit, t.naturalOrFloat),
                replaceWith(unit, t.stringLiteral), replaceWith(unit, t.charLiteral), t.reservedOp(U"->"),
                replaceWith(unit, t.symbol(U"(")), replaceWith(unit, t.symbol(U"=>"))});
    // Succeeds with the number of tokens, so lexers that split the text into different counts
    // disagree even though the tokens' values are dropped.
    return apLeft(
        fmap([](std::vector<Unit>&& xs) { return xs.size(); }, apRight(t.whiteSpace, many(apLeft(tok, t.whiteSpace)))),
        eof());
  }
  TokenParser<> ours;
  Reference ref;
  bool cs;
  P<Unit> arrow = ours.reservedOp(U"->"), refArrow = ref.reservedOp(U"->");
  P<std::u32string> arrowSym = ours.symbol(U"->"), refArrowSym = ref.symbol(U"->");
  P<Unit> oursLet = parserZero(), refLet = parserZero();
  P<std::size_t> lexer = lexerOf(ours), refLexer = lexerOf(ref);
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel;
  static const auto p = [] {
    const auto& l = lambda();
    auto tok = choice({replaceWith(unit, l.identifier), replaceWith(unit, l.operator_),
                       replaceWith(unit, l.naturalOrFloat), replaceWith(unit, l.stringLiteral),
                       replaceWith(unit, l.charLiteral), replaceWith(unit, l.parens(l.commaSep(l.integer))),
                       replaceWith(unit, l.reserved(U"let")), replaceWith(unit, l.reservedOp(U"->"))});
    return apLeft(apRight(l.whiteSpace, many(tok)), eof());
  }();
  // Built on the first call and kept, so later inputs reuse the parsers of every definition.
  static const auto both = [] {
    std::vector<Both> bs;
    for (const auto& d : definitions()) bs.emplace_back(d);
    return bs;
  }();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u32string input = base::fromUtf8(bytes);
  auto r = parse(p, "fuzz", input);
  if (r.isLeft() && show(r.left()).empty()) __builtin_trap();
  // Every definition gets the same decoded text, whether or not the lambda lexer above accepted
  // it.
  for (const auto& b : both) b.check(input);
  return 0;
}
