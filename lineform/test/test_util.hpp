/*
 * Lets a test look at a document at three stages: its constructors through st, its laid-out stream
 * through showS, and the final text through renderAt or renderSmartAt. The two render helpers lay
 * the document out with different algorithms but share the writing step, so a difference between
 * their strings comes from the layout. errorOf turns a raised error into a string that can be
 * compared like other results. smartPredicate restates the multi-line fitting check as a plain
 * walk over one candidate stream, and falls back on firstLineHasNoFailure when the page has no
 * width limit.
 */
#pragma once
// Helpers shared by the lineform tests: a structural dump of small documents, one-call rendering
// at a width, and the small documents, streams and predicates several tests build on.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "base/exception.hpp"
#include "lineform/internal.hpp"

namespace lftest {

using namespace lineform;

/// The constructor tree of a small document; callbacks shown as their name only.
template <class A>
std::string st(const Doc<A>& d, int prec = 0) {
  std::string out;
  // Nested calls pass precedence 11, so a constructor with fields is wrapped when it is an
  // argument. Names without fields return directly and stay bare: Cat (Char 'a') Column.
  auto paren = [&](const std::string& s) { return prec >= 11 ? "(" + s + ")" : s; };
  switch (d.kind()) {
    case DocKind::Fail:
      return "Fail";
    case DocKind::Empty:
      return "Empty";
    case DocKind::Line:
      return "Line";
    case DocKind::Char:
      base::showCharLiteral(d.charValue(), out);
      return paren("Char " + out);
    case DocKind::Text:
      base::showStringLiteralUtf8(d.textValue().utf8(), out);
      return paren("Text " + std::to_string(d.textLength()) + " " + out);
    case DocKind::FlatAlt:
      return paren("FlatAlt " + st(d.first(), 11) + " " + st(d.second(), 11));
    case DocKind::Cat:
      return paren("Cat " + st(d.first(), 11) + " " + st(d.second(), 11));
    case DocKind::Union:
      return paren("Union " + st(d.first(), 11) + " " + st(d.second(), 11));
    case DocKind::Nest:
      return paren("Nest " + std::to_string(d.nestAmount()) + " " + st(d.inner(), 11));
    case DocKind::Column:
      return "Column";
    case DocKind::WithPageWidth:
      return "WithPageWidth";
    case DocKind::Nesting:
      return "Nesting";
    case DocKind::Annotated:
      // A document with void annotations has no value to print, and calling annotation() for it
      // must not even be compiled, hence the if constexpr.
      if constexpr (std::is_void_v<A>) {
        return paren("Annotated " + st(d.inner(), 11));
      } else {
        base::showsPrec(11, d.annotation(), out);
        return paren("Annotated " + out + " " + st(d.inner(), 11));
      }
  }
  return "?";
}

inline PageWidth apl(std::int64_t w, double r = 1.0) { return AvailablePerLine{w, r}; }

template <class A>
std::string renderAt(const Doc<A>& d, PageWidth pw) {
  std::string out;
  lineform::detail::renderIntoUtf8(layoutPretty(LayoutOptions{pw}, d).cell(), out);
  return out;
}
template <class A>
std::string renderSmartAt(const Doc<A>& d, PageWidth pw) {
  std::string out;
  lineform::detail::renderIntoUtf8(layoutSmart(LayoutOptions{pw}, d).cell(), out);
  return out;
}
template <class A>
std::string showS(const SimpleDocStream<A>& s) {
  return base::show(s);
}
inline Doc<> txt(const char* s) { return fromString(s); }

// inline gives the program one shared object for each name, although several test files include
// this header.
inline const Doc<> a = Char(U'a'), b = Char(U'b'), c = Char(U'c');

inline SimpleDocStream<int> end() { return SEmpty<int>(); }

// The message of the error f raises, "<no error>" if it returns.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    // Other exception types are not caught and reach the test framework.
    f();
  } catch (const base::ErrorCall& e) {
    return e.what();
  }
  return "<no error>";
}

// Takes the stream by value, because advance() moves the handle it is called on. A failure after
// the first line break goes unnoticed, since the walk stops at that break.
inline bool firstLineHasNoFailure(SimpleDocStream<> s) {
  for (;; s.advance()) {
    if (s.kind() == SKind::SFail) return false;
    if (s.kind() == SKind::SEmpty || s.kind() == SKind::SLine) return true;
  }
}

// The multi-line predicate, reading the candidate stream element by element.
inline FittingPredicate<void> smartPredicate(const PageWidth& pw) {
  return {[pw](std::int64_t li, std::int64_t col, const InitialIndentation& y, SimpleDocStream<> s) {
    const auto* a = std::get_if<AvailablePerLine>(&pw);
    if (!a) return firstLineHasNoFailure(s);
    // Just the first line is measured against the ribbon as well as the page; later lines get the
    // page width less their indentation.
    std::int64_t w = remainingWidth(a->width, a->ribbonFraction, li, col);
    for (;; s.advance()) {
      // Tested before the next element is read, so a line may fill the width exactly. With 3
      // columns left "abc" brings w to 0 and passes, while one more character makes it -1 and
      // fails, even if the stream ends there.
      if (w < 0) return false;
      switch (s.kind()) {
        case SKind::SFail:
          return false;
        case SKind::SEmpty:
          return true;
        case SKind::SChar:
          --w;
          break;
        case SKind::SText:
          w -= s.textLength();
          break;
        case SKind::SLine: {
          // The check goes on over lines indented deeper than m, the smaller of the current column
          // and the fallback's first indentation, if it has one. With col 4 and y() giving 2, m is
          // 2: a line at 2 accepts the candidate, while a line at 3 on a page of 10 is checked
          // next with 10 - 3 = 7 columns.
          const std::int64_t m = y() ? std::min(*y(), col) : col;
          if (m >= s.indentation()) return true;
          w = a->width - s.indentation();
          break;
        }
        // Pushes and pops take up no columns.
        default:
          break;
      }
    }
  }};
}

}  // namespace lftest
