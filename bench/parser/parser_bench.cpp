// tessel next to PEGTL and a hand-written loop on the same 1 MiB inputs: a run of digits, an
// arithmetic expression grammar and a JSON-like grammar. Throughput counts input characters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <tao/pegtl.hpp>

#include "tessel/tessel.hpp"

namespace {

constexpr std::size_t kSize = 1 << 20;

std::string digits() { return std::string(kSize, '7'); }

std::string arithmetic() {
  std::mt19937 g(42);
  std::string s;
  const char ops[] = "+-*/";
  int depth = 0;
  while (s.size() < kSize) {
    if (depth < 8 && g() % 5 == 0) {
      s += '(';
      ++depth;
      continue;
    }
    s += std::to_string(1 + g() % 999);
    if (depth > 0 && g() % 4 == 0) {
      s += ')';
      --depth;
    }
    s += ops[g() % 4];
  }
  s += '1';
  while (depth-- > 0) s += ')';
  return s;
}

std::string json() {
  std::mt19937 g(7);
  std::string s = "[";
  while (s.size() < kSize) {
    s += "{\"id\": " + std::to_string(g() % 100000) + ", \"name\": \"item" + std::to_string(g() % 1000) +
         "\", \"tags\": [true, false, null], \"ratio\": -12.5e3}, ";
  }
  s += "{}]";
  return s;
}

std::u32string wide(const std::string& s) { return std::u32string(s.begin(), s.end()); }

// ---- tessel grammars -------------------------------------------------------------------

using namespace tessel;

Parser<std::int64_t> tesselArith() {
  using Op = std::function<std::int64_t(std::int64_t, std::int64_t)>;
  auto number = fmap(
      [](std::u32string&& ds) {
        std::int64_t v = 0;
        for (char32_t c : ds) v = v * 10 + (c - U'0');
        return v;
      },
      many1(digit()));
  auto addop = parserPlus(replaceWith(Op(std::plus<std::int64_t>()), char_(U'+')),
                          replaceWith(Op(std::minus<std::int64_t>()), char_(U'-')));
  auto mulop =
      parserPlus(replaceWith(Op(std::multiplies<std::int64_t>()), char_(U'*')),
                 replaceWith(Op([](std::int64_t a, std::int64_t b) { return b == 0 ? a : a / b; }), char_(U'/')));
  return fix<std::int64_t>([=](const Parser<std::int64_t>& expr) {
    auto factor = parserPlus(number, between(char_(U'('), char_(U')'), expr));
    auto term = chainl1(factor, mulop);
    return chainl1(term, addop);
  });
}

Parser<std::int64_t> tesselJson() {
  auto ws = skipMany(satisfy([](char32_t c) { return c == U' ' || c == U'\n' || c == U'\t' || c == U'\r'; }));
  auto lex = [ws](auto p) { return apLeft(p, ws); };
  auto sym = [lex](char32_t c) { return lex(char_(c)); };
  auto str = lex(between(char_(U'"'), char_(U'"'), skipMany(noneOf(U"\"\\"))));
  auto num = lex(
      apRight(optional(char_(U'-')),
              apRight(skipMany1(digit()),
                      apRight(optional(apRight(char_(U'.'), skipMany1(digit()))),
                              optional(apRight(oneOf(U"eE"), apRight(optional(oneOf(U"+-")), skipMany1(digit()))))))));
  auto lit = lex(choice(
      {replaceWith(unit, string(U"true")), replaceWith(unit, string(U"false")), replaceWith(unit, string(U"null"))}));
  // The value is the number of scalar values seen.
  return fix<std::int64_t>([=](const Parser<std::int64_t>& value) {
    auto total = [](std::vector<std::int64_t>&& xs) {
      std::int64_t n = 0;
      for (auto x : xs) n += x;
      return n;
    };
    auto member = apRight(str, apRight(sym(U':'), value));
    auto object = fmap(total, between(sym(U'{'), sym(U'}'), sepBy(member, sym(U','))));
    auto array = fmap(total, between(sym(U'['), sym(U']'), sepBy(value, sym(U','))));
    return choice({object, array, replaceWith(std::int64_t{1}, str), replaceWith(std::int64_t{1}, num),
                   replaceWith(std::int64_t{1}, lit)});
  });
}

// ---- PEGTL grammars ---------------------------------------------------------------------

namespace pg = tao::pegtl;

struct pExpr;
struct pNumber : pg::plus<pg::digit> {};
struct pFactor : pg::sor<pNumber, pg::seq<pg::one<'('>, pExpr, pg::one<')'>>> {};
struct pTerm : pg::list<pFactor, pg::one<'*', '/'>> {};
struct pExpr : pg::list<pTerm, pg::one<'+', '-'>> {};
struct pArith : pg::seq<pExpr, pg::eof> {};

struct jWs : pg::star<pg::one<' ', '\n', '\t', '\r'>> {};
template <class R>
struct jLex : pg::seq<R, jWs> {};
struct jValue;
struct jString : jLex<pg::seq<pg::one<'"'>, pg::star<pg::not_one<'"', '\\'>>, pg::one<'"'>>> {};
struct jNumber : jLex<pg::seq<pg::opt<pg::one<'-'>>, pg::plus<pg::digit>, pg::opt<pg::one<'.'>, pg::plus<pg::digit>>,
                              pg::opt<pg::one<'e', 'E'>, pg::opt<pg::one<'+', '-'>>, pg::plus<pg::digit>>>> {};
struct jLit : jLex<pg::sor<TAO_PEGTL_STRING("true"), TAO_PEGTL_STRING("false"), TAO_PEGTL_STRING("null")>> {};
struct jMember : pg::seq<jString, jLex<pg::one<':'>>, jValue> {};
struct jObject : pg::seq<jLex<pg::one<'{'>>, pg::opt<pg::list<jMember, jLex<pg::one<','>>>>, jLex<pg::one<'}'>>> {};
struct jArray : pg::seq<jLex<pg::one<'['>>, pg::opt<pg::list<jValue, jLex<pg::one<','>>>>, jLex<pg::one<']'>>> {};
struct jValue : pg::sor<jObject, jArray, jString, jNumber, jLit> {};
struct jDoc : pg::seq<jValue, pg::eof> {};

template <class Rule>
struct CountScalars : pg::nothing<Rule> {};
template <>
struct CountScalars<jString> {
  template <class In>
  static void apply(const In&, std::int64_t& n) {
    ++n;
  }
};
template <>
struct CountScalars<jNumber> : CountScalars<jString> {};
template <>
struct CountScalars<jLit> : CountScalars<jString> {};

// ---- benchmarks -------------------------------------------------------------------------

void report(benchmark::State& st, std::size_t n) {
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(n));
}

void BM_ManyDigit_Tessel(benchmark::State& st) {
  const auto in = wide(digits());
  const auto p = many(digit());
  for (auto _ : st) benchmark::DoNotOptimize(parse(p, "", in).right().size());
  report(st, in.size());
}
void BM_ManyDigit_HandLoop(benchmark::State& st) {
  const auto in = wide(digits());
  for (auto _ : st) {
    std::u32string out;
    for (char32_t c : in) {
      if (c < U'0' || c > U'9') break;
      out.push_back(c);
    }
    benchmark::DoNotOptimize(out.size());
  }
  report(st, in.size());
}
void BM_ManyDigit_Pegtl(benchmark::State& st) {
  const auto in = digits();
  for (auto _ : st) {
    pg::memory_input<> mi(in, "");
    benchmark::DoNotOptimize(pg::parse<pg::plus<pg::digit>>(mi));
  }
  report(st, in.size());
}

void BM_Arith_Tessel(benchmark::State& st) {
  const auto in = wide(arithmetic());
  const auto p = apLeft(tesselArith(), eof());
  if (parse(p, "", in).isLeft()) st.SkipWithError("arithmetic input rejected");
  for (auto _ : st) benchmark::DoNotOptimize(parse(p, "", in).right());
  report(st, in.size());
}
void BM_Arith_Pegtl(benchmark::State& st) {
  const auto in = arithmetic();
  for (auto _ : st) {
    pg::memory_input<> mi(in, "");
    benchmark::DoNotOptimize(pg::parse<pArith>(mi));
  }
  report(st, in.size());
}

void BM_Json_Tessel(benchmark::State& st) {
  const auto in = wide(json());
  const auto p = apLeft(tesselJson(), eof());
  if (parse(p, "", in).isLeft()) st.SkipWithError("json input rejected");
  for (auto _ : st) benchmark::DoNotOptimize(parse(p, "", in).right());
  report(st, in.size());
}
void BM_Json_Pegtl(benchmark::State& st) {
  const auto in = json();
  for (auto _ : st) {
    pg::memory_input<> mi(in, "");
    std::int64_t n = 0;
    benchmark::DoNotOptimize(pg::parse<jDoc, CountScalars>(mi, n));
    benchmark::DoNotOptimize(n);
  }
  report(st, in.size());
}

}  // namespace

BENCHMARK(BM_ManyDigit_Tessel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyDigit_HandLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyDigit_Pegtl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arith_Tessel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arith_Pegtl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Json_Tessel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Json_Pegtl)->Unit(benchmark::kMillisecond);
