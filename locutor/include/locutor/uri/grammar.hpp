#pragma once
// The productions of the URI grammar, as parsers over code points with no user state, each
// built once on first use and shared by every parse. Every production yields exactly the
// characters it read. The entry points of locutor/uri.hpp run them over whole strings; they
// are exposed for callers that embed URI syntax in a larger grammar.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "locutor/uri.hpp"
#include "tessel/combinator.hpp"
#include "tessel/prim.hpp"

namespace locutor {

template <class A>
using UriParser = tessel::Parser<A>;

namespace detail {
using tessel::Consumed;
using tessel::ParseError;
using tessel::Reply;
using St = tessel::State<std::u32string_view, tessel::Unit>;

/// The first `min` items are required, then at most max - min more; an item that fails after
/// consuming input fails the whole, and nothing is ever given back. A loop, not a recursion.
template <class A, class Sink>
Consumed<Reply<std::u32string_view, tessel::Unit, tessel::Unit>> repeatLoop(std::int64_t min, std::int64_t max,
                                                                            const UriParser<A>& item, const St& st,
                                                                            Sink&& sink) {
  using R = Reply<std::u32string_view, tessel::Unit, tessel::Unit>;
  St cur = st;
  bool consumed = false;
  ParseError err = tessel::unknownError(st);
  for (std::int64_t i = 0; i < min || i < max; ++i) {
    auto r = tessel::runTesselT(item, cur);
    if (auto* ok = std::get_if<0>(&r.reply)) {
      err = r.isConsumed ? std::move(ok->error) : tessel::mergeError(err, ok->error);
      consumed = consumed || r.isConsumed;
      cur = std::move(ok->state);
      sink(std::move(ok->value));
      continue;
    }
    ParseError e = std::move(std::get<1>(r.reply).error);
    if (i < min || r.isConsumed) {
      // A required item, or an optional one that consumed, fails the repetition.
      if (!r.isConsumed) e = tessel::mergeError(err, e);
      return {consumed || r.isConsumed, R(tessel::Error{std::move(e)})};
    }
    // An optional item that failed without consuming ends the repetition.
    return {consumed, R(tessel::Ok<std::u32string_view, tessel::Unit, tessel::Unit>{tessel::unit, std::move(cur),
                                                                                    tessel::mergeError(err, e)})};
  }
  return {consumed,
          R(tessel::Ok<std::u32string_view, tessel::Unit, tessel::Unit>{tessel::unit, std::move(cur), std::move(err)})};
}
}  // namespace detail

/// Bounded repetition: min items required, then at most max - min optional ones; never backtracks.
template <class A>
UriParser<std::vector<A>> repeatBetween(std::int64_t min, std::int64_t max, const UriParser<A>& item) {
  using L = std::vector<A>;
  using S = std::u32string_view;
  using U = tessel::Unit;
  return tessel::mkPT<S, U, tessel::Identity, L>([min, max, item](const detail::St& st) {
    L xs;
    auto c = detail::repeatLoop(min, max, item, st, [&](A&& x) { xs.push_back(std::move(x)); });
    if (auto* ok = std::get_if<0>(&c.reply))
      return tessel::Consumed<tessel::Reply<S, U, L>>{
          c.isConsumed, tessel::Ok<S, U, L>{std::move(xs), std::move(ok->state), std::move(ok->error)}};
    return tessel::Consumed<tessel::Reply<S, U, L>>{c.isConsumed, tessel::Error{std::move(std::get<1>(c.reply).error)}};
  });
}
/// The same bounds, keeping no values.
template <class A>
UriParser<tessel::Unit> skipBetween(std::int64_t min, std::int64_t max, const UriParser<A>& item) {
  return tessel::mkPT<std::u32string_view, tessel::Unit, tessel::Identity, tessel::Unit>(
      [min, max, item](const detail::St& st) { return detail::repeatLoop(min, max, item, st, [](A&&) {}); });
}

namespace grammar {

// Character level.
FAMILY_EXPORT UriParser<String> componentChar(const String& extras);  // built per call
FAMILY_EXPORT const UriParser<String>& regNameChar();
FAMILY_EXPORT const UriParser<String>& pchar();
FAMILY_EXPORT const UriParser<String>& pctEncoded();

// Paths, query and fragment (query and fragment after their delimiter; they yield it in front).
FAMILY_EXPORT const UriParser<String>& segment();
FAMILY_EXPORT const UriParser<String>& pathAbempty();
FAMILY_EXPORT const UriParser<String>& pathAbsolute();
FAMILY_EXPORT const UriParser<String>& pathNoscheme();
FAMILY_EXPORT const UriParser<String>& pathRootless();
FAMILY_EXPORT const UriParser<String>& query();
FAMILY_EXPORT const UriParser<String>& fragment();

// Addresses and hosts.
FAMILY_EXPORT const UriParser<String>& decOctet();
FAMILY_EXPORT const UriParser<String>& ipv4address();  // labelled "IPv4 Address"
FAMILY_EXPORT const UriParser<String>& h16();
FAMILY_EXPORT const UriParser<String>& h16Colon();
FAMILY_EXPORT const UriParser<String>& ls32();
FAMILY_EXPORT const UriParser<String>& ipv6Prefix(int n);  // n from 0 to 6
FAMILY_EXPORT const UriParser<String>& ipv6address();      // labelled "IPv6 address"
FAMILY_EXPORT const UriParser<String>& zoneID();
FAMILY_EXPORT const UriParser<String>& ipv6addrz();
FAMILY_EXPORT const UriParser<String>& ipvFuture();
FAMILY_EXPORT const UriParser<String>& ipLiteral();
FAMILY_EXPORT const UriParser<String>& regName();
FAMILY_EXPORT const UriParser<String>& host();
FAMILY_EXPORT const UriParser<String>& port();
FAMILY_EXPORT const UriParser<URIAuth>& authority();

// References.
FAMILY_EXPORT const UriParser<String>& scheme();
FAMILY_EXPORT const UriParser<URI>& uri();
FAMILY_EXPORT const UriParser<URI>& absoluteURI();
FAMILY_EXPORT const UriParser<URI>& relativeRef();
FAMILY_EXPORT const UriParser<URI>& uriReference();

}  // namespace grammar
}  // namespace locutor
