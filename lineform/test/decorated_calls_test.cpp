// The decorated renderers of both forms call the text callback alike: a line break is the newline
// (one call per rendering, its output reused) and then the indentation, an empty text when there
// is none. A callback that marks each call shows the split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lineform/render/util/simple_doc_tree.hpp"
#include "lineform/render/util/stack_machine.hpp"
#include "test_util.hpp"

using namespace lineform;
using lftest::end;
namespace sm = lineform::render::util::stack_machine;
namespace sdt = lineform::render::util::simple_doc_tree;

namespace {

using S = SimpleDocStream<int>;

struct Recorder {
  int newlines = 0;
  std::vector<std::string> calls;
  auto text() {
    return [this](const base::Text& t) {
      if (t.toUtf8() == "\n") ++newlines;
      calls.push_back(t.toUtf8());
      return "[" + t.toUtf8() + "]";
    };
  }
};

struct Case {
  const char* name;
  S stream;
  const char* output;
  int lines;
};

TEST(RenderSimplyDecorated, BothFormsSplitLineBreaksIntoNewlineAndIndentation) {
  const Case cases[] = {
      {"no line break", SChar(U'x', end()), "[x]", 0},
      {"indented", SLine(2, SText(1, base::Text("a"), end())), "[\n][  ][a]", 1},
      {"zero indentation", SLine(0, end()), "[\n][]", 1},
      {"negative indentation", SLine(-3, end()), "[\n][]", 1},
      {"several breaks", SChar(U'a', SLine(1, SChar(U'b', SLine(0, SLine(4, end()))))), "[a][\n][ ][b][\n][][\n][    ]",
       3},
      {"inside a region", SAnnPush(7, SLine(1, SChar(U'y', SAnnPop(end())))), "<7:[\n][ ][y]>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder onTree;
    const std::string tree = sdt::renderSimplyDecorated(
        onTree.text(), [](const int& a, const std::string& in) { return "<" + std::to_string(a) + ":" + in + ">"; },
        sdt::treeForm(c.stream));
    EXPECT_EQ(tree, c.output);
    EXPECT_EQ(onTree.newlines, c.lines > 0 ? 1 : 0);

    Recorder onStack;
    const std::string stack = sm::renderSimplyDecorated(
        onStack.text(), [](const int& a) { return "<" + std::to_string(a) + ":"; },
        [](const int&) { return std::string(">"); }, c.stream);
    EXPECT_EQ(stack, c.output);
    EXPECT_LE(onStack.newlines, 1);

    // Apart from where the newline is made, the calls are the same.
    auto withoutNewline = [](std::vector<std::string> v) {
      std::erase(v, std::string("\n"));
      return v;
    };
    EXPECT_EQ(withoutNewline(onTree.calls), withoutNewline(onStack.calls));
  }
}

}  // namespace
