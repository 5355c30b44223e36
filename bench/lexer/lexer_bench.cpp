// Lexing 1 MiB of source with the `lambda` token parsers next to a hand-written lexer of the
// same tokens over the UTF-8 bytes (what a user writes for UTF-8 text), and a 1 MiB expression
// through buildExpressionParser. The source is a UTF-8 std::string, as users hold it: tessel's
// row includes decoding it. Throughput counts input bytes.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>

#include "tessel/tessel.hpp"

namespace {
using namespace tessel;
constexpr std::size_t kSize = 1 << 20;

// Tokens of the lambda language; strings and comments hold characters beyond ASCII.
std::string source() {
  std::mt19937 g(3);
  const char* words[] = {"foo",         "bar'",      "x1",
                         "let",         "where",     "<+>",
                         "->",          "42",        "0x1F",
                         "3.25",        "\"str\"",   "\"gr\u00fc\u00dfe \u2192\"",
                         "'c'",         "-- note\n", "-- na\u00efve \u00b7 \u65e5\u672c\n",
                         "{- block -}", "(",         ")",
                         ",",           ";"};
  std::string s;
  while (s.size() < kSize) {
    s += words[g() % std::size(words)];
    s += g() % 7 == 0 ? "\n" : " ";
  }
  return s;
}

// One token of the lambda language, by hand over the bytes: the count of tokens is the result.
// Identifiers and operators are ASCII here; other characters occur only inside strings and
// comments, where a byte loop needs no decoding.
std::size_t handLex(std::string_view in) {
  auto isOp = [](char c) { return std::string_view(":!#$%&*+./<=>?@\\^|-~").find(c) != std::string_view::npos; };
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto isHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  std::size_t i = 0, n = 0;
  auto skip = [&] {
    for (;;) {
      while (i < in.size() && isSpace(in[i])) ++i;
      if (in.substr(i, 2) == "--") {
        while (i < in.size() && in[i] != '\n') ++i;
      } else if (in.substr(i, 2) == "{-") {
        int depth = 0;
        do {
          if (in.substr(i, 2) == "{-")
            ++depth, i += 2;
          else if (in.substr(i, 2) == "-}")
            --depth, i += 2;
          else
            ++i;
        } while (depth > 0 && i < in.size());
      } else {
        return;
      }
    }
  };
  skip();
  while (i < in.size()) {
    const char c = in[i];
    if (isAlpha(c)) {
      while (i < in.size() && (isAlpha(in[i]) || isDigit(in[i]) || in[i] == '_' || in[i] == '\'' || in[i] == '#')) ++i;
    } else if (isDigit(c)) {
      while (i < in.size() && (isHex(in[i]) || in[i] == 'x' || in[i] == '.')) ++i;
    } else if (c == '"') {
      ++i;
      while (i < in.size() && in[i] != '"') ++i;
      ++i;
    } else if (c == '\'') {
      i += 3;
    } else if (isOp(c)) {
      while (i < in.size() && isOp(in[i])) ++i;
    } else {
      ++i;
    }
    ++n;
    skip();
  }
  return n;
}

auto lexer() {
  const auto& l = lambda();
  auto tok =
      choice({replaceWith(unit, l.identifier), replaceWith(unit, l.operator_), replaceWith(unit, l.naturalOrFloat),
              replaceWith(unit, l.stringLiteral), replaceWith(unit, l.charLiteral),
              replaceWith(unit, try_(l.reservedOp(U"->"))), replaceWith(unit, l.reserved(U"let")),
              replaceWith(unit, l.reserved(U"where")), replaceWith(unit, oneOf(U"(),;"))});
  auto toks =
      fmap([](std::vector<Unit>&& xs) { return xs.size(); }, apRight(l.whiteSpace, many(apLeft(tok, l.whiteSpace))));
  return apLeft(toks, eof());
}

void BM_Lex_Tessel(benchmark::State& st) {
  const std::string in = source();
  const auto p = lexer();
  const auto first = parse(p, "", in);
  if (first.isLeft()) st.SkipWithError(show(first.left()).c_str());
  // Both lexers see the same tokens.
  else if (first.right() != handLex(in))
    st.SkipWithError("token counts differ");
  for (auto _ : st) benchmark::DoNotOptimize(parse(p, "", in).right());
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in.size()));
}
void BM_Lex_HandWritten(benchmark::State& st) {
  const std::string in = source();
  for (auto _ : st) benchmark::DoNotOptimize(handLex(in));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in.size()));
}

void BM_Expr_Tessel(benchmark::State& st) {
  std::mt19937 g(5);
  std::u32string in = U"1";
  const char32_t ops[] = {U'+', U'-', U'*', U'^'};
  while (in.size() < kSize) {
    in.push_back(ops[g() % 4]);
    in.push_back(static_cast<char32_t>(U'1' + g() % 9));
  }
  using L = long;
  using B = std::function<L(L, L)>;
  using Op = Operator<std::u32string_view, Unit, Identity, L>;
  auto bin = [](char32_t c, B f, Assoc a) {
    return Op(Infix<std::u32string_view, Unit, Identity, L>{replaceWith(f, char_(c)), a});
  };
  const auto p = buildExpressionParser<std::u32string_view, Unit, Identity, L>(
      {{bin(
           U'^', [](L a, L b) { return a ^ b; }, AssocRight)},
       {bin(
           U'*', [](L a, L b) { return a * b; }, AssocLeft)},
       {bin(
            U'+', [](L a, L b) { return a + b; }, AssocLeft),
        bin(
            U'-', [](L a, L b) { return a - b; }, AssocLeft)}},
      fmap([](char32_t c) { return static_cast<L>(c - U'0'); }, digit()));
  for (auto _ : st) benchmark::DoNotOptimize(parse(p, "", in).right());
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in.size()));
}
}  // namespace

BENCHMARK(BM_Lex_Tessel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lex_HandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expr_Tessel)->Unit(benchmark::kMillisecond);
