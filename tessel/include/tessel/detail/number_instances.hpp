/*
 * Gives the compiler one list of template instantiations, written as a macro over a keyword and a
 * number type, then expands it as `extern` declarations for two number types. The declarations
 * stop a source from implicitly instantiating the listed non-inline functions, so its calls link
 * to definitions compiled elsewhere. The entries follow the way an expression grammar is put
 * together: symbols replaced by functions, choices, sequencing, brackets, labels, backtracking,
 * recursion, and at last the two ways to run the result.
 */
#pragma once
// The parsers a grammar of whole or floating numbers over code-point strings composes around
// its numbers (a calculator's operators, term, recursion and run), compiled once, in the
// library. Declared wherever a source may build one, so that no copy of its own hides them.
#include <functional>
#include <string>
#include <string_view>

#include "base/export.hpp"
#include "base/integer.hpp"
#include "tessel/combinator.hpp"

// EXTERN is a parameter so that one list serves both roles: `extern` makes each entry a
// declaration, an empty argument makes it a definition. An entry added here therefore needs its
// definition too, or a source using it fails to link. Each signature must match its template
// exactly, references included, or the instantiation finds no template. The names are relative to
// `tessel`, so expand the list inside that namespace. Where both forms meet in one source, the
// definitions must follow the declarations.
#define TESSEL_NUMBER_INSTANCES(EXTERN, A)                                                                             \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, std::function<A(A, A)>> replaceWith(      \
      std::function<A(A, A)>, const TesselT<std::u32string_view, Unit, Identity, Unit>&);                              \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, std::function<A(A)>> replaceWith(         \
      std::function<A(A)>, const TesselT<std::u32string_view, Unit, Identity, Unit>&);                                 \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, std::function<A(A, A)>> replaceWith(      \
      std::function<A(A, A)>, const TesselT<std::u32string_view, Unit, Identity, std::u32string>&);                    \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, std::function<A(A)>> replaceWith(         \
      std::function<A(A)>, const TesselT<std::u32string_view, Unit, Identity, std::u32string>&);                       \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, A> parserPlus(                            \
      const TesselT<std::u32string_view, Unit, Identity, A>&, const TesselT<std::u32string_view, Unit, Identity, A>&); \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, A> apRight(                               \
      const TesselT<std::u32string_view, Unit, Identity, Unit>&,                                                       \
      const TesselT<std::u32string_view, Unit, Identity, A>&);                                                         \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, A> apLeft(                                \
      const TesselT<std::u32string_view, Unit, Identity, A>&,                                                          \
      const TesselT<std::u32string_view, Unit, Identity, Unit>&);                                                      \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, A> between(                               \
      const TesselT<std::u32string_view, Unit, Identity, std::u32string>&,                                             \
      const TesselT<std::u32string_view, Unit, Identity, std::u32string>&,                                             \
      const TesselT<std::u32string_view, Unit, Identity, A>&);                                                         \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, A> label(                                 \
      const TesselT<std::u32string_view, Unit, Identity, A>&, std::u32string);                                         \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, A> try_(                                  \
      const TesselT<std::u32string_view, Unit, Identity, A>&);                                                         \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, A>                                        \
  detail::fixErased<std::u32string_view, Unit, Identity, A>(                                                           \
      const detail::FixBody<std::u32string_view, Unit, Identity, A>&);                                                 \
  EXTERN template FAMILY_EXPORT Either<ParseError, A> parse(const TesselT<std::u32string_view, Unit, Identity, A>&,    \
                                                            SourceNameArg, std::u32string_view);                       \
  EXTERN template FAMILY_EXPORT Either<ParseError, A> parse(const Parser<A>&, SourceNameArg, std::string_view);

namespace tessel {
// With A as base::Integer, the first entry covers a symbol replaced by
// std::function<base::Integer(base::Integer, base::Integer)>, such as a binary operator. The match
// is by exact type: a grammar over float, or one holding a plain lambda instead of the
// std::function, uses none of these and instantiates its own. The macro's entries end in
// semicolons, so none is written here.
TESSEL_NUMBER_INSTANCES(extern, base::Integer)
TESSEL_NUMBER_INSTANCES(extern, double)
}  // namespace tessel
