/*
 * Each accessor asks its total counterpart, uncons, unsnoc or indexMaybe, and turns an absent
 * answer into a thrown base::ErrorCall.
 */
#include "packlet/partial.hpp"

#include "base/exception.hpp"

namespace packlet::partial {

char32_t head(const ShortText& t) {
  if (auto r = uncons(t)) return r->first;
  throw base::ErrorCall("head: empty ShortText");
}
ShortText tail(const ShortText& t) {
  // The pair is local, so its text can be moved out.
  if (auto r = uncons(t)) return std::move(r->second);
  throw base::ErrorCall("tail: empty ShortText");
}
ShortText init(const ShortText& t) {
  if (auto r = unsnoc(t)) return std::move(r->first);
  throw base::ErrorCall("init: empty ShortText");
}
char32_t last(const ShortText& t) {
  if (auto r = unsnoc(t)) return r->second;
  throw base::ErrorCall("last: empty ShortText");
}
char32_t index(const ShortText& t, std::int64_t i) {
  // A negative i is absent too and raises the same error.
  if (auto c = indexMaybe(t, i)) return *c;
  throw base::ErrorCall("index: not within ShortText");
}

}  // namespace packlet::partial
