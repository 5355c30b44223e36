// What a user writes first with the token parsers and the expression builder: a calculator of
// whole numbers with + - * and parentheses, reading each argument.
#include <iostream>
#include <string>

#include "base/show.hpp"
#include "base/utf8.hpp"
#include "tessel/expr.hpp"
#include "tessel/language.hpp"

// Each argument is decoded to UTF-32, parsed whole and answered on a line of its own, with the
// value or the parse error, so one bad argument does not stop the rest.
int main(int argc, char** argv) {
  using namespace tessel;
  using N = base::Integer;
  using Op = Operator<std::u32string_view, Unit, Identity, N>;
  // Static storage lets infix below use t without capturing it.
  static const auto t = makeTokenParser(emptyDef());
  auto infix = [](const char32_t* name, std::function<N(N, N)> f) {
    return Op(Infix<std::u32string_view, Unit, Identity, N>{replaceWith(std::move(f), t.reservedOp(name)), AssocLeft});
  };
  // Rows run from tightest to loosest: "-2*3" is (-2)*3. AssocLeft makes "10-4-3" equal 3, not 9.
  const OperatorTable<std::u32string_view, Unit, Identity, N> table = {
      {Op(Prefix<std::u32string_view, Unit, Identity, N>{
          replaceWith(std::function<N(N)>([](N x) { return -x; }), t.reservedOp(U"-"))})},
      {infix(U"*", [](N x, N y) { return x * y; })},
      {infix(U"+", [](N x, N y) { return x + y; }), infix(U"-", [](N x, N y) { return x - y; })}};
  // fix hands the parser to itself, so parentheses can hold a full expression.
  const auto expr = fix<N>(
      [&](const Parser<N>& self) { return buildExpressionParser(table, parserPlus(t.parens(self), t.natural)); });
  // Leading space is skipped here; eof refuses leftovers, as in "1 2".
  const auto line = apLeft(apRight(t.whiteSpace, expr), eof());
  for (int i = 1; i < argc; ++i) {
    const std::u32string in = base::fromUtf8(argv[i]);
    const auto r = parse(line, "argument", in);
    std::cout << (r.isRight() ? base::show(r.right()) : base::show(r.left())) << '\n';
  }
}
