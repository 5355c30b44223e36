/*
 * Marks up a document by annotating parts of it with styles, then turns the laid-out stream into
 * HTML text. The style helpers wrap a document in one annotation each, and layout carries these
 * into the stream. Rendering converts that stream to a tree and folds it bottom up, so each
 * region's content is finished before its tags go round it.
 */
#pragma once
// A worked example: simple HTML from annotations through the tree form.
#include <string>
#include <utility>

#include "lineform/render/tutorials/html.hpp"
#include "lineform/render/util/simple_doc_tree.hpp"

namespace lineform::render::tutorials::tree_rendering_tutorial {

// The numeric order matters: colorCode maps 0 to #f00, 1 to #0f0 and anything else to #00f.
enum class Color : std::uint8_t { Red, Green, Blue };

/// Bold, Italics, Color c, Paragraph, Headline (in this order).
struct SimpleHtml {
  // The order must match the style numbers that detail::tags switches on.
  enum class Kind : std::uint8_t { Bold, Italics, Color, Paragraph, Headline } kind;
  // Qualified because the static function Color below hides the enum's name inside this struct.
  tree_rendering_tutorial::Color color = tree_rendering_tutorial::Color::Red;
  static SimpleHtml Bold() { return {Kind::Bold}; }
  static SimpleHtml Italics() { return {Kind::Italics}; }
  static SimpleHtml Color(tree_rendering_tutorial::Color c) { return {Kind::Color, c}; }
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

/// The opening text of the style, x, the closing text.
inline std::string encloseInTagFor(const SimpleHtml& s, const std::string& x) {
  // SimpleHtml::Color(Color::Green) passes 2 and 1, giving a span coloured #0f0; the other kinds
  // ignore the colour.
  auto [open, close] = detail::tags(static_cast<int>(s.kind), static_cast<int>(s.color));
  return open + x + close;
}

inline std::string renderTree(const util::simple_doc_tree::SimpleDocTree<SimpleHtml>& t) {
  return util::simple_doc_tree::renderSimplyDecorated(
      [](const base::Text& x) { return x.toUtf8(); },
      [](const SimpleHtml& s, const std::string& inner) { return encloseInTagFor(s, inner); }, t);
}

inline base::LazyText render(const SimpleDocStream<SimpleHtml>& stream) {
  const std::string out = renderTree(util::simple_doc_tree::treeForm(stream));
  return base::LazyText::fromStrict(base::Text(std::string_view(out)));
}

}  // namespace lineform::render::tutorials::tree_rendering_tutorial
