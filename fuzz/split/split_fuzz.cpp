// Splits arbitrary bytes on a delimiter the input chooses, under every policy, and checks the
// pieces against a plain cut of the same bytes (the delimiters dropped, the fields in order) and
// against the contiguous fast path, the compiled core and the UTF-8 road.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "split/split.hpp"

namespace {

using L = base::LazyList<std::uint8_t>;

std::vector<std::string> plainSplitOn(const std::string& delim, const std::string& s) {
  std::vector<std::string> out;
  if (delim.empty()) {
    out.emplace_back();
    for (char c : s) out.emplace_back(1, c);
    return out;
  }
  std::size_t at = 0;
  for (;;) {
    std::size_t hit = s.find(delim, at);
    if (hit == std::string::npos) break;
    out.push_back(s.substr(at, hit - at));
    at = hit + delim.size();
  }
  out.push_back(s.substr(at));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t dlen = data[0] % 4;
  if (size < 1 + dlen) return 0;
  const std::string delim(reinterpret_cast<const char*>(data + 1), dlen);
  const std::string text(reinterpret_cast<const char*>(data + 1 + dlen), size - 1 - dlen);
  const L d = L::fromRange(delim.begin(), delim.end());
  const L xs = L::fromRange(text.begin(), text.end());
  std::vector<std::string> got;
  for (const L& p : split::splitOn(d, xs)) {
    std::string s;
    for (std::uint8_t c : p) s.push_back(char(c));
    got.push_back(std::move(s));
  }
  if (got != plainSplitOn(delim, text)) std::abort();
  // The contiguous fast path gives the same pieces.
  std::vector<std::string> fast;
  for (auto p : split::splitOn(std::span<const char>(delim), std::span<const char>(text)))
    fast.emplace_back(p.begin(), p.end());
  if (fast != got) std::abort();
  // Every policy combination yields pieces whose elements, joined, cover the input when the
  // delimiters are kept.
  for (auto dp : {split::DelimPolicy::Keep, split::DelimPolicy::KeepLeft, split::DelimPolicy::KeepRight})
    for (auto cp : {split::CondensePolicy::Condense, split::CondensePolicy::DropBlankFields,
                    split::CondensePolicy::KeepBlankFields}) {
      split::Splitter<std::uint8_t> s = split::onSublist(d);
      s.delimPolicy = dp;
      s.condensePolicy = cp;
      std::string joined;
      for (const L& p : split::split(s, xs))
        for (std::uint8_t c : p) joined.push_back(char(c));
      if (joined != text) std::abort();
      // The compiled core over a span gives the lazy engine's pieces under the same policies.
      std::vector<std::string> lazyPieces, corePieces;
      for (const L& p : split::split(s, xs)) {
        std::string piece;
        for (std::uint8_t c : p) piece.push_back(char(c));
        lazyPieces.push_back(std::move(piece));
      }
      const std::vector<std::uint8_t> bytes(text.begin(), text.end());
      for (auto p : split::split(s, std::span<const std::uint8_t>(bytes))) corePieces.emplace_back(p.begin(), p.end());
      if (corePieces != lazyPieces) std::abort();
    }
  // UTF-8 text split by code point: each piece, decoded, is the lazy road's piece of the decoded
  // text, and every piece is a view of the input.
  using C = base::LazyList<char32_t>;
  const std::u32string dc = base::fromUtf8(delim), tc = base::fromUtf8(text);
  std::vector<std::u32string> want;
  for (const C& p : split::splitOn(C::fromRange(dc.begin(), dc.end()), C::fromRange(tc.begin(), tc.end()))) {
    const std::vector<char32_t> v = p.toVector();
    want.emplace_back(v.begin(), v.end());
  }
  std::vector<std::u32string> views;
  for (std::string_view v : split::splitOn(std::string_view(delim), std::string_view(text))) {
    if (v.data() < text.data() || v.data() + v.size() > text.data() + text.size()) std::abort();
    views.push_back(base::fromUtf8(v));
  }
  if (views != want) std::abort();
  return 0;
}
