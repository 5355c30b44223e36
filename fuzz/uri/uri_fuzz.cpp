// parseURI on arbitrary bytes (read as UTF-8, invalid sequences repaired): never a crash, and
// whatever parses prints (with the identity user-information map) back to an equal URI.
// Resolution and normalisation of the result must not fail either. The UTF-8 forms, given the
// bytes as they are, give what the code-point forms give for the bytes' decoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "locutor/uri.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes;
  base::repairUtf8(std::string_view(reinterpret_cast<const char*>(data), size), bytes);
  const std::u32string text = base::fromUtf8(bytes);
  const auto identity = [](const locutor::String& s) { return s; };

  if (auto u = locutor::parseURI(text)) {
    const locutor::String printed = locutor::uriToString(identity, *u);
    auto again = locutor::parseURI(printed);
    if (!again || !(*again == *u)) std::abort();
    (void)locutor::relativeTo(*u, *u);
    (void)locutor::relativeFrom(*u, *u);
    (void)locutor::normalizePathSegments(text);
  }
  if (auto r = locutor::parseURIReference(text)) {
    auto again = locutor::parseURIReference(locutor::uriToString(identity, *r));
    if (!again || !(*again == *r)) std::abort();
  }
  (void)locutor::unEscapeString(text);
  (void)locutor::normalizeCase(text);
  (void)locutor::normalizeEscape(text);

  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::u32string decoded = base::fromUtf8(raw);
  const auto reference = locutor::parseURIReference(raw);
  if (reference != locutor::parseURIReference(decoded)) std::abort();
  if (reference && locutor::uriToUtf8(identity, *reference) != raw) std::abort();
  if (locutor::parseURI(raw) != locutor::parseURI(decoded)) std::abort();
  if (locutor::parseRelativeReference(raw) != locutor::parseRelativeReference(decoded)) std::abort();
  if (locutor::parseAbsoluteURI(raw) != locutor::parseAbsoluteURI(decoded)) std::abort();
  if (locutor::isIPv4address(raw) != locutor::isIPv4address(decoded)) std::abort();
  if (locutor::isIPv6address(raw) != locutor::isIPv6address(decoded)) std::abort();
  if (locutor::unEscapeString(raw) != base::toUtf8(locutor::unEscapeString(decoded))) std::abort();
  if (locutor::escapeURIString(locutor::isUnescapedInURI, raw) !=
      base::toUtf8(locutor::escapeURIString(locutor::isUnescapedInURI, decoded)))
    std::abort();
  return 0;
}
