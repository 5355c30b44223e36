/*
 * Explicitly instantiates the language definitions and two token parsers for std::u32string_view
 * input with Unit and Identity.
 */
#include "tessel/language.hpp"
#include "tessel/instances.hpp"

namespace tessel {
template GenLanguageDef<std::u32string_view, Unit, Identity> emptyDef<Unit>();
template GenLanguageDef<std::u32string_view, Unit, Identity> lambdaStyle<Unit>();
template GenLanguageDef<std::u32string_view, Unit, Identity> javaStyle<Unit>();
template GenLanguageDef<std::u32string_view, Unit, Identity> lambdaDef<Unit>();
template GenLanguageDef<std::u32string_view, Unit, Identity> mondrianDef<Unit>();
// These two return a reference to const, unlike the definitions above, which come back by value.
template const GenTokenParser<std::u32string_view, Unit, Identity>& lambda<Unit>();
template const GenTokenParser<std::u32string_view, Unit, Identity>& mondrian<Unit>();
}  // namespace tessel
