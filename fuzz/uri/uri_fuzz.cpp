// parseURI on arbitrary bytes (read as UTF-8, invalid sequences repaired): never a crash, and
// whatever parses prints (with the identity user-information map) back to an equal URI.
// Resolution and normalisation of the result must not fail either.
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
  return 0;
}
