/*
 * Builds a record from text expected to be valid, given as code points or UTF-8, and ends in an
 * error quoting the text when it does not parse.
 */
#include "locutor/uri/static.hpp"

#include "base/exception.hpp"
#include "base/utf8.hpp"

namespace locutor {

URI staticURI(std::u32string_view s) {
  if (auto u = parseURI(s)) return std::move(*u);
  // base::error must not return, since no value is returned after it.
  base::error("Invalid URI: " + base::toUtf8(s));
}
URI staticRelativeReference(std::u32string_view s) {
  if (auto u = parseRelativeReference(s)) return std::move(*u);
  base::error("Invalid relative reference: " + base::toUtf8(s));
}

URI detail::staticURIUtf8(std::string_view s) {
  if (auto u = parseURI(s)) return std::move(*u);
  base::error("Invalid URI: " + base::toUtf8(base::fromUtf8(s)));
}
URI detail::staticRelativeReferenceUtf8(std::string_view s) {
  if (auto u = parseRelativeReference(s)) return std::move(*u);
  base::error("Invalid relative reference: " + base::toUtf8(base::fromUtf8(s)));
}

}  // namespace locutor
