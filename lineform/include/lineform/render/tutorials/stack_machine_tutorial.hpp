#pragma once
// A worked example: simple HTML from annotations with the stack machine.
#include <string>
#include <utility>

#include "lineform/render/tutorials/html.hpp"
#include "lineform/render/util/stack_machine.hpp"

namespace lineform::render::tutorials::stack_machine_tutorial {

enum class Color : std::uint8_t { Red, Green, Blue };

/// Bold, Italics, Color c, Paragraph, Headline (in this order).
struct SimpleHtml {
  enum class Kind : std::uint8_t { Bold, Italics, Color, Paragraph, Headline } kind;
  stack_machine_tutorial::Color color = stack_machine_tutorial::Color::Red;  // for Kind::Color
  static SimpleHtml Bold() { return {Kind::Bold}; }
  static SimpleHtml Italics() { return {Kind::Italics}; }
  static SimpleHtml Color(stack_machine_tutorial::Color c) { return {Kind::Color, c}; }
  static SimpleHtml Paragraph() { return {Kind::Paragraph}; }
  static SimpleHtml Headline() { return {Kind::Headline}; }
  friend bool operator==(const SimpleHtml&, const SimpleHtml&) = default;
};

template <class D>
Doc<SimpleHtml> bold(const D& d) {
  return Annotated(SimpleHtml::Bold(), Doc<SimpleHtml>(d));
}
template <class D>
Doc<SimpleHtml> italics(const D& d) {
  return Annotated(SimpleHtml::Italics(), Doc<SimpleHtml>(d));
}
template <class D>
Doc<SimpleHtml> paragraph(const D& d) {
  return Annotated(SimpleHtml::Paragraph(), Doc<SimpleHtml>(d));
}
template <class D>
Doc<SimpleHtml> headline(const D& d) {
  return Annotated(SimpleHtml::Headline(), Doc<SimpleHtml>(d));
}
template <class D>
Doc<SimpleHtml> color(Color c, const D& d) {
  return Annotated(SimpleHtml::Color(c), Doc<SimpleHtml>(d));
}

/// (opening text, closing text) of a style.
inline std::pair<std::string, std::string> htmlTag(const SimpleHtml& s) {
  return detail::tags(static_cast<int>(s.kind), static_cast<int>(s.color));
}

using Machine = util::stack_machine::StackMachine<std::string, SimpleHtml, base::Unit>;

/// The markup of a stream as one computation over the style stack.
inline Machine renderStackMachine(SimpleDocStream<SimpleHtml> stream) {
  // One step function walks the stream in a loop, so long streams need no chain of binds.
  return Machine{[s = std::move(stream)](const std::vector<SimpleHtml>& stack0) {
    std::vector<SimpleHtml> stack(stack0.rbegin(), stack0.rend());  // back = top while walking
    std::string out;
    for (SimpleDocStream<SimpleHtml> cur = s;; cur.advance()) {
      switch (cur.kind()) {
        case SKind::SFail:
          panicUncaughtFail();
        case SKind::SEmpty:
          return std::tuple<base::Unit, std::string, std::vector<SimpleHtml>>{
              base::unit, std::move(out), std::vector<SimpleHtml>(stack.rbegin(), stack.rend())};
        case SKind::SChar:
          base::appendUtf8(out, cur.charValue());
          break;
        case SKind::SText:
          out += cur.textValue().utf8();
          break;
        case SKind::SLine:
          out += '\n';
          if (cur.indentation() > 0) out.append(static_cast<std::size_t>(cur.indentation()), ' ');
          break;
        case SKind::SAnnPush:
          stack.push_back(cur.annotation());
          out += htmlTag(cur.annotation()).first;
          break;
        case SKind::SAnnPop:
          if (stack.empty()) panicPoppedEmpty();
          out += htmlTag(stack.back()).second;
          stack.pop_back();
          break;
      }
    }
  }};
}

/// The markup, or an error before any output for a broken stream.
inline base::LazyText render(SimpleDocStream<SimpleHtml> stream) {
  auto [out, stack] = util::stack_machine::execStackMachine({}, renderStackMachine(std::move(stream)));
  if (!stack.empty())
    base::error("There are " + std::to_string(stack.size()) + " unpaired styles! Please report this as a bug.");
  return base::LazyText::fromStrict(base::Text(std::string_view(out)));
}

}  // namespace lineform::render::tutorials::stack_machine_tutorial
