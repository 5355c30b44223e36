/*
 * Wraps a document in typographic quotation marks or guillemets, and supplies a few signs on their
 * own. The templates differ only in which two marks they pass to enclose and in which order, since
 * one mark may open in one style and close in another.
 */
#pragma once
// Typographic quotation marks, guillemets and a few signs as one-character documents.
#include "lineform/internal.hpp"

namespace lineform::symbols::unicode {

// The marks are written as escapes, so their values don't depend on the encoding of the source,
// and each fits a single char32_t.
inline Doc<> b99dquote() { return Char(U'\u201E'); }
inline Doc<> t66dquote() { return Char(U'\u201C'); }
inline Doc<> t99dquote() { return Char(U'\u201D'); }
inline Doc<> b9quote() { return Char(U'\u201A'); }
inline Doc<> t6quote() { return Char(U'\u2018'); }
inline Doc<> t9quote() { return Char(U'\u2019'); }
inline Doc<> rdGuillemet() { return Char(U'\u00BB'); }
inline Doc<> ldGuillemet() { return Char(U'\u00AB'); }
inline Doc<> rsGuillemet() { return Char(U'\u203A'); }
inline Doc<> lsGuillemet() { return Char(U'\u2039'); }
inline Doc<> bullet() { return Char(U'\u2022'); }
inline Doc<> endash() { return Char(U'\u2013'); }
inline Doc<> euro() { return Char(U'\u20AC'); }
inline Doc<> cent() { return Char(U'\u00A2'); }
inline Doc<> yen() { return Char(U'\u00A5'); }
inline Doc<> pound() { return Char(U'\u00A3'); }

// Low mark before, high mark after: x becomes „x“. The closing U+201C here is the opening mark in
// d6699quotes.
template <class A>
Doc<A> d9966quotes(const Doc<A>& d) {
  return enclose(b99dquote(), t66dquote(), d);
}
template <class A>
Doc<A> d6699quotes(const Doc<A>& d) {
  return enclose(t66dquote(), t99dquote(), d);
}
template <class A>
Doc<A> s96quotes(const Doc<A>& d) {
  return enclose(b9quote(), t6quote(), d);
}
template <class A>
Doc<A> s69quotes(const Doc<A>& d) {
  return enclose(t6quote(), t9quote(), d);
}
// The points face the content: x becomes »x«, while dGuillemetsOut gives «x».
template <class A>
Doc<A> dGuillemetsIn(const Doc<A>& d) {
  return enclose(rdGuillemet(), ldGuillemet(), d);
}
template <class A>
Doc<A> dGuillemetsOut(const Doc<A>& d) {
  return enclose(ldGuillemet(), rdGuillemet(), d);
}
template <class A>
Doc<A> sGuillemetsIn(const Doc<A>& d) {
  return enclose(rsGuillemet(), lsGuillemet(), d);
}
template <class A>
Doc<A> sGuillemetsOut(const Doc<A>& d) {
  return enclose(lsGuillemet(), rsGuillemet(), d);
}

}  // namespace lineform::symbols::unicode
