// Lexing 1 MiB of source with the `lambda` token parsers next to a hand-written lexer of the
// same tokens, and a 1 MiB expression through buildExpressionParser. Throughput counts
// input characters.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "tessel/tessel.hpp"

namespace {
using namespace tessel;
constexpr std::size_t kSize = 1 << 20;

std::u32string source() {
  std::mt19937 g(3);
  const char* words[] = {"foo",  "bar'",    "x1",  "let",       "where",       "<+>", "->", "42", "0x1F",
                         "3.25", "\"str\"", "'c'", "-- note\n", "{- block -}", "(",   ")",  ",",  ";"};
  std::string s;
  while (s.size() < kSize) {
    s += words[g() % std::size(words)];
    s += g() % 7 == 0 ? "\n" : " ";
  }
  return std::u32string(s.begin(), s.end());
}

// One token of the lambda language, by hand: the count of tokens is the result.
std::size_t handLex(std::u32string_view in) {
  auto isOp = [](char32_t c) {
    return std::u32string_view(U":!#$%&*+./<=>?@\\^|-~").find(c) != std::u32string_view::npos;
  };
  std::size_t i = 0, n = 0;
  auto skip = [&] {
    for (;;) {
      while (i < in.size() && base::isSpace(in[i])) ++i;
      if (in.substr(i, 2) == U"--") {
        while (i < in.size() && in[i] != U'\n') ++i;
      } else if (in.substr(i, 2) == U"{-") {
        int depth = 0;
        do {
          if (in.substr(i, 2) == U"{-")
            ++depth, i += 2;
          else if (in.substr(i, 2) == U"-}")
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
    const char32_t c = in[i];
    if (base::isAlpha(c)) {
      while (i < in.size() && (base::isAlphaNum(in[i]) || in[i] == U'_' || in[i] == U'\'' || in[i] == U'#')) ++i;
    } else if (base::isDigit(c)) {
      while (i < in.size() && (base::isHexDigit(in[i]) || in[i] == U'x' || in[i] == U'.')) ++i;
    } else if (c == U'"') {
      ++i;
      while (i < in.size() && in[i] != U'"') ++i;
      ++i;
    } else if (c == U'\'') {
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

void BM_Lex_Tessel(benchmark::State& st) {
  const auto in = source();
  const auto& l = lambda();
  auto tok =
      choice({replaceWith(unit, l.identifier), replaceWith(unit, l.operator_), replaceWith(unit, l.naturalOrFloat),
              replaceWith(unit, l.stringLiteral), replaceWith(unit, l.charLiteral),
              replaceWith(unit, try_(l.reservedOp(U"->"))), replaceWith(unit, l.reserved(U"let")),
              replaceWith(unit, l.reserved(U"where")), replaceWith(unit, oneOf(U"(),;"))});
  auto toks =
      fmap([](std::vector<Unit>&& xs) { return xs.size(); }, apRight(l.whiteSpace, many(apLeft(tok, l.whiteSpace))));
  const auto p = apLeft(toks, eof());
  if (parse(p, "", in).isLeft()) st.SkipWithError(show(parse(p, "", in).left()).c_str());
  for (auto _ : st) benchmark::DoNotOptimize(parse(p, "", in).right());
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in.size()));
}
void BM_Lex_HandWritten(benchmark::State& st) {
  const auto in = source();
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
