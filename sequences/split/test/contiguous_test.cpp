// Splitting input held in one piece: the same pieces as the lazy road, as views of the input.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "split/split.hpp"

namespace {

using base::LazyList;
using Cp = LazyList<char32_t>;
using Words = std::vector<std::string>;

std::u32string widen(std::string_view s) { return std::u32string(s.begin(), s.end()); }
Cp cpList(std::string_view s) {
  const std::u32string w = widen(s);
  return Cp::fromRange(w.begin(), w.end());
}
Words lazyWords(const LazyList<Cp>& ps) {
  Words out;
  for (const Cp& p : ps) {
    out.emplace_back();
    for (char32_t c : p) out.back().push_back(char(c));
  }
  return out;
}
Words spanWords(const std::vector<std::span<const char32_t>>& ps) {
  Words out;
  for (auto p : ps) {
    out.emplace_back();
    for (char32_t c : p) out.back().push_back(char(c));
  }
  return out;
}

// Every input of up to five characters over a small alphabet, under every policy and several
// kinds of delimiter: the core's ranges give the lazy engine's pieces.
TEST(SplitContiguous, EveryPolicyGivesTheLazyEnginesPieces) {
  std::vector<std::string> inputs = {""};
  for (std::size_t len = 1, from = 0; len <= 5; ++len) {
    const std::size_t to = inputs.size();
    for (std::size_t i = from; i < to; ++i)
      for (char c : std::string_view("a,;")) inputs.push_back(inputs[i] + c);
    from = to;
  }
  const std::vector<std::pair<const char*, split::Delimiter<char32_t>>> delimiters = {
      {"comma", split::onSublist(cpList(",")).delimiter},
      {"two commas", split::onSublist(cpList(",,")).delimiter},
      {"comma then semicolon", split::onSublist(cpList(",;")).delimiter},
      {"one of", split::oneOf(cpList(",;")).delimiter},
      {"nothing", split::onSublist(Cp()).delimiter},
  };
  using enum split::DelimPolicy;
  using enum split::CondensePolicy;
  using enum split::EndPolicy;
  for (const auto& [what, d] : delimiters)
    for (auto dp : {Drop, Keep, KeepLeft, KeepRight})
      for (auto cp : {Condense, DropBlankFields, KeepBlankFields})
        for (auto init : {DropBlank, KeepBlank})
          for (auto fin : {DropBlank, KeepBlank}) {
            const split::Splitter<char32_t> s{d, dp, cp, init, fin};
            for (const auto& in : inputs) {
              const std::u32string w = widen(in);
              ASSERT_EQ(spanWords(split::split(s, std::span<const char32_t>(w))),
                        lazyWords(split::split(s, cpList(in))))
                  << what << " " << split::policyName(dp) << " " << split::policyName(cp) << " "
                  << split::policyName(init) << " " << split::policyName(fin) << " \"" << in << "\"";
            }
          }
}

// UTF-8 is split by code point: each case against the lazy engine over the decoded text.
TEST(SplitContiguous, Utf8SplitsByCodePoint) {
  struct Case {
    const char* what;
    split::Splitter<char32_t> (*lazy)(const Cp&);
    split::Splitter<char32_t> (*utf8)(std::string_view);
    std::string delim, input;
  };
  const auto on = [](const Cp& d) { return split::dropDelims(split::onSublist(d)); };
  const auto onU = [](std::string_view d) { return split::dropDelims(split::onSublist(d)); };
  const auto any = [](const Cp& d) { return split::oneOf(d); };
  const auto anyU = [](std::string_view d) { return split::oneOf(d); };
  const auto starts = [](const Cp& d) { return split::startsWithOneOf(d); };
  const auto startsU = [](std::string_view d) { return split::startsWithOneOf(d); };
  const auto ends = [](const Cp& d) { return split::endsWith(d); };
  const auto endsU = [](std::string_view d) { return split::endsWith(d); };
  const std::vector<Case> cases = {
      {"multi-byte delimiter", on, onU, "→", "a→b→→c→"},
      {"delimiter of two characters", on, onU, "é€", "xé€yé€€zé"},
      {"ideographs", on, onU, "京", "東京都京"},
      {"one of non-ASCII", any, anyU, "é€", "aébc€d€"},
      {"one of with emoji", any, anyU, "😀,", "x😀y,z"},
      {"starts with", starts, startsU, "ÄÖ", "ÄpfelÖlÄ"},
      {"ends with", ends, endsU, "¶", "one¶two¶"},
      {"ill-formed text keeps its bytes", on, onU, ",", "a\xff,b\xe2\x82,"},
      {"nothing as the delimiter: every character", on, onU, "", "aé東"},
  };
  for (const auto& c : cases) {
    const std::u32string text = base::fromUtf8(c.input), delim = base::fromUtf8(c.delim);
    const Cp lazyIn = Cp::fromRange(text.begin(), text.end()), lazyDelim = Cp::fromRange(delim.begin(), delim.end());
    Words want;
    for (const Cp& p : split::split(c.lazy(lazyDelim), lazyIn)) want.push_back(split::toString(p));
    const std::vector<std::string_view> got = split::split(c.utf8(c.delim), c.input);
    Words gotDecoded;
    for (std::string_view v : got) {
      EXPECT_TRUE(v.data() >= c.input.data() && v.data() + v.size() <= c.input.data() + c.input.size()) << c.what;
      gotDecoded.push_back(base::toUtf8(base::fromUtf8(v)));
    }
    EXPECT_EQ(gotDecoded, want) << c.what;
  }
  // Ill-formed bytes stay in the pieces, which are views of the input.
  EXPECT_EQ(split::toStrings(split::splitOn(",", "a\xff,b\xe2\x82,")), (Words{"a\xff", "b\xe2\x82", ""}));
  // A delimiter never matches inside a character: the byte 0xA9 ends "é" but is no character.
  EXPECT_EQ(split::toStrings(split::splitOn("\xa9", "é")), (Words{"é"}));
  EXPECT_EQ(split::toStrings(split::splitOneOf("é", "e\xcc\x81-é")), (Words{"e\xcc\x81-", ""}));
  // An ill-formed part reads as U+FFFD, which a delimiter may name; other delimiters pass it by.
  EXPECT_EQ(split::toStrings(split::splitOn("\uFFFD",
                                            "a\xff"
                                            "b\uFFFDc")),
            (Words{"a", "b", "c"}));
  EXPECT_EQ(split::toStrings(split::splitOn("\xc3\xa9", "\xc3\xc3\xa9\xa9")), (Words{"\xc3", "\xa9"}));
  EXPECT_EQ(split::toStrings(split::splitOneOf(",", "\xe2\x82,\x80")), (Words{"\xe2\x82", "\x80"}));
}

TEST(SplitContiguous, Utf8ShortcutsAndStrings) {
  const std::string line = "key=välue;;x=1;";
  const auto fields = split::splitOn(";", line);
  EXPECT_EQ(split::toStrings(fields), (Words{"key=välue", "", "x=1", ""}));
  EXPECT_EQ(fields[0].data(), line.data());  // views, not copies
  EXPECT_EQ(split::toStrings(split::splitOneOf("=;", line)), (Words{"key", "välue", "", "x", "1", ""}));
  EXPECT_EQ(split::toStrings(split::endBy(";", line)), (Words{"key=välue", "", "x=1"}));
  EXPECT_EQ(split::toStrings(split::endByOneOf(";=", "a=b;")), (Words{"a", "b"}));
  const auto space = [](char32_t c) { return c == U' ' || c == U'\u3000'; };
  EXPECT_EQ(split::toStrings(split::wordsBy(space, "  東京\u3000大阪 x ")), (Words{"東京", "大阪", "x"}));
  EXPECT_EQ(split::toStrings(split::splitWhen(space, "a  b")), (Words{"a", "", "b"}));
  EXPECT_EQ(split::toStrings(split::linesBy([](char32_t c) { return c == U'\n'; }, "l1\n\nl3\n")),
            (Words{"l1", "", "l3"}));
  EXPECT_EQ(split::toStrings(split::split(split::startsWithOneOf("ACS"), "ACamelCaseString")),
            (Words{"A", "Camel", "Case", "String"}));
  EXPECT_EQ(split::toStrings(split::splitOn(",", "")), (Words{""}));
  // Code-point pieces as UTF-8, and UTF-8 as a lazy list to split.
  const auto lazy = split::splitOn(split::codePoints("→"), split::codePoints("a→ü→"));
  EXPECT_EQ(split::toStrings(lazy), (Words{"a", "ü", ""}));
  EXPECT_EQ(split::toString(Cp::of({U'x', char32_t(0xD800), U'é'})), "x\uFFFDé");
  EXPECT_EQ(split::codePoints("a\xff").toVector(), (std::vector<char32_t>{U'a', U'\uFFFD'}));
}

}  // namespace

namespace {

// The fields between leftmost, non-overlapping occurrences, found one at a time.
Words findLoop(std::string_view sub, std::string_view s) {
  Words out;
  for (std::size_t from = 0;;) {
    const std::size_t at = s.find(sub, from);
    out.emplace_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + sub.size();
  }
}

// Bytes are searched many positions at a time: inputs long enough for that, with delimiters
// straddling its blocks, candidates that overlap a match just found, delimiters longer than a
// block and than the input, and the end of the input inside a block.
TEST(SplitContiguous, LongInputsGiveTheFieldsOfAFindLoop) {
  std::uint64_t x = 7;
  const auto next = [&x] {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return x >> 33;
  };
  const std::string longDelim(70, 'a');
  const std::vector<std::string> delims = {",", "a", "aa", "ab", "aba", "a,a", ",,,", longDelim, longDelim + ","};
  for (const std::string& sub : delims)
    for (std::size_t n : {0, 1, 63, 64, 65, 127, 128, 129, 200, 1000}) {
      for (int round = 0; round < 4; ++round) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s.push_back(round == 0 ? 'a' : "aab,"[next() % (round == 1 ? 4 : 3)]);
        if (round == 3 && n > sub.size()) s.replace(next() % (n - sub.size()), sub.size(), sub);
        const Words want = findLoop(sub, s);
        Words spans;
        for (auto p : split::splitOn(std::span<const char>(sub), std::span<const char>(s)))
          spans.emplace_back(p.begin(), p.end());
        EXPECT_EQ(spans, want) << "'" << sub << "' in " << s;
        EXPECT_EQ(split::toStrings(split::splitOn(sub, s)), want) << "'" << sub << "' in " << s;
        Words ended = want;
        if (ended.back().empty()) ended.pop_back();
        EXPECT_EQ(split::toStrings(split::endBy(sub, s)), ended) << "'" << sub << "' in " << s;
      }
    }
}

}  // namespace
