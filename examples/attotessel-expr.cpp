// Expression parsers from an operator table: precedence rows, associativity, input in chunks.
#include <iostream>
#include <string>

#include "attotessel-expr/attotessel-expr.hpp"

using namespace attotessel;
using namespace attotessel_expr;
using Bytes = base::ByteString;

// Pairs the parser for an operator's symbol with the function it stands for: a match on sym
// discards the bytes and yields f. The lambdas in the table capture nothing, so they convert to
// the plain function pointer.
Parser<Bytes, Binary<long>> op(const char* sym, long (*f)(long, long)) {
  return replaceWith(Binary<long>(f), string(Bytes(sym)));
}

int main() {
  auto number = fmap([](const Bytes& b) { return std::stol(std::string(b.view())); },
                     takeWhile1<Bytes>([](base::Word8 c) { return c >= '0' && c <= '9'; }));
  auto negate = replaceWith(Unary<long>([](long x) { return -x; }), string(Bytes("-")));
  // Rows run from tightest to loosest binding, so -2*3+10==4 groups as (((-2)*3)+10)==4 and gives
  // 1.
  OperatorTable<Bytes, long> table = {
      {Prefix<Bytes, long>{negate}},
      {Infix<Bytes, long>{op("*", [](long x, long y) { return x * y; }), AssocLeft}},
      {Infix<Bytes, long>{op("+", [](long x, long y) { return x + y; }), AssocLeft},
       Infix<Bytes, long>{op("-", [](long x, long y) { return x - y; }), AssocLeft}},
      {Infix<Bytes, long>{op("==", [](long x, long y) { return long(x == y); }), AssocNone}}};
  auto expr = buildExpressionParser(table, number);

  std::cout << parseOnly(expr, Bytes("1+2*3-4")).right() << '\n';
  std::cout << parseOnly(expr, Bytes("-2*3+10==4")).right() << '\n';

  // Fed in chunks; what the table cannot take is left over.
  auto r = feed(feed(parse(expr, Bytes("12*")), Bytes("3+")), Bytes("4==40==3"));
  // An empty chunk marks the end of input. Without it the parser would still wait after the last
  // bytes, and std::get would throw on a Partial.
  r = feed(std::move(r), Bytes());
  const auto& done = std::get<Done<Bytes, long>>(r);
  // 12*3+4 is 40, and 40==40 gives 1. AssocNone does not chain, so the second == stays unread.
  std::cout << done.result.force() << " then \"" << done.rest.view() << "\"\n";
}
// Output:
// 3
// 1
// 1 then "==3"
