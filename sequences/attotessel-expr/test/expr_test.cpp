/*
 * Checks buildExpressionParser by parsing short texts with operator tables whose functions write
 * the tree out as text, so "1+6/3" must come back as "+(1,/(6,3))". Most tests go the same way: a
 * table and a term parser make a parser, runChunks feeds it the input in pieces and ends it, and
 * describe turns the result, with the unconsumed rest, into one string to compare. Other tests
 * count calls, force values late, continue one partial result several times, or share a parser
 * between threads. Values stay unforced until describe or force() asks for them, and several tests
 * depend on that moment.
 */
#include "attotessel-expr/expr.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace attotessel;
using namespace attotessel_expr;
using BS = base::ByteString;
using S = std::string;
using Op = Operator<BS, S>;
using Table = OperatorTable<BS, S>;

namespace {

BS bs(std::string_view s) { return BS(s); }
bool alnum(base::Word8 c) { return std::isalnum(c) != 0; }
// Takes one or more alphanumeric bytes as an operand. On anything else, or on empty input, it
// fails with the message "takeWhile1", which the expected failure strings spell out.
Parser<BS, S> term() {
  return fmap([](const BS& b) { return S(b.view()); }, takeWhile1<BS>(alnum));
}

// Operators that build the tree as text: "+(a,b)", "-(x)".
Op infix(const char* sym, Assoc a) {
  // Copied into a string that the lambda captures by value, so the operator function does not
  // depend on the caller's pointer when it runs later.
  S name(sym);
  // The symbol has to match in the input, but its text is dropped: the parser's result is the
  // function that joins the two operands.
  return Infix<BS, S>{replaceWith(Binary<S>([name](const S& x, const S& y) { return name + "(" + x + "," + y + ")"; }),
                                  string(bs(sym))),
                      a};
}
Parser<BS, Unary<S>> unaryOp(const char* sym) {
  S name(sym);
  return replaceWith(Unary<S>([name](const S& x) { return name + "(" + x + ")"; }), string(bs(sym)));
}
Op prefix(const char* sym) { return Prefix<BS, S>{unaryOp(sym)}; }
Op postfix(const char* sym) { return Postfix<BS, S>{unaryOp(sym)}; }

// Renders a result as "Done value|rest", "Fail labels:message|rest" or "Partial". It forces the
// value of a Done, so calling it runs the operator functions; a test that needs the value unforced
// must not call it yet.
std::string describe(const IResult<BS, S>& r) {
  if (std::holds_alternative<Partial<BS, S>>(r)) return "Partial";
  if (auto* d = std::get_if<Done<BS, S>>(&r)) return "Done " + d->result.force() + "|" + S(d->rest.view());
  const auto& f = std::get<Fail<BS, S>>(r);
  std::string ctx;
  // Each label is followed by ">", so labels term and inner with message takeWhile1 at "*" give
  // "Fail term>inner>:takeWhile1|*".
  for (const auto& c : f.contexts) ctx += c + ">";
  return "Fail " + ctx + ":" + f.message + "|" + S(f.rest.view());
}

// Parses the first chunk, feeds the others in order, then feeds an empty one to end the input,
// without which a parser that could still take more would stay Partial. chunks must hold at least
// one element, since the first is read unconditionally.
template <class T>
IResult<BS, T> runChunks(const Parser<BS, T>& p, const std::vector<std::string>& chunks) {
  auto r = parse(p, bs(chunks[0]));
  for (std::size_t i = 1; i < chunks.size(); ++i) r = feed(std::move(r), bs(chunks[i]));
  return feed(std::move(r), BS());
}

}  // namespace

TEST(BuildExpressionParser, PrecedenceAssociativityAndWhatIsLeft) {
  struct Case {
    const char* name;
    Table table;
    const char* input;
    const char* expected;
  };
  // Earlier rows bind tighter, so "/" groups before "+" whichever comes first in the input.
  const Table arith = {{infix("/", AssocLeft)}, {infix("+", AssocLeft)}};
  // Two associativities in one row: the first operator met decides the chain's kind, and an
  // operator of the other kind is left in the rest, as in "a+b-c" giving +(a,b) and "-c".
  const Table mixed = {{infix("+", AssocRight), infix("-", AssocLeft)}};
  // The text after "|" matters as much as the tree: an operator whose operand fails is given back
  // whole. For "a<=b" the "<" matches first, its operand fails on "=", and the result is "a" with
  // "<=b" left; "<=" is not tried after that.
  const Case cases[] = {
      {"empty table is the term", {}, "ab+c", "Done ab|+c"},
      {"empty row is the row below", {{}, {infix("+", AssocLeft)}, {}}, "a+b", "Done +(a,b)|"},
      {"tighter row first", arith, "1+6/3", "Done +(1,/(6,3))|"},
      {"tighter row first, other side", arith, "6/3+1", "Done +(/(6,3),1)|"},
      {"right associative", {{infix("^", AssocRight)}}, "a^b^c", "Done ^(a,^(b,c))|"},
      {"left associative", {{infix("-", AssocLeft)}}, "a-b-c", "Done -(-(a,b),c)|"},
      {"non-associative applies once", {{infix("==", AssocNone)}}, "a==b==c", "Done ==(a,b)|==c"},
      {"non-associative alone", {{infix("==", AssocNone)}}, "a==b", "Done ==(a,b)|"},
      {"right chain stops at a left operator", mixed, "a+b-c", "Done +(a,b)|-c"},
      {"left chain stops at a right operator", mixed, "a-b+c", "Done -(a,b)|+c"},
      {"operator without operand is left", arith, "a+", "Done a|+"},
      {"chain ends before a dangling operator", arith, "a+b+", "Done +(a,b)|+"},
      {"first matching operator wins", {{infix("<", AssocLeft), infix("<=", AssocLeft)}}, "a<=b", "Done a|<=b"},
      {"later operator when the first does not match",
       {{infix("<", AssocLeft), infix("<=", AssocLeft)}},
       "a<b",
       "Done <(a,b)|"},
      {"prefix then postfix", {{prefix("-"), postfix("!")}}, "-x!", "Done !(-(x))|"},
      {"one prefix per operand", {{prefix("-")}}, "--x", "Fail :takeWhile1|-x"},
      {"prefix of a tighter row inside", {{prefix("-")}, {prefix("~")}}, "~-x", "Done ~(-(x))|"},
      {"prefix in a chain", {{prefix("-")}, {infix("+", AssocLeft)}}, "a+-b", "Done +(a,-(b))|"},
      {"prefix without operand after an infix ends the chain",
       {{prefix("-")}, {infix("+", AssocLeft)}},
       "a+-",
       "Done a|+-"},
      {"term failure after a prefix is the parser's",
       {{prefix("-")}, {infix("+", AssocLeft)}},
       "-+",
       "Fail :takeWhile1|+"},
      {"non-associative looks ahead over every kind",
       {{infix("==", AssocNone), infix("+", AssocLeft)}},
       "a==b+c",
       "Done ==(a,b)|+c"},
      {"all three kinds in one row",
       {{infix("^", AssocRight), infix("-", AssocLeft), infix("=", AssocNone)}},
       "a=b",
       "Done =(a,b)|"},
  };
  for (const auto& c : cases) {
    auto p = buildExpressionParser(c.table, term());
    EXPECT_EQ(describe(runChunks(p, {c.input})), c.expected) << c.name;
    // Split anywhere, the same; a failure that needs no more input comes before the second chunk,
    // so its unconsumed input may be shorter.
    auto head = [](const std::string& s) { return s.rfind("Fail", 0) == 0 ? s.substr(0, s.find('|')) : s; };
    const std::string in = c.input;
    // Both ends are included, so i = 0 starts with an empty chunk and i = in.size() feeds an empty
    // second one. The same parser object serves every split, which also checks that a run leaves
    // nothing behind in it.
    for (std::size_t i = 0; i <= in.size(); ++i)
      EXPECT_EQ(head(describe(runChunks(p, {in.substr(0, i), in.substr(i)}))), head(c.expected))
          << c.name << " split " << i;
  }
}

TEST(BuildExpressionParser, FailsOnlyAsTheTermDoes) {
  // Position, labels and message are the term's own, with nothing added.
  const auto t = label(label(term(), "inner"), "term");
  const Table table = {{prefix("-"), infix("*", AssocLeft)}, {infix("+", AssocRight)}};
  const auto p = buildExpressionParser(table, t);
  // None of these inputs begins with the prefix operator, so the expression parser and the bare
  // term stand at the same position and their failures can be compared directly.
  for (const char* in : {"", "+a", "*"}) EXPECT_EQ(describe(runChunks(p, {in})), describe(runChunks(t, {in}))) << in;
  // Here the prefix consumes "-" before the term fails, so the rest is "*". The bare term would
  // stop at "-*", hence the literal expectation.
  EXPECT_EQ(describe(runChunks(p, {"-*"})), "Fail term>inner>:takeWhile1|*");
  EXPECT_EQ(describe(runChunks(buildExpressionParser(Table{}, t), {"+"})), describe(runChunks(t, {"+"})));
}

TEST(BuildExpressionParser, OperatorFunctionsRunWhenTheValueIsForced) {
  using L = long;
  // The operator function holds this by reference, so it has to outlive every force of a result
  // built with it.
  std::atomic<int> calls{0};
  auto plus = replaceWith(Binary<L>([&calls](L x, L y) {
                            ++calls;
                            return x + y;
                          }),
                          string(bs("+")));
  auto boom = replaceWith(Binary<L>([](L, L) -> L { throw std::runtime_error("boom"); }), string(bs("/")));
  auto num = fmap([](const BS& b) { return std::stol(S(b.view())); },
                  takeWhile1<BS>([](base::Word8 c) { return c >= '0' && c <= '9'; }));
  auto p = buildExpressionParser(OperatorTable<BS, L>{{Infix<BS, L>{boom, AssocLeft}}, {Infix<BS, L>{plus, AssocLeft}}},
                                 num);
  // The trailing ";" shows the parser that both the number and the chain have ended, so parse
  // returns Done without a further feed.
  auto r = parse(p, bs("1+2+3;"));
  using D = Done<BS, L>;
  ASSERT_TRUE(std::holds_alternative<D>(r));
  // Parsing has recorded the two additions without running them; forcing the value below runs each
  // once, giving 6 and a count of 2.
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(std::get<D>(r).result.force(), 6);
  EXPECT_EQ(calls.load(), 2);
  // "4/2" would call the throwing function, yet the parse succeeds and leaves ";", because the
  // exception belongs to the forcing and not to the parsing.
  auto bad = parse(p, bs("1+4/2;"));
  ASSERT_TRUE(std::holds_alternative<D>(bad));
  EXPECT_EQ(S(std::get<D>(bad).rest.view()), ";");
  EXPECT_THROW(std::get<D>(bad).result.force(), std::runtime_error);
  // Forcing again must throw again: a failed evaluation may not leave behind something that passes
  // for a value.
  EXPECT_THROW(std::get<D>(bad).result.force(), std::runtime_error);
}

TEST(BuildExpressionParser, AValueForcedAfterItsParsersAreGone) {
  // The record refers to the operators' own values, also where a nested expression of another
  // table was taken into it: the unforced result keeps them alive.
  std::optional<IResult<BS, S>> r;
  {
    const auto inner = buildExpressionParser(Table{{infix("*", AssocLeft)}}, term());
    const auto parens = apRight(string(bs("(")), apLeft(inner, string(bs(")"))));
    const auto outer = buildExpressionParser(Table{{prefix("-")}, {infix("+", AssocLeft)}}, alt(term(), parens));
    // The operand in parentheses is itself an unforced result from the inner table. Nothing is
    // forced before the block ends, so the three parsers are gone when describe evaluates the
    // tree.
    r = parse(outer, bs("a+(b*c)+-d;"));
  }
  EXPECT_EQ(describe(*r), "Done +(+(a,*(b,c)),-(d))|;");
}

TEST(BuildExpressionParser, LongChainsAndDeepNestingInConstantStack) {
  using L = long;
  auto num = fmap([](const BS& b) { return std::stol(S(b.view())); },
                  takeWhile1<BS>([](base::Word8 c) { return c >= '0' && c <= '9'; }));
  // Both operators subtract, because subtraction shows the grouping: (0-1)-2 is -3 while 0-(1-2)
  // is 1. With addition a wrongly grouped chain would go unnoticed.
  auto minus = replaceWith(Binary<L>([](L x, L y) { return x - y; }), string(bs("-")));
  auto caret = replaceWith(Binary<L>([](L x, L y) { return x - y; }), string(bs("^")));
  // Parenthesised expressions make the term recursive.
  auto expr = std::make_shared<Parser<BS, L>>(num);
  // A weak pointer, since the parser stored in *expr will contain this lambda; a shared one would
  // make it own itself and never be freed.
  std::weak_ptr<Parser<BS, L>> self = expr;
  // bind puts off reading *self until a "(" has matched. By then *expr holds the full expression
  // parser and not the plain number it starts with, provided expr is still alive during the parse.
  auto parens = attotessel::bind(string(bs("(")), [self](const BS&) { return apLeft(*self.lock(), string(bs(")"))); });
  *expr = buildExpressionParser(
      OperatorTable<BS, L>{{Infix<BS, L>{caret, AssocRight}}, {Infix<BS, L>{minus, AssocLeft}}}, alt(num, parens));
  const int n = 100000;
  std::string left = "0", right = "0", nested, nestedOps;
  for (int i = 1; i <= n; ++i) {
    left += "-" + std::to_string(i % 7);
    right += "^" + std::to_string(i % 7);
  }
  // Nesting costs the engine's stack a few frames a level: kept smaller to keep the test quick.
  const int depth = 10000;
  nested = std::string(depth, '(') + "5" + std::string(depth, ')');
  // Builds "1-(1-(...1))". Each level turns v into 1-v, so the value alternates 1, 0, 1, 0 and an
  // even depth gives 1.
  for (int i = 0; i < depth; ++i) nestedOps += "1-(";
  nestedOps += "1" + std::string(depth, ')');
  struct Case {
    std::string input;
    L value;
    bool chunked;  // fed again in 4 KiB chunks
  };
  // The expected values are computed with loops, independent of the parser. For the right chain
  // the fold starts at the last operand, n % 7, goes back to the first, and subtracts the result
  // from the leading 0.
  L l = 0, r = 0;
  for (int i = 1; i <= n; ++i) l -= i % 7;
  r = n % 7;
  for (int i = n - 1; i >= 1; --i) r = i % 7 - r;
  r = 0 - r;
  // In the last case "^" binds tighter and also subtracts: (2-3)^4 is -1-4 = -5, and 1-(-5) is 6.
  const Case cases[] = {{left, l, false},
                        {right, r, false},
                        {nested, 5, false},
                        {nestedOps, depth % 2 == 0 ? 1 : 0, true},
                        {"1-(2-3)^4", 6, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(parseOnly(*expr, bs(c.input)).right(), c.value) << c.input.substr(0, 20);
    if (!c.chunked) continue;
    std::vector<std::string> chunks;
    for (std::size_t i = 0; i < c.input.size(); i += 4096) chunks.push_back(c.input.substr(i, 4096));
    auto res = runChunks(*expr, chunks);
    using D = Done<BS, L>;
    ASSERT_TRUE(std::holds_alternative<D>(res));
    EXPECT_EQ(std::get<D>(res).result.force(), c.value);
  }
}

TEST(BuildExpressionParser, OperatorsThatConsumeNothingApplyBetweenOperandsThatDo) {
  // Juxtaposition: an operator that succeeds on nothing, "f(x,y)", and one that may also take
  // blanks, "g(x,y)". Only where neither the operator nor its operand consumes is the step given
  // back, so that a chain over an operand that may be empty ends.
  auto f = pure<BS>(Binary<S>([](const S& x, const S& y) { return "f(" + x + "," + y + ")"; }));
  // The order of the alternatives matters: f succeeds on nothing, so with it first the blanks
  // would never be tried.
  auto blanks = alt(replaceWith(Binary<S>([](const S& x, const S& y) { return "g(" + x + "," + y + ")"; }),
                                takeWhile1<BS>([](base::Word8 c) { return c == ' '; })),
                    f);
  auto letter = fmap([](base::Word8 c) { return S(1, static_cast<char>(c)); },
                     satisfy<BS>([](base::Word8 c) { return std::isalpha(c) != 0; }));
  // Succeeds with an empty string where no alphanumeric follows, which would let a chain with an
  // empty operator go on forever if such steps were kept.
  auto maybeEmpty = fmap([](const BS& b) { return S(b.view()); }, alt(takeWhile1<BS>(alnum), string(bs(""))));
  struct Case {
    const char* name;
    Table table;
    Parser<BS, S> term;
    const char* input;
    const char* expected;
  };
  // In "a bc " the last blank is consumed as an operator but no letter follows, so it is given
  // back and shows up in the rest. In "ab ;" the operand may be empty and the blank was consumed,
  // so the step is kept as g(ab,).
  const Case cases[] = {
      {"left", {{Infix<BS, S>{f, AssocLeft}}}, letter, "ab", "Done f(a,b)|"},
      {"right", {{Infix<BS, S>{f, AssocRight}}}, letter, "ab", "Done f(a,b)|"},
      {"non-associative", {{Infix<BS, S>{f, AssocNone}}}, letter, "ab", "Done f(a,b)|"},
      {"left chain", {{Infix<BS, S>{f, AssocLeft}}}, letter, "abc", "Done f(f(a,b),c)|"},
      {"right chain", {{Infix<BS, S>{f, AssocRight}}}, letter, "abc", "Done f(a,f(b,c))|"},
      {"non-associative once", {{Infix<BS, S>{f, AssocNone}}}, letter, "abc", "Done f(a,b)|c"},
      {"no operand after it", {{Infix<BS, S>{f, AssocLeft}}}, letter, "a;", "Done a|;"},
      {"blanks or nothing, without blanks", {{Infix<BS, S>{blanks, AssocLeft}}}, letter, "abc", "Done f(f(a,b),c)|"},
      {"blanks or nothing, with blanks", {{Infix<BS, S>{blanks, AssocLeft}}}, letter, "a b c", "Done g(g(a,b),c)|"},
      {"blanks or nothing, mixed", {{Infix<BS, S>{blanks, AssocLeft}}}, letter, "a bc ", "Done f(g(a,b),c)| "},
      {"tighter than a looser operator",
       {{Infix<BS, S>{f, AssocLeft}}, {infix("+", AssocLeft)}},
       letter,
       "ab+cd",
       "Done +(f(a,b),f(c,d))|"},
      {"operand with a prefix", {{prefix("-"), Infix<BS, S>{f, AssocLeft}}}, letter, "a-b", "Done f(a,-(b))|"},
      // Neither consumes: given back.
      {"empty operand ends the left chain", {{Infix<BS, S>{f, AssocLeft}}}, maybeEmpty, "ab;", "Done ab|;"},
      {"empty operand ends the right chain", {{Infix<BS, S>{f, AssocRight}}}, maybeEmpty, ";", "Done |;"},
      {"empty operand after blanks is taken", {{Infix<BS, S>{blanks, AssocLeft}}}, maybeEmpty, "ab ;", "Done g(ab,)|;"},
      {"empty operand after a chain", {{Infix<BS, S>{blanks, AssocRight}}}, maybeEmpty, "a b;", "Done g(a,b)|;"},
      {"empty operand, non-associative", {{Infix<BS, S>{f, AssocNone}}}, maybeEmpty, ";", "Done |;"},
  };
  for (const auto& c : cases) {
    const auto p = buildExpressionParser(c.table, c.term);
    EXPECT_EQ(describe(runChunks(p, {c.input})), c.expected) << c.name;
    const std::string in = c.input;
    for (std::size_t i = 0; i <= in.size(); ++i)
      EXPECT_EQ(describe(runChunks(p, {in.substr(0, i), in.substr(i)})), c.expected) << c.name << " split " << i;
  }
  // What is given back is taken off the record wherever it stands in it: an operand of two
  // items (an empty prefix's application) after chains of every length up to a few blocks.
  auto h = pure<BS>(Unary<S>([](const S& x) { return "h(" + x + ")"; }));
  // After the last "a" the operator, the prefix h and the term can all succeed on nothing. That
  // whole step has to vanish, h's application included, or the value would end in an extra "h()".
  const auto p = buildExpressionParser(Table{{Prefix<BS, S>{h}, Infix<BS, S>{blanks, AssocLeft}}}, maybeEmpty);
  std::string in = "a", value = "h(a)";
  // Input and expected value grow together: n = 1 parses "a a;" and expects g(h(a),h(a)). ASSERT
  // stops at the first length that fails instead of reporting each later one.
  for (int n = 0; n < 400; ++n, in += " a", value = "g(" + value + ",h(a))")
    ASSERT_EQ(describe(runChunks(p, {in + ";"})), "Done " + value + "|;") << n;
}

TEST(BuildExpressionParser, OneParserRunsInSeveralThreads) {
  const Table table = {{prefix("-")}, {infix("*", AssocLeft)}, {infix("+", AssocRight), infix("==", AssocNone)}};
  const auto p = buildExpressionParser(table, term());
  std::vector<std::thread> ts;
  std::atomic<int> ok{0};
  // Four threads share p by reference, 50 runs each, for 200 matches in total. The workers just
  // count; the check comes after the joins, when no thread is still adding. The "+" chain ends at
  // "==", which is left over.
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&] {
      for (int i = 0; i < 50; ++i) ok += describe(runChunks(p, {"a*-b+c==d"})) == "Done +(*(a,-(b)),c)|==d" ? 1 : 0;
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(ok.load(), 200);
}

TEST(BuildExpressionParser, APartialInsideAChainCanBeContinuedMoreThanOnce) {
  // Long enough that the left chain's record is split into several.
  const Table table = {{prefix("-")}, {infix("^", AssocRight)}, {infix("*", AssocLeft)}};
  const auto p = buildExpressionParser(table, term());
  std::string head = "a*b^c^-d";
  S left = "*(a,^(b,^(c,-(d))))";
  for (int i = 0; i < 100; ++i) {
    head += "*e";
    left = "*(" + left + ",e)";
  }
  // Ending on an operator leaves the parse waiting for an operand in mid-chain, which makes the
  // result a Partial.
  head += "*";
  const auto first = parse(p, bs(head));
  ASSERT_EQ(describe(first), "Partial");
  // A reference into first, which must stay alive while the continuation is called. Each call
  // starts from the same saved state, so no run may change what another one sees.
  const auto& part = std::get<Partial<BS, S>>(first);
  // The three endings take different ways out: a tighter "^" chain as operand, a prefixed operand,
  // and no operand, where the final "*" is given back and the rest is "*;".
  const struct {
    std::string rest;
    S expected;
  } cases[] = {
      {"x^y", "Done *(" + left + ",^(x,y))|"}, {"-z;", "Done *(" + left + ",-(z))|;"}, {";", "Done " + left + "|*;"}};
  std::vector<IResult<BS, S>> results;
  for (const auto& c : cases) results.push_back(feed(part(bs(c.rest)), BS()));
  // Forced only once all were taken from the same state.
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(describe(results[i]), cases[i].expected) << cases[i].rest;
}

TEST(BuildExpressionParser, AResultFreedAfterItsThreadsCachesAreGone) {
  // A thread-local made before the parse is destroyed after what the parse kept for the
  // thread's next one: freeing the unforced value and the input it shares must not touch that.
  const Table table = {{infix("*", AssocLeft)}, {infix("+", AssocLeft)}};
  const auto p = buildExpressionParser(table, term());
  std::string in = "a";
  for (int i = 0; i < 2000; ++i) in += "+b*c";
  // A thread of its own, so that its thread-locals are destroyed while the test is still running:
  // join returns after they are gone.
  std::thread([&] {
    // Must come before the first parse on this thread. Thread-locals are destroyed in reverse
    // order of construction, so held then goes last, after whatever the parser set up later.
    thread_local std::optional<IResult<BS, S>> held;
    auto run = [&](const std::string& s) {
      // Cutting the input in two makes the parse continue over a second chunk, so the result
      // depends on input that was fed later as well.
      const std::size_t half = s.size() / 2;
      return feed(feed(parse(p, bs(s.substr(0, half))), bs(s.substr(half) + ";")), BS());
    };
    // Freed at once: the thread keeps its record blocks and its input buffer.
    EXPECT_EQ(describe(run(in.substr(0, 401))).substr(0, 5), "Done ");
    held.emplace(run(in));
    const bool done = std::holds_alternative<Done<BS, S>>(*held);  // left unforced
    EXPECT_TRUE(done);
  }).join();
}
