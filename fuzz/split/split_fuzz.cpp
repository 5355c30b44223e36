// Splits arbitrary bytes on a delimiter the input chooses, under every policy, and checks the
// pieces against a plain cut of the same bytes (the delimiters dropped, the fields in order) and
// against the contiguous fast path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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
    }
  return 0;
}
