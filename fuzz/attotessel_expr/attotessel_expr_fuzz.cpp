// A fixed operator table over arbitrary bytes: parsed whole and again fed in chunks cut where the
// first bytes say, both runs must agree (value, unconsumed input, or failure).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "attotessel-expr/attotessel-expr.hpp"

namespace {

using namespace attotessel;
using namespace attotessel_expr;
using Bytes = base::ByteString;
using S = std::string;

// The result is text that spells out the grouping, so two different parse trees cannot pass as
// equal: a+b+c, right associative, becomes +(a,+(b,c)).
Infix<Bytes, S> infix(const char* sym, Assoc a) {
  S name(sym);
  return {replaceWith(Binary<S>([name](const S& x, const S& y) { return name + "(" + x + "," + y + ")"; }),
                      string(Bytes(sym))),
          a};
}
Parser<Bytes, Unary<S>> unaryOp(const char* sym) {
  S name(sym);
  return replaceWith(Unary<S>([name](const S& x) { return name + "(" + x + ")"; }), string(Bytes(sym)));
}

// The parser is built on the first call and shared by every later input.
const Parser<Bytes, S>& expression() {
  static const auto p = [] {
    auto word = fmap([](const Bytes& b) { return S(b.view()); },
                     takeWhile1<Bytes>([](base::Word8 c) { return c >= 'a' && c <= 'z'; }));
    // Holds word only as a placeholder until the full expression parser replaces it. The lambda in
    // parens dereferences self when it runs, not when it is built, so a parenthesis admits a whole
    // expression rather than a single word.
    auto holder = std::make_shared<Parser<Bytes, S>>(word);
    // Leaked on purpose: the parser refers to itself for parenthesised expressions and lives
    // for the whole run.
    auto* self = new std::shared_ptr<Parser<Bytes, S>>(holder);
    auto parens =
        attotessel::bind(string(Bytes("(")), [self](const Bytes&) { return apLeft(**self, string(Bytes(")"))); });
    // Since < is a prefix of <=, a chunk boundary can fall inside an operator.
    OperatorTable<Bytes, S> table = {
        {Prefix<Bytes, S>{unaryOp("-")}, Postfix<Bytes, S>{unaryOp("!")}},
        {infix("^", AssocRight)},
        {infix("*", AssocLeft), infix("/", AssocLeft), infix("<", AssocLeft), infix("<=", AssocLeft)},
        {infix("+", AssocRight), infix("-", AssocLeft), infix("==", AssocNone)}};
    *holder = buildExpressionParser(table, label(alt(word, parens), "term"));
    return *holder;
  }();
  return p;
}

// Flattens a finished result into one comparable string, with D or F in front to keep success and
// failure apart. Both runs pass false, so for a failure the contexts and message are compared but
// not the unread input.
S describe(const IResult<Bytes, S>& r, bool withFailRest) {
  if (std::holds_alternative<Partial<Bytes, S>>(r)) std::abort();  // the input was ended
  if (auto* d = std::get_if<Done<Bytes, S>>(&r)) return "D" + d->result.force() + "|" + S(d->rest.view());
  const auto& f = std::get<Fail<Bytes, S>>(r);
  S out = "F";
  for (const auto& c : f.contexts) out += c + ">";
  out += f.message;
  if (withFailRest) out += "|" + S(f.rest.view());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte sets the number of cuts, 0 to 7; that many bytes then give their positions, and
  // the rest is the text to parse.
  const std::size_t cuts = data[0] % 8;
  if (size < 1 + cuts) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1 + cuts), size - 1 - cuts);
  const auto& p = expression();
  const S whole = describe(feed(parse(p, Bytes(text)), Bytes()), false);
  std::vector<std::size_t> at;
  // Taking the remainder by size + 1 lets a cut fall at the very end: for 5 bytes of text, 17
  // gives position 5.
  for (std::size_t i = 0; i < cuts; ++i) at.push_back(text.empty() ? 0 : data[1 + i] % (text.size() + 1));
  std::sort(at.begin(), at.end());
  std::size_t from = 0;
  auto r = parse(p, Bytes(std::string_view(text).substr(0, at.empty() ? text.size() : at[0])));
  from = at.empty() ? text.size() : at[0];
  for (std::size_t i = 1; i <= at.size(); ++i) {
    std::size_t to = i < at.size() ? at[i] : text.size();
    // Equal cuts would produce an empty chunk, which would end the input early, so they are
    // skipped. Cuts 2 and 2 in abcde feed ab, then cde in the last round, where to is the text's
    // size.
    if (to > from) r = feed(std::move(r), Bytes(std::string_view(text).substr(from, to - from)));
    from = std::max(from, to);
  }
  if (describe(feed(std::move(r), Bytes()), false) != whole) std::abort();
  return 0;
}
