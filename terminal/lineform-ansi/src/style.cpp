/*
 * Turns style values into names, record text, SGR commands and escape text, and raises the errors
 * about leftover styles. A style reaches SGR form by two separate routes: stylesToSgrs builds
 * command objects whose numbers come from SGR::parameter, while styleToRawText has writeEscape
 * copy fixed strings. Neither calls the other, so a change to the order or numbering must be made
 * in both.
 */
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "escape.hpp"
#include "lineform-ansi/render/terminal/internal.hpp"

namespace lineform_ansi {
namespace detail {

std::string_view enumName(Color x) noexcept {
  static constexpr std::string_view kNames[] = {"Black", "Red", "Green", "Yellow", "Blue", "Magenta", "Cyan", "White"};
  // The mask keeps the index inside the eight names even for a value cast from outside the
  // enumeration: 9 reads "Red".
  return kNames[static_cast<int>(x) & 7];
}
std::string_view enumName(Intensity x) noexcept { return x == Intensity::Vivid ? "Vivid" : "Dull"; }
std::string_view enumName(Layer x) noexcept { return x == Layer::Foreground ? "Foreground" : "Background"; }
std::string_view enumName(Bold) noexcept { return "Bold"; }
std::string_view enumName(Underlined) noexcept { return "Underlined"; }
std::string_view enumName(Italicized) noexcept { return "Italicized"; }

void showAnsiStyle(int d, const AnsiStyle& s, std::string& out) {
  base::showRecord(out, d, "SetAnsiStyle",
                   {base::field("ansiForeground", s.ansiForeground), base::field("ansiBackground", s.ansiBackground),
                    base::field("ansiBold", s.ansiBold), base::field("ansiItalics", s.ansiItalics),
                    base::field("ansiUnderlining", s.ansiUnderlining)});
}

}  // namespace detail

int SGR::parameter() const noexcept {
  switch (command) {
    case SgrCommand::Reset:
      return 0;
    case SgrCommand::SetColor: {
      const int base = layer == Layer::Foreground ? (intensity == Intensity::Vivid ? 90 : 30)
                                                  : (intensity == Intensity::Vivid ? 100 : 40);
      // SgrColor counts from 0 in SGR order, so dull cyan as background gives 40 + 6 = 46.
      return base + static_cast<int>(color);
    }
    case SgrCommand::SetBold:
      return 1;
    case SgrCommand::SetItalicized:
      return 3;
    case SgrCommand::SetUnderlining:
      return 4;
  }
  // Reached only when command holds a value that is no enumerator.
  return 0;
}

std::vector<SGR> stylesToSgrs(const AnsiStyle& s) {
  std::vector<SGR> out;
  out.reserve(6);
  // A default SGR is Reset. It must come first, since a later reset would cancel the attributes
  // set before it.
  out.push_back(SGR{});
  if (s.ansiForeground)
    out.push_back(
        SGR{SgrCommand::SetColor, Layer::Foreground, s.ansiForeground->first, convertColor(s.ansiForeground->second)});
  if (s.ansiBackground)
    out.push_back(
        SGR{SgrCommand::SetColor, Layer::Background, s.ansiBackground->first, convertColor(s.ansiBackground->second)});
  if (s.ansiBold) out.push_back(SGR{SgrCommand::SetBold});
  if (s.ansiItalics) out.push_back(SGR{SgrCommand::SetItalicized});
  if (s.ansiUnderlining) out.push_back(SGR{SgrCommand::SetUnderlining});
  return out;
}

base::Text styleToRawText(const AnsiStyle& s) {
  char buf[detail::kMaxEscape];
  // writeEscape adds no terminating zero, so its returned length bounds the view.
  return base::Text::fromUtf8(std::string_view(buf, detail::writeEscape(s, buf)));
}

void panicStyleStackFullyConsumed() {
  throw base::ErrorCall(
      "There is no empty style left at the end of rendering (but there should be). Please report this as a bug.");
}

// The count includes the base entry, so one unclosed region reports 2.
void panicStylesLeftAtEnd(std::int64_t n) {
  throw base::ErrorCall("There are " + std::to_string(n) +
                        " styles left at theend of rendering (there should be only 1). Please report this as a bug.");
}

}  // namespace lineform_ansi
