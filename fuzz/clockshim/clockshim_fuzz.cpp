// The number formats and the time reader over inputs up to 256 bytes: a reading, or exactly
// the two parse messages; a value that reads back shows as text that reads to it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "clockshim/clockshim.hpp"

namespace {

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

template <class T>
void roundTrip(const clockshim::Format<T>& f, const std::u32string& in) {
  auto r = clockshim::formatParseM(f, in);
  if (r.isLeft()) {
    if (!startsWith(r.left(), "no parse of \"") && !startsWith(r.left(), "multiple parses of \"")) std::abort();
    return;
  }
  const auto shown = f.formatShowM(r.right());
  if (!shown) std::abort();
  auto again = clockshim::formatParseM(f, *shown);
  if (again.isLeft() || !(again.right() == r.right())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 || size == 0) return 0;
  using clockshim::SignOption;
  const auto policy = static_cast<SignOption>(data[0] % 3);
  const std::optional<std::int64_t> width = data[0] & 0x80 ? std::nullopt : std::optional<std::int64_t>(data[0] % 6);
  const std::u32string in(data + 1, data + size);
  roundTrip(clockshim::integerFormat<std::int64_t>(policy, width), in);
  roundTrip(clockshim::integerFormat<base::Integer>(policy, width), in);
  roundTrip(clockshim::decimalFormat<clockshim::time::calendar::Pico>(policy, width), in);

  // The first bytes up to a 0 byte are the format, the rest the input.
  const std::size_t split = in.find(U'\0');
  if (split != std::u32string::npos) {
    const auto& l = base::time::defaultTimeLocale();
    const std::u32string_view fmt(in.data(), split), text(in.data() + split + 1, in.size() - split - 1);
    (void)clockshim::parseTime<base::time::UTCTime>(l, fmt, text);
    (void)clockshim::readsTime<base::time::LocalTime>(l, fmt, text);
  }

  // The same bytes as UTF-8: the format and the input read as their decoded code points.
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto f = clockshim::integerFormat<std::int64_t>(policy, width);
  const auto p8 = clockshim::formatParseM(f, bytes);
  const auto p32 = clockshim::formatParseM(f, std::u32string_view(base::fromUtf8(bytes)));
  if (p8.isLeft() != p32.isLeft() || (p8.isLeft() ? p8.left() != p32.left() : p8.right() != p32.right())) std::abort();
  if (const std::size_t cut = bytes.find('\0'); cut != std::string_view::npos) {
    const auto& l = base::time::defaultTimeLocale();
    const std::string_view fmt = bytes.substr(0, cut), text = bytes.substr(cut + 1);
    const auto r8 = clockshim::readsTime<base::time::LocalTime>(l, fmt, text);
    const auto r32 = clockshim::readsTime<base::time::LocalTime>(l, std::u32string_view(base::fromUtf8(fmt)),
                                                                 std::u32string_view(base::fromUtf8(text)));
    if (r8.size() != r32.size()) std::abort();
    for (std::size_t i = 0; i < r8.size(); ++i)
      if (!(r8[i].first == r32[i].first) || r8[i].second != base::toUtf8(r32[i].second)) std::abort();
  }
  return 0;
}
