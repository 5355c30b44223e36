#pragma once
// Helpers shared by the lineform tests: a structural dump of small documents and one-call
// rendering at a width.
#include <string>

#include "lineform/internal.hpp"

namespace lftest {

using namespace lineform;

/// The constructor tree of a small document; callbacks shown as their name only.
template <class A>
std::string st(const Doc<A>& d, int prec = 0) {
  std::string out;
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
  detail::renderIntoUtf8(layoutPretty(LayoutOptions{pw}, d).cell(), out);
  return out;
}
template <class A>
std::string renderSmartAt(const Doc<A>& d, PageWidth pw) {
  std::string out;
  detail::renderIntoUtf8(layoutSmart(LayoutOptions{pw}, d).cell(), out);
  return out;
}
template <class A>
std::string showS(const SimpleDocStream<A>& s) {
  return base::show(s);
}
inline Doc<> txt(const char* s) { return fromString(s); }

}  // namespace lftest
