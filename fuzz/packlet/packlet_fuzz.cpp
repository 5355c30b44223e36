// The validator against the kernel's, the walks on what it accepts, literals of any bytes, and
// the serial form's decoder over chunks whose size the input chooses: no crash, and answers that
// agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "binary/get.hpp"
#include "packlet/packlet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view s(reinterpret_cast<const char*>(data), size);
  const bool ours = packlet_is_valid_utf8(data, size) == 0;
  if (ours != base::isValidUtf8(s)) std::abort();
  if (packlet_ascii_length(data, size) > size) std::abort();
  {
    // UTF-8 in: the text of the decoded code points, ill-formed parts as U+FFFD.
    const std::u32string decoded = base::fromUtf8(s);
    const packlet::ShortText t = packlet::fromString(s);
    if (t != packlet::fromString(std::u32string_view(decoded)) || !packlet::isValidUtf8(t)) std::abort();
    if (ours && packlet::toUtf8(t) != s) std::abort();
  }
  if (ours) {
    const packlet::ShortText t = packlet::ShortText::copyUnchecked(data, size);
    const std::u32string cps = packlet::toString(t);
    if (static_cast<std::size_t>(packlet::length(t)) != cps.size()) std::abort();
    for (std::size_t i = 0; i < cps.size(); ++i)
      if (packlet_index_cp_rev(data, size, i) != cps[cps.size() - 1 - i]) std::abort();
    if (packlet::fromString(cps) != t) std::abort();
  }
  {
    // The input up to its first zero as a literal, in a buffer of exactly its size: the
    // translation fills the length promised and is valid UTF-8; an untranslated literal is too.
    const std::size_t n = s.find('\0') == std::string_view::npos ? size : s.find('\0');
    std::vector<std::uint8_t> lit(data, data + n);
    lit.push_back(0);
    const std::int64_t r = packlet_mutf8_strlen(lit.data());
    if (r >= 0 && (static_cast<std::size_t>(r) != n || packlet_is_valid_utf8(lit.data(), n) != 0)) std::abort();
    if (r < 0) {
      std::vector<std::uint8_t> out(static_cast<std::size_t>(-r));
      packlet_mutf8_trans(lit.data(), out.data());
      if (packlet_is_valid_utf8(out.data(), out.size()) != 0) std::abort();
    }
  }
  if (size > 0) {
    const std::size_t chunk = 1 + data[0] % 16;
    std::vector<base::ByteString> cs;
    for (std::size_t at = 1; at < size; at += chunk)
      cs.emplace_back(std::span<const std::uint8_t>(data + at, std::min(chunk, size - at)));
    auto r = binary::runGetOrFail(binary::get<packlet::ShortText>(), base::LazyByteString::fromChunks(cs));
    if (r.isRight() && !packlet::isValidUtf8(std::get<2>(r.right()))) std::abort();
  }
  return 0;
}
