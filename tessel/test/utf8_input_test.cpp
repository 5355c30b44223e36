// Running parsers over code points on UTF-8 input: decoded once, positions in code points,
// ill-formed bytes read as U+FFFD.
#include <gtest/gtest.h>

#include <sstream>

#include "support.hpp"

using namespace tessel_test;

namespace {
std::string outcome(const Either<ParseError, std::u32string>& r) {
  return r.isRight() ? "ok " + u8(r.right()) : at(r.left()) + " " + msgs(r.left());
}
}  // namespace

TEST(Utf8Input, DecodesOnceAndCountsCodePoints) {
  // Reads everything up to a 'b', then wants a 'c': the failure's column counts code points.
  const Parser<std::u32string> upToB = apLeft(many(noneOf(U"b")), char_(U'c'));
  const Parser<std::u32string> all = apLeft(many(anyChar()), eof());
  struct Case {
    const char* name;
    const Parser<std::u32string>* p;
    std::string input;
    std::string want;
  } cases[] = {
      {"ascii", &all, "abc", "ok abc"},
      {"two, three and four bytes", &all, "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E",
       "ok a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"},
      {"column after multi-byte characters", &upToB,
       "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"
       "b",
       "1:4 S:\"b\"|E:\"c\"|S:\"b\""},
      {"line and column after a line break", &upToB,
       "\xC3\xA9\n\xE2\x82\xAC\xE2\x82\xAC"
       "b",
       "2:3 S:\"b\"|E:\"c\"|S:\"b\""},
      {"end of input after multi-byte characters", &upToB, "\xC3\xA9\xC3\xA9", "1:3 S:|E:\"c\"|S:"},
      // Each maximal ill-formed subpart is one U+FFFD: a stray continuation byte, a cut
      // three-byte sequence, an overlong lead and its continuation, a surrogate's bytes.
      {"stray continuation", &all, "a\x80z", "ok a\xEF\xBF\xBDz"},
      {"cut sequence", &all, "a\xE2\x82z", "ok a\xEF\xBF\xBDz"},
      {"overlong", &all, "\xC0\xAFz", "ok \xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"surrogate", &all, "\xED\xA0\x80z", "ok \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
      // Long ASCII runs read in blocks, broken by a character or a bad byte at any offset.
      {"blocks and breaks", &all,
       std::string(37, 'a') + "\xC3\xA9" + std::string(20, 'b') + "\x80" + std::string(15, 'c'),
       "ok " + std::string(37, 'a') + "\xC3\xA9" + std::string(20, 'b') + "\xEF\xBF\xBD" + std::string(15, 'c')},
      {"column after replaced bytes", &upToB,
       "\xE2\x82\xF0\x9D"
       "b",
       "1:3 S:\"b\"|E:\"c\"|S:\"b\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(parse(*c.p, "", c.input)), c.want) << c.name;
    // The same text as code points gives the same outcome.
    EXPECT_EQ(outcome(parse(*c.p, "", std::u32string_view(base::fromUtf8(c.input)))), c.want) << c.name;
  }
}

TEST(Utf8Input, RunFunctionsAndParseTestTakeUtf8) {
  const Parser<std::u32string> word = many1(letter());
  const std::string utf8 = "\xC3\xA9t\xC3\xA9 1";
  EXPECT_EQ(u8(parse(word, "src", utf8).right()), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(u8(parse(word, "src", std::string_view(utf8)).right()), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(u8(parse(word, "src", "\xC3\xA9!").right()), "\xC3\xA9");
  // Code-point arguments still take the code-point overloads.
  EXPECT_EQ(parse(word, "", U"ab").right(), U"ab");
  EXPECT_EQ(parse(word, "", std::u32string(U"ab")).right(), U"ab");

  // The source name and the error render as they do for code-point input.
  EXPECT_EQ(show(parse(apRight(word, char_(U'!')), "f\xC3\xA9", utf8).left()),
            show(parse(apRight(word, char_(U'!')), U"f\u00e9", U"\u00e9t\u00e9 1").left()));

  const auto counted =
      apRight(modifyState<In, int>([](int x) { return x + 1; }), apLeft(getState<In, int>(), many1(letter<In, int>())));
  EXPECT_EQ(runP(counted, 41, "", "\xC3\xA9").right(), 42);
  EXPECT_EQ(runParser(counted, 1, "", utf8).right(), 2);
  EXPECT_EQ(runPT(counted, 2, "", std::string_view(utf8)).right(), 3);
  EXPECT_EQ(runParserT(counted, 3, "", "x").right(), 4);

  std::ostringstream utf8Out, wideOut;
  for (const char* in : {"\xC3\xA9t\xC3\xA9 1", "1\xC3\xA9", "\xE2\x82"}) {
    parseTest(word, in, utf8Out);
    parseTest(word, std::u32string_view(base::fromUtf8(in)), wideOut);
  }
  EXPECT_EQ(utf8Out.str(), wideOut.str());
}

// Runs one after another and a run inside a run each read their own input.
TEST(Utf8Input, RunsInSequenceAndNestedReadTheirOwnInput) {
  const Parser<std::u32string> all = apLeft(many(anyChar()), eof());
  for (const std::string& in : {std::string(5000, 'a'), std::string("b\xC3\xA9"),
                                std::string(300, 'c') + "\xE2\x82\xAC", std::string(), std::string(9000, 'd')})
    EXPECT_EQ(u8(parse(all, "", in).right()), in.empty() ? "" : in);

  // Each word of the outer input is parsed again, as UTF-8, by an inner run.
  const Parser<std::u32string> word = many1(letter());
  const auto inner = fmap(
      [&](std::u32string&& w) {
        const std::string again = base::toUtf8(w) + "\xC3\xA9" + std::string(64, 'z');
        return u8(parse(all, "", again).right());
      },
      word);
  const auto outer = apLeft(sepBy(inner, char_(U' ')), eof());
  const auto r = parse(outer, "",
                       "ab \xC3\xBC"
                       "c xyz");
  ASSERT_TRUE(r.isRight());
  const std::string tail = "\xC3\xA9" + std::string(64, 'z');
  EXPECT_EQ(r.right(), (std::vector<std::string>{"ab" + tail,
                                                 "\xC3\xBC"
                                                 "c" +
                                                     tail,
                                                 "xyz" + tail}));
}

// Two- and three-byte forms are decoded in place, the others by the decoder: at every offset
// around the sixteen-byte blocks and at the very end, each form reads as the lenient decoder
// reads it, the ill-formed ones and those cut by the end among them.
TEST(Utf8Input, InPlaceFormsReadAsTheDecoderReadsThem) {
  const Parser<std::u32string> all = apLeft(many(anyChar()), eof());
  const char* forms[] = {
      "\xC2\x80",     "\xDF\xBF",     "\xC3\xA9",         "\xC1\xBF",         "\xC2",         "\xC2z",
      "\xC2\xC3\xA9", "\xE0\xA0\x80", "\xE0\x9F\xBF",     "\xE1\x80\x80",     "\xEC\xBF\xBF", "\xED\x9F\xBF",
      "\xED\xA0\x80", "\xED\xBF\xBF", "\xEE\x80\x80",     "\xEF\xBF\xBF",     "\xE2\x82",     "\xE2\x82z",
      "\xE2z\xAC",    "\xE2\x82\xC3", "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80", "\x80\xBF",     "\xFF"};
  for (const char* form : forms)
    for (std::size_t pad = 0; pad <= 18; ++pad) {
      const std::string in = std::string(pad, 'a') + form;
      const std::string tail = in + "b";
      for (const std::string& s : {in, tail, tail + std::string(17, 'c')}) {
        const auto r = parse(all, "", s);
        ASSERT_TRUE(r.isRight()) << s;
        EXPECT_EQ(r.right(), base::fromUtf8(s)) << "form at " << pad << " in " << s.size() << " bytes";
      }
    }
}
