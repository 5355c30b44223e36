#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "base/utf8.hpp"
#include "locutor/locutor.hpp"

namespace locutor::testing {

inline std::string u8(std::u32string_view s) { return base::toUtf8(s); }
inline String u32(std::string_view s) { return base::fromUtf8(s); }

// A URI in one line of text fields, authority as "<ui|host|port>" or "-": easy to compare.
inline std::string fields(const URI& u) {
  std::string a = "-";
  if (u.uriAuthority)
    a = "<" + u8(u.uriAuthority->uriUserInfo) + "|" + u8(u.uriAuthority->uriRegName) + "|" +
        u8(u.uriAuthority->uriPort) + ">";
  return u8(u.uriScheme) + " " + a + " " + u8(u.uriPath) + " " + u8(u.uriQuery) + " " + u8(u.uriFragment);
}
inline std::string fields(const std::optional<URI>& u) { return u ? fields(*u) : std::string("absent"); }

// Runs a production from the start of s: its value and the unread rest, or nothing on failure.
template <class A>
std::optional<std::pair<A, std::string>> runProduction(const UriParser<A>& p, const std::string& s) {
  String in = u32(s);
  auto r = tessel::runTesselT(p, tessel::State<std::u32string_view, tessel::Unit>{
                                     in, tessel::SourcePos(tessel::SourceName(), 1, 1), tessel::unit});
  auto* ok = std::get_if<0>(&r.reply);
  if (!ok) return std::nullopt;
  return std::pair<A, std::string>{std::move(ok->value), u8(ok->state.stateInput)};
}

// Calls check on `count` texts, each a seed with one to four random single-character insertions
// (from alphabet) or deletions; stops at the first failed expectation.
template <class Str, std::size_t N, class Check>
void forMutations(const Str (&seeds)[N], std::basic_string_view<typename Str::value_type> alphabet, std::uint64_t seed,
                  int count, Check check) {
  std::mt19937_64 rng(seed);
  for (int it = 0; it < count; ++it) {
    Str s = seeds[rng() % N];
    for (int e = 0, n = 1 + static_cast<int>(rng() % 4); e < n; ++e) {
      const std::size_t pos = rng() % (s.size() + 1);
      if (rng() % 2)
        s.insert(pos, 1, alphabet[rng() % alphabet.size()]);
      else if (pos < s.size())
        s.erase(pos, 1);
    }
    check(s);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace locutor::testing
