// The expression builder on a 1 MiB arithmetic expression over a four-row table (prefix -, right
// ^, left * /, left + -), from one chunk and fed in 4 KiB chunks, next to a hand-written
// precedence-climbing loop, Boost.Spirit X3 and tessel's builder. Throughput counts input bytes.
#include <benchmark/benchmark.h>

#include <boost/spirit/home/x3.hpp>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "attotessel-expr/attotessel-expr.hpp"
#ifdef ATTOTESSEL_BENCH_TESSEL
#include "tessel/tessel.hpp"
#endif

namespace {

using U = std::uint64_t;
// Lower bound for the generated text, 1,048,576 bytes. The generator stops at the first round that
// reaches it, so the input can run up to 4 bytes over.
constexpr std::size_t kSize = 1 << 20;
constexpr std::size_t kChunk = 4096;

U add(U x, U y) { return x + y; }
U sub(U x, U y) { return x - y; }
U mul(U x, U y) { return x * y; }
// A zero divisor gives back x, since the text can produce one although every literal is at least
// 1: in 5/2^1 the right side is pow(2, 1) = 2 xor 2 = 0.
U quot(U x, U y) { return y == 0 ? x : x / y; }
// Not a power but a cheap mix that depends on grouping, so a wrong associativity shows in the
// result: 1^2^3 read from the right is pow(1, 4) = 9, from the left pow(5, 3) = 3.
U pow(U x, U y) { return x ^ (y << 1); }
// Unsigned negation wraps modulo 2^64, so neg(1) is 2^64 - 1 and no signed overflow can arise.
U neg(U x) { return U(0) - x; }

// Built once and then shared, so every row parses the same text. The fixed seed and plain
// remainders, rather than a library distribution, keep it the same from run to run.
const std::string& input() {
  static const std::string s = [] {
    std::mt19937 g(42);
    const char ops[] = "+-*/^";
    std::string out = "1";
    while (out.size() < kSize) {
      out += ops[g() % 5];
      // About one operand in ten gets a single prefix minus. There is never a second one, which
      // matters because the hand loop and the Spirit grammar each accept just one.
      if (g() % 10 == 0) out += '-';
      out += std::to_string(1 + g() % 999);
    }
    return out;
  }();
  return s;
}

// ---- attotessel-expr ----------------------------------------------------------------------

using Bytes = base::ByteString;

attotessel::Parser<Bytes, U> attoExpr() {
  using namespace attotessel;
  using namespace attotessel_expr;
  // The predicate admits only ASCII digits, so c - '0' is 0 to 9 and the fold builds the decimal
  // value: "407" goes 4, 40, 407.
  auto number = fmap(
      [](const Bytes& b) {
        U v = 0;
        for (auto c : b) v = v * 10 + (c - '0');
        return v;
      },
      takeWhile1<Bytes>([](base::Word8 c) { return c >= '0' && c <= '9'; }));
  // Pairs an operator's text with its function. It sets left associativity for all; power is
  // changed afterwards.
  auto bin = [](const char* s, U (*f)(U, U)) {
    return Infix<Bytes, U>{replaceWith(Binary<U>(f), string(Bytes(s))), AssocLeft};
  };
  auto power = bin("^", pow);
  power.assoc = AssocRight;
  // Rows run from the tightest binding to the loosest, the same order that Climb::prec encodes. As
  // the prefix row comes first, -2^3 means (-2)^3, which is also what the hand loop and the Spirit
  // rules compute.
  OperatorTable<Bytes, U> table = {{Prefix<Bytes, U>{replaceWith(Unary<U>(neg), string(Bytes("-")))}},
                                   {power},
                                   {bin("*", mul), bin("/", quot)},
                                   {bin("+", add), bin("-", sub)}};
  return buildExpressionParser(table, number);
}

U attoOneChunk(const attotessel::Parser<Bytes, U>& p, const Bytes& in) { return attotessel::parseOnly(p, in).right(); }

U attoChunks(const attotessel::Parser<Bytes, U>& p, const std::string& in) {
  using namespace attotessel;
  // Starts on the first 4 KiB and hands each later piece to the result of the one before, so a
  // number or expression cut at a chunk edge is carried on through r.
  auto r = parse(p, Bytes(std::string_view(in).substr(0, kChunk)));
  for (std::size_t at = kChunk; at < in.size(); at += kChunk)
    r = feed(std::move(r), Bytes(std::string_view(in).substr(at, kChunk)));
  // The empty chunk marks the end of input. Without it the parser would still be waiting, as more
  // digits or another operator could follow the last number.
  r = feed(std::move(r), Bytes());
  return std::get<Done<Bytes, U>>(r).result.force();
}

// ---- precedence climbing by hand ----------------------------------------------------------

struct Climb {
  // The cursor is shared by operand and every nested expr call; each one leaves it just past what
  // it consumed.
  const char* p;
  const char* end;
  // Reads an optional minus and a run of digits. With no digits it returns 0 and reports nothing,
  // so it relies on well-formed input.
  U operand() {
    bool minus = p < end && *p == '-';
    if (minus) ++p;
    U v = 0;
    while (p < end && *p >= '0' && *p <= '9') v = v * 10 + U(*p++ - '0');
    return minus ? neg(v) : v;
  }
  // Higher binds tighter. A character that is no operator gets 0, which ends the loop in expr.
  static int prec(char c) { return c == '^' ? 3 : c == '*' || c == '/' ? 2 : c == '+' || c == '-' ? 1 : 0; }
  // Parses an operand and then folds in operators of precedence min or higher. For 9-2*3, expr(1)
  // reads 9, takes the minus and calls expr(2), which consumes 2*3 and returns 6, giving 3.
  U expr(int min) {
    U lhs = operand();
    while (p < end && prec(*p) >= min && prec(*p) > 0) {
      char op = *p++;
      int q = prec(op);
      // Passing q + 1 leaves an equal operator to this loop, so 8-3-2 is (8-3)-2 = 3. For ^
      // passing q lets the recursive call take the next ^, which groups to the right.
      U rhs = expr(op == '^' ? q : q + 1);
      lhs = op == '^'   ? pow(lhs, rhs)
            : op == '*' ? mul(lhs, rhs)
            : op == '/' ? quot(lhs, rhs)
            : op == '+' ? add(lhs, rhs)
                        : sub(lhs, rhs);
    }
    return lhs;
  }
};

U handLoop(const std::string& in) {
  Climb c{in.data(), in.data() + in.size()};
  return c.expr(1);
}

// ---- Boost.Spirit X3 ----------------------------------------------------------------------

namespace x3 = boost::spirit::x3;
// The rules are declared before their definitions because power refers to itself. Each has its own
// tag class and yields a U.
x3::rule<class unary_, U> const unary = "unary";
x3::rule<class power_, U> const power = "power";
x3::rule<class product_, U> const product = "product";
x3::rule<class sum_, U> const sum = "sum";
// Rules whose definitions carry semantic actions get no automatic attribute propagation in X3, so
// the value has to be stored by hand.
auto const set = [](auto& ctx) { x3::_val(ctx) = x3::_attr(ctx); };
auto const setNeg = [](auto& ctx) { x3::_val(ctx) = neg(x3::_attr(ctx)); };
// Folds the newly parsed operand into the rule's value, with the value so far on the left.
template <U (*F)(U, U)>
auto const with = [](auto& ctx) { x3::_val(ctx) = F(x3::_val(ctx), x3::_attr(ctx)); };
auto const unary_def = ('-' >> x3::ulong_long)[setNeg] | x3::ulong_long[set];
// The optional tail recurses into power itself, which makes ^ right-associative; the product and
// sum rules loop with * instead and so fold from the left.
auto const power_def = unary[set] >> -('^' >> power)[with<pow>];
auto const product_def = power[set] >> *(('*' >> power)[with<mul>] | ('/' >> power)[with<quot>]);
auto const sum_def = product[set] >> *(('+' >> product)[with<add>] | ('-' >> product)[with<sub>]);
// Ties each rule to the definition of the same name with _def added, so those names must stay in
// step.
BOOST_SPIRIT_DEFINE(unary, power, product, sum)

U spirit(const std::string& in) {
  U v = 0;
  auto first = in.begin();
  // A match of only a prefix also counts as failure: parse advances first, and it has to reach the
  // end.
  if (!x3::parse(first, in.end(), sum, v) || first != in.end()) std::abort();
  return v;
}

#ifdef ATTOTESSEL_BENCH_TESSEL
// The same grammar and row order as attoExpr, over char32_t input and with the operators held in
// std::function.
tessel::Parser<U> tesselExpr() {
  using namespace tessel;
  using Bin = std::function<U(U, U)>;
  using Un = std::function<U(U)>;
  using Tbl = OperatorTable<std::u32string_view, tessel::Unit, tessel::Identity, U>;
  auto number = fmap(
      [](std::u32string&& ds) {
        U v = 0;
        for (char32_t c : ds) v = v * 10 + (c - U'0');
        return v;
      },
      many1(digit()));
  auto bin = [](char32_t c, U (*f)(U, U), Assoc a) {
    return Infix<std::u32string_view, tessel::Unit, tessel::Identity, U>{replaceWith(Bin(f), char_(c)), a};
  };
  Tbl table = {{Prefix<std::u32string_view, tessel::Unit, tessel::Identity, U>{replaceWith(Un(neg), char_(U'-'))}},
               {bin(U'^', pow, AssocRight)},
               {bin(U'*', mul, AssocLeft), bin(U'/', quot, AssocLeft)},
               {bin(U'+', add, AssocLeft), bin(U'-', sub, AssocLeft)}};
  return buildExpressionParser(table, number);
}
#endif

void report(benchmark::State& st) {
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(input().size()));
}

// Runs before the timed loop and takes the hand loop as the reference. On a mismatch SkipWithError
// keeps the loop from running, so no time is reported for a wrong result.
void check(benchmark::State& st, U got) {
  if (got != handLoop(input())) st.SkipWithError("value differs from the hand-written loop");
}

// The parser and the byte string are made outside the loop, so only parsing is timed.
void BM_Expr_Attotessel_OneChunk(benchmark::State& st) {
  const auto p = attoExpr();
  const Bytes in(input());
  check(st, attoOneChunk(p, in));
  for (auto _ : st) benchmark::DoNotOptimize(attoOneChunk(p, in));
  report(st);
}

// Here cutting the text into chunks is part of the timed work.
void BM_Expr_Attotessel_4KiBChunks(benchmark::State& st) {
  const auto p = attoExpr();
  check(st, attoChunks(p, input()));
  for (auto _ : st) benchmark::DoNotOptimize(attoChunks(p, input()));
  report(st);
}

void BM_Expr_HandLoop(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(handLoop(input()));
  report(st);
}

void BM_Expr_SpiritX3(benchmark::State& st) {
  check(st, spirit(input()));
  for (auto _ : st) benchmark::DoNotOptimize(spirit(input()));
  report(st);
}

#ifdef ATTOTESSEL_BENCH_TESSEL
void BM_Expr_Tessel(benchmark::State& st) {
  const auto p = tesselExpr();
  // From the UTF-8 text, as the other rows read it.
  auto once = [&] { return tessel::parse(p, "", input()).right(); };
  check(st, once());
  for (auto _ : st) benchmark::DoNotOptimize(once());
  report(st);
}
BENCHMARK(BM_Expr_Tessel)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_Expr_Attotessel_OneChunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expr_Attotessel_4KiBChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expr_HandLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expr_SpiritX3)->Unit(benchmark::kMillisecond);
