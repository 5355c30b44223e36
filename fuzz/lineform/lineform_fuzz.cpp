// Documents built from arbitrary bytes by a small stack machine, laid out by every layout at a
// page width the input chooses: no layout may crash or hang, and both renderers agree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "base/utf8.hpp"
#include "lineform/lineform.hpp"
#include "lineform/render/string.hpp"
#include "lineform/render/text.hpp"

namespace {
using lineform::Doc;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

Doc<> word(std::uint8_t b) {
  // The words include multi-byte UTF-8 (the fourth is five bytes but three characters), an empty
  // text and one with an inner space, so byte counts and character counts differ.
  static const char* const words[] = {"a", "bc", "def", "\xC3\xA9t\xC3\xA9", "\xE4\xB8\xAD", "", "x y", "long-word"};
  return lineform::fromText(base::Text::fromUtf8(words[b % 8]));
}

// Runs the bytes as a postfix program: leaf operations push a document, the others pop their
// operands and push the result. Whatever is left on the stack is joined at the end.
Doc<> build(const std::uint8_t* data, std::size_t size) {
  std::vector<Doc<>> st;
  // An empty stack yields the empty document, so an operator with too few operands is still valid
  // and no byte sequence has to be rejected.
  auto pop = [&st] {
    if (st.empty()) return lineform::emptyDoc();
    Doc<> d = st.back();
    st.pop_back();
    return d;
  };
  for (std::size_t i = 0; i < size && st.size() < 4096; ++i) {
    // arg is the following byte, or 0 at the end of the input. Cases that use it also advance i
    // past it; the others leave that byte to be the next operation.
    const std::uint8_t op = data[i] % 20, arg = i + 1 < size ? data[i + 1] : 0;
    switch (op) {
      case 0:
        st.push_back(word(arg)), ++i;
        break;
      case 1:
        st.push_back(lineform::line());
        break;
      case 2:
        st.push_back(lineform::linePrime());
        break;
      case 3:
        st.push_back(lineform::softline());
        break;
      case 4:
        st.push_back(lineform::softlinePrime());
        break;
      case 5:
        st.push_back(lineform::hardline());
        break;
      case 6: {
        // The right operand was pushed last, so it is popped first; a + b then keeps the order of
        // pushing.
        Doc<> b = pop(), a = pop();
        st.push_back(a + b);
        break;
      }
      case 7:
        st.push_back(lineform::group(pop()));
        break;
      case 8:
        // The nesting runs from -4 to 11, so negative indentation is covered too: an arg of 3
        // gives -1.
        st.push_back(lineform::nest(static_cast<int>(arg % 16) - 4, pop())), ++i;
        break;
      case 9:
        st.push_back(lineform::align(pop()));
        break;
      case 10:
        st.push_back(lineform::hang(arg % 8, pop())), ++i;
        break;
      case 11: {
        std::vector<Doc<>> xs;
        // One arg sets both the limit and the combinator: 14 takes up to two documents and joins
        // them with vsep. They are collected newest first, and the list may be empty.
        for (int k = arg % 12; k > 0 && !st.empty(); --k) xs.push_back(pop());
        ++i;
        switch (arg % 4) {
          case 0:
            st.push_back(lineform::fillSep(xs));
            break;
          case 1:
            st.push_back(lineform::sep(xs));
            break;
          case 2:
            st.push_back(lineform::vsep(xs));
            break;
          default:
            st.push_back(lineform::fillCat(xs));
        }
        break;
      }
      case 12: {
        Doc<> b = pop(), a = pop();
        st.push_back(lineform::flatAlt(a, b));
        break;
      }
      case 13: {
        Doc<> d = pop();
        // The text depends on the column at which the layout places it. d is captured by value
        // because the function outlives this case.
        st.push_back(lineform::column(
            [d](std::int64_t c) { return lineform::fromText(base::Text::fromUtf8(std::to_string(c % 7))) + d; }));
        break;
      }
      case 14: {
        Doc<> d = pop();
        st.push_back(lineform::nesting([d](std::int64_t n) { return lineform::nest(n % 3, d); }));
        break;
      }
      case 15:
        st.push_back(lineform::flatten(pop()));
        break;
      case 16:
        st.push_back(lineform::fill(arg % 10, pop())), ++i;
        break;
      case 17:
        st.push_back(lineform::indent(arg % 6, pop())), ++i;
        break;
      case 18:
        st.push_back(lineform::list(std::vector<Doc<>>{pop(), pop()}));
        break;
      default:
        st.push_back(lineform::spaceRun(arg % 5)), ++i;
    }
  }
  // Popping from the top and adding on the left puts the documents back in the order they were
  // pushed.
  Doc<> all = lineform::emptyDoc();
  while (!st.empty()) all = pop() + all;
  return all;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Doc<> d = build(data + 2, size - 2);
  // The line width is 0 to 99 and the second number runs from 0.3 to about 1.0 in steps of 0.1.
  // Bytes 180 and 2 give 80 and 0.5.
  const lineform::PageWidth widths[] = {lineform::AvailablePerLine{data[0] % 100, 0.3 + (data[1] % 8) / 10.0},
                                        lineform::Unbounded{}};
  for (const auto& w : widths) {
    const lineform::LayoutOptions o{w};
    for (int which = 0; which < 3; ++which) {
      // The layout call stands outside the try, so an error raised here would end the run; only
      // rendering may report a failure.
      auto s = which == 0   ? lineform::layoutPretty(o, d)
               : which == 1 ? lineform::layoutSmart(o, d)
                            : lineform::layoutCompact(d);
      try {
        const std::u32string points = lineform::render::string::renderString(s);
        check(lineform::render::text::renderStrict(s).utf8() == base::toUtf8(points));
      } catch (const base::ErrorCall& e) {
        // A document that can only fail (a flattened hard line) lays out to a failure, which
        // rendering reports; nothing else may be raised.
        check(std::string(e.what()).find("must not appear in a rendered") != std::string::npos);
      }
    }
  }
  return 0;
}
