// The `lambda` token parsers over arbitrary text: lexing never crashes and every error renders.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/utf8.hpp"
#include "tessel/tessel.hpp"

// Each input is decoded to code points and run through one lexer that drops the tokens' values, so
// only the outcome of the parse matters; a failed parse is a normal result, and only an empty
// rendering of its error traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel;
  static const auto p = [] {
    const auto& l = lambda();
    auto tok = choice({replaceWith(unit, l.identifier), replaceWith(unit, l.operator_),
                       replaceWith(unit, l.naturalOrFloat), replaceWith(unit, l.stringLiteral),
                       replaceWith(unit, l.charLiteral), replaceWith(unit, l.parens(l.commaSep(l.integer))),
                       replaceWith(unit, l.reserved(U"let")), replaceWith(unit, l.reservedOp(U"->"))});
    // eof turns whatever many leaves unread into a parse error, which the rendering check below
    // then exercises.
    return apLeft(apRight(l.whiteSpace, many(tok)), eof());
  }();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u32string input = base::fromUtf8(bytes);
  auto r = parse(p, "fuzz", input);
  if (r.isLeft() && show(r.left()).empty()) __builtin_trap();
  return 0;
}
