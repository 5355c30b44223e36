#pragma once
// Text and read forms shared by the 64-bit and 32-bit generators.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/read.hpp"
#include "base/show.hpp"

namespace forkrand::detail {

template <class Word>
void showGenerator(int d, Word seed, Word gamma, std::string& out) {
  if (d > 10) out.push_back('(');
  out.append("SMGen ");
  base::showUnsignedInt(seed, out);
  out.push_back(' ');
  base::showUnsignedInt(gamma, out);
  if (d > 10) out.push_back(')');
}

// "SMGen" and two words at constructor-argument precedence; no reading with an even gamma.
template <class Word>
std::optional<std::pair<Word, Word>> readGenerator(base::ReadInput& in, int d) {
  const std::size_t start = in.mark();
  auto fields = base::readCon<Word, Word>(in, d, "SMGen");
  if (!fields || (std::get<1>(*fields) & 1) == 0) {
    in.reset(start);
    return std::nullopt;
  }
  return std::pair{std::get<0>(*fields), std::get<1>(*fields)};
}

}  // namespace forkrand::detail
