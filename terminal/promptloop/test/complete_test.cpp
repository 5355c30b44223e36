/*
 * Tests completion by calling completion actions directly, without a terminal. An action takes the
 * text left of the cursor reversed and the text right of it as it stands; it returns the left text
 * to keep, again reversed, together with the candidates. The helpers at and atEnd build that input
 * from an ordinary line, and tag makes actions that can be told apart when a matcher chooses
 * between them. The file tests run against a real temporary directory.
 */
#include "promptloop/complete.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

using namespace promptloop;

// The input a line library gives for a cursor at `cursor` bytes into `text` (ASCII texts).
CompletionResult at(const CompletionAction& a, const std::string& text, std::size_t cursor) {
  // The reversal goes byte by byte, which would split longer characters. Cursor 2 in "abc def"
  // gives "ba" and "c def".
  std::string left = text.substr(0, cursor);
  return a(std::string(left.rbegin(), left.rend()), text.substr(cursor));
}
CompletionResult atEnd(const CompletionAction& a, const std::string& text) { return at(a, text, text.size()); }

std::vector<std::string> replacements(const CompletionResult& r) {
  std::vector<std::string> out;
  for (const Completion& c : r.second) out.push_back(c.replacement);
  return out;
}

// An action that says which it is, so a test sees which one a matcher chose.
CompletionAction tag(const std::string& name) {
  // Hands the left text back unchanged. The name is captured by value because the action outlives
  // this call.
  return [name](const std::string& l, const std::string&) {
    return CompletionResult{l, {Completion{name, name, true}}};
  };
}

TEST(Complete, ListWordCompleter) {
  const std::vector<std::string> names = {"load", "list", "quit"};
  // Candidates keep the order of the list; a word longer than a name does not match it.
  EXPECT_EQ(listWordCompleter(names, "l"), (std::vector<std::string>{"load", "list"}));
  EXPECT_EQ(listWordCompleter(names, ""), names);
  EXPECT_EQ(listWordCompleter(names, "loads"), std::vector<std::string>{});
}

TEST(Complete, WordBoundaries) {
  std::vector<std::pair<std::string, std::string>> seen;
  // Records how the line was split and offers no candidates, so the cases below test the splitting
  // alone.
  const CompletionAction a = completerFor(Cursor([&](const std::string& before, const std::string& word) {
    seen.emplace_back(before, word);
    return std::vector<Completion>{};
  }));
  struct Case {
    std::string line;
    // keptReversed is before spelled backwards: the part of the line that stays when the word is
    // replaced.
    std::string before, word, keptReversed;
  };
  const std::vector<Case> cases = {
      {"(foo", "(", "foo", "("},
      {"a b", "a ", "b", " a"},
      {"x[y]z", "x[y]", "z", "]y[x"},
      {"a\tb", "a\t", "b", "\ta"},
      {"", "", "", ""},
      {"ab ", "ab ", "", " ba"},
      {"a\\ b", "", "a b", ""},
      {"x a\\(b", "x ", "a(b", " x"},
      {"a\\\\ b", "a\\\\ ", "b", " \\\\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    seen.clear();
    CompletionResult r = atEnd(a, c.line);
    // Ends the test if the callback did not run exactly once, since seen[0] is read next.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, c.before);
    EXPECT_EQ(seen[0].second, c.word);
    EXPECT_EQ(r.first, c.keptReversed);
  }
  // The word ends at the cursor: text right of it is not part of it.
  seen.clear();
  at(a, "abc def", 2);
  EXPECT_EQ(seen.at(0).second, "ab");
}

TEST(Complete, WordStyles) {
  // Offers the entries that start with the word; "a b" is there for the escaping check below.
  const WordFn f = [](const std::string& w) {
    std::vector<std::string> out;
    for (std::string c : {"load", "list", "a b"})
      if (c.rfind(w, 0) == 0) out.push_back(c);
    return out;
  };
  const CompletionResult w = atEnd(completerFor(Word(f)), "x l");
  EXPECT_EQ(w.first, " x");
  EXPECT_EQ(w.second, (std::vector<Completion>{{"load", "load", true}, {"list", "list", true}}));
  const CompletionResult w0 = atEnd(completerFor(Word0(f)), "l");
  // The same candidates as with Word, but with the last field false instead of true.
  EXPECT_EQ(w0.second, (std::vector<Completion>{{"load", "load", false}, {"list", "list", false}}));
  // Break characters in a candidate come back escaped, its display as it is.
  const CompletionResult esc = atEnd(wordCompleter(f), "a");
  EXPECT_EQ(esc.second, (std::vector<Completion>{{"a\\ b", "a b", true}}));
  EXPECT_EQ(replacements(atEnd(listCompleter({"load", "list", "quit"}), "q")), std::vector<std::string>{"quit"});
  EXPECT_EQ(_simpleComplete(f, "li"), (std::vector<Completion>{{"list", "list", true}}));
  // Non-ASCII text before the word stays whole when reversed back.
  std::string before;
  completerFor(Cursor([&](const std::string& b, const std::string&) {
    before = b;
    return std::vector<Completion>{};
  }))("x \xa9\xc3", "");  // "é x" reversed by character
  EXPECT_EQ(before, "\xc3\xa9 ");
}

TEST(Complete, PrefixMatching) {
  // Both keys fit a line such as ":load x", and ":load" has to win; ":loa" is too short for it and
  // falls to ":".
  const CompleterStyle style = Prefix(tag("default"), {{":load", tag("load")}, {":", tag("colon")}});
  const CompletionAction a = completerFor(style);
  struct Case {
    std::string line;
    std::size_t cursor;
    std::string chosen;
  };
  // In "d:loa" with the cursor at 1, the right text ":loa" and the left text "d" join to ":load",
  // so that key matches although the line does not begin with it.
  const std::vector<Case> cases = {
      {":load x", 7, "load"},
      {":quit", 5, "colon"},
      {"", 0, "default"},
      {":loa", 4, "colon"},
      {"load", 4, "default"},
      // The match text is the right text followed by the left text.
      {":load", 0, "load"},
      {"x", 0, "default"},
      {"d:loa", 1, "load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(replacements(at(a, c.line, c.cursor)), std::vector<std::string>{c.chosen});
  }
  // An empty line uses the default also when a key is empty; a key equal to the line matches.
  EXPECT_EQ(replacements(atEnd(runMatcher({{"", tag("empty")}}, tag("default")), "")),
            std::vector<std::string>{"default"});
  EXPECT_EQ(replacements(atEnd(runMatcher({{"abc", tag("k")}}, tag("default")), "abc")), std::vector<std::string>{"k"});
  // The chosen action sees the whole unchanged input.
  CompletionResult r = completeMatcher(tag("d"), ":load x", {{":load", tag("k")}})("x daol:", "");
  EXPECT_EQ(r.first, "x daol:");
  // The text to match is passed separately from the action's input, which is empty here. With no
  // keys at all the default runs.
  EXPECT_EQ(replacements(completeMatcher(tag("d"), ":load", {})("", "")), std::vector<std::string>{"d"});
}

TEST(Complete, CombineAndCustom) {
  // Counts the runs of the second completer: Combine may call it only when the first one offers
  // nothing.
  int secondRuns = 0;
  const CompletionAction counting = [&](const std::string& l, const std::string&) {
    ++secondRuns;
    return CompletionResult{l, {Completion{"second", "second", true}}};
  };
  const CompleterStyle none = Word([](const std::string&) { return std::vector<std::string>{}; });
  const CompleterStyle some = Word([](const std::string&) { return std::vector<std::string>{"first"}; });
  EXPECT_EQ(replacements(atEnd(completerFor(Combine(none, Custom(counting))), "x")),
            std::vector<std::string>{"second"});
  EXPECT_EQ(secondRuns, 1);
  EXPECT_EQ(replacements(atEnd(completerFor(Combine(some, Custom(counting))), "x")), std::vector<std::string>{"first"});
  // Still 1, because the first completer had a candidate.
  EXPECT_EQ(secondRuns, 1);
  EXPECT_EQ(completerFor(Custom(tag("c")))("", "").second.at(0).replacement, "c");
  // Empty functions complete nothing instead of failing.
  EXPECT_TRUE(atEnd(completerFor(Prefix(CompletionAction{}, {})), "x").second.empty());
  EXPECT_TRUE(atEnd(completerFor(Word(WordFn{})), "x").second.empty());
}

TEST(Complete, TrimComplete) {
  // Only the replacement is shortened; the display text stays whole. A prefix longer than the
  // replacement leaves it empty, and a two-byte character in the prefix takes both its bytes away.
  EXPECT_EQ(trimComplete(":", {":load", ":load", true}), (Completion{"load", ":load", true}));
  EXPECT_EQ(trimComplete("", {"abc", "d", false}), (Completion{"abc", "d", false}));
  EXPECT_EQ(trimComplete("abcdef", {"abc", "d", true}), (Completion{"", "d", true}));
  EXPECT_EQ(trimComplete("\xc3\xa9", {"\xc3\xa9x", "e", true}), (Completion{"x", "e", true}));
}

// Gives each test its own directory with two files that share a prefix, a hidden file and a
// subdirectory with a blank in its name.
class FileCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/promptloop-files-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Has to exist before the loop below creates a file in it; an ofstream that fails to open
    // reports nothing by itself.
    ASSERT_EQ(mkdir((dir_ + "/sub dir").c_str(), 0700), 0);
    for (const char* f : {"/alpha.txt", "/alpine", "/.hidden", "/sub dir/inner"}) std::ofstream(dir_ + f) << "x";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

TEST_F(FileCompletion, ListsTheWordsDirectory) {
  const CompletionAction a = completerFor(File());
  const std::string d = dir_ + "/";
  const CompletionResult r = atEnd(a, "cat " + d + "al");
  EXPECT_EQ(r.first, " tac");
  // The replacement carries the whole path, since it stands in for the whole word, while the
  // display is the entry's name alone.
  EXPECT_EQ(r.second, (std::vector<Completion>{{d + "alpha.txt", "alpha.txt", true}, {d + "alpine", "alpine", true}}));
  // Directories stay unfinished and end in a slash; blanks in names are escaped.
  EXPECT_EQ(atEnd(a, d + "s").second, (std::vector<Completion>{{d + "sub\\ dir/", "sub dir/", false}}));
  // The typed word is unescaped to find the directory on disk, and the result is escaped again.
  EXPECT_EQ(replacements(atEnd(a, d + "sub\\ dir/i")), std::vector<std::string>{d + "sub\\ dir/inner"});
  // Hidden entries only when asked for.
  EXPECT_EQ(atEnd(a, d).second.size(), 3u);
  EXPECT_EQ(replacements(atEnd(fileCompleter(), d + ".h")), std::vector<std::string>{d + ".hidden"});
  EXPECT_TRUE(atEnd(a, d + "nothing/x").second.empty());
}

}  // namespace
