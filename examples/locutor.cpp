// URIs: resolve a link found on a page against that page's address (UTF-8 text in and out).
#include <iostream>

#include "locutor/uri.hpp"

int main() {
  const auto page = locutor::parseURI("http://example.com/docs/guide/index.html?x=1");
  const auto link = locutor::parseURIReference("../api/uri.html#resolve");
  const locutor::URI target = locutor::relativeTo(*link, *page);
  std::cout << locutor::uriToUtf8(locutor::defaultUserInfoMap, target) << '\n';
}
// Output:
// http://example.com/docs/api/uri.html#resolve
