// URIs: resolve a link found on a page against that page's address.
#include <iostream>

#include "base/utf8.hpp"
#include "locutor/uri.hpp"

int main() {
  const auto page = locutor::parseURI(U"http://example.com/docs/guide/index.html?x=1");
  const auto link = locutor::parseURIReference(U"../api/uri.html#resolve");
  const locutor::URI target = locutor::relativeTo(*link, *page);
  std::cout << base::toUtf8(locutor::showURI(target)) << '\n';
}
// Output:
// http://example.com/docs/api/uri.html#resolve
