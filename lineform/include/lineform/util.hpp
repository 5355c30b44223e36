#pragma once
// Words of running text as documents the layout fills line by line, and printing at a width.
#include "base/export.hpp"
#include "lineform/internal.hpp"

namespace lineform::util {

/// One document per maximal run of non-white-space characters, produced word by word.
FAMILY_EXPORT base::LazyList<Doc<>> words(const base::Text& t);
/// The words joined by softline: filled line by line.
FAMILY_EXPORT Doc<> reflow(const base::Text& t);
/// Prints the document without annotations on standard output at the given width.
FAMILY_EXPORT void putDocWErased(std::int64_t width, const lineform::detail::NodeP& d);
template <class A>
void putDocW(std::int64_t width, const Doc<A>& d) {
  putDocWErased(width, d.node());
}

}  // namespace lineform::util
