// Renderers, word utilities, symbols and the tree form.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "base/exception.hpp"
#include "lineform/render/string.hpp"
#include "lineform/render/text.hpp"
#include "lineform/render/util/simple_doc_tree.hpp"
#include "lineform/symbols/ascii.hpp"
#include "lineform/symbols/unicode.hpp"
#include "lineform/util.hpp"
#include "test_util.hpp"

using namespace lineform;
using namespace lineform::render::text;
using namespace lineform::render::util::simple_doc_tree;
using lftest::end;
using lftest::errorOf;
using lftest::txt;

namespace {

using S = SimpleDocStream<int>;

// Feeds hand-built streams and laid-out documents to the renderers and checks the exact bytes that
// come out, including what has been written when a failure strikes midway. The word utilities are
// tested through `words`, `reflow` and `putDocW`, the last by swapping the buffer of std::cout.
// The tree tests turn a stream's matching annotation pushes and pops into nested regions with
// `treeForm`, then render or rewrite the result.
struct OutputCase {
  const char* name;
  S stream;
  const char* text;
};

TEST(TextRenderers, AgreeOnEveryStream) {
  const std::string deep = "\n" + std::string(130, ' ') + "x";
  // Negative indentation writes no spaces, and the length stored in SText matters to layout only:
  // 99 beside "ab" still prints two characters. A lone surrogate comes out as the three UTF-8
  // bytes of U+FFFD.
  for (const auto& c : std::vector<OutputCase>{{"empty", end(), ""},
                                               {"line 0", SLine(0, end()), "\n"},
                                               {"negative line", SLine(-4, end()), "\n"},
                                               {"line 3", SLine(3, SChar(U'x', end())), "\n   x"},
                                               {"line 130", SLine(130, SChar(U'x', end())), deep.c_str()},
                                               {"length ignored", SText(99, base::Text("ab"), end()), "ab"},
                                               {"annotations vanish", SAnnPush(1, SChar(U'a', SAnnPop(end()))), "a"},
                                               {"surrogate", SChar(char32_t(0xD800), end()), "\xEF\xBF\xBD"}}) {
    EXPECT_EQ(renderStrict(c.stream).toUtf8(), c.text) << c.name;
    EXPECT_EQ(renderLazy(c.stream).toUtf8(), c.text) << c.name;
    std::ostringstream os;
    renderIO(os, c.stream);
    EXPECT_EQ(os.str(), c.text) << c.name;
    EXPECT_EQ(base::Text(render::string::renderString(c.stream)).toUtf8(), c.text) << c.name;
  }
}

// Output of several MiB: texts, characters of several bytes and indentation cross every place
// where an output of that size may be cut internally.
TEST(TextRenderers, LargeOutputIsExactAcrossItsWholeLength) {
  const base::Text word("abcdefghij\u00e9\u4e2d");  // 10 + 2 + 3 bytes, 12 code points
  std::string expected;
  S s = end();
  // Built back to front: rows of words and wide characters, some long indentations.
  std::vector<std::pair<int, std::int64_t>> rows;  // words, then the indentation of the break
  // Rows hold 1 to 7 words and mostly indent by less than 50. Rows 2999, 5999 and 8999 indent by 3
  // << 20 plus k, more than 3 MiB of spaces each, so a single break alone can span several
  // internal pieces.
  for (int k = 0; k < 9000; ++k) rows.push_back({1 + k % 7, k % 3000 == 2999 ? (3 << 20) + k : k % 50});
  for (const auto& [words, indent] : rows) {
    for (int w = 0; w < words; ++w) expected += word.toUtf8();
    expected += "\U0001F600";
    expected += '\n';
    expected.append(static_cast<std::size_t>(indent), ' ');
  }
  // A stream is built from its end, so within a row the break goes on first and the words last.
  // The test `k-- > 0` compares before decrementing, which lets the unsigned index reach 0 without
  // wrapping in the body.
  for (std::size_t k = rows.size(); k-- > 0;) {
    s = SLine(rows[k].second, std::move(s));
    s = SChar(U'\U0001F600', std::move(s));
    for (int w = 0; w < rows[k].first; ++w) s = SText(12, word, std::move(s));
  }
  const base::Text out = renderStrict(s);
  EXPECT_EQ(out.lengthBytes(), expected.size());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of several MiB.
  EXPECT_TRUE(out.toUtf8() == expected);
  EXPECT_EQ(out.length(), base::Text(std::string_view(expected)).length());
}

TEST(TextRenderers, FailureAfterOutput) {
  const S s = SChar(U'a', SFail<int>());
  std::ostringstream os;
  EXPECT_EQ(errorOf([&] { renderIO(os, s); }), render::util::panic::panicUncaughtFailMessage());
  // The character ahead of the failure must already be in the stream when the exception leaves
  // renderIO.
  EXPECT_EQ(os.str(), "a");
  EXPECT_EQ(errorOf([&] { (void)renderStrict(s); }), render::util::panic::panicUncaughtFailMessage());
}

TEST(TextRenderers, CallbackFailureAfterOutputKeepsTheOutput) {
  // More than one chunk of output precedes the failure, so buffered output must be written too.
  Doc<> body = hcat(std::vector<Doc<>>(5000, txt("abcdefgh")));
  Doc<> d = Cat(body, Cat(hardline(), Column([](std::int64_t) -> Doc<> { throw std::runtime_error("late"); })));
  std::ostringstream os;
  EXPECT_THROW(renderIO(os, layoutPretty(defaultLayoutOptions(), d)), std::runtime_error);
  std::string expected;
  for (int k = 0; k < 5000; ++k) expected += "abcdefgh";
  // The words make 40000 bytes. The newline of the hardline is not among them: the callback after
  // it throws before the break is written.
  EXPECT_EQ(os.str(), expected);
}

TEST(TextRenderers, LazyRenderingWalksOnlyWhatIsRead) {
  // Each tail is a callback that makes the next cell on demand, so the list has no end and any
  // step that walked all of it would never return.
  struct Gen {
    static base::LazyList<Doc<>> from(int n) {
      return base::LazyList<Doc<>>::cons(txt("line"), [n] { return from(n + 1); });
    }
  };
  // An endless document: the first chunk is available without the rest.
  auto lazy = renderLazy(layoutPretty(defaultLayoutOptions(), vsep(Gen::from(0))));
  const auto& chunks = lazy.toChunks();
  std::size_t seen = 0;
  auto it = chunks;
  for (int k = 0; k < 3; ++k) {
    seen += it.head().lengthBytes();
    it = it.tail();
  }
  // Each line takes 5 bytes with its newline, so passing 1000 bytes in three chunks means that
  // chunks gather many lines instead of holding one element each.
  EXPECT_GT(seen, 1000u);
}

TEST(TextRenderers, HPutDocBreaksAtEighty) {
  std::vector<Doc<>> ws(20, txt("word"));
  std::ostringstream os;
  hPutDoc(os, sep(ws));
  // Twenty words and 19 spaces need 99 columns, over 80. `sep` then breaks at every separator
  // instead of filling lines, so the first newline follows the first word at offset 4.
  EXPECT_EQ(os.str().find('\n'), 4u);
}

TEST(Words, CutsAtExactlyTheWhiteSpaceSet) {
  auto count = [](const char* s) {
    std::size_t n = 0;
    for (const auto& d : util::words(base::Text(std::string_view(s)))) {
      (void)d;
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count(""), 0u);
  EXPECT_EQ(count(" \t\n "), 0u);
  EXPECT_EQ(count("  a  \tb  "), 2u);
  // The no-break space U+00A0 and the ideographic space U+3000 separate words, whereas U+0085 and
  // U+2028 below stay inside a word.
  EXPECT_EQ(count("a\u00a0b"), 2u);
  EXPECT_EQ(count("a\u3000b"), 2u);
  EXPECT_EQ(count("a\u0085b"), 1u);
  EXPECT_EQ(count("a\u2028b"), 1u);
  EXPECT_EQ(lftest::st(util::reflow(base::Text("one"))), "Text 3 \"one\"");
  EXPECT_EQ(lftest::st(util::reflow(base::Text("  "))), "Empty");
}

TEST(Words, ReflowFillsLines) {
  std::string text;
  for (int k = 0; k < 40; ++k) text += "x ";
  const std::string out = lftest::renderAt(util::reflow(base::Text(std::string_view(text))), lftest::apl(20));
  std::istringstream lines(out);
  std::string l;
  int n = 0;
  while (std::getline(lines, l)) {
    ++n;
    EXPECT_LE(l.size(), 20u);
    EXPECT_NE(l.back(), ' ');
  }
  // Ten words take 19 columns and an eleventh would make 21, so 40 words fill four lines. The
  // blank at the end of the input adds no word.
  EXPECT_EQ(n, 4);
}

/// Captures what a call writes on standard output.
template <class F>
std::string captureStdout(F f) {
  std::ostringstream buf;
  // std::cout must get its old buffer back on both paths, since `buf` dies with this function and
  // later output would go to a destroyed buffer.
  auto* old = std::cout.rdbuf(buf.rdbuf());
  try {
    f();
  } catch (...) {
    std::cout.rdbuf(old);
    throw;
  }
  std::cout.rdbuf(old);
  return buf.str();
}

TEST(Words, PutDocWPrintsAtTheWidthWithoutAnnotations) {
  Doc<> words = util::reflow(base::Text("alpha beta gamma delta epsilon zeta eta theta"));
  const std::string plain = captureStdout([&] { util::putDocW(12, words); });
  // "epsilon zeta" fits at exactly 12 columns, so the limit is inclusive; "alpha beta gamma" would
  // need 16.
  EXPECT_EQ(plain, "alpha beta\ngamma delta\nepsilon zeta\neta theta");
  Doc<int> annotated = Annotated(3, words);
  EXPECT_EQ(captureStdout([&] { util::putDocW(12, annotated); }), plain);
  EXPECT_EQ(captureStdout([&] { putDoc(words); }), "alpha beta gamma delta epsilon zeta eta theta");
}

TEST(Symbols, EncloseAndRender) {
  Doc<> abc = txt("abc");
  EXPECT_EQ(base::show(symbols::unicode::d9966quotes(abc)), "\u201eabc\u201c");
  EXPECT_EQ(base::show(symbols::unicode::dGuillemetsIn(abc)), "\u00bbabc\u00ab");
  EXPECT_EQ(base::show(symbols::ascii::parens(Doc<>())), "()");
  EXPECT_EQ(lftest::st(symbols::ascii::backslash()), "Char '\\\\'");
  // Repeated calls hand out one shared node, not equal copies.
  EXPECT_TRUE(symbols::ascii::backslash().sameNode(symbols::ascii::backslash()));
}

// Writes a tree as a compact string: E for empty, T with length and text, L with indentation, A
// with annotation and its single child in parentheses. Each item of a concatenation is followed by
// a comma, the last too, so two characters give "[x,y,]".
std::string treeShape(const SimpleDocTree<int>& t) {
  switch (t.kind()) {
    case TreeKind::STEmpty:
      return "E";
    case TreeKind::STChar:
      return std::string(1, static_cast<char>(t.charValue()));
    case TreeKind::STText:
      return "T" + std::to_string(t.textLength()) + t.textValue().toUtf8();
    case TreeKind::STLine:
      return "L" + std::to_string(t.indentation());
    case TreeKind::STAnn:
      return "A" + std::to_string(t.annotation()) + "(" + treeShape(t.children()[0]) + ")";
    case TreeKind::STConcat: {
      std::string s = "[";
      for (const auto& c : t.children()) s += treeShape(c) + ",";
      return s + "]";
    }
  }
  return "?";
}

struct TreeCase {
  const char* name;
  S stream;
  const char* tree;
};

TEST(TreeForm, Conversions) {
  for (const auto& c : std::vector<TreeCase>{
           {"empty", end(), "E"},
           {"one char", SChar(U'x', end()), "x"},
           {"two chars", SChar(U'x', SChar(U'y', end())), "[x,y,]"},
           {"length copied", SText(5, base::Text("abc"), end()), "T5abc"},
           {"empty region", SAnnPush(1, SAnnPop(end())), "A1(E)"},
           {"one-element region", SAnnPush(1, SChar(U'x', SAnnPop(end()))), "A1(x)"},
           {"mixed", SChar(U'x', SAnnPush(1, SChar(U'y', SLine(2, SAnnPop(end()))))), "[x,A1([y,L2,]),]"},
           {"nested", SAnnPush(1, SAnnPush(2, SChar(U'x', SAnnPop(SAnnPop(end()))))), "A1(A2(x))"}}) {
    EXPECT_EQ(treeShape(treeForm(c.stream)), c.tree) << c.name;
  }
  const std::string notConsumed(render::util::panic::panicInputNotFullyConsumedMessage());
  const std::string failed(render::util::panic::panicUncaughtFailMessage());
  // A pop without a push and a push without a pop both count as input left over. A stray pop stops
  // the conversion before it looks further, so the SFail behind it is not reported; an SFail that
  // is reached gives the other message.
  EXPECT_EQ(errorOf([] { (void)treeForm(SChar(U'x', SAnnPop(end()))); }), notConsumed);
  EXPECT_EQ(errorOf([] { (void)treeForm(SAnnPush(1, SChar(U'x', end()))); }), notConsumed);
  EXPECT_EQ(errorOf([] { (void)treeForm(SAnnPop(SFail<int>())); }), notConsumed);
  EXPECT_EQ(errorOf([] { (void)treeForm(SAnnPush(1, SFail<int>())); }), failed);
  EXPECT_EQ(errorOf([] { (void)treeForm(SChar(U'x', SFail<int>())); }), failed);
}

// With a million levels, one call frame per level would exhaust a usual stack in conversion,
// rendering or rewriting.
TEST(TreeForm, MillionNestedRegions) {
  Doc<int> d = txt("core");
  for (int k = 0; k < 1000000; ++k) d = Annotated(k % 7, d);
  auto tree = treeForm(layoutPretty(defaultLayoutOptions(), d));
  // The size limit keeps the result short: "core" grows to "<core>" and then "<<core>>", which has
  // 8 characters, so the remaining levels pass it on unchanged.
  const std::string out = renderSimplyDecorated(
      [](const base::Text& t) { return t.toUtf8(); },
      [](const int&, std::string inner) { return inner.size() < 8 ? "<" + inner + ">" : inner; }, tree);
  EXPECT_EQ(out, "<<core>>");
  auto plain = unAnnotateST(tree);
  // With the regions gone the lone text is the root itself, not wrapped in a concatenation.
  EXPECT_EQ(plain.kind(), TreeKind::STText);
}

TEST(TreeForm, DecoratedRenderingAndRewriting) {
  const S s = SChar(U'a', SAnnPush(1, SText(2, base::Text("bc"), SLine(1, SAnnPush(2, SAnnPop(SAnnPop(end())))))));
  auto tree = treeForm(s);
  auto html = [](const SimpleDocTree<int>& t) {
    return renderSimplyDecorated([](const base::Text& x) { return x.toUtf8(); },
                                 [](const int& a, const std::string& in) {
                                   return "<" + std::to_string(a) + ">" + in + "</" + std::to_string(a) + ">";
                                 },
                                 t);
  };
  EXPECT_EQ(html(tree), "a<1>bc\n <2></2></1>");
  EXPECT_EQ(html(reAnnotateST([](const int& a) { return a * 10; }, tree)), "a<10>bc\n <20></20></10>");
  auto doubled = alterAnnotationsST([](const int& a) { return std::vector<int>{a, a + 5}; }, tree);
  // The first annotation returned becomes the outermost region: 1 turns into 1 around 6, and 2
  // into 2 around 7. The rewrite before it left `tree` as it was, so these start from 1 and 2, not
  // 10 and 20.
  EXPECT_EQ(html(doubled), "a<1><6>bc\n <2><7></7></2></6></1>");
  EXPECT_EQ(renderSimplyDecorated([](const base::Text& x) { return x.toUtf8(); },
                                  [](const int&, const std::string& in) { return in; }, STConcat<int>({})),
            "");
}

}  // namespace
