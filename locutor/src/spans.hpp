#pragma once
// The reference productions as they run inside the library: their values are the slices of the
// input each field occupies, so that nothing is copied while the parse may still be rejected;
// the record is built once, at the end.
#include <string_view>

#include "locutor/uri/grammar.hpp"

namespace locutor::spans {

struct Spans {
  std::u32string_view scheme;
  bool hasAuthority = false;
  std::u32string_view userInfo, host, port, path, query, fragment;
};

// Fills u (which must be empty) with the fields.
void fill(URI& u, const Spans& s);
URI toURI(const Spans& s);

const UriParser<Spans>& uri();
const UriParser<Spans>& absoluteURI();
const UriParser<Spans>& relativeRef();
const UriParser<Spans>& uriReference();

}  // namespace locutor::spans
