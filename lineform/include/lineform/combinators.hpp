#pragma once
// Grouping and flattening, the layout combinators, and documents from text.
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/lazy_list.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "lineform/doc.hpp"

namespace lineform {

// ---- grouping and flattening -----------------------------------------------------------------

template <class T>
struct Flattened {
  T value;
};
struct AlreadyFlat {
  friend bool operator==(AlreadyFlat, AlreadyFlat) = default;
};
struct NeverFlat {
  friend bool operator==(NeverFlat, NeverFlat) = default;
};
template <class T>
using FlattenResult = std::variant<Flattened<T>, AlreadyFlat, NeverFlat>;

/// fmap over a FlattenResult.
template <class F, class T>
auto fmap(F f, const FlattenResult<T>& r) -> FlattenResult<std::invoke_result_t<F&, const T&>> {
  if (const auto* v = std::get_if<Flattened<T>>(&r)) return Flattened<std::invoke_result_t<F&, const T&>>{f(v->value)};
  if (std::holds_alternative<AlreadyFlat>(r)) return AlreadyFlat{};
  return NeverFlat{};
}
/// `<$`: replaces the flattened value.
template <class U, class T>
FlattenResult<U> replaceWith(U u, const FlattenResult<T>& r) {
  if (std::holds_alternative<Flattened<T>>(r)) return Flattened<U>{std::move(u)};
  if (std::holds_alternative<AlreadyFlat>(r)) return AlreadyFlat{};
  return NeverFlat{};
}

template <class A>
FlattenResult<Doc<A>> changesUponFlattening(const Doc<A>& d) {
  detail::FlattenRes r = detail::changesUponFlattening(d.node());
  switch (r.kind) {
    case detail::FlattenRes::Flattened:
      return Flattened<Doc<A>>{Doc<A>(std::move(r.value))};
    case detail::FlattenRes::AlreadyFlat:
      return AlreadyFlat{};
    case detail::FlattenRes::NeverFlat:
      break;
  }
  return NeverFlat{};
}
/// The flattened form: line breaks that cannot become flat turn into Fail.
template <class A>
Doc<A> flatten(const Doc<A>& d) {
  return Doc<A>(detail::flatten(d.node()));
}
/// The document with the choice to lay it out on one line.
template <class A>
Doc<A> group(const Doc<A>& d) {
  return Doc<A>(detail::group(d.node()));
}

// ---- combinators -----------------------------------------------------------------------------

inline Doc<> spaceRun(std::int64_t n) { return Doc<>(detail::spaceRun(n)); }

template <class A>
Doc<A> nest(std::int64_t i, const Doc<A>& d) {
  return Doc<A>(detail::nest(i, d.node()));
}
/// Lays d out with its nesting level set to the column where it starts.
template <class A>
Doc<A> align(const Doc<A>& d) {
  return Doc<A>(detail::align(d.node()));
}
template <class A>
Doc<A> hang(std::int64_t i, const Doc<A>& d) {
  return Doc<A>(detail::hang(i, d.node()));
}
template <class A>
Doc<A> indent(std::int64_t i, const Doc<A>& d) {
  return Doc<A>(detail::indent(i, d.node()));
}
template <class F>
auto column(F f) {
  return Column(std::move(f));
}
template <class F>
auto nesting(F f) {
  return Nesting(std::move(f));
}
template <class F>
auto pageWidth(F f) {
  return WithPageWidth(std::move(f));
}
/// d followed by what f gives for d's width.
template <class A, class F>
Doc<A> width(const Doc<A>& d, F f) {
  return Doc<A>(detail::width(d.node(), [f = std::move(f)](std::int64_t w) { return Doc<A>(f(w)).node(); }));
}
template <class A>
Doc<A> fill(std::int64_t n, const Doc<A>& d) {
  return Doc<A>(detail::fill(n, d.node()));
}
template <class A>
Doc<A> fillBreak(std::int64_t n, const Doc<A>& d) {
  return Doc<A>(detail::fillBreak(n, d.node()));
}

template <class L, class R, class X>
requires(IsDoc<L>&& IsDoc<R>&& IsDoc<X>) auto enclose(const L& l, const R& r, const X& x) { return Cat(l, Cat(x, r)); }
template <class X, class L, class R>
requires(IsDoc<L>&& IsDoc<R>&& IsDoc<X>) auto surround(const X& x, const L& l, const R& r) { return Cat(l, Cat(x, r)); }
/// `<+>`: x and y with one space between.
template <class X, class Y>
requires(IsDoc<X>&& IsDoc<Y>) Doc<CommonAnn<X, Y>> catWithSpace(const X& x, const Y& y) {
  return Cat(x, Cat(Char(U' '), y));
}

/// one when n is 1, otherwise many.
template <class T, class N>
T plural(T one, T many, const N& n) {
  return n == N(1) ? std::move(one) : std::move(many);
}

namespace detail {
/// d1 S d2 S ... with the part after each element built when a layout reaches it.
template <class A>
NodeP lazyJoin(const base::LazyList<Doc<A>>& xs, const NodeP* sep) {
  if (xs.isNil()) return emptyNode();
  struct Go {
    static NodeP make(base::LazyList<Doc<A>> l, std::shared_ptr<const NodeP> s) {
      const NodeP h = l.head().node();
      const base::LazyList<Doc<A>>& t = l.tail();
      if (t.isNil()) return h;
      NodeP rest = delayNode([t, s]() { return make(t, s); });
      if (s) rest = pairNode(DocKind::Cat, *s, std::move(rest));
      return pairNode(DocKind::Cat, h, std::move(rest));
    }
  };
  return Go::make(xs, sep ? std::make_shared<const NodeP>(*sep) : nullptr);
}
}  // namespace detail

template <class A>
Doc<A> hcat(const std::vector<Doc<A>>& ds) {
  return Doc<A>(detail::joinWith(detail::nodesOf(ds), nullptr));
}
template <class A>
Doc<A> hsep(const std::vector<Doc<A>>& ds) {
  return Doc<A>(detail::joinWith(detail::nodesOf(ds), &detail::spaceDoc()));
}
template <class A>
Doc<A> vsep(const std::vector<Doc<A>>& ds) {
  return Doc<A>(detail::joinWith(detail::nodesOf(ds), &detail::lineDoc()));
}
template <class A>
Doc<A> fillSep(const std::vector<Doc<A>>& ds) {
  return Doc<A>(detail::joinWith(detail::nodesOf(ds), &detail::softlineDoc()));
}
template <class A>
Doc<A> vcat(const std::vector<Doc<A>>& ds) {
  return Doc<A>(detail::joinWith(detail::nodesOf(ds), &detail::linePrimeDoc()));
}
template <class A>
Doc<A> fillCat(const std::vector<Doc<A>>& ds) {
  return Doc<A>(detail::joinWith(detail::nodesOf(ds), &detail::softlinePrimeDoc()));
}
template <class A>
Doc<A> sep(const std::vector<Doc<A>>& ds) {
  return group(vsep(ds));
}
template <class A>
Doc<A> cat(const std::vector<Doc<A>>& ds) {
  return group(vcat(ds));
}

// The same over sequences produced on demand (endless ones included).
template <class A>
Doc<A> hcat(const base::LazyList<Doc<A>>& ds) {
  return Doc<A>(detail::lazyJoin(ds, nullptr));
}
template <class A>
Doc<A> hsep(const base::LazyList<Doc<A>>& ds) {
  return Doc<A>(detail::lazyJoin(ds, &detail::spaceDoc()));
}
template <class A>
Doc<A> vsep(const base::LazyList<Doc<A>>& ds) {
  return Doc<A>(detail::lazyJoin(ds, &detail::lineDoc()));
}
template <class A>
Doc<A> fillSep(const base::LazyList<Doc<A>>& ds) {
  return Doc<A>(detail::lazyJoin(ds, &detail::softlineDoc()));
}
template <class A>
Doc<A> vcat(const base::LazyList<Doc<A>>& ds) {
  return Doc<A>(detail::lazyJoin(ds, &detail::linePrimeDoc()));
}
template <class A>
Doc<A> fillCat(const base::LazyList<Doc<A>>& ds) {
  return Doc<A>(detail::lazyJoin(ds, &detail::softlinePrimeDoc()));
}
template <class A>
Doc<A> sep(const base::LazyList<Doc<A>>& ds) {
  return group(vsep(ds));
}
template <class A>
Doc<A> cat(const base::LazyList<Doc<A>>& ds) {
  return group(vcat(ds));
}

/// Right fold of f over the documents; Empty for none.
template <class A, class F>
Doc<A> concatWith(F f, const std::vector<Doc<A>>& ds) {
  if (ds.empty()) return Doc<A>();
  Doc<A> acc = ds.back();
  for (std::size_t k = ds.size() - 1; k-- > 0;) acc = Doc<A>(f(ds[k], acc));
  return acc;
}

/// Every document but the last followed by p.
template <class A, class P>
requires IsDoc<P> std::vector<Doc<A>> punctuate(const P& p, const std::vector<Doc<A>>& ds) {
  std::vector<Doc<A>> out;
  out.reserve(ds.size());
  for (std::size_t k = 0; k < ds.size(); ++k) out.push_back(k + 1 < ds.size() ? Doc<A>(Cat(ds[k], Doc<A>(p))) : ds[k]);
  return out;
}

template <class A, class L, class R, class S>
requires(IsDoc<L>&& IsDoc<R>&& IsDoc<S>) Doc<A> encloseSep(const L& l, const R& r, const S& s,
                                                           const std::vector<Doc<A>>& ds) {
  return Doc<A>(detail::encloseSep(Doc<A>(l).node(), Doc<A>(r).node(), Doc<A>(s).node(), detail::nodesOf(ds)));
}
/// [a, b, c] when it fits; otherwise one element per line with the separator in front.
template <class A>
Doc<A> list(const std::vector<Doc<A>>& ds) {
  return Doc<A>(detail::list(detail::nodesOf(ds)));
}
/// (a, b, c) when it fits; otherwise one element per line.
template <class A>
Doc<A> tupled(const std::vector<Doc<A>>& ds) {
  return Doc<A>(detail::tupled(detail::nodesOf(ds)));
}

// ---- documents from text ---------------------------------------------------------------------

/// The text rule: each newline becomes `line`.
inline Doc<> fromText(const base::Text& t) { return Doc<>(detail::textRule(t)); }
/// `fromString` of IsString: a character string through the text rule.
inline Doc<> fromString(std::u32string_view s) { return fromText(base::Text(s)); }
/// UTF-8 source text through the text rule.
inline Doc<> fromString(std::string_view utf8) { return fromText(base::Text(utf8)); }
inline Doc<> fromString(const char* utf8) { return fromText(base::Text(std::string_view(utf8))); }

/// The shown form of x through the text rule.
template <class T>
requires base::IsShow<T> Doc<> viaShow(const T& x) { return fromText(base::Text(std::string_view(base::show(x)))); }
/// The shown form of x as one text, newlines kept inside it.
template <class T>
requires base::IsShow<T> Doc<> unsafeViaShow(const T& x) {
  return unsafeTextWithoutNewlines(base::Text(std::string_view(base::show(x))));
}

}  // namespace lineform
