#include "tessel/language.hpp"
#include "tessel/instances.hpp"

namespace tessel {
template const GenTokenParser<std::u32string_view, Unit, Identity>& lambda<Unit>();
template const GenTokenParser<std::u32string_view, Unit, Identity>& mondrian<Unit>();
}  // namespace tessel
