/*
 * Tests the core combinators, from running and sequencing through choice, labels and tokens to
 * repetition and recursion. Most tests use runOn and check whether the parser consumed input,
 * whether it succeeded, and which error it carries. A success can carry an error too, and that
 * error is merged into a later failure at the same place, so messages and positions are compared
 * along with values. In the compared strings E marks an expected item, S the input found instead,
 * U a message from unexpected and M one from parserFail.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "support.hpp"

using namespace tessel_test;

namespace {
using C = Parser<char32_t>;
// Consumes one 'a' and succeeds with an error that has messages ("a" expected at the next b).
Parser<std::u32string> as() { return many(ch(U'a')); }
// The repetition test compares the whole text, so any change of wording in the library has to be
// made here as well.
const std::string kManyErr =
    "Text.ParserCombinators.Tessel.Prim.many: combinator 'many' is applied to a parser that accepts an empty "
    "string.";
}  // namespace

TEST(Running, ReturnsValueOrRenderedError) {
  auto r = parse(ch(U'a'), "", U"b");
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(show(r.left()), "(line 1, column 1):\nunexpected \"b\"\nexpecting \"a\"");
  auto ok = parse(ch(U'a'), "src", U"abc");
  ASSERT_TRUE(ok.isRight());
  EXPECT_EQ(ok.right(), U'a');
  // At the end of input the unexpected message has empty text, which is shown as "end of input". A
  // source name that is not empty is printed in quotes in front of the position.
  auto named = parse(ch(U'a'), "src", U"");
  EXPECT_EQ(show(named.left()), "\"src\" (line 1, column 1):\nunexpected end of input\nexpecting \"a\"");
  // parserZero fails without messages, and that case is printed on the same line as the position,
  // with no line break between them.
  EXPECT_EQ(show(parse(parserZero<In, Unit, Identity, int>(), "", U"").left()),
            "(line 1, column 1):unknown parse error");
}

TEST(Running, UserStateAndRunAliases) {
  auto p = apRight(modifyState<In, int>([](int x) { return x + 1; }), getState<In, int>());
  // The four entry points start from different user states, so one that ignored its argument would
  // give a wrong sum.
  EXPECT_EQ(runP(p, 41, "", U"").right(), 42);
  EXPECT_EQ(runParser(p, 1, "", U"").right(), 2);
  EXPECT_EQ(runPT(p, 2, "", U"").right(), 3);
  EXPECT_EQ(runParserT(p, 3, "", U"").right(), 4);
}

TEST(Running, ParseTestWritesValueOrError) {
  std::ostringstream os;
  parseTest(many(ch(U'a')), U"aab", os);
  parseTest(ch(U'a'), U"b", os);
  // The value is written in its shown form, with quotes, and both outputs end in a newline.
  EXPECT_EQ(os.str(), "\"aa\"\nparse error at (line 1, column 1):\nunexpected \"b\"\nexpecting \"a\"\n");
}

TEST(Running, MkPTInvertsRunTesselT) {
  // Together with the inputs below, these parsers reach all four outcomes. On "ab" the first
  // consumes and succeeds, the second fails empty, the third fails after consuming, and
  // parserReturn succeeds empty.
  const std::vector<C> ps = {ch(U'a'), try_(apRight(ch(U'a'), ch(U'c'))), apRight(ch(U'a'), ch(U'c')),
                             parserReturn(U'z'), label(ch(U'q'), U"q")};
  for (const auto& p : ps) {
    // Turns p into a plain function from state to result and wraps it again; q must match p in
    // outcome, value and error.
    const C q = mkPT<In, Unit, Identity, char32_t>([p](const State<In, Unit>& st) { return runTesselT(p, st); });
    for (In in : {In(U"ab"), In(U"ac"), In(U"")}) {
      auto a = runOn(p, in), b = runOn(q, in);
      EXPECT_EQ(a.consumed, b.consumed);
      EXPECT_EQ(a.ok, b.ok);
      EXPECT_EQ(a.value, b.value);
      EXPECT_EQ(msgs(a.error), msgs(b.error));
      EXPECT_EQ(at(a.error), at(b.error));
    }
  }
  // The continuation adapter calls exactly the matching continuation.
  auto which = [](const C& p, In in) {
    // The success continuations take three arguments, the value first, and the failure ones take
    // just one. Each returns its own tag, so the result names the one that was called.
    return unParser(
        p, State<In, Unit>{in, initialPos(U""), unit}, [](char32_t, auto, auto) { return std::string("cok"); },
        [](auto) { return std::string("cerr"); }, [](char32_t, auto, auto) { return std::string("eok"); },
        [](auto) { return std::string("eerr"); });
  };
  EXPECT_EQ(which(ch(U'a'), U"a"), "cok");
  // The a is taken before b fails, so the failure counts as consumed.
  EXPECT_EQ(which(apRight(ch(U'a'), ch(U'b')), U"ax"), "cerr");
  EXPECT_EQ(which(parserReturn(U'x'), U"a"), "eok");
  EXPECT_EQ(which(ch(U'b'), U"a"), "eerr");
}

TEST(Sequencing, ErrorAndConsumptionRules) {
  struct Case {
    const char* name;
    Parser<char32_t> p;
    In input;
    bool consumed, ok;
    std::string messages, pos;
  };
  // In the first case as() reads the a and stops at b, still expecting another a. ch(U'c') then
  // fails at the same position, 1:2, so the two lists are joined in order and the S message for b
  // appears twice.
  const Case cases[] = {
      // The first step consumed and carried messages; the second failed empty: merged, consumed.
      {"consumed-msgs then empty failure", apRight(as(), ch(U'c')), U"ab", true, false,
       "E:\"a\"|S:\"b\"|E:\"c\"|S:\"b\"", "1:2"},
      // The first step's error has no messages: the second's error passes unchanged.
      {"consumed-plain then empty failure", apRight(ch(U'a'), ch(U'c')), U"ab", true, false, "E:\"c\"|S:\"b\"", "1:2"},
      {"return then p is p", apRight(parserReturn(unit), ch(U'a')), U"b", false, false, "E:\"a\"|S:\"b\"", "1:1"},
      {"fail after consumption", apRight(ch(U'a'), parserFail<In, Unit, Identity, char32_t>(U"oops")), U"ab", true,
       false, "M:oops", "1:2"},
      {"empty failure of first step", apRight(ch(U'x'), ch(U'a')), U"ab", false, false, "E:\"x\"|S:\"a\"", "1:1"},
      // Empty success with messages, then empty success without: the first error stands.
      {"empty-msgs then empty ok", apRight(option(U'x', ch(U'a')), parserReturn(U'y')), U"b", false, true,
       "E:\"a\"|S:\"b\"", "1:1"},
      {"option then char", apRight(option(U'x', ch(U'a')), ch(U'c')), U"b", false, false,
       "E:\"a\"|S:\"b\"|E:\"c\"|S:\"b\"", "1:1"},
  };
  for (const auto& c : cases) {
    auto o = runOn(c.p, c.input);
    EXPECT_EQ(o.consumed, c.consumed) << c.name;
    EXPECT_EQ(o.ok, c.ok) << c.name;
    EXPECT_EQ(msgs(o.error), c.messages) << c.name;
    EXPECT_EQ(at(o.error), c.pos) << c.name;
  }
  // Rendering removes the duplicate that the raw list keeps: the two S messages for b become one
  // "unexpected" line, and the expected items are joined.
  EXPECT_EQ(show(parse(apRight(option(U'x', ch(U'a')), ch(U'c')), "", U"b").left()),
            "(line 1, column 1):\nunexpected \"b\"\nexpecting \"a\" or \"c\"");
}

TEST(Sequencing, ApplicativeFormsNormaliseAPlainError) {
  // `*>` keeps the second step's own message-less error; `<*>` ends at the final position.
  auto keep = apRight(ch(U'a'), setPosition(newPos(U"", 7, 7)));
  auto viaAp = apLeft(ch(U'a'), setPosition(newPos(U"", 7, 7)));
  auto o1 = runOn(keep, U"a");
  auto o2 = runOn(viaAp, U"a");
  // Both errors sit at the position that was set, not at 1:2, which is where reading the a had
  // led.
  EXPECT_EQ(at(o1.error), "7:7");
  EXPECT_EQ(at(o2.error), "7:7");
  auto pair = liftA2([](char32_t a, char32_t b) { return std::u32string{a, b}; }, ch(U'a'), ch(U'b'));
  EXPECT_EQ(parse(pair, "", U"ab").right(), U"ab");
  // ap runs the parser that yields the function first and then applies that function to the digit.
  auto fn = parserReturn(std::function<int(char32_t)>([](char32_t c) { return static_cast<int>(c - U'0'); }));
  EXPECT_EQ(parse(ap(fn, digit()), "", U"7").right(), 7);
  EXPECT_EQ(parse(apLeft(ch(U'a'), ch(U'b')), "", U"ab").right(), U'a');
  // The second parser depends on the first value: the digit 3 makes count ask for three x
  // characters.
  EXPECT_EQ(parse(bind(digit(), [](char32_t d) { return count(d - U'0', ch(U'x')); }), "", U"3xxx").right(), U"xxx");
}

TEST(Choice, TriesRightOnlyAfterEmptyFailure) {
  auto ab = apRight(ch(U'a'), ch(U'b'));
  // ab reads the a before it fails, so the right side is not tried although it would succeed.
  auto o = runOn(ab | parserReturn(U'z'), U"ac");
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.consumed);
  // An empty success is still a success, so the left value stands even though the right side would
  // match.
  auto o2 = runOn(parserReturn(U'l') | ch(U'r'), U"r");
  EXPECT_EQ(o2.value, U'l');
  EXPECT_FALSE(o2.consumed);
  auto o3 = runOn(ch(U'a') | ch(U'b'), U"c");
  EXPECT_FALSE(o3.consumed);
  EXPECT_EQ(msgs(o3.error), "E:\"a\"|S:\"c\"|E:\"b\"|S:\"c\"");
  // The right side starts from the left side's start, even after the left changed the state.
  auto left = apRight(setInput(In(U"zz")), apRight(setPosition(newPos(U"", 5, 5)), ch(U'q')));
  // The left side replaces the input and the position and then fails without consuming. The right
  // side must see neither change: it reads the a of "ab" at column 1, ending at column 2 with "b"
  // left.
  auto o4 = runOn(left | ch(U'a'), U"ab");
  ASSERT_TRUE(o4.ok);
  EXPECT_EQ(o4.state->statePos.column(), 2);
  EXPECT_EQ(o4.state->stateInput, U"b");
  // parserZero <|> q with q succeeding empty keeps q's error unchanged.
  auto o5 = runOn(parserZero<In, Unit, Identity, char32_t>() | option(U'x', ch(U'a')), U"b");
  EXPECT_EQ(msgs(o5.error), "E:\"a\"|S:\"b\"");
}

TEST(Labels, RewriteOnlyEmptyOutcomes) {
  auto consumedFail = label(apRight(ch(U'a'), digit()), U"number");
  // The a has already been consumed, so the label does not replace the expectation of the digit.
  EXPECT_EQ(msgs(runOn(consumedFail, U"ax").error), "E:digit|S:\"x\"");
  auto emptyFail = label(ch(U'a') | ch(U'b'), U"thing");
  // The two expectations become the one label, while both S messages stay, because a label
  // replaces Expect messages only.
  EXPECT_EQ(msgs(runOn(emptyFail, U"x").error), "E:thing|S:\"x\"|S:\"x\"");
  // An empty success without messages passes unchanged; with messages it is relabelled.
  auto plain = runOn(label(parserReturn(U'x'), U"thing"), U"");
  EXPECT_TRUE(errorIsUnknown(plain.error));
  auto withMsgs = runOn(label(option(U'x', ch(U'a')), U"thing"), U"b");
  EXPECT_EQ(msgs(withMsgs.error), "E:thing|S:\"b\"");
  // An empty label is not the same as no label: it replaces the expectation with an Expect message
  // whose text is empty.
  EXPECT_EQ(msgs(runOn(label(ch(U'a'), U""), U"b").error), "E:|S:\"b\"");
  // With several labels the first ends up last, giving b, c, a, and the printed form keeps that
  // order.
  EXPECT_EQ(msgs(runOn(labels(ch(U'a'), {U"a", U"b", U"c"}), U"z").error), "E:b|E:c|E:a|S:\"z\"");
  // An empty list of labels has the same effect as one empty label.
  EXPECT_EQ(msgs(runOn(labels(ch(U'a'), {}), U"z").error), "E:|S:\"z\"");
  EXPECT_EQ(show(parse(labels(ch(U'a'), {U"a", U"b", U"c"}), "", U"z").left()),
            "(line 1, column 1):\nunexpected \"z\"\nexpecting b, c or a");
}

TEST(Backtracking, TryAndLookAhead) {
  auto ab = apRight(ch(U'a'), ch(U'b'));
  // try_ takes back the consumption but not the error position, which stays at column 2 where b
  // was missing.
  auto t = runOn(try_(ab), U"ac");
  EXPECT_FALSE(t.consumed);
  EXPECT_EQ(at(t.error), "1:2");
  EXPECT_EQ(parse(try_(ab) | apRight(ch(U'a'), ch(U'c')), "", U"ac").right(), U'c');
  // After a success lookAhead goes back to the starting state and drops the inner error, so the
  // carried error is unknown and at 1:1.
  auto la = runOn(lookAhead(ab), U"abz");
  EXPECT_TRUE(la.ok);
  EXPECT_FALSE(la.consumed);
  EXPECT_EQ(la.state->stateInput, U"abz");
  EXPECT_TRUE(errorIsUnknown(la.error));
  EXPECT_EQ(at(la.error), "1:1");
  // A failure is not undone: the a stays consumed, so an alternative after this lookAhead would
  // not be tried unless try_ is added.
  auto lf = runOn(lookAhead(ab), U"ac");
  EXPECT_TRUE(lf.consumed);
  EXPECT_FALSE(lf.ok);
  auto u = runOn(unexpected<In, Unit, Identity, char32_t>(U"thing"), U"x");
  EXPECT_EQ(msgs(u.error), "U:thing");
  EXPECT_FALSE(u.consumed);
}

TEST(StateAccess, NeverConsumes) {
  // Replacing the input does not count as consumption, so the failure that follows is still an
  // empty one.
  auto o = runOn(apRight(setInput(In(U"zz")), ch(U'q')), U"ab");
  EXPECT_FALSE(o.consumed);
  auto p = runOn(apRight(setPosition(newPos(U"n", 4, 2)), ch(U'q')), U"ab");
  EXPECT_EQ(at(p.error), "4:2");
  EXPECT_EQ(p.error.pos().name(), U"n");
  // The updated state is both the value of the parser and the state it leaves behind.
  auto st = runOn(updateParserState<In, Unit>([](State<In, Unit> s) {
                    s.stateInput = U"rest";
                    return s;
                  }),
                  U"ab");
  EXPECT_EQ(st.value->stateInput, U"rest");
  EXPECT_EQ(st.state->stateInput, U"rest");
  auto g = runOn(apRight(ch(U'a'), getParserState()), U"ab");
  EXPECT_EQ(g.value->stateInput, U"b");
  EXPECT_EQ(parse(apRight(ch(U'a'), getInput()), "", U"abc").right(), U"bc");
  // The second write replaces the first, so the result is 6.
  auto put = apRight(putState<In, int>(5), apRight(setState<In, int>(6), getState<In, int>()));
  EXPECT_EQ(runP(put, 0, "", U"").right(), 6);
}

TEST(Tokens, MatchingAndFailures) {
  struct Case {
    Parser<std::u32string> p;
    In input;
    bool consumed, ok;
    std::string messages;
  };
  // On "lex", string and stringPrime report the same messages and differ only in consumption:
  // string has matched l and e and counts as consumed, stringPrime fails empty. The empty string
  // succeeds without consuming anything.
  const Case cases[] = {
      {string(U""), U"xyz", false, true, ""},
      {string(U"let"), U"", false, false, "E:\"let\"|S:"},
      {string(U"let"), U"lex", true, false, "E:\"let\"|S:\"x\""},
      {stringPrime(U"let"), U"lex", false, false, "E:\"let\"|S:\"x\""},
      {string(U"let"), U"le", true, false, "E:\"let\"|S:"},
      {string(U"let"), U"xet", false, false, "E:\"let\"|S:\"x\""},
      {string(U"let"), U"lets", true, true, ""},
  };
  for (const auto& c : cases) {
    auto o = runOn(c.p, c.input);
    EXPECT_EQ(o.consumed, c.consumed) << u8(std::u32string(c.input));
    EXPECT_EQ(o.ok, c.ok) << u8(std::u32string(c.input));
    EXPECT_EQ(msgs(o.error), c.messages) << u8(std::u32string(c.input));
    if (!o.ok) {
      // A failing string is reported at its start, even where the mismatch comes later: "lex"
      // differs from "let" at the third character, yet the error is at 1:1.
      EXPECT_EQ(at(o.error), "1:1");
    }
  }
  // Because stringPrime fails empty, the second alternative starts again at the a without any
  // try_.
  EXPECT_EQ(parse(stringPrime(U"abc") | string(U"abd"), "", U"abd").right(), U"abd");
  auto nl = runOn(apRight(string(U"a\nb"), getPosition()), U"a\nbc");
  EXPECT_EQ(nl.value->line(), 2);
  EXPECT_EQ(nl.value->column(), 2);
}

TEST(Tokens, GeneralTokenPrimitives) {
  using TS = std::span<const int>;
  // Accepts even numbers and returns half of each. The column moves by 10 per token, so positions
  // come from the callback and not from a token count: after 4 and 8 it is 21.
  auto evenInt = tokenPrim<TS, Unit>([](int t) { return base::fromUtf8(std::to_string(t)); },
                                     [](const SourcePos& p, int, const TS&) { return incSourceColumn(p, 10); },
                                     [](int t) { return t % 2 == 0 ? std::optional<int>(t / 2) : std::nullopt; });
  const std::vector<int> xs = {4, 8, 3};
  auto r = parse(many(evenInt), "", TS(xs));
  EXPECT_EQ(r.right(), (std::vector<int>{2, 4}));
  auto e = parse(apRight(many(evenInt), evenInt), "", TS(xs)).left();
  EXPECT_EQ(msgs(e), "S:3|S:3");  // the many's final attempt and the last step fail at one place
  EXPECT_EQ(at(e), "1:21");

  // The user-state update sees the position before the token.
  auto counted = tokenPrimEx<TS, std::vector<Column>>(
      [](int) { return std::u32string(); }, [](const SourcePos& p, int, const TS&) { return incSourceColumn(p, 1); },
      std::optional([](const SourcePos& p, int, const TS&, std::vector<Column> u) {
        u.push_back(p.column());
        return u;
      }),
      [](int t) { return std::optional<int>(t); });
  auto withState = apRight(many(counted), getState<TS, std::vector<Column>>());
  EXPECT_EQ(runP(withState, {}, "", TS(xs)).right(), (std::vector<Column>{1, 2, 3}));

  // token: the state after a token is at the next token's own position, or the last one's.
  using PT = std::pair<int, Column>;
  using PS = std::span<const PT>;
  auto tok = token<PS, Unit>([](const PT&) { return std::u32string(U"t"); },
                             [](const PT& t) { return newPos(U"", 1, t.second); },
                             [](const PT& t) { return std::optional<int>(t.first); });
  // After one token the position is column 9, taken from the second token; after both it stays at
  // 9, since no further token follows.
  const std::vector<PT> located = {{1, 5}, {2, 9}};
  auto a = runP(apRight(tok, getPosition<PS, Unit>()), unit, "", PS(located)).right();
  EXPECT_EQ(a.column(), 9);
  auto b = runP(apRight(apRight(tok, tok), getPosition<PS, Unit>()), unit, "", PS(located)).right();
  EXPECT_EQ(b.column(), 9);
}

TEST(Repetition, ManyOutcomes) {
  auto o = runOn(many(ch(U'a')), U"b");
  EXPECT_TRUE(o.ok);
  EXPECT_FALSE(o.consumed);
  EXPECT_EQ(*o.value, U"");
  auto m1 = runOn(many1(ch(U'a')), U"b");
  EXPECT_FALSE(m1.ok);
  EXPECT_FALSE(m1.consumed);
  auto ab = apRight(ch(U'a'), ch(U'b'));
  // The third round reads an a at column 5 and fails on the c at column 6. A failure after
  // consumption makes many fail as a whole instead of ending the repetition.
  auto cf = runOn(many(ab), U"ababac");
  EXPECT_FALSE(cf.ok);
  EXPECT_TRUE(cf.consumed);
  EXPECT_EQ(at(cf.error), "1:6");
  // Here the next round fails on x without consuming, which ends the repetition normally; that
  // error stays attached to the success.
  auto good = runOn(many(ab), U"ababx");
  EXPECT_EQ(*good.value, U"bb");
  EXPECT_EQ(at(good.error), "1:5");
  EXPECT_EQ(msgs(good.error), "E:\"a\"|S:\"x\"");
  // The step puts each new item in front of those gathered so far, so "abc" comes back reversed.
  auto acc = manyAccum(
      [](char32_t c, std::vector<char32_t> xs) {
        xs.insert(xs.begin(), c);
        return xs;
      },
      anyChar());
  EXPECT_EQ(parse(acc, "", U"abc").right(), (std::vector<char32_t>{U'c', U'b', U'a'}));
  EXPECT_EQ(parse(apRight(skipMany(ch(U' ')), ch(U'x')), "", U"   x").right(), U'x');
}

TEST(Repetition, ParserAcceptingEmptyRaisesExactError) {
  // Repeating a parser that succeeds without consuming would not end, so these runs must raise.
  // "aab" shows that the check applies in later rounds too: two a characters are read before the
  // option succeeds empty at b. The runs are wrapped in functions so that the error is thrown
  // inside the try block below, not while this list is being built.
  const std::vector<std::function<void()>> runs = {
      [] { (void)parse(many(parserReturn(U'x')), "", U"abc"); },
      [] { (void)parse(skipMany(parserReturn(U'x')), "", U"abc"); },
      [] { (void)parse(many1(parserReturn(U'x')), "", U"abc"); },
      [] { (void)parse(many(option(U'x', ch(U'a'))), "", U"aab"); },
      [] { (void)parse(sepBy1(option(U'x', ch(U'a')), option(U',', ch(U','))), "", U"b"); },
      [] { (void)parse(alternative::many(spaces()), "", U"  x"); },
  };
  for (const auto& r : runs) {
    try {
      r();
      // Reached only if the run returned normally, which has to count as a failure.
      ADD_FAILURE() << "no error raised";
    } catch (const base::ErrorCall& e) {
      EXPECT_EQ(std::string(e.what()), kManyErr);
    }
  }
}

TEST(Repetition, AlternativeManyAndSome) {
  auto o = runOn(alternative::many(ch(U'a')), U"aab");
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(*o.value, U"aa");
  EXPECT_EQ(msgs(o.error), "E:\"a\"|S:\"b\"");
  auto none = runOn(alternative::many(ch(U'a')), U"b");
  EXPECT_FALSE(none.consumed);
  EXPECT_TRUE(none.ok);
  // some needs at least one match, so it fails empty on the input where many succeeded.
  auto s = runOn(alternative::some(ch(U'a')), U"b");
  EXPECT_FALSE(s.ok);
  EXPECT_FALSE(s.consumed);
  EXPECT_EQ(*runOn(alternative::some(ch(U'a')), U"aaa").value, U"aaa");
  // The second round takes the a and fails on c, and the pair already parsed does not turn that
  // into a success.
  auto cf = runOn(alternative::many(apRight(ch(U'a'), ch(U'b'))), U"abac");
  EXPECT_FALSE(cf.ok);
  EXPECT_TRUE(cf.consumed);
}

TEST(Recursion, FixBuildsSelfReferentialGrammar) {
  // nested := '(' nested ')' | 'x', counting the depth.
  auto nested = fix<int>([](const Parser<int>& self) {
    // An x has depth 0 and each surrounding pair of parentheses adds one, so "(((x)))" gives 3.
    return parserPlus(between(ch(U'('), ch(U')'), fmap([](int d) { return d + 1; }, self)), replaceWith(0, ch(U'x')));
  });
  EXPECT_EQ(parse(nested, "", U"(((x)))").right(), 3);
  EXPECT_TRUE(parse(nested, "", U"((x)").isLeft());
  // A grammar that refers to itself could keep itself alive through a cycle of shared pointers.
  // The weak pointer detects this: it must expire once g leaves its scope.
  std::weak_ptr<const detail::Node<In, Unit, int>> probe;
  {
    auto g =
        fix<int>([](const Parser<int>& self) { return parserPlus(apRight(ch(U'('), self), replaceWith(0, ch(U'x'))); });
    probe = g.nodePtr();
  }
  EXPECT_TRUE(probe.expired());
}

TEST(Concurrency, OneParserRunFromSeveralThreads) {
  auto p = sepBy(many1(digit()), ch(U','));
  std::u32string input;
  // The 2000 groups and the final 7 make the 2001 items expected from each thread.
  for (int i = 0; i < 2000; ++i) input += U"12,";
  input += U"7";
  std::vector<std::thread> ts;
  std::vector<std::size_t> sizes(4);
  // p and input are shared by reference and only read. t is captured by value because the loop
  // goes on changing it, and each thread writes only its own element of a vector that is already
  // at full size, so no lock is needed.
  for (int t = 0; t < 4; ++t) ts.emplace_back([&, t] { sizes[t] = parse(p, "", input).right().size(); });
  // The sizes may be read only after all threads have been joined.
  for (auto& t : ts) t.join();
  for (auto s : sizes) EXPECT_EQ(s, 2001u);
}
