/*
 * Splits text into words and refills them as a paragraph, prints a document to std::cout at a
 * given width with its annotations removed, and defines the backslash document. The word list is
 * lazy, so fillSep drives the splitting.
 */
#include "lineform/util.hpp"

#include <iostream>

#include "lineform/render/text.hpp"
#include "lineform/symbols/ascii.hpp"

namespace lineform::util {
namespace {

// Exactly the Unicode space separators and the five control characters tab to carriage return.
bool isWordSpace(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

base::LazyList<Doc<>> wordsFrom(base::Text t) {
  // Dropping spaces before each word means runs and edges yield no empty words: "  a  b " gives a
  // and b.
  t = t.dropWhile(isWordSpace);
  if (t.null()) return base::LazyList<Doc<>>();
  auto [w, rest] = t.break_(isWordSpace);
  // The newline is among the word spaces, so w cannot contain one, as the unchecked constructor
  // requires.
  return base::LazyList<Doc<>>::cons(unsafeTextWithoutNewlines(w),
                                     [rest = std::move(rest)]() { return wordsFrom(rest); });
}

}  // namespace

base::LazyList<Doc<>> words(const base::Text& t) { return wordsFrom(t); }

Doc<> reflow(const base::Text& t) { return fillSep(words(t)); }

void putDocWErased(std::int64_t width, const lineform::detail::NodeP& d) {
  Doc<> plain = unAnnotate(Doc<>(d));
  render::text::detail::renderIO(std::cout, lineform::detail::layoutPretty(AvailablePerLine{width, 1.0}, plain.node()));
}

}  // namespace lineform::util

namespace lineform::symbols::ascii {
const Doc<>& backslash() {
  static const Doc<> d = fromString("\\");
  return d;
}
}  // namespace lineform::symbols::ascii
