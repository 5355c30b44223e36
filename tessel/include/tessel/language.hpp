/*
 * Builds the definitions that makeTokenParser turns into token parsers. baseDef fills in the
 * common defaults; each public definition passes its own comment markers and then overwrites the
 * fields in which it differs, such as identStart or reservedNames. Definitions are returned by
 * value, so a caller can adjust its copy without affecting other users. lambda() and mondrian()
 * instead hand out references to one finished parser kept in a function-local static.
 */
#pragma once
// Ready-made language definitions over code-point strings, and the token parsers `lambda` and
// `mondrian` built from two of them on first use.
#include "base/export.hpp"
#include "tessel/token.hpp"

namespace tessel {

namespace detail {
// The static is built at the first call, so it is ready even when a grammar is set up during
// another file's static initialisation. The doubled backslash in the literal is one character.
inline const std::u32string& opChars() {
  static const std::u32string s = U":!#$%&*+./<=>?@\\^|-~";
  return s;
}
template <class U>
GenLanguageDef<std::u32string_view, U, Identity> baseDef(std::u32string cs, std::u32string ce, std::u32string cl,
                                                         bool caseSensitive) {
  using S = std::u32string_view;
  auto opChar = oneOf<S, U, Identity>(opChars());
  // The values go in by position, so their order must follow the members of GenLanguageDef. The
  // empty lists stay empty unless a definition assigns them afterwards.
  return {std::move(cs),
          std::move(ce),
          std::move(cl),
          true,
          letter<S, U, Identity>(),
          parserPlus(alphaNum<S, U, Identity>(), oneOf<S, U, Identity>(U"_'")),
          opChar,
          opChar,
          {},
          {},
          caseSensitive};
}
}  // namespace detail

template <class U = Unit>
GenLanguageDef<std::u32string_view, U, Identity> emptyDef() {
  auto d = detail::baseDef<U>(U"", U"", U"", true);
  // Replaces the letter-only start from baseDef, so `_tmp` can begin an identifier here but not in
  // the definitions that keep the default.
  d.identStart = parserPlus(letter<std::u32string_view, U, Identity>(), char_<std::u32string_view, U, Identity>(U'_'));
  return d;
}
template <class U = Unit>
GenLanguageDef<std::u32string_view, U, Identity> lambdaStyle() {
  // lambdaDef passes the same arguments separately, so a change to the comment markers here does
  // not reach it.
  return detail::baseDef<U>(U"{-", U"-}", U"--", true);
}
template <class U = Unit>
GenLanguageDef<std::u32string_view, U, Identity> javaStyle() {
  return detail::baseDef<U>(U"/*", U"*/", U"//", false);
}
template <class U = Unit>
GenLanguageDef<std::u32string_view, U, Identity> lambdaDef() {
  using S = std::u32string_view;
  auto d = detail::baseDef<U>(U"{-", U"-}", U"--", true);
  // Adds '#' to the default letters, so the tail of `x'#` is accepted; identStart is untouched, so
  // '#' cannot come first. parserPlus takes two parsers, hence the nesting.
  d.identLetter =
      parserPlus(parserPlus(alphaNum<S, U, Identity>(), oneOf<S, U, Identity>(U"_'")), char_<S, U, Identity>(U'#'));
  d.reservedNames = {U"let",    U"in",        U"case",    U"of",       U"if",    U"then",      U"else",    U"data",
                     U"type",   U"class",     U"default", U"deriving", U"do",    U"import",    U"infix",   U"infixl",
                     U"infixr", U"instance",  U"module",  U"newtype",  U"where", U"primitive", U"foreign", U"import",
                     U"export", U"primitive", U"_ccall_", U"_casm_",   U"forall"};
  // Each operator is spelled with characters from opChars(); one with a character outside that set
  // could not be read whole by opChar.
  d.reservedOpNames = {U"::", U"..", U"=", U"\\", U"|", U"<-", U"->", U"@", U"~", U"=>"};
  return d;
}
template <class U = Unit>
GenLanguageDef<std::u32string_view, U, Identity> mondrianDef() {
  // Shares its comment markers with javaStyle but is case-sensitive, which javaStyle is not.
  auto d = detail::baseDef<U>(U"/*", U"*/", U"//", true);
  d.reservedNames = {U"case", U"class", U"default", U"extends", U"import", U"in", U"let", U"new", U"of", U"package"};
  return d;
}

// Built once, on first use, and shared by every later use.
template <class U = Unit>
const GenTokenParser<std::u32string_view, U, Identity>& lambda() {
  // Each U has its own static. Its initialisation is thread-safe, and the reference stays valid
  // until static destruction.
  static const auto t = makeTokenParser(lambdaDef<U>());
  return t;
}
template <class U = Unit>
const GenTokenParser<std::u32string_view, U, Identity>& mondrian() {
  static const auto t = makeTokenParser(mondrianDef<U>());
  return t;
}

// Only U = Unit is declared here; a definition with another user state is instantiated in the code
// that asks for it.
extern template FAMILY_EXPORT GenLanguageDef<std::u32string_view, Unit, Identity> emptyDef<Unit>();
extern template FAMILY_EXPORT GenLanguageDef<std::u32string_view, Unit, Identity> lambdaStyle<Unit>();
extern template FAMILY_EXPORT GenLanguageDef<std::u32string_view, Unit, Identity> javaStyle<Unit>();
extern template FAMILY_EXPORT GenLanguageDef<std::u32string_view, Unit, Identity> lambdaDef<Unit>();
extern template FAMILY_EXPORT GenLanguageDef<std::u32string_view, Unit, Identity> mondrianDef<Unit>();
extern template FAMILY_EXPORT const GenTokenParser<std::u32string_view, Unit, Identity>& lambda<Unit>();
extern template FAMILY_EXPORT const GenTokenParser<std::u32string_view, Unit, Identity>& mondrian<Unit>();

}  // namespace tessel
