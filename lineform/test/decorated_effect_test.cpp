// The effectful decorated renderers over streams and trees: effects must run in output order,
// a failing effect must sink the whole result, and broken streams keep their panics.
#include <gtest/gtest.h>

#include "base/applicative.hpp"
#include "base/exception.hpp"
#include "base/identity.hpp"
#include "lineform/render/util/simple_doc_tree.hpp"
#include "lineform/render/util/stack_machine.hpp"
#include "test_util.hpp"

using namespace lineform;
using lftest::end;
using lftest::errorOf;
namespace sm = lineform::render::util::stack_machine;
namespace sdt = lineform::render::util::simple_doc_tree;
namespace panic = lineform::render::util::panic;

namespace {

using S = SimpleDocStream<int>;

// A writer: the log records each effect as it is combined, so its order is the effect order.
using Log = std::vector<std::string>;
using W = std::pair<Log, std::string>;

// Runs the effectful renderers of streams and of trees with three kinds of result: a writer that
// logs each effect, an identity that must match the plain renderers, and an optional where one
// missing value empties everything. This function makes a writer value of one log entry and its
// output. streamW and treeW hand such values to the renderers, which combine them, so the order of
// the log is the order in which the effects were joined. Malformed and very deep streams come
// last.
W tell(std::string entry, std::string out) { return W{Log{std::move(entry)}, std::move(out)}; }
W logText(const base::Text& t) { return tell("t:" + t.toUtf8(), t.toUtf8()); }

// Opening and closing are separate callbacks, since a stream has separate push and pop tokens. A
// pop carries no annotation, so the renderer has to recall it from the matching push to call the
// closing one.
W streamW(const S& s) {
  return sm::renderSimplyDecoratedA(
      logText, [](const int& a) { return tell("+" + std::to_string(a), "<" + std::to_string(a) + ">"); },
      [](const int& a) { return tell("-" + std::to_string(a), "</" + std::to_string(a) + ">"); }, s);
}

// A tree region comes as one callback with its content already rendered to a writer value, so
// putting the opening before the content and the closing after it is the callback's own work.
W treeW(const sdt::SimpleDocTree<int>& t) {
  return sdt::renderSimplyDecoratedA(
      logText,
      [](const int& a, const W& inner) {
        const std::string n = std::to_string(a);
        W open = tell("+" + n, "<" + n + ">");
        W close = tell("-" + n, "</" + n + ">");
        auto cat = [](const std::string& x, const std::string& y) { return x + y; };
        // liftA2 takes the effects of its left operand first. With annotation 2 around x the log
        // becomes "+2", "t:x", "-2" and the output "<2>x</2>"; swapping operands would reorder
        // both.
        return base::liftA2(cat, base::liftA2(cat, open, inner), close);
      },
      t);
}

// Two logs but one output: the renderers may split a line break differently, yet the text must
// agree. An indentation of 2 is logged as "t:\n" and "t:  " by the stream, and as the single "t:\n
// " by the tree.
struct EffectCase {
  const char* name;
  S stream;
  Log streamLog;  // the stream renderer: a line break is two text effects
  Log treeLog;    // the tree renderer: a line break is one text effect
  std::string out;
};

// With zero or negative indentation the stream renderer still makes its second text effect, on an
// empty text, which is why "t:" stands in that log.
TEST(DecoratedEffects, WriterSeesEffectsInOutputOrder) {
  const std::vector<EffectCase> cases = {
      {"empty", end(), {}, {}, ""},
      {"nested regions",
       SAnnPush(1, SAnnPush(2, SChar(U'x', SAnnPop(SAnnPop(end()))))),
       {"+1", "+2", "t:x", "-2", "-1"},
       {"+1", "+2", "t:x", "-2", "-1"},
       "<1><2>x</2></1>"},
      {"line with indentation",
       SText(9, base::Text("ab"), SLine(2, SChar(U'c', end()))),
       {"t:ab", "t:\n", "t:  ", "t:c"},
       {"t:ab", "t:\n  ", "t:c"},
       "ab\n  c"},
      {"zero and negative indentation",
       SLine(0, SLine(-3, end())),
       {"t:\n", "t:", "t:\n", "t:"},
       {"t:\n", "t:\n"},
       "\n\n"},
      {"empty region between texts",
       SChar(U'a', SAnnPush(5, SAnnPop(SChar(U'b', end())))),
       {"t:a", "+5", "-5", "t:b"},
       {"t:a", "+5", "-5", "t:b"},
       "a<5></5>b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(streamW(c.stream), (W{c.streamLog, c.out}));
    EXPECT_EQ(treeW(sdt::treeForm(c.stream)), (W{c.treeLog, c.out}));
  }
}

// These trees are built by hand to reach shapes such as a concatenation of no parts or of one. No
// parts must give the neutral writer value, with an empty log and empty output.
TEST(DecoratedEffects, TreeAcceptsDegenerateConcatenations) {
  using T = sdt::SimpleDocTree<int>;
  EXPECT_EQ(treeW(sdt::STConcat<int>({})), (W{{}, ""}));
  EXPECT_EQ(treeW(sdt::STConcat<int>({sdt::STChar<int>(U'a')})), (W{{"t:a"}, "a"}));
  // STEmpty adds no log entry, but a region around it still opens and closes, hence "+4" directly
  // followed by "-4".
  const T t = sdt::STAnn(3, sdt::STConcat<int>({sdt::STText<int>(5, base::Text("abc")), sdt::STEmpty<int>(),
                                                sdt::STAnn(4, sdt::STEmpty<int>())}));
  EXPECT_EQ(treeW(t), (W{{"+3", "t:abc", "+4", "-4", "-3"}, "<3>abc<4></4></3>"}));
}

// Identity adds no effect, so both versions must yield the same string. Here that is "a[1bc", a
// line break, one space and "[22]1]", for the stream and the tree alike.
TEST(DecoratedEffects, IdentityAgreesWithPlainRenderers) {
  const S s = SChar(U'a', SAnnPush(1, SText(2, base::Text("bc"), SLine(1, SAnnPush(2, SAnnPop(SAnnPop(end())))))));
  auto text = [](const base::Text& t) { return base::Identity<std::string>{t.toUtf8()}; };
  auto open = [](const int& a) { return base::Identity<std::string>{"[" + std::to_string(a)}; };
  auto close = [](const int& a) { return base::Identity<std::string>{std::to_string(a) + "]"}; };
  auto plainText = [](const base::Text& t) { return t.toUtf8(); };
  auto plainOpen = [](const int& a) { return "[" + std::to_string(a); };
  auto plainClose = [](const int& a) { return std::to_string(a) + "]"; };
  EXPECT_EQ(sm::renderSimplyDecoratedA(text, open, close, s).runIdentity,
            sm::renderSimplyDecorated(plainText, plainOpen, plainClose, s));

  const auto tree = sdt::treeForm(s);
  auto wrap = [](const int& a, const base::Identity<std::string>& in) {
    return base::Identity<std::string>{"[" + std::to_string(a) + in.runIdentity + std::to_string(a) + "]"};
  };
  auto plainWrap = [](const int& a, const std::string& in) {
    return "[" + std::to_string(a) + in + std::to_string(a) + "]";
  };
  EXPECT_EQ(sdt::renderSimplyDecoratedA(text, wrap, tree).runIdentity,
            sdt::renderSimplyDecorated(plainText, plainWrap, tree));
}

TEST(DecoratedEffects, FailingEffectSinksTheWholeResult) {
  // Only the text "bad" fails; everything else succeeds.
  auto text = [](const base::Text& t) -> std::optional<std::string> {
    if (t.toUtf8() == "bad") return std::nullopt;
    return t.toUtf8();
  };
  auto tag = [](const int& a) -> std::optional<std::string> { return std::to_string(a); };
  // Hands the content on and drops the annotation, which is why the tree gives "ok" where the
  // stream gives "1ok1".
  auto wrap = [](const int&, const std::optional<std::string>& in) { return in; };
  const S good = SAnnPush(1, SText(2, base::Text("ok"), SAnnPop(end())));
  // The failing text comes after the region has closed, so output that was already complete must
  // be given up too.
  const S bad = SAnnPush(1, SText(2, base::Text("ok"), SAnnPop(SText(3, base::Text("bad"), end()))));
  EXPECT_EQ(sm::renderSimplyDecoratedA(text, tag, tag, good), std::optional<std::string>("1ok1"));
  EXPECT_EQ(sm::renderSimplyDecoratedA(text, tag, tag, bad), std::nullopt);
  EXPECT_EQ(sdt::renderSimplyDecoratedA(text, wrap, sdt::treeForm(good)), std::optional<std::string>("ok"));
  EXPECT_EQ(sdt::renderSimplyDecoratedA(text, wrap, sdt::treeForm(bad)), std::nullopt);
  // A region callback may refuse its content regardless of what is inside.
  auto refuse = [](const int&, const std::optional<std::string>&) -> std::optional<std::string> {
    // The content of `good` is present, so the missing result can come only from this callback.
    return std::nullopt;
  };
  EXPECT_EQ(sdt::renderSimplyDecoratedA(text, refuse, sdt::treeForm(good)), std::nullopt);
}

// Three faults: the stream ends with a region open, a pop has no push, and a failure token follows
// ordinary output.
TEST(DecoratedEffects, BrokenStreamsPanic) {
  const std::vector<std::pair<S, std::string>> cases = {
      {SAnnPush(1, end()), std::string(panic::panicInputNotFullyConsumedMessage())},
      {SAnnPop(end()), std::string(panic::panicUnpairedPopMessage())},
      {SChar(U'x', SFail<int>()), std::string(panic::panicUncaughtFailMessage())},
  };
  // The init-capture gives the structured binding a new name, because C++17 does not let a lambda
  // capture a binding directly.
  for (const auto& [s, message] : cases) EXPECT_EQ(errorOf([&stream = s] { (void)streamW(stream); }), message);
}

TEST(DecoratedEffects, DeepNestingAndLongStreams) {
  constexpr int depth = 200000;
  S s = end();
  // A stream is built from its end backwards: the pops go in first, then the character, then as
  // many pushes, which leaves every region closed.
  for (int k = 0; k < depth; ++k) s = SAnnPop(s);
  s = SChar(U'x', s);
  for (int k = 0; k < depth; ++k) s = SAnnPush(k % 3, s);
  auto text = [](const base::Text& t) { return base::Identity<std::string>{t.toUtf8()}; };
  // Each annotation contributes an empty string, so only the single character is left to compare.
  auto none = [](const int&) { return base::Identity<std::string>{}; };
  EXPECT_EQ(sm::renderSimplyDecoratedA(text, none, none, s).runIdentity, "x");
  auto keep = [](const int&, const base::Identity<std::string>& in) { return in; };
  EXPECT_EQ(sdt::renderSimplyDecoratedA(text, keep, sdt::treeForm(s)).runIdentity, "x");
}

}  // namespace
