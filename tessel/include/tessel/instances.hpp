/*
 * Lists specialisations of the parser functions so that including code can link against one
 * compiled copy instead of instantiating them again. Two macros hold the lists: one takes the
 * stream type as a parameter, the other is fixed to code-point views and uses a helper macro for
 * pairs of result types. The EXTERN argument is the text put before `template`, so the same rows
 * give declarations when it is `extern` and definitions when it is left empty. The rows fix the
 * user state to Unit and the next parameter to Identity; other combinations are instantiated
 * implicitly where they are used.
 */
#pragma once
// The common instances, compiled once into the library: character parsers over code-point
// strings, byte strings and text, and the combinators most grammars apply to them.
#include "base/export.hpp"
#include "tessel/char.hpp"
#include "tessel/combinator.hpp"

// The rows name functions without the tessel qualifier, so the macro has to be expanded inside
// that namespace, and they bring their own semicolons. char_, oneOf and their like spell out <S,
// Unit, Identity> because their parameters do not mention S, so it could not be deduced; many,
// try_ and parse leave it to the argument types. A row must match its template's signature, so
// changing a parameter there means changing it here. In parse, std::type_identity_t<S> keeps the
// input out of deduction: S comes from the parser alone and the input converts to it.
#define TESSEL_CHAR_INSTANCES(EXTERN, S)                                                                               \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> char_<S, Unit, Identity>(char32_t);               \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> anyChar<S, Unit, Identity>();                     \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> oneOf<S, Unit, Identity>(std::u32string);         \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> noneOf<S, Unit, Identity>(std::u32string);        \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> space<S, Unit, Identity>();                       \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> upper<S, Unit, Identity>();                       \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> lower<S, Unit, Identity>();                       \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> alphaNum<S, Unit, Identity>();                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> letter<S, Unit, Identity>();                      \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> digit<S, Unit, Identity>();                       \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> hexDigit<S, Unit, Identity>();                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> octDigit<S, Unit, Identity>();                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> newline<S, Unit, Identity>();                     \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> tab<S, Unit, Identity>();                         \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> crlf<S, Unit, Identity>();                        \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> endOfLine<S, Unit, Identity>();                   \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, Unit> spaces<S, Unit, Identity>();                          \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, std::u32string> string<S, Unit, Identity>(std::u32string);  \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, std::u32string> stringPrime<S, Unit, Identity>(             \
      std::u32string);                                                                                                 \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> anyToken<S, Unit, Identity>();                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, Unit> eof<S, Unit, Identity>();                             \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, std::u32string> many(                                       \
      const TesselT<S, Unit, Identity, char32_t>&);                                                                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, std::u32string> many1(                                      \
      const TesselT<S, Unit, Identity, char32_t>&);                                                                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, Unit> skipMany(                                             \
      const TesselT<S, Unit, Identity, char32_t>&);                                                                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, Unit> skipMany1(                                            \
      const TesselT<S, Unit, Identity, char32_t>&);                                                                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, std::u32string> alternative::many(                          \
      const TesselT<S, Unit, Identity, char32_t>&);                                                                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> try_(                                             \
      const TesselT<S, Unit, Identity, char32_t>&);                                                                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, std::u32string> try_(                                       \
      const TesselT<S, Unit, Identity, std::u32string>&);                                                              \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> label(                                            \
      const TesselT<S, Unit, Identity, char32_t>&, std::u32string);                                                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> labels(                                           \
      const TesselT<S, Unit, Identity, char32_t>&, std::vector<std::u32string>);                                       \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> parserPlus(                                       \
      const TesselT<S, Unit, Identity, char32_t>&, const TesselT<S, Unit, Identity, char32_t>&);                       \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, std::u32string> parserPlus(                                 \
      const TesselT<S, Unit, Identity, std::u32string>&, const TesselT<S, Unit, Identity, std::u32string>&);           \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> choice(                                           \
      std::vector<TesselT<S, Unit, Identity, char32_t>>);                                                              \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, std::u32string> count(                                      \
      std::int64_t, const TesselT<S, Unit, Identity, char32_t>&);                                                      \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, char32_t> lookAhead(                                        \
      const TesselT<S, Unit, Identity, char32_t>&);                                                                    \
  EXTERN template FAMILY_EXPORT TesselT<S, Unit, Identity, Unit> notFollowedBy(                                        \
      const TesselT<S, Unit, Identity, char32_t>&);                                                                    \
  EXTERN template FAMILY_EXPORT Either<ParseError, char32_t> parse(const TesselT<S, Unit, Identity, char32_t>&,        \
                                                                   SourceNameArg, std::type_identity_t<S>);            \
  EXTERN template FAMILY_EXPORT Either<ParseError, std::u32string> parse(                                              \
      const TesselT<S, Unit, Identity, std::u32string>&, SourceNameArg, std::type_identity_t<S>);                      \
  EXTERN template FAMILY_EXPORT Either<ParseError, Unit> parse(const TesselT<S, Unit, Identity, Unit>&, SourceNameArg, \
                                                               std::type_identity_t<S>);

// The sequencing and labelling of those parsers that grammars over code points compose most often.
#define TESSEL_CODE_POINT_INSTANCES(EXTERN)                                                         \
  TESSEL_CODE_POINT_THEN(EXTERN, char32_t, char32_t)                                                \
  TESSEL_CODE_POINT_THEN(EXTERN, Unit, char32_t)                                                    \
  TESSEL_CODE_POINT_THEN(EXTERN, char32_t, Unit)                                                    \
  TESSEL_CODE_POINT_THEN(EXTERN, Unit, Unit)                                                        \
  TESSEL_CODE_POINT_THEN(EXTERN, char32_t, std::u32string)                                          \
  TESSEL_CODE_POINT_THEN(EXTERN, std::u32string, char32_t)                                          \
  TESSEL_CODE_POINT_THEN(EXTERN, Unit, std::u32string)                                              \
  TESSEL_CODE_POINT_THEN(EXTERN, std::u32string, Unit)                                              \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, Unit> label(           \
      const TesselT<std::u32string_view, Unit, Identity, Unit>&, std::u32string);                   \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, std::u32string> label( \
      const TesselT<std::u32string_view, Unit, Identity, std::u32string>&, std::u32string);         \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, Unit> try_(            \
      const TesselT<std::u32string_view, Unit, Identity, Unit>&);                                   \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, Unit> parserPlus(      \
      const TesselT<std::u32string_view, Unit, Identity, Unit>&,                                    \
      const TesselT<std::u32string_view, Unit, Identity, Unit>&);                                   \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, Unit> optional(        \
      const TesselT<std::u32string_view, Unit, Identity, char32_t>&);                               \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, char32_t>              \
  parserZero<std::u32string_view, Unit, Identity, char32_t>();
// Gives two instances for one ordered pair: apRight has the second parser's result type, apLeft
// the first's. With A = char32_t and B = Unit, apRight returns a parser of Unit and apLeft a
// parser of char32_t. The eight pairs in the list above thus make sixteen instances; of the nine
// pairs possible from char32_t, Unit and std::u32string, only string with string is left to
// implicit instantiation. This definition may follow the macro that names it, because a macro body
// is expanded only where it is used, but it must come before that use.
#define TESSEL_CODE_POINT_THEN(EXTERN, A, B)                                                                           \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, B> apRight(                               \
      const TesselT<std::u32string_view, Unit, Identity, A>&, const TesselT<std::u32string_view, Unit, Identity, B>&); \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, A> apLeft(                                \
      const TesselT<std::u32string_view, Unit, Identity, A>&, const TesselT<std::u32string_view, Unit, Identity, B>&);

// Those over bytes and text are declared with their streams, in tessel/frontend.hpp.
namespace tessel {
// With `extern` the rows only announce instances: the compiler need not generate them here, and a
// program that uses a non-inline one links only if its definition is emitted in some source file.
// The two lists do not overlap: label for char32_t results is in the first, label for Unit and
// std::u32string in the second. Keep it so when adding rows, since a specialisation may have only
// one explicit instantiation definition in a program. A std::u32string_view does not own its
// characters, so the buffer behind the input has to outlive the parse.
TESSEL_CHAR_INSTANCES(extern, std::u32string_view)
TESSEL_CODE_POINT_INSTANCES(extern)
}  // namespace tessel
