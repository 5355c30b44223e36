#pragma once
// The Pretty interface: values to documents.
//
//   template <> struct lineform::Pretty<Point> : lineform::PrettyDefaults<Point> {
//     static lineform::Doc<> pretty(const Point& p);              // required
//   };
//
// Slots, in order: `pretty` (required), `prettyList` (default: the elements' documents as an
// aligned list). IsPretty<T> checks both.
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/identity.hpp"
#include "base/integer.hpp"
#include "base/non_empty.hpp"
#include "base/prelude.hpp"
#include "base/text.hpp"
#include "lineform/combinators.hpp"
#include "lineform/doc.hpp"

namespace lineform {

/// The table of `T`; specialise per type (the second parameter allows constrained partial
/// specialisations).
template <class T, class Enable = void>
struct Pretty;

/// Defaults for a Pretty instance `Self` of `T`, inherited as a CRTP base.
template <class T, class Self = Pretty<T>>
struct PrettyDefaults {
  /// The elements' documents as a list, aligned at its start.
  static Doc<> prettyList(const std::vector<T>& xs) {
    std::vector<Doc<>> ds;
    ds.reserve(xs.size());
    for (const auto& x : xs) ds.push_back(Self::pretty(x));
    return align(list(ds));
  }
};
/// `pretty` through the shown form (viaShow), for instances that ask for it.
template <class T, class Self = Pretty<T>>
struct PrettyViaShow : PrettyDefaults<T, Self> {
  static Doc<> pretty(const T& x) { return viaShow(x); }
};

/// `T` has a Pretty instance with both slots.
template <class T>
concept IsPretty = requires(const T& x, const std::vector<T>& xs) {
  { Pretty<T>::pretty(x) } -> std::convertible_to<Doc<>>;
  { Pretty<T>::prettyList(xs) } -> std::convertible_to<Doc<>>;
};
/// Deprecated: the former name of IsPretty.
template <class T>
concept Prettyable = IsPretty<T>;

template <class T>
Doc<> pretty(const T& x) {
  return Pretty<T>::pretty(x);
}
template <class T>
Doc<> prettyList(const std::vector<T>& xs) {
  return Pretty<T>::prettyList(xs);
}

namespace detail {
template <class T>
inline constexpr bool isPrettyNumber =
    (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, char8_t> &&
     !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>) ||
    std::is_floating_point_v<T> || std::is_same_v<T, base::Integer> || std::is_same_v<T, base::Natural>;
}  // namespace detail

template <class T>
struct Pretty<T, std::enable_if_t<detail::isPrettyNumber<T>>> : PrettyDefaults<T> {
  static Doc<> pretty(const T& x) {
    if constexpr (std::is_integral_v<T> && sizeof(T) <= sizeof(std::uint64_t)) {
      // The digits go straight into the document: the shown form without a string in between.
      if constexpr (std::is_signed_v<T>)
        return Doc<>(
            detail::integerNode(x < 0, x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x)));
      else
        return Doc<>(detail::integerNode(false, static_cast<std::uint64_t>(x)));
    } else {
      return unsafeViaShow(x);
    }
  }
};

template <>
struct Pretty<bool> : PrettyDefaults<bool> {
  static Doc<> pretty(bool b) { return Doc<>(detail::literal(b ? detail::Literal::True : detail::Literal::False)); }
};

template <>
struct Pretty<base::Unit> : PrettyDefaults<base::Unit> {
  static Doc<> pretty(base::Unit) { return Doc<>(detail::literal(detail::Literal::Unit)); }
};

template <>
struct Pretty<char32_t> {
  static Doc<> pretty(char32_t c) { return c == U'\n' ? line() : Char(c); }
  static Doc<> prettyList(const std::vector<char32_t>& cs) {
    return fromString(std::u32string_view(cs.data(), cs.size()));
  }
};

/// A character string is a list of characters: plain text.
template <>
struct Pretty<std::u32string> : PrettyDefaults<std::u32string> {
  static Doc<> pretty(const std::u32string& s) { return fromString(std::u32string_view(s)); }
};

/// UTF-8 text is a character string too: decoded as base::Text decodes (each ill-formed part
/// becomes one U+FFFD), then plain text by the text rule.
template <>
struct Pretty<std::string_view> : PrettyDefaults<std::string_view> {
  static Doc<> pretty(std::string_view utf8) { return fromString(utf8); }
};
template <>
struct Pretty<std::string> : PrettyDefaults<std::string> {
  static Doc<> pretty(const std::string& utf8) { return fromString(std::string_view(utf8)); }
};
/// A null pointer is the empty text.
template <>
struct Pretty<const char*> : PrettyDefaults<const char*> {
  static Doc<> pretty(const char* utf8) { return utf8 ? fromString(std::string_view(utf8)) : Doc<>(); }
};
/// A string literal: `pretty("x = 1")` (its terminating NUL is not part of it).
template <std::size_t N>
Doc<> pretty(const char (&utf8)[N]) {
  return fromString(std::string_view(utf8, N > 0 && utf8[N - 1] == 0 ? N - 1 : N));
}

template <>
struct Pretty<base::Text> : PrettyDefaults<base::Text> {
  static Doc<> pretty(const base::Text& t) { return fromText(t); }
};

/// Chunked text: the chunks joined, then the text rule.
template <>
struct Pretty<base::LazyText> : PrettyDefaults<base::LazyText> {
  static Doc<> pretty(const base::LazyText& t) { return fromText(base::Text(std::string_view(t.toUtf8()))); }
};

template <class T>
struct Pretty<base::NonEmpty<T>> : PrettyDefaults<base::NonEmpty<T>> {
  static Doc<> pretty(const base::NonEmpty<T>& xs) { return Pretty<T>::prettyList(xs.toList()); }
};

template <class T>
struct Pretty<std::optional<T>> : PrettyDefaults<std::optional<T>> {
  static Doc<> pretty(const std::optional<T>& x) { return x ? Pretty<T>::pretty(*x) : Doc<>(); }
  static Doc<> prettyList(const std::vector<std::optional<T>>& xs) {
    std::vector<T> present;
    for (const auto& x : xs)
      if (x) present.push_back(*x);
    return Pretty<T>::prettyList(present);
  }
};

template <class T, class Alloc>
struct Pretty<std::vector<T, Alloc>> : PrettyDefaults<std::vector<T, Alloc>> {
  static Doc<> pretty(const std::vector<T, Alloc>& xs) {
    return Pretty<T>::prettyList(std::vector<T>(xs.begin(), xs.end()));
  }
};

template <class T>
struct Pretty<base::Identity<T>> : PrettyDefaults<base::Identity<T>> {
  static Doc<> pretty(const base::Identity<T>& x) { return Pretty<T>::pretty(x.runIdentity); }
};

template <class C, class T>
struct Pretty<base::Const<C, T>> : PrettyDefaults<base::Const<C, T>> {
  static Doc<> pretty(const base::Const<C, T>& x) { return Pretty<C>::pretty(x.getConst); }
};

template <class A, class B>
struct Pretty<std::pair<A, B>> : PrettyDefaults<std::pair<A, B>> {
  static Doc<> pretty(const std::pair<A, B>& p) {
    return tupled(std::vector<Doc<>>{Pretty<A>::pretty(p.first), Pretty<B>::pretty(p.second)});
  }
};

template <class A, class B, class C>
struct Pretty<std::tuple<A, B, C>> : PrettyDefaults<std::tuple<A, B, C>> {
  static Doc<> pretty(const std::tuple<A, B, C>& t) {
    return tupled(std::vector<Doc<>>{Pretty<A>::pretty(std::get<0>(t)), Pretty<B>::pretty(std::get<1>(t)),
                                     Pretty<C>::pretty(std::get<2>(t))});
  }
};

/// The empty type: no value exists, so only the empty list can be printed.
using base::Void;
template <>
struct Pretty<Void> : PrettyDefaults<Void> {
  static Doc<> pretty(const Void&) { return Doc<>(); }  // never called
};

}  // namespace lineform
