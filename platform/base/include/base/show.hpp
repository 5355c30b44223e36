#pragma once
// The Show framework: the display text of values, byte for byte the standard forms.
//
//   template <class T, class = void> struct Show;   // specialise per type:
//     static void showsPrec(int d, const T& x, std::string& out);   // appends to out
//     template <class It> static void showList(It first, It last, std::string& out);  // optional
//
// `d` is the precedence of the surrounding context (0 top level, 11 constructor argument).
// Output is UTF-8; the standard instances only ever emit ASCII (other characters are escaped).
//
// Helpers for instance writers (all append to `out`, which always comes first because
// of the variadic arguments):
//   showParen(out, cond, body)           body() or body(out), in parentheses when cond
//   showCon(out, d, "Just", args...)     constructor application: prec 10, args at 11
//   showRecord(out, d, "P", {field("x", x), field("y", y)})   ->  P {x = 1, y = 2}
//   showInfix(out, d, 5, lhs, " :| ", rhs)  infix constructor of the given fixity
//   showString(out, s), showChar(out, c), showSpace(out), showListWith(out, first, last)
//
// `os << x` writes the text of `x` for every type with an instance (see operator<< at the end).
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include "base/export.hpp"

namespace base {

/// The display table of T (`showsPrec`), specialised per type; the second parameter admits
/// constrained partial specialisations.
template <class T, class = void>
struct Show;

/// T has a `Show` instance.
template <class T>
concept IsShow = requires(const T& x, std::string& out) {
  Show<T>::showsPrec(0, x, out);
};
/// Deprecated spelling of `IsShow`, kept until every library says `IsShow`.
template <class T>
concept Showable = IsShow<T>;

/// Appends the text of `x` at precedence `d`.
template <class T>
void showsPrec(int d, const T& x, std::string& out) {
  Show<T>::showsPrec(d, x, out);
}

/// The text of `x` at precedence 0.
template <class T>
std::string show(const T& x) {
  std::string out;
  Show<T>::showsPrec(0, x, out);
  return out;
}

/// The text of `x` at precedence `d`.
template <class T>
std::string showPrec(int d, const T& x) {
  std::string out;
  Show<T>::showsPrec(d, x, out);
  return out;
}

// ---------------------------------------------------------------------------
// Compiled pieces (src/show.cpp)

/// `'c'` with the standard escapes.
FAMILY_EXPORT void showCharLiteral(char32_t c, std::string& out);
/// `"..."` with the standard escapes (`\"`, `\\`, `\n`, `\DEL`, `\SOH`, `\1234`, `\&`).
FAMILY_EXPORT void showStringLiteral(std::u32string_view s, std::string& out);
/// The same for UTF-8 text (decoded into code points; a byte that is not valid UTF-8
/// is shown as the code point of its value).
FAMILY_EXPORT void showStringLiteralUtf8(std::string_view s, std::string& out);
/// The escape body of one character inside a literal, without quotes. `next` is the
/// character that follows (or -1), which decides a `\&`.
FAMILY_EXPORT void showLitChar(char32_t c, long next, std::string& out);

/// Decimal integers; a negative one in parentheses when d > 6.
FAMILY_EXPORT void showSignedInt(int d, std::int64_t v, std::string& out);
FAMILY_EXPORT void showUnsignedInt(std::uint64_t v, std::string& out);
/// Shortest text that reads back: `0.1`, `1.0e-2`, `1.0e7`, `-0.0`, `NaN`, `Infinity`;
/// negative values in parentheses when d > 6.
FAMILY_EXPORT void showDouble(int d, double x, std::string& out);
FAMILY_EXPORT void showFloat(int d, float x, std::string& out);

/// A record field for showRecord, type-erased: its name and how to show its value.
struct ShowField {
  std::string_view name;
  const void* value;
  void (*shower)(const void*, std::string&);
};

/// One field of a record for showRecord; the value must outlive the call.
template <class T>
ShowField field(std::string_view name, const T& value) {
  return ShowField{name, &value,
                   [](const void* p, std::string& out) { Show<T>::showsPrec(0, *static_cast<const T*>(p), out); }};
}

/// `Name {a = 1, b = 2}`, in parentheses when d >= 11. An operator field name is shown as `(+++)`.
FAMILY_EXPORT void showRecord(std::string& out, int d, std::string_view con, std::initializer_list<ShowField> fields);

// ---------------------------------------------------------------------------
// Helpers

/// Appends s as it is (no quotes).
inline void showString(std::string& out, std::string_view s) { out.append(s); }
/// Appends c as it is.
inline void showChar(std::string& out, char c) { out.push_back(c); }
/// Appends one space.
inline void showSpace(std::string& out) { out.push_back(' '); }

/// Appends body's text, in parentheses when paren.
template <class F>
void showParen(std::string& out, bool paren, F&& body) {
  if (paren) out.push_back('(');
  if constexpr (std::is_invocable_v<F&, std::string&>)
    body(out);
  else
    body();
  if (paren) out.push_back(')');
}

/// Constructor application `Con a b`: parenthesised when d >= 11, arguments at 11.
template <class... Args>
void showCon(std::string& out, int d, std::string_view con, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    (void)d;
    out.append(con);
  } else {
    if (d >= 11) out.push_back('(');
    out.append(con);
    ((out.push_back(' '), Show<Args>::showsPrec(11, args, out)), ...);
    if (d >= 11) out.push_back(')');
  }
}

/// Infix constructor of fixity `prec`, as derived: both sides at prec + 1,
/// parenthesised when d > prec. `op` includes its spaces (" :| ").
template <class L, class R>
void showInfix(std::string& out, int d, int prec, const L& lhs, std::string_view op, const R& rhs) {
  if (d > prec) out.push_back('(');
  Show<L>::showsPrec(prec + 1, lhs, out);
  out.append(op);
  Show<R>::showsPrec(prec + 1, rhs, out);
  if (d > prec) out.push_back(')');
}

/// `[a,b,c]` from an iterator range, each element at precedence 0.
template <class It>
void showListWith(std::string& out, It first, It last) {
  using T = typename std::iterator_traits<It>::value_type;
  out.push_back('[');
  bool sep = false;
  for (; first != last; ++first) {
    if (sep) out.push_back(',');
    sep = true;
    Show<T>::showsPrec(0, *first, out);
  }
  out.push_back(']');
}

/// The list form of a sequence of T: the instance's own showList (a string for characters),
/// else `[a,b]`. Use this in Show instances of list-like containers.
template <class T, class It>
void showListOf(std::string& out, It first, It last) {
  if constexpr (requires { Show<T>::showList(first, last, out); })
    Show<T>::showList(first, last, out);
  else
    showListWith(out, first, last);
}

// ---------------------------------------------------------------------------
// Instances

template <>
struct Show<bool> {
  static void showsPrec(int, bool b, std::string& out) { out.append(b ? "True" : "False"); }
};

namespace detail {
template <class T>
inline constexpr bool isShowInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, char8_t> &&
    !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>;
}  // namespace detail

/// Every fixed-width integer: decimal, negative values in parentheses when d > 6.
template <class T>
struct Show<T, std::enable_if_t<detail::isShowInteger<T>>> {
  static void showsPrec(int d, T x, std::string& out) {
    if constexpr (std::is_signed_v<T>)
      showSignedInt(d, static_cast<std::int64_t>(x), out);
    else
      showUnsignedInt(static_cast<std::uint64_t>(x), out);
  }
};

template <>
struct Show<double> {
  static void showsPrec(int d, double x, std::string& out) { showDouble(d, x, out); }
};
template <>
struct Show<float> {
  static void showsPrec(int d, float x, std::string& out) { showFloat(d, x, out); }
};

/// The character type: `'a'`, `'\''`, `'\n'`, `'\1234'`; a list of characters is a string.
template <>
struct Show<char32_t> {
  static void showsPrec(int, char32_t c, std::string& out) { showCharLiteral(c, out); }
  template <class It>
  static void showList(It first, It last, std::string& out) {
    std::u32string s(first, last);
    showStringLiteral(s, out);
  }
};

/// A plain `char` is a character (its byte value as a code point).
template <>
struct Show<char> {
  static void showsPrec(int, char c, std::string& out) { showCharLiteral(static_cast<unsigned char>(c), out); }
};

template <>
struct Show<std::u32string> {
  static void showsPrec(int, const std::u32string& s, std::string& out) { showStringLiteral(s, out); }
};
template <>
struct Show<std::u32string_view> {
  static void showsPrec(int, std::u32string_view s, std::string& out) { showStringLiteral(s, out); }
};
/// UTF-8 text is a String too.
template <>
struct Show<std::string> {
  static void showsPrec(int, const std::string& s, std::string& out) { showStringLiteralUtf8(s, out); }
};
template <>
struct Show<std::string_view> {
  static void showsPrec(int, std::string_view s, std::string& out) { showStringLiteralUtf8(s, out); }
};

/// String literals: `show("abc")`, `show(U"abc")` (the terminating NUL is not part of it).
template <std::size_t N>
struct Show<char[N]> {
  static void showsPrec(int, const char (&s)[N], std::string& out) {
    showStringLiteralUtf8(std::string_view(s, N > 0 && s[N - 1] == 0 ? N - 1 : N), out);
  }
};
template <std::size_t N>
struct Show<char32_t[N]> {
  static void showsPrec(int, const char32_t (&s)[N], std::string& out) {
    showStringLiteral(std::u32string_view(s, N > 0 && s[N - 1] == 0 ? N - 1 : N), out);
  }
};
template <>
struct Show<const char*> {
  static void showsPrec(int, const char* s, std::string& out) { showStringLiteralUtf8(s, out); }
};

template <IsShow T>
struct Show<std::optional<T>> {
  static void showsPrec(int d, const std::optional<T>& x, std::string& out) {
    if (!x)
      out.append("Nothing");
    else
      showCon(out, d, "Just", *x);
  }
};

template <IsShow T, class A>
struct Show<std::vector<T, A>> {
  static void showsPrec(int, const std::vector<T, A>& xs, std::string& out) {
    showListOf<T>(out, xs.begin(), xs.end());
  }
};

template <IsShow A, IsShow B>
struct Show<std::pair<A, B>> {
  static void showsPrec(int, const std::pair<A, B>& p, std::string& out) {
    out.push_back('(');
    Show<A>::showsPrec(0, p.first, out);
    out.push_back(',');
    Show<B>::showsPrec(0, p.second, out);
    out.push_back(')');
  }
};

/// Tuples of any size (the standard ones go to 15) from one template.
template <IsShow... Ts>
struct Show<std::tuple<Ts...>> {
  static void showsPrec(int, const std::tuple<Ts...>& t, std::string& out) {
    out.push_back('(');
    std::apply(
        [&out](const Ts&... xs) {
          (void)out;
          bool sep = false;
          ((out.append(sep ? "," : ""), sep = true, Show<Ts>::showsPrec(0, xs, out)), ...);
        },
        t);
    out.push_back(')');
  }
};

// ---------------------------------------------------------------------------
// Writing to streams

namespace detail {
template <class T, template <class...> class Tmpl>
inline constexpr bool isSpecialisationOf = false;
template <template <class...> class Tmpl, class... Args>
inline constexpr bool isSpecialisationOf<Tmpl<Args...>, Tmpl> = true;
/// What the standard library prints itself (numbers, characters, pointers, strings) keeps its
/// own operators, even where this one is in scope.
template <class T>
inline constexpr bool printedByStd =
    std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_array_v<T> || std::is_null_pointer_v<T> ||
    isSpecialisationOf<T, std::basic_string> || isSpecialisationOf<T, std::basic_string_view>;
}  // namespace detail

/// Writes the text of `x` (its `show`) to a narrow stream, honouring the stream's width and fill:
/// `std::cout << uri << '\n'`. Argument lookup searches only a type's own namespace, so each
/// namespace that holds types with a display form names this operator with
/// `using base::operator<<;` in the header that defines them.
template <class C, class Tr, class T>
requires(std::same_as<C, char>&& IsShow<T> && !detail::printedByStd<T>) std::basic_ostream<C, Tr>
&operator<<(std::basic_ostream<C, Tr>& os, const T& x) { return os << std::string_view(base::show(x)); }

}  // namespace base
