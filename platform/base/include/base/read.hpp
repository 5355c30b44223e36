#pragma once
// The Read framework: the inverse of Show for the standard text forms.
//
//   template <class T, class = void> struct Read;   // specialise per type:
//     static std::optional<T> readPrec(ReadInput& in, int d);
//
// `d` is the precedence of the context, as for Show (11: constructor argument). An instance
// reads its own form only; readPrec<T>(in, d) (the free function) adds any number of
// surrounding parentheses (inside which the precedence is 0 again) and restores the position
// on failure. Parsing is deterministic with backtracking: the first alternative that succeeds
// is taken, so "Prelude.read: ambiguous parse" is raised only by instances that report it
// through ReadInput::ambiguous().
//
// Tokens are the standard lexical forms: identifiers (`Just`, `x'`), symbols (`-`, `%`, `:|`),
// reserved symbols and punctuation (`=`, `|`, `->`, `,` `(` `)` `[` `]` `{` `}`), numbers
// (`12`, `0x1F`, `0o17`, `1.5e-3`), characters and strings with every escape Show produces
// (and the rest of the standard ones: `\^A`, `\x7F`, `\o17`, gaps `\   \`).
//
// Helpers for instance writers:
//   readCon<A, B>(in, d, "Con")               -> optional<tuple<A, B>>      `Con a b`
//   readRecord<A, B>(in, d, "P", {"x", "y"})  -> optional<tuple<A, B>>      `P {x = a, y = b}`
//   readInfix<L, R>(in, d, 5, ":|")           -> optional<pair<L, R>>       `l :| r`
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include "base/export.hpp"
#include "base/fwd.hpp"

#include "base/integer.hpp"

namespace base {

/// One lexeme of the reader's input.
struct Token {
  enum Kind : std::uint8_t { Ident, Symbol, Punc, Char, String, Number, End, Error };
  Kind kind = End;
  std::string text;                // Ident / Symbol / Punc / Number: the source text (UTF-8)
  std::u32string chars;            // Char (one code point) / String: the decoded value
  bool integral = false;           // Number: no fraction and no exponent
  std::size_t begin = 0, end = 0;  // byte offsets in the input
};

/// Lexes one token at byte offset `pos` of `text` (after white space).
FAMILY_EXPORT Token lexToken(std::string_view text, std::size_t pos);

/// The token stream of one input, lexed on demand, with a position that can be saved and restored.
/// A position is a byte offset, so only the last few tokens are kept (for backtracking), never
/// the whole stream: reading a long list takes memory for the value alone.
class FAMILY_EXPORT ReadInput {
 public:
  explicit ReadInput(std::string_view text) : text_(text) {}

  const Token& peek();
  const Token& next();
  std::size_t mark() const noexcept { return pos_; }
  void reset(std::size_t m) noexcept { pos_ = m; }
  bool atEnd() { return peek().kind == Token::End; }
  /// Byte offset of the next token's start (the text before it has been consumed).
  std::size_t offset();
  std::string_view text() const noexcept { return text_; }

  /// Consume the next token if it is the given one.
  bool ident(std::string_view name) { return take(Token::Ident, name); }
  bool symbol(std::string_view name) { return take(Token::Symbol, name); }
  bool punc(std::string_view name) { return take(Token::Punc, name); }

  /// Nesting guard: readPrec refuses to go deeper than kMaxDepth (a clear "no parse"
  /// instead of exhausting the stack on hostile input such as a million parentheses).
  static constexpr int kMaxDepth = 1000;
  bool enter() noexcept { return ++depth_ <= kMaxDepth; }
  void leave() noexcept { --depth_; }

  /// An instance that found two parses calls this; read() then raises "ambiguous parse".
  void ambiguous() noexcept { ambiguous_ = true; }
  bool isAmbiguous() const noexcept { return ambiguous_; }

 private:
  bool take(Token::Kind kind, std::string_view name);
  static constexpr std::size_t kKept = 8;
  struct Kept {
    std::size_t from = static_cast<std::size_t>(-1);  // the offset it was lexed from
    Token tok;
  };
  std::string_view text_;
  Kept kept_[kKept];
  std::size_t nextSlot_ = 0;
  std::size_t pos_ = 0;  // byte offset after the last consumed token
  int depth_ = 0;
  bool ambiguous_ = false;
};

// Read itself is declared in base/fwd.hpp.

/// T has a `Read` instance.
template <class T>
concept IsRead = requires(ReadInput& in) {
  { Read<T>::readPrec(in, 0) } -> std::same_as<std::optional<T>>;
};
/// Deprecated spelling of `IsRead`, kept until every library says `IsRead`.
template <class T>
concept Readable = IsRead<T>;

/// Reads a T at precedence d, in any number of parentheses; on failure the position is unchanged.
template <class T>
std::optional<T> readPrec(ReadInput& in, int d) {
  struct Depth {
    ReadInput& in;
    ~Depth() { in.leave(); }
  } depth{in};
  if (!in.enter()) return std::nullopt;
  std::size_t m = in.mark();
  if (auto r = Read<T>::readPrec(in, d)) return r;
  in.reset(m);
  if (in.punc("(")) {
    if (auto r = readPrec<T>(in, 0); r && in.punc(")")) return r;
  }
  in.reset(m);
  return std::nullopt;
}

[[noreturn]] FAMILY_EXPORT void throwNoParse();
[[noreturn]] FAMILY_EXPORT void throwAmbiguousParse();

/// The value of the whole text (white space around allowed), or nothing.
template <class T>
std::optional<T> readMaybe(std::string_view text) {
  ReadInput in(text);
  auto r = readPrec<T>(in, 0);
  if (r && (!in.atEnd() || in.isAmbiguous())) return std::nullopt;
  return r;
}

/// The value of the whole text; raises ErrorCall "Prelude.read: no parse" or
/// "Prelude.read: ambiguous parse".
template <class T>
T read(std::string_view text) {
  ReadInput in(text);
  auto r = readPrec<T>(in, 0);
  if (!r || !in.atEnd()) throwNoParse();
  if (in.isAmbiguous()) throwAmbiguousParse();
  return std::move(*r);
}

/// `readsPrec`: every reading of a T at precedence d at the start of the text (parentheses
/// allowed), each with the text after it, white space included. Reading is deterministic, so
/// there is at most one.
template <class T>
std::vector<std::pair<T, std::string_view>> readsPrec(int d, std::string_view text) {
  ReadInput in(text);
  std::vector<std::pair<T, std::string_view>> out;
  if (auto r = readPrec<T>(in, d)) out.emplace_back(std::move(*r), text.substr(in.mark()));
  return out;
}

/// A value at the start of the text and the rest of the text after it.
template <class T>
std::optional<std::pair<T, std::string_view>> readPrefix(std::string_view text) {
  ReadInput in(text);
  auto r = readPrec<T>(in, 0);
  if (!r) return std::nullopt;
  return std::pair<T, std::string_view>(std::move(*r), text.substr(in.offset()));
}

// ---------------------------------------------------------------------------
// Helpers for instance writers

namespace detail {
template <class... Ts, std::size_t... I>
std::optional<std::tuple<Ts...>> readArgs(ReadInput& in, int d, std::index_sequence<I...>) {
  (void)d;
  std::tuple<std::optional<Ts>...> parts;
  bool ok = ((std::get<I>(parts) = readPrec<Ts>(in, d), std::get<I>(parts).has_value()) && ...);
  if (!ok) return std::nullopt;
  return std::tuple<Ts...>(std::move(*std::get<I>(parts))...);
}
FAMILY_EXPORT bool readFieldName(ReadInput& in, std::string_view name);
}  // namespace detail

/// `Con a b ...`: a constructor name (any precedence when it has no arguments), else
/// precedence 10 with the arguments at 11.
template <class... Args>
std::optional<std::tuple<Args...>> readCon(ReadInput& in, int d, std::string_view con) {
  std::size_t m = in.mark();
  if constexpr (sizeof...(Args) > 0) {
    if (d > 10) return std::nullopt;
  } else {
    (void)d;
  }
  if (!in.ident(con)) return std::nullopt;
  auto r = detail::readArgs<Args...>(in, 11, std::index_sequence_for<Args...>{});
  if (!r) in.reset(m);
  return r;
}

/// `Con {f = a, g = b}` at precedence 11, the fields in the given order, values at 0.
template <class... Fs>
std::optional<std::tuple<Fs...>> readRecord(ReadInput& in, int d, std::string_view con,
                                            std::initializer_list<std::string_view> names) {
  static_assert(sizeof...(Fs) > 0);
  std::size_t m = in.mark();
  if (d > 11 || names.size() != sizeof...(Fs)) return std::nullopt;
  bool ok = detail::readFieldName(in, con) && in.punc("{");
  std::tuple<std::optional<Fs>...> parts;
  if (ok) {
    auto name = names.begin();
    std::size_t i = 0;
    ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return ((((i++ == 0) || in.punc(",")) && detail::readFieldName(in, *name++) && in.punc("=") &&
               (std::get<I>(parts) = readPrec<Fs>(in, 0), std::get<I>(parts).has_value())) &&
              ...);
    }
    (std::index_sequence_for<Fs...>{});
  }
  if (!ok || !in.punc("}")) {
    in.reset(m);
    return std::nullopt;
  }
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::tuple<Fs...>(std::move(*std::get<I>(parts))...);
  }
  (std::index_sequence_for<Fs...>{});
}

/// `l op r` for an infix constructor of fixity `prec` (both sides at prec + 1).
template <class L, class R>
std::optional<std::pair<L, R>> readInfix(ReadInput& in, int d, int prec, std::string_view op) {
  if (d > prec) return std::nullopt;
  std::size_t m = in.mark();
  auto l = readPrec<L>(in, prec + 1);
  if (l && in.symbol(op)) {
    if (auto r = readPrec<R>(in, prec + 1)) return std::pair<L, R>(std::move(*l), std::move(*r));
  }
  in.reset(m);
  return std::nullopt;
}

/// `[a,b,c]` with elements at precedence 0.
template <class T>
std::optional<std::vector<T>> readListOf(ReadInput& in) {
  std::size_t m = in.mark();
  if (!in.punc("[")) return std::nullopt;
  std::vector<T> xs;
  if (in.punc("]")) return xs;
  do {
    auto x = readPrec<T>(in, 0);
    if (!x) {
      in.reset(m);
      return std::nullopt;
    }
    xs.push_back(std::move(*x));
  } while (in.punc(","));
  if (!in.punc("]")) {
    in.reset(m);
    return std::nullopt;
  }
  return xs;
}

// ---------------------------------------------------------------------------
// Compiled readers

/// An optionally negated number token as an Integer; negation needs d <= 6.
FAMILY_EXPORT std::optional<Integer> readIntegerToken(ReadInput& in, int d);
FAMILY_EXPORT std::optional<double> readDoubleToken(ReadInput& in, int d);
FAMILY_EXPORT std::optional<float> readFloatToken(ReadInput& in, int d);
/// A string literal, or a list of character literals.
FAMILY_EXPORT std::optional<std::u32string> readStringToken(ReadInput& in);
FAMILY_EXPORT std::optional<std::string> readStringTokenUtf8(ReadInput& in);

// ---------------------------------------------------------------------------
// Instances

template <>
struct Read<bool> {
  static std::optional<bool> readPrec(ReadInput& in, int) {
    if (in.ident("True")) return true;
    if (in.ident("False")) return false;
    return std::nullopt;
  }
};

/// Fixed-width integers: the value modulo 2^bits, as fromInteger.
template <class T>
struct Read<T, std::enable_if_t<detail::isShowInteger<T>>> {
  static std::optional<T> readPrec(ReadInput& in, int d) {
    auto v = readIntegerToken(in, d);
    if (!v) return std::nullopt;
    return fromInteger<T>(*v);
  }
};

template <>
struct Read<Integer> {
  static std::optional<Integer> readPrec(ReadInput& in, int d) { return readIntegerToken(in, d); }
};
/// A negative number is not a Natural: no parse.
template <>
struct Read<Natural> {
  static std::optional<Natural> readPrec(ReadInput& in, int d) {
    std::size_t m = in.mark();
    auto v = readIntegerToken(in, d);
    if (!v || v->signum() < 0) {
      in.reset(m);
      return std::nullopt;
    }
    return Natural(std::move(*v));
  }
};

template <>
struct Read<double> {
  static std::optional<double> readPrec(ReadInput& in, int d) { return readDoubleToken(in, d); }
};
template <>
struct Read<float> {
  static std::optional<float> readPrec(ReadInput& in, int d) { return readFloatToken(in, d); }
};

template <class T>
struct Read<Ratio<T>> {
  static std::optional<Ratio<T>> readPrec(ReadInput& in, int d) {
    auto p = readInfix<T, T>(in, d, 7, "%");
    if (!p) return std::nullopt;
    return Ratio<T>(std::move(p->first), std::move(p->second));
  }
};

template <>
struct Read<char32_t> {
  static std::optional<char32_t> readPrec(ReadInput& in, int) {
    const Token& t = in.peek();
    if (t.kind != Token::Char) return std::nullopt;
    char32_t c = t.chars[0];
    in.next();
    return c;
  }
};

/// A plain `char`: a character literal below 256 (the inverse of Show<char>).
template <>
struct Read<char> {
  static std::optional<char> readPrec(ReadInput& in, int) {
    const Token& t = in.peek();
    if (t.kind != Token::Char || t.chars[0] > 0xFF) return std::nullopt;
    char c = static_cast<char>(t.chars[0]);
    in.next();
    return c;
  }
};

template <>
struct Read<std::u32string> {
  static std::optional<std::u32string> readPrec(ReadInput& in, int) { return readStringToken(in); }
};
template <>
struct Read<std::string> {
  static std::optional<std::string> readPrec(ReadInput& in, int) { return readStringTokenUtf8(in); }
};

template <class T>
struct Read<std::optional<T>> {
  static std::optional<std::optional<T>> readPrec(ReadInput& in, int d) {
    std::optional<std::optional<T>> result;
    if (in.ident("Nothing"))
      result.emplace(std::nullopt);
    else if (auto r = readCon<T>(in, d, "Just"))
      result.emplace(std::in_place, std::move(std::get<0>(*r)));
    return result;
  }
};

template <class T, class A>
struct Read<std::vector<T, A>> {
  static std::optional<std::vector<T, A>> readPrec(ReadInput& in, int) {
    if constexpr (std::is_same_v<T, char32_t>) {
      if (auto s = readStringToken(in)) return std::vector<T, A>(s->begin(), s->end());
      return std::nullopt;
    } else {
      auto xs = readListOf<T>(in);
      if (!xs) return std::nullopt;
      if constexpr (std::is_same_v<A, std::allocator<T>>)
        return xs;
      else
        return std::vector<T, A>(std::make_move_iterator(xs->begin()), std::make_move_iterator(xs->end()));
    }
  }
};

namespace detail {
template <class... Ts, std::size_t... I>
std::optional<std::tuple<Ts...>> readTupleBody(ReadInput& in, std::index_sequence<I...>) {
  std::size_t m = in.mark();
  std::tuple<std::optional<Ts>...> parts;
  bool ok = in.punc("(") &&
            ((((I == 0) || in.punc(",")) &&
              (std::get<I>(parts) = base::readPrec<Ts>(in, 0), std::get<I>(parts).has_value())) &&
             ...) &&
            in.punc(")");
  if (!ok) {
    in.reset(m);
    return std::nullopt;
  }
  return std::tuple<Ts...>(std::move(*std::get<I>(parts))...);
}
}  // namespace detail

template <class A, class B>
struct Read<std::pair<A, B>> {
  static std::optional<std::pair<A, B>> readPrec(ReadInput& in, int) {
    auto t = detail::readTupleBody<A, B>(in, std::index_sequence_for<A, B>{});
    if (!t) return std::nullopt;
    return std::pair<A, B>(std::move(std::get<0>(*t)), std::move(std::get<1>(*t)));
  }
};

template <class... Ts>
struct Read<std::tuple<Ts...>> {
  static std::optional<std::tuple<Ts...>> readPrec(ReadInput& in, int) {
    return detail::readTupleBody<Ts...>(in, std::index_sequence_for<Ts...>{});
  }
};

}  // namespace base
