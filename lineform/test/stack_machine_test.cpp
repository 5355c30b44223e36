// The stack machine, its decorated renderer and the two tutorial HTML renderers.
#include <gtest/gtest.h>

#include "base/exception.hpp"
#include "lineform/render/tutorials/stack_machine_tutorial.hpp"
#include "lineform/render/tutorials/tree_rendering_tutorial.hpp"
#include "test_util.hpp"

using namespace lineform;
using lftest::end;
using lftest::errorOf;
namespace sm = lineform::render::util::stack_machine;
namespace smt = lineform::render::tutorials::stack_machine_tutorial;
namespace trt = lineform::render::tutorials::tree_rendering_tutorial;
namespace panic = lineform::render::util::panic;

namespace {

using S = SimpleDocStream<int>;

// Marks each text piece with t(...), each push with + and each pop with -, so a result shows both
// the order of the callbacks and where the renderer splits its text.
std::string decorate(const S& s) {
  return sm::renderSimplyDecorated([](const base::Text& t) { return "t(" + t.toUtf8() + ")"; },
                                   [](const int& a) { return "+" + std::to_string(a); },
                                   [](const int& a) { return "-" + std::to_string(a); }, s);
}

TEST(StackMachine, DecoratedRenderer) {
  EXPECT_EQ(decorate(end()), "");
  // A line break makes two calls of the text callback, one for the newline and one for the
  // indentation, and the second still happens when the indentation is 0 and its text is empty.
  EXPECT_EQ(decorate(SLine(0, end())), "t(\n)t()");
  EXPECT_EQ(decorate(SLine(3, end())), "t(\n)t(   )");
  // SAnnPop carries no annotation, so the renderer has to remember the open ones. Here 2 was
  // pushed last and closes first, giving -2 before -1.
  EXPECT_EQ(decorate(SAnnPush(1, SAnnPush(2, SChar(U'x', SAnnPop(SAnnPop(end())))))), "+1+2t(x)-2-1");
  // The two ways to be unbalanced give different messages: a push still open at the end counts as
  // input not fully consumed, a pop with nothing open as an unpaired pop.
  EXPECT_EQ(errorOf([] { (void)decorate(SAnnPush(1, end())); }), panic::panicInputNotFullyConsumedMessage());
  EXPECT_EQ(errorOf([] { (void)decorate(SAnnPop(end())); }), panic::panicUnpairedPopMessage());
  EXPECT_EQ(errorOf([] { (void)decorate(SFail<int>()); }), panic::panicUncaughtFailMessage());
}

TEST(StackMachine, Primitives) {
  using M = sm::StackMachine<std::string, int, base::Unit>;
  // Writes "a", pushes style 7, then writes "b". The push between the two writes shows that output
  // is joined across a step that writes nothing itself.
  M prog = sm::then(sm::writeOutput<int>(std::string("a")),
                    sm::then(sm::pushStyle<std::string, int>(7), sm::writeOutput<int>(std::string("b"))));
  // The run starts from an empty stack, so the final stack holds just the 7 that was pushed and
  // never popped.
  auto [out, stack] = sm::execStackMachine({}, prog);
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(stack, std::vector<int>{7});
  // run returns a triple with the step's value at index 0 and the stack it leaves at index 2. The
  // front of the vector is the top of the stack: from {1, 2} a peek gives 1 and keeps both, while
  // a pop gives 1 and leaves {2}.
  auto peek = sm::unsafePeekStyle<std::string, int>().run({1, 2});
  EXPECT_EQ(std::get<0>(peek), 1);
  EXPECT_EQ(std::get<2>(peek), (std::vector<int>{1, 2}));
  auto pop = sm::unsafePopStyle<std::string, int>().run({1, 2});
  EXPECT_EQ(std::get<0>(pop), 1);
  EXPECT_EQ(std::get<2>(pop), std::vector<int>{2});
  EXPECT_EQ(errorOf([] { (void)sm::unsafePopStyle<std::string, int>().run({}); }), panic::panicPoppedEmptyMessage());
  EXPECT_EQ(errorOf([] { (void)sm::unsafePeekStyle<std::string, int>().run({}); }), panic::panicPeekedEmptyMessage());
  // A pure step neither writes nor touches the stack, so the starting {5} comes back with empty
  // output.
  auto kept = sm::execStackMachine({5}, sm::pure<std::string, int>(3));
  EXPECT_EQ(kept.first, "");
  EXPECT_EQ(kept.second, std::vector<int>{5});
  auto doubled = sm::fmap([](const int& x) { return x * 2; }, sm::pure<std::string, int>(4)).run({});
  EXPECT_EQ(std::get<0>(doubled), 8);
}

TEST(Tutorials, BothRenderTheSameMarkup) {
  auto smDoc = [](const Doc<smt::SimpleHtml>& d) {
    return smt::render(layoutPretty(defaultLayoutOptions(), d)).toUtf8();
  };
  auto trDoc = [](const Doc<trt::SimpleHtml>& d) {
    return trt::render(layoutPretty(defaultLayoutOptions(), d)).toUtf8();
  };
  EXPECT_EQ(smt::render(SEmpty<smt::SimpleHtml>()).toUtf8(), "");
  EXPECT_EQ(trt::render(SEmpty<trt::SimpleHtml>()).toUtf8(), "");
  EXPECT_EQ(smDoc(smt::bold(lftest::txt("abc"))), "<strong>abc</strong>");
  EXPECT_EQ(trDoc(trt::bold(lftest::txt("abc"))), "<strong>abc</strong>");
  EXPECT_EQ(smDoc(smt::color(smt::Color::Blue, smt::italics(lftest::txt("x")))),
            "<span style=\"color: #00f\"><em>x</em></span>");
  EXPECT_EQ(trDoc(trt::color(trt::Color::Blue, trt::italics(lftest::txt("x")))),
            "<span style=\"color: #00f\"><em>x</em></span>");
  // The break sits inside Nest(2, ...), so the two spaces before b are the indentation of the new
  // line and are written inside the open paragraph tag.
  EXPECT_EQ(smDoc(smt::paragraph(Cat(lftest::txt("a"), Nest(2, Cat(Line(), lftest::txt("b")))))), "<p>a\n  b</p>");
  EXPECT_EQ(trDoc(trt::bold(trt::italics(lftest::txt("x")))), "<strong><em>x</em></strong>");
  // The first half of the pair is the opening tag. For a three-digit color it has 13 characters up
  // to the quote, 8 for the property and the hash sign, 3 digits and 2 to close: 13 + 8 + 3 + 2 =
  // 26.
  EXPECT_EQ(smt::htmlTag(smt::SimpleHtml::Color(smt::Color::Red)).first.size(), 26u);
  EXPECT_EQ(trt::encloseInTagFor(trt::SimpleHtml::Headline(), ""), "<h1></h1>");
  EXPECT_EQ(trt::encloseInTagFor(trt::SimpleHtml::Color(trt::Color::Green), "ok"),
            "<span style=\"color: #0f0\">ok</span>");
}

TEST(Tutorials, Errors) {
  using H = smt::SimpleHtml;
  // Neither push has a pop, so two styles are left on the stack at the end, and that number goes
  // into the message.
  auto twoOpen = SAnnPush(H::Bold(), SAnnPush(H::Italics(), SEmpty<H>()));
  EXPECT_EQ(errorOf([&] { (void)smt::render(twoOpen); }), "There are 2 unpaired styles! Please report this as a bug.");
  EXPECT_EQ(errorOf([] { (void)smt::render(SAnnPop(SEmpty<H>())); }), panic::panicPoppedEmptyMessage());
  EXPECT_EQ(errorOf([] { (void)smt::render(SChar(U'a', SFail<H>())); }), panic::panicUncaughtFailMessage());
  using T = trt::SimpleHtml;
  // The same stray pop gives another message than in the stack machine renderer: this renderer
  // reports leftover input, the other a pop from an empty stack.
  EXPECT_EQ(errorOf([] { (void)trt::render(SAnnPop(SEmpty<T>())); }), panic::panicInputNotFullyConsumedMessage());
}

}  // namespace
