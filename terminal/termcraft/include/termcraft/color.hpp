#pragma once
// Colours in the two numberings of the colour capabilities, and setting and restoring them.
#include <compare>
#include <cstdint>
#include <functional>
#include <string>

#include "base/export.hpp"
#include "base/show.hpp"
#include "termcraft/base.hpp"

namespace termcraft {

/// One of the eight named colours, or a palette index passed through unchanged. Named colours
/// sort before every ColorNumber.
struct Color {
  enum class Kind : std::uint8_t { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White, ColorNumber };
  Kind kind = Kind::Black;
  std::int64_t number = 0;  // ColorNumber only

  static const Color Black, Red, Green, Yellow, Blue, Magenta, Cyan, White;
  /// A palette index.
  static constexpr Color ColorNumber(std::int64_t n) { return Color{Kind::ColorNumber, n}; }
  friend bool operator==(const Color&, const Color&) = default;
  friend auto operator<=>(const Color&, const Color&) = default;
};
inline constexpr Color Color::Black{Color::Kind::Black, 0};
inline constexpr Color Color::Red{Color::Kind::Red, 0};
inline constexpr Color Color::Green{Color::Kind::Green, 0};
inline constexpr Color Color::Yellow{Color::Kind::Yellow, 0};
inline constexpr Color Color::Blue{Color::Kind::Blue, 0};
inline constexpr Color Color::Magenta{Color::Kind::Magenta, 0};
inline constexpr Color Color::Cyan{Color::Kind::Cyan, 0};
inline constexpr Color Color::White{Color::Kind::White, 0};

/// The number for "setaf" and "setab".
constexpr std::int64_t ansiColorNumber(const Color& c) {
  return c.kind == Color::Kind::ColorNumber ? c.number : static_cast<std::int64_t>(c.kind);
}
/// The number for "setf" and "setb" (red and blue, yellow and cyan swapped).
constexpr std::int64_t oldColorNumber(const Color& c) {
  constexpr std::int64_t kOld[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return c.kind == Color::Kind::ColorNumber ? c.number : kOld[static_cast<int>(c.kind)];
}

inline Capability<int> termColors() { return tiGetNum(U"colors"); }

namespace detail {
template <class S>
Capability<std::function<S(Color)>> colorBy(const TermString& name, std::int64_t (*number)(const Color&)) {
  return termcraft::fmap(
      [number](const std::function<S(std::int64_t)>& f) {
        return std::function<S(Color)>([f, number](Color c) { return f(number(c)); });
      },
      tiGetOutput1<std::function<S(std::int64_t)>>(name));
}
template <class S>
Capability<std::function<S(Color, S)>> bracketColor(const Capability<std::function<S(Color)>>& set) {
  return termcraft::liftA2(
      [](const std::function<S(Color)>& f, const S& op) {
        return std::function<S(Color, S)>(
            [f, op](Color c, const S& s) { return base::mappend(f(c), base::mappend(s, op)); });
      },
      set, tiGetOutput1<S>(U"op"));
}
}  // namespace detail

/// "setaf" with the first numbering; else "setf" with the second.
template <TermStr S>
Capability<std::function<S(Color)>> setForegroundColor() {
  return termcraft::alt(detail::colorBy<S>(U"setaf", ansiColorNumber), detail::colorBy<S>(U"setf", oldColorNumber));
}
/// "setab" with the first numbering; else "setb" with the second.
template <TermStr S>
Capability<std::function<S(Color)>> setBackgroundColor() {
  return termcraft::alt(detail::colorBy<S>(U"setab", ansiColorNumber), detail::colorBy<S>(U"setb", oldColorNumber));
}
template <TermStr S>
Capability<S> restoreDefaultColors() {
  return tiGetOutput1<S>(U"op");
}
/// The colour set, the output, then "op".
template <TermStr S>
Capability<std::function<S(Color, S)>> withForegroundColor() {
  return detail::bracketColor<S>(setForegroundColor<S>());
}
template <TermStr S>
Capability<std::function<S(Color, S)>> withBackgroundColor() {
  return detail::bracketColor<S>(setBackgroundColor<S>());
}

// Instantiated once in the library for the two output string types.
extern template FAMILY_EXPORT Capability<std::function<TermString(Color)>> setForegroundColor<TermString>();
extern template FAMILY_EXPORT Capability<std::function<TermString(Color)>> setBackgroundColor<TermString>();
extern template FAMILY_EXPORT Capability<TermString> restoreDefaultColors<TermString>();
extern template FAMILY_EXPORT Capability<std::function<TermString(Color, TermString)>>
withForegroundColor<TermString>();
extern template FAMILY_EXPORT Capability<std::function<TermString(Color, TermString)>>
withBackgroundColor<TermString>();
extern template FAMILY_EXPORT Capability<std::function<TermOutput(Color)>> setForegroundColor<TermOutput>();
extern template FAMILY_EXPORT Capability<std::function<TermOutput(Color)>> setBackgroundColor<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> restoreDefaultColors<TermOutput>();
extern template FAMILY_EXPORT Capability<std::function<TermOutput(Color, TermOutput)>>
withForegroundColor<TermOutput>();
extern template FAMILY_EXPORT Capability<std::function<TermOutput(Color, TermOutput)>>
withBackgroundColor<TermOutput>();

}  // namespace termcraft

/// The colour's name; ColorNumber with its number, in parentheses as an argument.
template <>
struct base::Show<termcraft::Color> {
  static void showsPrec(int d, const termcraft::Color& c, std::string& out) {
    static constexpr const char* kNames[] = {"Black", "Red", "Green", "Yellow", "Blue", "Magenta", "Cyan", "White"};
    if (c.kind == termcraft::Color::Kind::ColorNumber)
      base::showCon(out, d, "ColorNumber", c.number);
    else
      out.append(kNames[static_cast<int>(c.kind)]);
  }
};
