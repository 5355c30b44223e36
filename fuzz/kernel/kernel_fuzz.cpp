// Outside text reaches the kernel through the UTF-8 decoders and the value reader: neither may
// crash, and whatever they accept must survive a round trip.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/read.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  std::u32string lenient = base::fromUtf8(in);
  std::optional<std::u32string> strict = base::decodeUtf8(in);
  std::size_t valid = base::validateUtf8(in);
  check(strict.has_value() == (valid == in.size()));
  if (strict) {
    check(*strict == lenient);
    check(base::toUtf8(*strict) == in);
  }
  base::Text text = base::Text::fromUtf8(in);
  check(base::isValidUtf8(text.toUtf8()));

  // Reading never crashes; a value it reads shows back to text that reads to the same value.
  if (auto xs = base::readMaybe<std::vector<std::optional<long>>>(in)) {
    check(base::readMaybe<std::vector<std::optional<long>>>(base::show(*xs)) == xs);
  }
  if (auto s = base::readMaybe<std::u32string>(in)) {
    check(base::readMaybe<std::u32string>(base::show(*s)) == s);
  }
  if (auto d = base::readMaybe<double>(in)) {
    std::string shown = base::show(*d);
    auto back = base::readMaybe<double>(shown);
    check(back.has_value() && (*back == *d || (*back != *back && *d != *d)));
  }
  return 0;
}
