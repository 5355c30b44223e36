/*
 * Explicitly instantiates the token parser class and its maker for std::u32string_view input, and
 * parens for two result types.
 */
#include "tessel/instances.hpp"
#include "tessel/token.hpp"

namespace tessel {
template class GenTokenParser<std::u32string_view, Unit, Identity>;
template GenTokenParser<std::u32string_view, Unit, Identity> makeTokenParser(
    GenLanguageDef<std::u32string_view, Unit, Identity>);
// parens is a member template, which instantiating the class does not cover, so each result type
// is spelled out.
template TesselT<std::u32string_view, Unit, Identity, base::Integer>
GenTokenParser<std::u32string_view, Unit, Identity>::parens(
    const TesselT<std::u32string_view, Unit, Identity, base::Integer>&) const;
template TesselT<std::u32string_view, Unit, Identity, double> GenTokenParser<
    std::u32string_view, Unit, Identity>::parens(const TesselT<std::u32string_view, Unit, Identity, double>&) const;
}  // namespace tessel
