#pragma once
// Format: one value that both shows and reads, so that a textual syntax is written once.
#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/prelude.hpp"
#include "base/readp.hpp"
#include "base/utf8.hpp"
#include "clockshim/detail/code_points.hpp"

namespace base {
template <class T>
struct TagTraits;
}  // namespace base

namespace clockshim {

/// The show side (absent: this format cannot show the value) and the read side.
template <class T>
struct Format {
  using value_type = T;
  std::function<std::optional<std::u32string>(const T&)> formatShowM;
  base::ReadP<T> formatReadP;
};

/// The same record built from its two fields.
template <class T>
Format<T> MkFormat(std::function<std::optional<std::u32string>(const T&)> s, base::ReadP<T> r) {
  return Format<T>{std::move(s), std::move(r)};
}

namespace detail {
[[noreturn]] FAMILY_EXPORT void badValue();
FAMILY_EXPORT std::string noParse(std::u32string_view input);
FAMILY_EXPORT std::string multipleParses(std::u32string_view input);
}  // namespace detail

// ---- the three interfaces, as Format implements them ----------------------------------------
/// Maps through ab on reading and ba on showing (meant as inverses).
template <class AB, class BA, class A>
auto isoMap(AB ab, BA ba, const Format<A>& f) -> Format<std::decay_t<std::invoke_result_t<AB&, const A&>>> {
  using B = std::decay_t<std::invoke_result_t<AB&, const A&>>;
  return {[show = f.formatShowM, ba = std::move(ba)](const B& y) { return show(ba(y)); },
          base::readp::fmap(std::move(ab), f.formatReadP)};
}
/// The format of the type without values: reads nothing.
FAMILY_EXPORT Format<base::Void> pVoid();
/// Left values through f, right ones through g; reads both sides' readings, neither preferred.
template <class A, class B>
Format<base::Either<A, B>> sumFormat(const Format<A>& f, const Format<B>& g) {
  using E = base::Either<A, B>;
  return {[fs = f.formatShowM, gs = g.formatShowM](const E& e) { return e.isLeft() ? fs(e.left()) : gs(e.right()); },
          base::readp::choice(base::readp::fmap([](const A& x) { return E(base::Left(x)); }, f.formatReadP),
                              base::readp::fmap([](const B& y) { return E(base::Right(y)); }, g.formatReadP))};
}
/// Shows the empty text, reads nothing as unit.
FAMILY_EXPORT Format<base::Unit> pUnit();
/// A pair: f's text then g's; absent when either is (g's not computed when f's is absent).
template <class A, class B>
Format<std::pair<A, B>> pairFormat(const Format<A>& f, const Format<B>& g) {
  return {[fs = f.formatShowM, gs = g.formatShowM](const std::pair<A, B>& p) -> std::optional<std::u32string> {
            auto a = fs(p.first);
            if (!a) return std::nullopt;
            auto b = gs(p.second);
            if (!b) return std::nullopt;
            return *a + *b;
          },
          base::readp::bind(f.formatReadP, [g = g.formatReadP](const A& x) {
            return base::readp::fmap([x](const B& y) { return std::pair<A, B>(x, y); }, g);
          })};
}

namespace detail {
// The unit part's text, computed on the first show through the composed format and then kept.
class FAMILY_EXPORT UnitText {
 public:
  explicit UnitText(std::function<std::optional<std::u32string>(const base::Unit&)> show);
  const std::optional<std::u32string>& get() const;

 private:
  std::function<std::optional<std::u32string>(const base::Unit&)> show_;
  mutable std::once_flag once_;
  mutable std::optional<std::u32string> text_;
};
}  // namespace detail

/// u's text then f's; reads u, drops its unit, then reads f.
template <class A>
Format<A> thenRight(const Format<base::Unit>& u, const Format<A>& f) {
  auto unit = std::make_shared<const detail::UnitText>(u.formatShowM);
  return {[unit, fs = f.formatShowM](const A& x) -> std::optional<std::u32string> {
            const auto& a = unit->get();
            if (!a) return std::nullopt;
            auto b = fs(x);
            if (!b) return std::nullopt;
            return *a + *b;
          },
          base::readp::bind(u.formatReadP, [r = f.formatReadP](const base::Unit&) { return r; })};
}
/// f's text then u's; reads f, then u, keeping f's value.
template <class A>
Format<A> thenLeft(const Format<A>& f, const Format<base::Unit>& u) {
  auto unit = std::make_shared<const detail::UnitText>(u.formatShowM);
  return {[unit, fs = f.formatShowM](const A& x) -> std::optional<std::u32string> {
            auto a = fs(x);
            if (!a) return std::nullopt;
            const auto& b = unit->get();
            if (!b) return std::nullopt;
            return *a + *b;
          },
          base::readp::bind(f.formatReadP, [r = u.formatReadP](const A& x) {
            return base::readp::fmap([x](const base::Unit&) { return x; }, r);
          })};
}
// ---- the interfaces over type-constructor tags -----------------------------------------------
/// The tag of Format (`App<FormatF, A>` is `Format<A>`).
struct FormatF {
  template <class A>
  using apply = Format<A>;
};

/// Mapping through a pair of inverse functions: `isoMap` (required; no defaults).
template <class F>
struct IsoVariant;
/// Alternatives, over the IsoVariant base: `pVoid` and `sumFormat` (`<++>`), both required.
template <class F>
struct Summish;
/// Sequences, over the IsoVariant base: `pUnit` and `pairFormat` (`<**>`) required, `thenRight`
/// (`**>`) and `thenLeft` (`<**`) defaulted in ProductishDefaults.
template <class F>
struct Productish;

namespace detail {
using IntFn = int (*)(const int&);
}  // namespace detail

/// `F` has an IsoVariant instance.
template <class F>
concept IsIsoVariant = requires(const typename F::template apply<int>& x, detail::IntFn fn) {
  { IsoVariant<F>::isoMap(fn, fn, x) } -> std::same_as<typename F::template apply<int>>;
};
/// `F` has Summish and IsoVariant instances.
template <class F>
concept IsSummish = IsIsoVariant<F> && requires(const typename F::template apply<int>& x) {
  { Summish<F>::pVoid() } -> std::same_as<typename F::template apply<base::Void>>;
  { Summish<F>::sumFormat(x, x) } -> std::same_as<typename F::template apply<base::Either<int, int>>>;
};
/// `F` has Productish and IsoVariant instances.
template <class F>
concept IsProductish = IsIsoVariant<F> &&
    requires(const typename F::template apply<int>& x, const typename F::template apply<base::Unit>& u) {
  { Productish<F>::pUnit() } -> std::same_as<typename F::template apply<base::Unit>>;
  { Productish<F>::pairFormat(x, x) } -> std::same_as<typename F::template apply<std::pair<int, int>>>;
  { Productish<F>::thenRight(u, x) } -> std::same_as<typename F::template apply<int>>;
  { Productish<F>::thenLeft(x, u) } -> std::same_as<typename F::template apply<int>>;
};

/// Defaults of a Productish instance `Self` of tag `F`: the unit side of a pair dropped through
/// isoMap, the value paired with unit on the way back.
template <class F, class Self = Productish<F>>
struct ProductishDefaults {
  template <class A>
  static typename F::template apply<A> thenRight(const typename F::template apply<base::Unit>& u,
                                                 const typename F::template apply<A>& p) {
    return IsoVariant<F>::isoMap([](const std::pair<base::Unit, A>& q) { return q.second; },
                                 [](const A& x) { return std::pair<base::Unit, A>(base::Unit{}, x); },
                                 Self::pairFormat(u, p));
  }
  template <class A>
  static typename F::template apply<A> thenLeft(const typename F::template apply<A>& p,
                                                const typename F::template apply<base::Unit>& u) {
    return IsoVariant<F>::isoMap([](const std::pair<A, base::Unit>& q) { return q.first; },
                                 [](const A& x) { return std::pair<A, base::Unit>(x, base::Unit{}); },
                                 Self::pairFormat(p, u));
  }
};

template <>
struct IsoVariant<FormatF> {
  template <class AB, class BA, class A>
  static auto isoMap(AB ab, BA ba, const Format<A>& f) {
    return clockshim::isoMap(std::move(ab), std::move(ba), f);
  }
};
template <>
struct Summish<FormatF> {
  static Format<base::Void> pVoid() { return clockshim::pVoid(); }
  template <class A, class B>
  static Format<base::Either<A, B>> sumFormat(const Format<A>& f, const Format<B>& g) {
    return clockshim::sumFormat(f, g);
  }
};
/// Format's own thenRight and thenLeft, which compute the unit text once.
template <>
struct Productish<FormatF> : ProductishDefaults<FormatF> {
  static Format<base::Unit> pUnit() { return clockshim::pUnit(); }
  template <class A, class B>
  static Format<std::pair<A, B>> pairFormat(const Format<A>& f, const Format<B>& g) {
    return clockshim::pairFormat(f, g);
  }
  template <class A>
  static Format<A> thenRight(const Format<base::Unit>& u, const Format<A>& f) {
    return clockshim::thenRight(u, f);
  }
  template <class A>
  static Format<A> thenLeft(const Format<A>& f, const Format<base::Unit>& u) {
    return clockshim::thenLeft(f, u);
  }
};

}  // namespace clockshim

template <class A>
struct base::TagTraits<clockshim::Format<A>> {
  using tag = clockshim::FormatF;
  using elem = A;
};

namespace clockshim {

/// An enumeration through its integer form, for any IsoVariant: an `F` of integers becomes an `F`
/// of E.
template <class E, class FA>
auto enumMap(const FA& f) {
  using F = typename base::TagTraits<std::remove_cvref_t<FA>>::tag;
  using A = typename base::TagTraits<std::remove_cvref_t<FA>>::elem;
  return IsoVariant<F>::isoMap([](const A& i) { return static_cast<E>(i); },
                               [](const E& e) { return static_cast<A>(e); }, f);
}

// ---- running --------------------------------------------------------------------------------
/// The text of x; raises "formatShow: bad value" when f cannot show it.
template <class T>
std::u32string formatShow(const Format<T>& f, const T& x) {
  auto s = f.formatShowM(x);
  if (!s) detail::badValue();
  return std::move(*s);
}
/// The one complete reading of the whole input, or "no parse of " / "multiple parses of " and
/// the quoted input.
template <class T>
base::Either<std::string, T> parseReader(const base::ReadP<T>& r, std::u32string_view input) {
  std::optional<T> found;
  std::size_t complete = 0;
  for (auto& [x, next] : r(input, 0)) {
    if (next != input.size()) continue;
    if (++complete == 1) found.emplace(std::move(x));
  }
  if (complete == 0) return base::Left(detail::noParse(input));
  if (complete > 1) return base::Left(detail::multipleParses(input));
  return base::Right(std::move(*found));
}
/// parseReader of the format's reader.
template <class T>
base::Either<std::string, T> formatParseM(const Format<T>& f, std::u32string_view input) {
  return parseReader(f.formatReadP, input);
}

// The same over UTF-8 (a std::string_view, a std::string or a literal): the input is read as the
// code points base::fromUtf8 gives (each ill-formed part one U+FFFD), and text comes out as UTF-8.

/// The text of x as UTF-8; raises as formatShow does.
template <class T>
std::string formatShowUtf8(const Format<T>& f, const T& x) {
  return base::toUtf8(formatShow(f, x));
}
template <class T>
base::Either<std::string, T> parseReader(const base::ReadP<T>& r, std::string_view input) {
  const detail::Utf8CodePoints in(input);
  return parseReader(r, in.view());
}
template <class T>
base::Either<std::string, T> formatParseM(const Format<T>& f, std::string_view input) {
  const detail::Utf8CodePoints in(input);
  return parseReader(f.formatReadP, in.view());
}

// ---- combinators ----------------------------------------------------------------------------
/// v shows as text; everything else through f, which alone reads.
template <class T>
Format<T> specialCaseShowFormat(std::pair<T, std::u32string> special, const Format<T>& f) {
  return {[special = std::move(special), fs = f.formatShowM](const T& x) -> std::optional<std::u32string> {
            if (x == special.first) return special.second;
            return fs(x);
          },
          f.formatReadP};
}
/// As specialCaseShowFormat, and text also reads as v (beside f's readings).
template <class T>
Format<T> specialCaseFormat(std::pair<T, std::u32string> special, const Format<T>& f) {
  Format<T> r = specialCaseShowFormat(special, f);
  r.formatReadP = base::readp::choice(
      base::readp::fmap([v = special.first](const std::u32string&) { return v; }, base::readp::string(special.second)),
      f.formatReadP);
  return r;
}
/// The same with the text as UTF-8.
template <class T>
Format<T> specialCaseShowFormat(std::pair<T, std::string_view> special, const Format<T>& f) {
  return specialCaseShowFormat(std::pair<T, std::u32string>(std::move(special.first), base::fromUtf8(special.second)),
                               f);
}
template <class T>
Format<T> specialCaseFormat(std::pair<T, std::string_view> special, const Format<T>& f) {
  return specialCaseFormat(std::pair<T, std::u32string>(std::move(special.first), base::fromUtf8(special.second)), f);
}
/// v as the empty text.
template <class T>
Format<T> optionalFormat(T v, const Format<T>& f) {
  return specialCaseFormat(std::pair<T, std::u32string>(std::move(v), std::u32string()), f);
}
/// A table of fixed texts: shows the first text of a value; reads the first text that matches.
template <class T>
Format<T> casesFormat(std::vector<std::pair<T, std::u32string>> cases) {
  auto shared = std::make_shared<const std::vector<std::pair<T, std::u32string>>>(std::move(cases));
  base::ReadP<T> read;
  for (auto it = shared->rbegin(); it != shared->rend(); ++it)
    read = base::readp::leftChoice(
        base::readp::fmap([v = it->first](const std::u32string&) { return v; }, base::readp::string(it->second)), read);
  return {[shared](const T& x) -> std::optional<std::u32string> {
            for (const auto& [v, s] : *shared)
              if (v == x) return s;
            return std::nullopt;
          },
          std::move(read)};
}
/// The same with the texts as UTF-8, from a braced list ({{v, "text"}, ...}; also the empty one).
template <class T>
Format<T> casesFormat(std::initializer_list<std::pair<T, std::string_view>> cases) {
  std::vector<std::pair<T, std::u32string>> wide;
  wide.reserve(cases.size());
  for (const auto& [v, s] : cases) wide.emplace_back(v, base::fromUtf8(s));
  return casesFormat(std::move(wide));
}
/// The same from a vector of UTF-8 texts (std::string or std::string_view).
template <class T, class S>
requires std::is_convertible_v<const S&, std::string_view> &&(!std::is_convertible_v<const S&, std::u32string_view>)
    Format<T> casesFormat(const std::vector<std::pair<T, S>>& cases) {
  std::vector<std::pair<T, std::u32string>> wide;
  wide.reserve(cases.size());
  for (const auto& [v, s] : cases) wide.emplace_back(v, base::fromUtf8(std::string_view(s)));
  return casesFormat(std::move(wide));
}
/// Conversions that may fail both ways.
template <class F, class G, class A>
auto mapMFormat(F f, G g, const Format<A>& fa) -> Format<typename std::invoke_result_t<F&, const A&>::value_type> {
  using B = typename std::invoke_result_t<F&, const A&>::value_type;
  return {[g = std::move(g), fs = fa.formatShowM](const B& y) -> std::optional<std::u32string> {
            auto x = g(y);
            if (!x) return std::nullopt;
            return fs(*x);
          },
          base::readp::mapMaybe(std::move(f), fa.formatReadP)};
}
/// Only values satisfying p show or read.
template <class P, class T>
Format<T> filterFormat(P p, const Format<T>& f) {
  return {[p, fs = f.formatShowM](const T& x) -> std::optional<std::u32string> {
            if (!p(x)) return std::nullopt;
            return fs(x);
          },
          base::readp::mapMaybe([p](const T& x) { return p(x) ? std::optional<T>(x) : std::nullopt; }, f.formatReadP)};
}
/// Only values in [lo, hi] show or read.
template <class T>
Format<T> clipFormat(std::pair<T, T> range, const Format<T>& f) {
  return filterFormat([range](const T& x) { return x >= range.first && x <= range.second; }, f);
}
/// s for unit, and exactly s read.
FAMILY_EXPORT Format<base::Unit> literalFormat(std::u32string s);
/// The same with s as UTF-8.
inline Format<base::Unit> literalFormat(std::string_view s) { return literalFormat(base::fromUtf8(s)); }

}  // namespace clockshim

// The combinators and runs of formats of int (hours, days, months, years of a century), compiled
// once in the library (src/format.cpp) instead of in every file that uses them: each one's
// readers and show functions are closures in std::function, which a file would otherwise
// instantiate and optimise anew. EXTERN is `extern` here and empty for the definitions.
#define CLOCKSHIM_DETAIL_FORMAT_INSTANCES(EXTERN, T)                                                                   \
  EXTERN template FAMILY_EXPORT clockshim::Format<T> clockshim::thenRight<T>(const clockshim::Format<base::Unit>&,     \
                                                                             const clockshim::Format<T>&);             \
  EXTERN template FAMILY_EXPORT clockshim::Format<T> clockshim::thenLeft<T>(const clockshim::Format<T>&,               \
                                                                            const clockshim::Format<base::Unit>&);     \
  EXTERN template FAMILY_EXPORT std::u32string clockshim::formatShow<T>(const clockshim::Format<T>&, const T&);        \
  EXTERN template FAMILY_EXPORT std::string clockshim::formatShowUtf8<T>(const clockshim::Format<T>&, const T&);       \
  EXTERN template FAMILY_EXPORT base::Either<std::string, T> clockshim::parseReader<T>(const base::ReadP<T>&,          \
                                                                                       std::u32string_view);           \
  EXTERN template FAMILY_EXPORT base::Either<std::string, T> clockshim::parseReader<T>(const base::ReadP<T>&,          \
                                                                                       std::string_view);              \
  EXTERN template FAMILY_EXPORT base::Either<std::string, T> clockshim::formatParseM<T>(const clockshim::Format<T>&,   \
                                                                                        std::u32string_view);          \
  EXTERN template FAMILY_EXPORT base::Either<std::string, T> clockshim::formatParseM<T>(const clockshim::Format<T>&,   \
                                                                                        std::string_view);             \
  EXTERN template FAMILY_EXPORT clockshim::Format<T> clockshim::specialCaseShowFormat<T>(std::pair<T, std::u32string>, \
                                                                                         const clockshim::Format<T>&); \
  EXTERN template FAMILY_EXPORT clockshim::Format<T> clockshim::specialCaseFormat<T>(std::pair<T, std::u32string>,     \
                                                                                     const clockshim::Format<T>&);     \
  EXTERN template FAMILY_EXPORT clockshim::Format<T> clockshim::optionalFormat<T>(T, const clockshim::Format<T>&);     \
  EXTERN template FAMILY_EXPORT clockshim::Format<T> clockshim::casesFormat<T>(                                        \
      std::vector<std::pair<T, std::u32string>>);                                                                      \
  EXTERN template FAMILY_EXPORT clockshim::Format<T> clockshim::casesFormat<T>(                                        \
      std::initializer_list<std::pair<T, std::string_view>>);                                                          \
  EXTERN template FAMILY_EXPORT clockshim::Format<T> clockshim::clipFormat<T>(std::pair<T, T>,                         \
                                                                              const clockshim::Format<T>&);
CLOCKSHIM_DETAIL_FORMAT_INSTANCES(extern, int)
