#pragma once
// The layouts: a document into a stream, by a fitting predicate, at a page width.
//
// Example:
//   #include "lineform/combinators.hpp"
//   lineform::Doc<> d = lineform::fromString("a document");
//   auto s = lineform::layoutPretty(lineform::defaultLayoutOptions(), d);
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "base/export.hpp"
#include "base/text.hpp"
#include "lineform/detail/core.hpp"
#include "lineform/doc.hpp"
#include "lineform/page_width.hpp"
#include "lineform/stream.hpp"

namespace lineform {

/// Lazily computed initial indentation of the fallback side of a choice.
using InitialIndentation = detail::InitialIndentation;

/// Decides whether the preferred side of a choice is acceptable.
template <class A>
struct FittingPredicate {
  std::function<bool(std::int64_t lineIndent, std::int64_t currentColumn, const InitialIndentation& initialIndentY,
                     const SimpleDocStream<A>& candidate)>
      fn;
};

template <class A>
SimpleDocStream<A> layoutByPredicate(const FittingPredicate<A>& p, const PageWidth& pw, const Doc<A>& d) {
  auto f = p.fn;
  return SimpleDocStream<A>(
      detail::layoutByPredicate([f](std::int64_t l, std::int64_t c, const InitialIndentation& y,
                                    const detail::CellP& x) { return f(l, c, y, SimpleDocStream<A>(x)); },
                                pw, d.node()));
}
/// Groups flat when the rest of their first line fits.
template <class A>
SimpleDocStream<A> layoutPretty(const LayoutOptions& o, const Doc<A>& d) {
  return SimpleDocStream<A>(detail::layoutPretty(o.layoutPageWidth, d.node()));
}
/// As layoutPretty, also checking the following lines indented deeper than the choice.
template <class A>
SimpleDocStream<A> layoutSmart(const LayoutOptions& o, const Doc<A>& d) {
  return SimpleDocStream<A>(detail::layoutSmart(o.layoutPageWidth, d.node()));
}
/// No width at all: every break bare, every choice its fallback, annotations dropped.
template <class A>
SimpleDocStream<> layoutCompact(const Doc<A>& d) {
  return SimpleDocStream<>(detail::layoutCompact(d.node()));
}
/// True when the stream's first line fits into w columns.
template <class A>
bool fits(std::int64_t w, const SimpleDocStream<A>& s) {
  return detail::fits(w, s.cell());
}

/// A text of n spaces (empty for n <= 0).
FAMILY_EXPORT base::Text textSpaces(std::int64_t n);

/// The characters of the stream (annotations produce nothing); raises panicUncaughtFail at SFail.
template <class A>
std::u32string renderShowS(SimpleDocStream<A> s, std::u32string continuation = {}) {
  std::u32string out;
  detail::renderInto(std::move(s).takeCell(), out);
  out += continuation;
  return out;
}

}  // namespace lineform
