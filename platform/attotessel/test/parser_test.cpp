/*
 * Tests the parser engine by running small parsers over input given whole or in chunks and
 * comparing the outcome as text. Most checks go through describe, which renders a result as one
 * line, and runChunks, which parses the first chunk, feeds the others in order and then feeds an
 * empty chunk to end the input. Further tests call parseOnly for input that is complete from the
 * start, or runParser with hand-written continuations to see position and flag. The last ones
 * cover deep recursion, deep failure and the lifetime of slices taken from the input.
 */
#include "attotessel/parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace attotessel;
using BS = base::ByteString;
using P = Parser<BS, std::string>;

namespace {

BS bs(std::string_view s) { return BS(s); }
P str(std::string_view s) {
  return fmap([](const BS& b) { return std::string(b.view()); }, string(bs(s)));
}
// Needs at least one digit, and at the end of a chunk it asks for more, since the run may go on in
// the next one.
P digits() {
  return fmap([](const BS& b) { return std::string(b.view()); },
              takeWhile1<BS>([](base::Word8 c) { return c >= '0' && c <= '9'; }));
}

// One line for any result: "Done value|rest", "Fail ctx>ctx:message|rest" or "Partial".
template <class In, class T, class Show>
std::string describe(const IResult<In, T>& r, Show show) {
  if (std::holds_alternative<Partial<In, T>>(r)) return "Partial";
  // The value is lazy, so it is forced before it is shown.
  if (auto* d = std::get_if<Done<In, T>>(&r))
    return "Done " + show(d->result.force()) + "|" + std::string(InputTraits<In>::bytes(d->rest));
  const auto& f = std::get<Fail<In, T>>(r);
  std::string ctx;
  // Each label is followed by its own separator, giving outer>inner>:string for two labels and
  // just :string for none.
  for (const auto& c : f.contexts) ctx += c + ">";
  return "Fail " + ctx + ":" + f.message + "|" + std::string(InputTraits<In>::bytes(f.rest));
}
std::string id(const std::string& s) { return s; }

// Runs p over the chunks, then ends the input.
std::string runChunks(const P& p, const std::vector<std::string>& chunks) {
  // The first chunk starts the parse and the others are fed to its result, so a single chunk skips
  // the loop and is followed only by the end of input.
  auto r = parse(p, bs(chunks.empty() ? "" : chunks[0]));
  for (std::size_t i = 1; i < chunks.size(); ++i) r = feed(std::move(r), bs(chunks[i]));
  return describe(feed(std::move(r), BS()), id);
}

}  // namespace

TEST(Parse, PrimitivesAndCombinatorsAsOneChunkAndSplit) {
  struct Case {
    const char* name;
    P p;
    std::string input;
    std::string expected;
  };
  auto ab = apRight(str("a"), str("b"));
  // A failure shows the input from where the failing parser stood: in the label case a is consumed
  // and only c is left. An alternative starts again from its own beginning, so its second branch
  // sees the input that the first one consumed.
  const Case cases[] = {
      {"pure consumes nothing", pure<BS>(std::string("x")), "abc", "Done x|abc"},
      {"string matches", str("ab"), "abc", "Done ab|c"},
      {"string mismatch keeps input", str("ab"), "ax", "Fail :string|ax"},
      {"string at end", str("ab"), "a", "Fail :not enough input|a"},
      {"takeWhile1 longest run", digits(), "123x", "Done 123|x"},
      {"takeWhile1 needs one", digits(), "x", "Fail :takeWhile1|x"},
      {"takeWhile1 to end", digits(), "42", "Done 42|"},
      {"satisfy",
       fmap([](base::Word8 c) { return std::string(1, char(c)); }, satisfy<BS>([](base::Word8 c) { return c == 'q'; })),
       "qr", "Done q|r"},
      {"sequencing", ab, "abc", "Done b|c"},
      {"apLeft keeps left", apLeft(str("a"), str("b")), "ab", "Done a|"},
      {"alt backtracks after consuming", alt(apRight(str("a"), str("x")), str("ab")), "ab", "Done ab|"},
      {"alt second fails too: its failure", alt(str("x"), str("y")), "z", "Fail :string|z"},
      {"choice takes first success", choice<BS, std::string>({str("b"), str("a"), str("ab")}), "ab", "Done a|b"},
      {"empty choice fails at once", choice<BS, std::string>({}), "ab", "Fail :empty|ab"},
      {"lookAhead gives input back", lookAhead(str("ab")), "abc", "Done ab|abc"},
      {"lookAhead failure stays", lookAhead(str("x")), "abc", "Fail :string|abc"},
      {"endOfInput at end", replaceWith(std::string("end"), apRight(str("a"), endOfInput<BS>())), "a", "Done end|"},
      {"endOfInput before end", replaceWith(std::string("end"), endOfInput<BS>()), "a", "Fail :endOfInput|a"},
      {"labels outermost first", label(label(apRight(str("a"), str("b")), "inner"), "outer"), "ac",
       "Fail outer>inner>:string|c"},
      {"bind", attotessel::bind(digits(), [](const std::string& d) { return apRight(str(","), str(d)); }), "12,12",
       "Done 12|"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runChunks(c.p, {c.input}), c.expected) << c.name;
    // Every split of the input into two chunks gives the same outcome; a failure that needs no
    // more input comes before the second chunk, so its unconsumed input may be shorter.
    auto head = [](const std::string& s) { return s.rfind("Fail", 0) == 0 ? s.substr(0, s.find('|')) : s; };
    // Both ends are included, so one of the two chunks may be empty. With lookAhead of x on abc
    // split after one byte, the failure comes on a alone and leaves a instead of abc, which is why
    // head cuts a failure at the bar.
    for (std::size_t i = 0; i <= c.input.size(); ++i)
      EXPECT_EQ(head(runChunks(c.p, {c.input.substr(0, i), c.input.substr(i)})), head(c.expected))
          << c.name << " split " << i;
  }
}

TEST(Parse, AsksForMoreOnlyWhenTheInputMayGoOn) {
  EXPECT_EQ(describe(parse(digits(), bs("12")), id), "Partial");
  EXPECT_EQ(describe(parse(str("abc"), bs("ab")), id), "Partial");
  // The second byte already differs, so the parser fails without waiting for a third.
  EXPECT_EQ(describe(parse(str("abc"), bs("ax")), id), "Fail :string|ax");
  auto r = feed(parse(digits(), bs("12")), bs("3;"));
  EXPECT_EQ(describe(r, id), "Done 123|;");
  // A finished parse keeps later chunks as unconsumed input; a failure ignores them.
  EXPECT_EQ(describe(feed(r, bs("x")), id), "Done 123|;x");
  EXPECT_EQ(describe(feed(parse(str("a"), bs("b")), bs("x")), id), "Fail :string|b");
}

TEST(Parse, ARunGoesOnAcrossManyChunks) {
  // A thousand single digits and the one before the semicolon make the 1001 expected below.
  std::vector<std::string> chunks(1000, "7");
  chunks.push_back("7;");
  EXPECT_EQ(runChunks(digits(), chunks), "Done " + std::string(1001, '7') + "|;");
  // Given back by an alternative and scanned again from the same place, the run is the same.
  auto twice = alt(apRight(digits(), str("!")), digits());
  // The first branch fails only at the semicolon, in the third chunk, so going back needs the
  // bytes of all the chunks before it.
  EXPECT_EQ(runChunks(twice, {"12", "34", "5;"}), "Done 12345|;");
}

TEST(Parse, APartialCanBeContinuedMoreThanOnce) {
  const auto r = parse(alt(str("abc"), str("abd")), bs("ab"));
  EXPECT_EQ(describe(feed(r, bs("c")), id), "Done abc|");
  EXPECT_EQ(describe(feed(r, bs("d")), id), "Done abd|");
  // Both branches fail here, and the input left is abe: the state still holds ab and nothing of
  // the c and d fed above.
  EXPECT_EQ(describe(feed(r, bs("e")), id), "Fail :string|abe");
}

TEST(ParseOnly, WholeInputAndFailureText) {
  // Unconsumed input is no error for parseOnly; the a is dropped.
  EXPECT_EQ(parseOnly(digits(), bs("12a")).right(), "12");
  EXPECT_EQ(parseOnly(label(digits(), "number"), bs("a")).left(), "number: takeWhile1");
  EXPECT_EQ(parseOnly(digits(), bs("")).left(), "takeWhile1");
  // The input counts as complete, so a prefix of the wanted string is a failure and not a Partial.
  EXPECT_EQ(parseOnly(str("ab"), bs("a")).left(), "not enough input");
}

TEST(RunParser, ContinuationsSeeInputPositionAndFlag) {
  using R = IResult<BS, std::string>;
  // The continuation receives the whole buffer with an offset into it, not the remaining bytes.
  // Returning in as the rest makes the buffer visible, and the suffix shows the offset and the
  // flag.
  auto ks = [](const BS& in, std::size_t pos, More more, const base::Lazy<std::string>& v) {
    return R(Done<BS, std::string>{in, base::Lazy<std::string>::ready(v.force() + "@" + std::to_string(pos) +
                                                                      (more == More::Complete ? "C" : "I"))});
  };
  auto kf = [](const BS& in, std::size_t pos, More, const std::vector<std::string>&, const std::string& m) {
    return R(Fail<BS, std::string>{in, {}, m + "@" + std::to_string(pos)});
  };
  // Starting at offset 1 skips the a; matching b moves the position to 2, while the failing parser
  // below stays at 1.
  EXPECT_EQ(describe(runParser<BS, std::string, std::string>(str("b"), bs("abc"), 1, More::Complete, kf, ks), id),
            "Done b@2C|abc");
  EXPECT_EQ(describe(runParser<BS, std::string, std::string>(str("x"), bs("abc"), 1, More::Complete, kf, ks), id),
            "Fail :string@1|abc");
  // Offset 4 lies beyond the three bytes of input. The extra parentheses keep the commas between
  // the template arguments from splitting the macro's argument.
  EXPECT_THROW((runParser<BS, std::string, std::string>(str("b"), bs("abc"), 4, More::Complete, kf, ks)),
               base::ErrorCall);
  auto partial = runParser<BS, std::string, std::string>(digits(), bs("a1"), 1, More::Incomplete, kf, ks);
  EXPECT_EQ(describe(feed(partial, bs("2")), id), "Partial");
  // The fed byte is appended to a1, so the run 12 ends at offset 3, and the empty chunk has turned
  // the flag from Incomplete to Complete.
  EXPECT_EQ(describe(feed(feed(partial, bs("2")), BS()), id), "Done 12@3C|a12");
}

TEST(Parse, TextUnitsAreCodePoints) {
  using T = base::Text;
  // The predicate gets a whole code point, so letters that take two bytes in UTF-8 are never
  // split.
  auto notSpace = takeWhile1<T>([](char32_t c) { return c != U' '; });
  auto r = parse(notSpace, T("żółw jest"));
  auto d = std::get<Done<T, T>>(r);
  EXPECT_EQ(d.result.force().toUtf8(), "żółw");
  EXPECT_EQ(d.rest.toUtf8(), " jest");
  auto one = parseOnly(satisfy<T>([](char32_t c) { return c == U'ż'; }), T("żx"));
  EXPECT_EQ(one.right(), U'ż');
  // A code point in the next chunk continues the run.
  auto s = feed(feed(parse(notSpace, T("ż")), T("ó ")), T());
  using DT = Done<T, T>;
  // The alias hides the comma in Done<T, T>, which the macro would take as separating two
  // arguments.
  EXPECT_EQ(std::get<DT>(s).result.force().toUtf8(), "żó");
}

TEST(Parse, DeepRecursionRunsInConstantStack) {
  // A parser that calls itself once per byte: the engine's own stack grows, the C++ stack does not.
  auto holder = std::make_shared<P>(pure<BS>(std::string()));
  // The parser refers to itself, and a shared pointer captured inside it would form a cycle that
  // is never freed. The weak one is dereferenced unchecked, so holder must stay alive for as long
  // as the parser runs.
  std::weak_ptr<P> self = holder;
  *holder = alt(attotessel::bind(str("a"), [self](const std::string&) { return *self.lock(); }),
                pure<BS>(std::string("end")));
  // Each a enters the parser once more; at the end of input str fails and the innermost
  // alternative yields end.
  const std::string input(50000, 'a');
  EXPECT_EQ(parseOnly(*holder, bs(input)).right(), "end");
  EXPECT_EQ(runChunks(*holder, {input.substr(0, 4096), input.substr(4096)}), "Done end|");
  // All 50000 of these fail on the first byte, so choice has to get through them before the last
  // one matches.
  std::vector<P> alternatives(50000, str("b"));
  alternatives.push_back(str("a"));
  EXPECT_EQ(parseOnly(choice(alternatives), bs(input)).right(), "a");
}

TEST(Parse, DeepLabelledFailureTakesOneStepPerLevel) {
  // Each level of nesting adds its label to the failure once, without moving the ones before it.
  auto holder = std::make_shared<P>(pure<BS>(std::string()));
  std::weak_ptr<P> self = holder;
  *holder = label(attotessel::bind(str("("), [self](const std::string&) { return *self.lock(); }), "level");
  // Every parenthesis opens one more level, and the level that then meets x fails as well, hence
  // depth + 1 labels.
  const std::size_t depth = 100000;
  const auto r = feed(parse(*holder, bs(std::string(depth, '(') + "x")), BS());
  const auto* f = std::get_if<Fail<BS, std::string>>(&r);
  // Ends the test here if the parse did not fail, before f is dereferenced.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->contexts.size(), depth + 1);
  EXPECT_EQ(f->contexts.front(), "level");
  EXPECT_EQ(f->message, "string");
}

TEST(Parse, MatchedInputOutlivesTheParseAndEachContinuationKeepsItsOwn) {
  // Values and unconsumed input share the bytes received; they stay whole once the input, the
  // parser and the results are gone, and continuations of one Partial never see each other's.
  auto run = takeWhile1<BS>([](base::Word8 c) { return c != ';'; });
  // Declared outside the block so that the slices outlive the chunks and results they were taken
  // from.
  std::vector<std::pair<BS, BS>> kept;  // value, rest
  std::vector<std::string> expected;
  {
    const struct {
      std::vector<std::string> chunks;
      const char* value;
      const char* rest;
    } cases[] = {
        {{"abc;d"}, "abc", ";d"}, {{"a", "bc", "d;e", "f"}, "abcd", ";ef"}, {{std::string(9000, 'x') + ";"}, "", ";"}};
    for (const auto& c : cases) {
      auto r = parse(run, bs(c.chunks[0]));
      // For the second case the run ends inside d;e with abcd, leaving ;e, and the later f is
      // added to that rest to give ;ef.
      for (std::size_t i = 1; i < c.chunks.size(); ++i) r = feed(std::move(r), bs(c.chunks[i]));
      const auto end = feed(std::move(r), BS());
      const auto& d = std::get<Done<BS, BS>>(end);
      kept.emplace_back(d.result.force(), d.rest);
      // An empty value in the table selects the long run of 9000 bytes.
      expected.push_back(std::string(*c.value ? c.value : std::string(9000, 'x')) + "|" + c.rest);
    }
    // Two chunks in: the continuations append to one buffer with room to spare.
    const auto partial = feed(parse(run, bs("pp")), bs("p"));
    // Each turn continues the same partial, which holds ppp: q;1 gives pppq with ;1 left, and s
    // gives ppps with nothing left. An append that wrote over shared bytes would show up in the
    // pairs kept earlier.
    for (const char* next : {"q;1", "r;2", "s"}) {
      const auto end = feed(feed(partial, bs(next)), BS());
      const auto& d = std::get<Done<BS, BS>>(end);
      kept.emplace_back(d.result.force(), d.rest);
      expected.push_back(std::string("ppp") + next[0] + "|" + (next[1] ? next + 1 : ""));
    }
  }
  // Compared only now, after the block has ended, so a slice that did not keep its bytes alive
  // would be read too late.
  for (std::size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(std::string(kept[i].first.view()) + "|" + std::string(kept[i].second.view()), expected[i]) << i;
  // A text's slice counts its code points.
  base::Text word;
  {
    auto w = parseOnly(takeWhile1<base::Text>([](char32_t c) { return c != U' '; }), base::Text("żółw jest"));
    word = w.right();
  }
  // Four code points, although their UTF-8 form takes seven bytes.
  EXPECT_EQ(word.length(), 4u);
  EXPECT_EQ(word.toUtf8(), "żółw");
}
