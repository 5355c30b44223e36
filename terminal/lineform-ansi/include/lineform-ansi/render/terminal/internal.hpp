#pragma once
// ANSI styles for document annotations, and the renderer of laid-out streams to text with SGR
// escape sequences that follow the nesting of the styles.
//
// Example:
//   #include "lineform/combinators.hpp"
//   const lineform::Doc<lineform_ansi::AnsiStyle> d =
//       lineform::annotate(lineform_ansi::color(lineform_ansi::Color::Red), lineform::fromString("a"));
//   lineform_ansi::putDoc(d);   // writes "\x1b[0;91ma\x1b[0m"
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/monoid.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "lineform-ansi/detail/core.hpp"
#include "lineform/doc.hpp"
#include "lineform/layout.hpp"
#include "lineform/stream.hpp"

namespace lineform_ansi {

/// The eight terminal colours, ordered by position.
enum class Color : std::uint8_t { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };
/// The bright (`Vivid`) or normal (`Dull`) form of a colour.
enum class Intensity : std::uint8_t { Vivid, Dull };
/// Text or background; the two colour fields of a style stand for the two layers.
enum class Layer : std::uint8_t { Foreground, Background };
/// Marker: bold on.
enum class Bold : std::uint8_t { Bold };
/// Marker: single underline on.
enum class Underlined : std::uint8_t { Underlined };
/// Marker: italics on.
enum class Italicized : std::uint8_t { Italicized };

/// A partial description of how text looks; an absent field says nothing and is inherited when
/// styles combine. Compares field by field, an absent field before a present one.
struct AnsiStyle {
  std::optional<std::pair<Intensity, Color>> ansiForeground;
  std::optional<std::pair<Intensity, Color>> ansiBackground;
  std::optional<Bold> ansiBold;
  std::optional<Italicized> ansiItalics;
  std::optional<Underlined> ansiUnderlining;

  friend bool operator==(const AnsiStyle&, const AnsiStyle&) = default;
  friend auto operator<=>(const AnsiStyle&, const AnsiStyle&) = default;
};

/// The constructor, fields in order.
constexpr AnsiStyle SetAnsiStyle(std::optional<std::pair<Intensity, Color>> fg,
                                 std::optional<std::pair<Intensity, Color>> bg, std::optional<Bold> b,
                                 std::optional<Italicized> i, std::optional<Underlined> u) {
  return AnsiStyle{fg, bg, b, i, u};
}

/// Vivid text colour.
constexpr AnsiStyle color(Color c) { return AnsiStyle{std::pair{Intensity::Vivid, c}, {}, {}, {}, {}}; }
/// Vivid background colour.
constexpr AnsiStyle bgColor(Color c) { return AnsiStyle{{}, std::pair{Intensity::Vivid, c}, {}, {}, {}}; }
/// Dull text colour.
constexpr AnsiStyle colorDull(Color c) { return AnsiStyle{std::pair{Intensity::Dull, c}, {}, {}, {}, {}}; }
/// Dull background colour.
constexpr AnsiStyle bgColorDull(Color c) { return AnsiStyle{{}, std::pair{Intensity::Dull, c}, {}, {}, {}}; }
/// Bold text.
inline constexpr AnsiStyle bold{{}, {}, Bold::Bold, {}, {}};
/// Italic text.
inline constexpr AnsiStyle italicized{{}, {}, {}, Italicized::Italicized, {}};
/// Underlined text.
inline constexpr AnsiStyle underlined{{}, {}, {}, {}, Underlined::Underlined};

/// The escape-code colours, numbered as the SGR parameters count them.
enum class SgrColor : std::uint8_t { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };
/// The escape-code colour of the same name.
constexpr SgrColor convertColor(Color c) { return static_cast<SgrColor>(c); }

/// The kinds of SGR command a style is written with.
enum class SgrCommand : std::uint8_t { Reset, SetColor, SetBold, SetItalicized, SetUnderlining };
/// One SGR command; layer, intensity and colour are read only by SetColor.
struct FAMILY_EXPORT SGR {
  SgrCommand command = SgrCommand::Reset;
  Layer layer = Layer::Foreground;
  Intensity intensity = Intensity::Vivid;
  SgrColor color = SgrColor::Black;
  /// The decimal parameter of the command (0, 30-37, 40-47, 90-97, 100-107, 1, 3, 4).
  int parameter() const noexcept;
  friend bool operator==(const SGR&, const SGR&) = default;
};

/// The commands that put a terminal into the style: reset first, then whichever of foreground,
/// background, bold, italics and underline the style sets, in that order.
FAMILY_EXPORT std::vector<SGR> stylesToSgrs(const AnsiStyle& s);
/// The SGR escape text of stylesToSgrs of the style, e.g. ESC "[0;91;1m".
FAMILY_EXPORT base::Text styleToRawText(const AnsiStyle& s);

/// Raises "There is no empty style left at the end of rendering (but there should be). Please
/// report this as a bug."
[[noreturn]] FAMILY_EXPORT void panicStyleStackFullyConsumed();
/// Raises the error for `n` styles left on the stack at the end of renderIO.
[[noreturn]] FAMILY_EXPORT void panicStylesLeftAtEnd(std::int64_t n);

/// Chunked text, produced chunk by chunk as it is read; the chunks before a broken element can
/// be read before it raises. Styles left open at the end are not checked.
inline base::LazyText renderLazy(lineform::SimpleDocStream<AnsiStyle> s) {
  return detail::renderLazy(std::move(s).takeCell());
}
/// The whole text of renderLazy.
inline base::Text renderStrict(lineform::SimpleDocStream<AnsiStyle> s) {
  return detail::renderStrict(std::move(s).takeCell());
}
/// Writes each piece as its element is reached, so that what precedes a failure stays written;
/// raises panicStylesLeftAtEnd when regions are left open at the end.
inline void renderIO(std::ostream& out, lineform::SimpleDocStream<AnsiStyle> s) {
  detail::renderIO(out, std::move(s).takeCell());
}
/// Lays the document out with the default options (80 columns, ribbon 1.0) and writes it.
inline void hPutDoc(std::ostream& out, const lineform::Doc<AnsiStyle>& d) { detail::hPutDoc(out, d.node()); }
/// hPutDoc on standard output.
inline void putDoc(const lineform::Doc<AnsiStyle>& d) { detail::putDoc(d.node()); }

}  // namespace lineform_ansi

/// Field by field, the left operand wins wherever it has a value.
template <>
struct base::Semigroup<lineform_ansi::AnsiStyle> : base::SemigroupDefaults<lineform_ansi::AnsiStyle> {
  static constexpr lineform_ansi::AnsiStyle sappend(const lineform_ansi::AnsiStyle& a,
                                                    const lineform_ansi::AnsiStyle& b) {
    return {a.ansiForeground ? a.ansiForeground : b.ansiForeground,
            a.ansiBackground ? a.ansiBackground : b.ansiBackground, a.ansiBold ? a.ansiBold : b.ansiBold,
            a.ansiItalics ? a.ansiItalics : b.ansiItalics, a.ansiUnderlining ? a.ansiUnderlining : b.ansiUnderlining};
  }
};
/// The empty style, which says nothing.
template <>
struct base::Monoid<lineform_ansi::AnsiStyle> : base::MonoidDefaults<lineform_ansi::AnsiStyle> {
  static constexpr lineform_ansi::AnsiStyle mempty() { return {}; }
};

namespace base {
/// The constant's name, whatever the precedence.
template <class E>
requires(lineform_ansi::detail::IsAnsiEnum<E>) struct Show<E> {
  static void showsPrec(int, E x, std::string& out) { out.append(lineform_ansi::detail::enumName(x)); }
};
}  // namespace base
/// Record form: SetAnsiStyle {ansiForeground = ..., ...}.
template <>
struct base::Show<lineform_ansi::AnsiStyle> {
  static void showsPrec(int d, const lineform_ansi::AnsiStyle& s, std::string& out) {
    lineform_ansi::detail::showAnsiStyle(d, s, out);
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace lineform_ansi {
using base::operator<<;
}
