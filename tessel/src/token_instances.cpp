#include "tessel/instances.hpp"
#include "tessel/token.hpp"

namespace tessel {
template class GenTokenParser<std::u32string_view, Unit, Identity>;
template GenTokenParser<std::u32string_view, Unit, Identity> makeTokenParser(
    GenLanguageDef<std::u32string_view, Unit, Identity>);
}  // namespace tessel
