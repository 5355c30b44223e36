#pragma once
// The SGR escape text of a style, written from fixed parameter strings.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "lineform-ansi/render/terminal/internal.hpp"

namespace lineform_ansi::detail {

/// Room for the longest escape text, ESC "[0;100;100;1;3;4m".
inline constexpr std::size_t kMaxEscape = 24;

inline std::size_t putParam(char* p, std::string_view s) noexcept {
  std::memcpy(p, s.data(), s.size());
  return s.size();
}

/// Writes the escape text of `s` at `p`; returns its length (at most kMaxEscape).
inline std::size_t writeEscape(const AnsiStyle& s, char* p) noexcept {
  // Indexed by intensity * 8 + colour.
  static constexpr std::string_view kFg[16] = {";90", ";91", ";92", ";93", ";94", ";95", ";96", ";97",
                                               ";30", ";31", ";32", ";33", ";34", ";35", ";36", ";37"};
  static constexpr std::string_view kBg[16] = {";100", ";101", ";102", ";103", ";104", ";105", ";106", ";107",
                                               ";40",  ";41",  ";42",  ";43",  ";44",  ";45",  ";46",  ";47"};
  std::size_t n = putParam(p, "\x1b[0");
  auto idx = [](const std::pair<Intensity, Color>& c) {
    return static_cast<std::size_t>(c.first) * 8 + static_cast<std::size_t>(c.second);
  };
  if (s.ansiForeground) n += putParam(p + n, kFg[idx(*s.ansiForeground)]);
  if (s.ansiBackground) n += putParam(p + n, kBg[idx(*s.ansiBackground)]);
  if (s.ansiBold) n += putParam(p + n, ";1");
  if (s.ansiItalics) n += putParam(p + n, ";3");
  if (s.ansiUnderlining) n += putParam(p + n, ";4");
  p[n++] = 'm';
  return n;
}

}  // namespace lineform_ansi::detail
