#pragma once
// Rendering laid-out streams to text and to output streams. Annotations produce nothing.
#include <ostream>

#include "base/export.hpp"
#include "lineform/internal.hpp"

namespace lineform::render::text {

namespace detail {
// Each takes its stream by value and drops elements once written, so a stream that nobody else
// holds is rendered in bounded memory.
FAMILY_EXPORT base::LazyText renderLazy(lineform::detail::CellP s);
FAMILY_EXPORT base::Text renderStrict(lineform::detail::CellP s);
FAMILY_EXPORT void renderIO(std::ostream& out, lineform::detail::CellP s);
}  // namespace detail

/// Chunked text, produced chunk by chunk as it is read.
template <class A>
base::LazyText renderLazy(SimpleDocStream<A> s) {
  return detail::renderLazy(std::move(s).takeCell());
}
/// The whole text; raises panicUncaughtFail before yielding anything for a stream with SFail.
template <class A>
base::Text renderStrict(SimpleDocStream<A> s) {
  return detail::renderStrict(std::move(s).takeCell());
}
/// Writes the stream element by element; what came before a failure stays written.
template <class A>
void renderIO(std::ostream& out, SimpleDocStream<A> s) {
  detail::renderIO(out, std::move(s).takeCell());
}
/// Lays the document out at the default options and writes it.
template <class A>
void hPutDoc(std::ostream& out, const Doc<A>& d) {
  detail::renderIO(out, lineform::detail::layoutPretty(defaultPageWidth(), d.node()));
}
/// hPutDoc on standard output.
FAMILY_EXPORT void putDocErased(const lineform::detail::NodeP& d);
template <class A>
void putDoc(const Doc<A>& d) {
  putDocErased(d.node());
}

}  // namespace lineform::render::text
