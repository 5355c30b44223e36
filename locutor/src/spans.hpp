#pragma once
// The reference productions as they run inside the library: their value says where each field
// lies in the input, so that nothing is copied while the parse may still be rejected; the
// record is built once, at the end.
#include <optional>
#include <string_view>

#include "locutor/uri/grammar.hpp"

namespace locutor {
// Internal to the library; hidden, so that its calls (and the parser instantiations over Spans)
// bind directly instead of through the dynamic linker's tables.
namespace [[gnu::visibility("hidden")]] spans {

// The fields of a reference follow each other in the text: scheme [0, schemeEnd), then after
// "//" user information [userInfoStart, hostStart), host [hostStart, portStart), port
// [portStart, pathStart), then path [pathStart, queryStart), query [queryStart, fragmentStart)
// and fragment [fragmentStart, end). `text` is where the production started reading.
// There is an authority exactly when "//" lies between scheme and user information.
template <class C>
struct BasicSpans {
  const C* text;
  std::size_t schemeEnd, userInfoStart, hostStart, portStart, pathStart, queryStart, fragmentStart, end;
  bool hasAuthority() const noexcept { return userInfoStart != schemeEnd; }
};
using Spans = BasicSpans<char32_t>;

URI toURI(const Spans& s);
// toURI, present, without building the record twice.
std::optional<URI> optionalURI(const Spans& s);

const UriParser<Spans>& uri();
const UriParser<Spans>& absoluteURI();
const UriParser<Spans>& relativeRef();
const UriParser<Spans>& uriReference();

// A whole UTF-8 text read by the same rules, straight from its bytes: what the productions
// above, followed by the end of input, give for its code points.
std::optional<URI> parseUtf8(detail::Production p, std::string_view s);
bool acceptsUtf8(detail::Production p, std::string_view s);

}  // namespace spans
}  // namespace locutor
