/*
 * Wraps a document in a matching pair of ASCII delimiters. The functions without arguments supply
 * the marks as documents, and the templates pass two of them and the caller's document to enclose,
 * keeping the annotation type A of what they wrap. No state is kept here, so calls can be nested
 * and made in any order.
 */
#pragma once
// ASCII punctuation as one-character documents, and the enclosing functions.
#include "base/export.hpp"
#include "lineform/internal.hpp"

namespace lineform::symbols::ascii {

inline Doc<> squote() { return Char(U'\''); }
inline Doc<> dquote() { return Char(U'"'); }
inline Doc<> lparen() { return Char(U'('); }
inline Doc<> rparen() { return Char(U')'); }
inline Doc<> langle() { return Char(U'<'); }
inline Doc<> rangle() { return Char(U'>'); }
inline Doc<> lbracket() { return Char(U'['); }
inline Doc<> rbracket() { return Char(U']'); }
inline Doc<> lbrace() { return Char(U'{'); }
inline Doc<> rbrace() { return Char(U'}'); }
inline Doc<> semi() { return Char(U';'); }
inline Doc<> colon() { return Char(U':'); }
inline Doc<> comma() { return Char(U','); }
inline Doc<> space() { return Char(U' '); }
inline Doc<> dot() { return Char(U'.'); }
inline Doc<> slash() { return Char(U'/'); }
/// Built once from the one-character string holding a backslash.
FAMILY_EXPORT const Doc<>& backslash();
inline Doc<> equals() { return Char(U'='); }
inline Doc<> pipe() { return Char(U'|'); }

// The document goes through as it is: a quote inside it is not escaped here, so text holding a
// single quote ends up with three of them.
template <class A>
Doc<A> squotes(const Doc<A>& d) {
  return enclose(squote(), squote(), d);
}
template <class A>
Doc<A> dquotes(const Doc<A>& d) {
  return enclose(dquote(), dquote(), d);
}
// The opening mark comes first, the closing one second and the content last; with the first two
// swapped, x would come out as )x(.
template <class A>
Doc<A> parens(const Doc<A>& d) {
  return enclose(lparen(), rparen(), d);
}
template <class A>
Doc<A> angles(const Doc<A>& d) {
  return enclose(langle(), rangle(), d);
}
template <class A>
Doc<A> brackets(const Doc<A>& d) {
  return enclose(lbracket(), rbracket(), d);
}
template <class A>
Doc<A> braces(const Doc<A>& d) {
  return enclose(lbrace(), rbrace(), d);
}

}  // namespace lineform::symbols::ascii
