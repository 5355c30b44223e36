#pragma once
// The compiled core of the ANSI renderer: the entry points the typed faces forward to.
#include <concepts>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "base/export.hpp"
#include "base/text.hpp"
#include "lineform/detail/core.hpp"

namespace lineform_ansi {
enum class Color : std::uint8_t;
enum class Intensity : std::uint8_t;
enum class Layer : std::uint8_t;
enum class Bold : std::uint8_t;
enum class Underlined : std::uint8_t;
enum class Italicized : std::uint8_t;
struct AnsiStyle;
}  // namespace lineform_ansi

namespace lineform_ansi::detail {

/// The six enumerations of the style vocabulary.
template <class E>
concept IsAnsiEnum = std::same_as<E, Color> || std::same_as<E, Intensity> || std::same_as<E, Layer> ||
    std::same_as<E, Bold> || std::same_as<E, Underlined> || std::same_as<E, Italicized>;

FAMILY_EXPORT std::string_view enumName(Color x) noexcept;
FAMILY_EXPORT std::string_view enumName(Intensity x) noexcept;
FAMILY_EXPORT std::string_view enumName(Layer x) noexcept;
FAMILY_EXPORT std::string_view enumName(Bold x) noexcept;
FAMILY_EXPORT std::string_view enumName(Underlined x) noexcept;
FAMILY_EXPORT std::string_view enumName(Italicized x) noexcept;
FAMILY_EXPORT void showAnsiStyle(int d, const AnsiStyle& s, std::string& out);

// Each takes its stream by value and drops elements once rendered, so a stream that nobody else
// holds is rendered in memory that follows the nesting depth.
FAMILY_EXPORT base::LazyText renderLazy(lineform::detail::CellP s);
FAMILY_EXPORT base::Text renderStrict(lineform::detail::CellP s);
FAMILY_EXPORT void renderIO(std::ostream& out, lineform::detail::CellP s);
FAMILY_EXPORT void hPutDoc(std::ostream& out, const lineform::detail::NodeP& d);
FAMILY_EXPORT void putDoc(const lineform::detail::NodeP& d);

}  // namespace lineform_ansi::detail
