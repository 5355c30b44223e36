#pragma once
// Documents, their layouts into streams, and the Pretty interface.
//
//   auto d = lineform::pretty(std::vector<int>{1, 2, 3});
//   auto s = lineform::layoutPretty(lineform::defaultLayoutOptions(), d);
//   std::string out = lineform::render::text::renderStrict(s).toUtf8();   // "[1, 2, 3]"
//
// `Doc<Ann>` and `SimpleDocStream<Ann>` are typed views of shared, immutable nodes. A document
// without annotations is a `Doc<>` (annotation type void) and converts implicitly to a document
// of any annotation type; the binary combinators accept such a mix.
#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/exception.hpp"
#include "base/identity.hpp"
#include "base/integer.hpp"
#include "base/lazy_list.hpp"
#include "base/non_empty.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "lineform/detail/core.hpp"
#include "lineform/render/util/panic.hpp"

namespace lineform {

template <class Ann = void>
class Doc;
template <class Ann = void>
class SimpleDocStream;

namespace detail {
template <class T>
struct IsDocT : std::false_type {};
template <class A>
struct IsDocT<Doc<A>> : std::true_type {};

/// The annotation type of a combination: equal types, or the annotated one beside a plain one.
template <class A, class B>
struct CommonAnnT {};
template <class A>
struct CommonAnnT<A, A> { using type = A; };
template <class A>
  requires(!std::is_void_v<A>)
struct CommonAnnT<void, A> { using type = A; };
template <class A>
  requires(!std::is_void_v<A>)
struct CommonAnnT<A, void> { using type = A; };

template <class Ann>
AnnP eraseAnn(Ann a) {
  return std::make_shared<const Ann>(std::move(a));
}
template <class Ann>
const Ann& annOf(const AnnP& p) {
  return *static_cast<const Ann*>(p.get());
}
}  // namespace detail

template <class T>
concept IsDoc = detail::IsDocT<std::remove_cvref_t<T>>::value;

template <class X, class Y>
using CommonAnn = typename detail::CommonAnnT<typename std::remove_cvref_t<X>::ann_type,
                                              typename std::remove_cvref_t<Y>::ann_type>::type;

// ---- page width and options ------------------------------------------------------------------

/// The options of a layout; the page width is their only part.
struct LayoutOptions {
  PageWidth layoutPageWidth;
  friend bool operator==(const LayoutOptions&, const LayoutOptions&) = default;
};

/// `AvailablePerLine` 80 1.0.
const PageWidth& defaultPageWidth();
/// Options whose page width is defaultPageWidth().
const LayoutOptions& defaultLayoutOptions();

/// Derived ordering: constructor first; widths, then fractions (a NaN fraction compares greater).
base::Ordering compare(const PageWidth& a, const PageWidth& b);
inline base::Ordering compare(const LayoutOptions& a, const LayoutOptions& b) {
  return compare(a.layoutPageWidth, b.layoutPageWidth);
}
// The relational operators use the floating-point comparisons of the fractions directly.
bool operator<(const AvailablePerLine& a, const AvailablePerLine& b);
bool operator<=(const AvailablePerLine& a, const AvailablePerLine& b);
inline bool operator>(const AvailablePerLine& a, const AvailablePerLine& b) { return b < a; }
inline bool operator>=(const AvailablePerLine& a, const AvailablePerLine& b) { return b <= a; }
bool lessThan(const PageWidth& a, const PageWidth& b);
bool lessEqual(const PageWidth& a, const PageWidth& b);
inline bool operator<(const LayoutOptions& a, const LayoutOptions& b) {
  return lessThan(a.layoutPageWidth, b.layoutPageWidth);
}
inline bool operator<=(const LayoutOptions& a, const LayoutOptions& b) {
  return lessEqual(a.layoutPageWidth, b.layoutPageWidth);
}
inline bool operator>(const LayoutOptions& a, const LayoutOptions& b) { return b < a; }
inline bool operator>=(const LayoutOptions& a, const LayoutOptions& b) { return b <= a; }

/// The columns still available on the current line (may be negative).
inline std::int64_t remainingWidth(std::int64_t width, double ribbonFraction, std::int64_t lineIndent,
                                   std::int64_t currentColumn) {
  return detail::remainingWidth(width, ribbonFraction, lineIndent, currentColumn);
}

// ---- documents -------------------------------------------------------------------------------

template <class Ann>
class Doc {
 public:
  using ann_type = Ann;

  /// The empty document.
  Doc() : p_(detail::emptyNode()) {}
  explicit Doc(detail::NodeP p) noexcept : p_(std::move(p)) {}
  /// A document without annotations serves as a document of any annotation type.
  template <class B>
    requires(std::is_void_v<B> && !std::is_void_v<Ann>)
  Doc(const Doc<B>& o) : p_(o.node()) {}  // NOLINT: implicit by design

  const detail::NodeP& node() const noexcept { return p_; }

  /// The constructor; parts produced on demand are computed here.
  DocKind kind() const { return r()->docKind(); }
  char32_t charValue() const { return as<detail::CharNode>(DocKind::Char)->c; }
  std::int64_t textLength() const { return as<detail::TextNode>(DocKind::Text)->len; }
  const base::Text& textValue() const { return as<detail::TextNode>(DocKind::Text)->text; }
  /// FlatAlt: default; Cat: first; Union: preferred.
  Doc first() const { return Doc(pair()->a); }
  /// FlatAlt: flat alternative; Cat: second; Union: fallback.
  Doc second() const { return Doc(pair()->b); }
  std::int64_t nestAmount() const { return as<detail::NestNode>(DocKind::Nest)->i; }
  /// Nest and Annotated: the inner document.
  Doc inner() const {
    const detail::Node* n = r();
    if (n->docKind() == DocKind::Nest) return Doc(static_cast<const detail::NestNode*>(n)->d);
    return Doc(as<detail::AnnNode>(DocKind::Annotated)->d);
  }
  template <class B = Ann>
    requires(!std::is_void_v<B>)
  const B& annotation() const {
    return detail::annOf<B>(as<detail::AnnNode>(DocKind::Annotated)->ann);
  }
  /// Column and Nesting: the document the callback gives for v.
  Doc apply(std::int64_t v) const {
    const detail::Node* n = r();
    if (n->docKind() != DocKind::Column && n->docKind() != DocKind::Nesting) wrongKind();
    return Doc(static_cast<const detail::IntFnNode*>(n)->f(v));
  }
  /// WithPageWidth: the document the callback gives for w.
  Doc apply(const PageWidth& w) const { return Doc(as<detail::PageWidthFnNode>(DocKind::WithPageWidth)->f(w)); }

  /// The same node (or a node that shares every part).
  bool sameNode(const Doc& o) const { return detail::resolve(p_) == detail::resolve(o.p_); }

 private:
  const detail::Node* r() const { return detail::resolvePtr(p_.get()); }
  template <class N>
  const N* as(DocKind k) const {
    const detail::Node* n = r();
    if (n->docKind() != k) wrongKind();
    return static_cast<const N*>(n);
  }
  const detail::PairNode* pair() const {
    const detail::Node* n = r();
    if (n->docKind() != DocKind::FlatAlt && n->docKind() != DocKind::Cat && n->docKind() != DocKind::Union)
      wrongKind();
    return static_cast<const detail::PairNode*>(n);
  }
  [[noreturn]] static void wrongKind() { base::error("lineform: field of another constructor"); }

  detail::NodeP p_;
};

// The constructors.
template <class A = void>
Doc<A> Fail() { return Doc<A>(detail::failNode()); }
template <class A = void>
Doc<A> Empty() { return Doc<A>(detail::emptyNode()); }
template <class A = void>
Doc<A> Char(char32_t c) { return Doc<A>(detail::charNode(c)); }
/// No check that the length matches the text or that it holds no newline.
template <class A = void>
Doc<A> Text(std::int64_t length, base::Text t) { return Doc<A>(detail::textNode(length, std::move(t))); }
template <class A = void>
Doc<A> Line() { return Doc<A>(detail::lineNode()); }
template <class X, class Y>
  requires(IsDoc<X> && IsDoc<Y>)
Doc<CommonAnn<X, Y>> FlatAlt(const X& x, const Y& y) {
  return Doc<CommonAnn<X, Y>>(detail::pairNode(DocKind::FlatAlt, x.node(), y.node()));
}
template <class X, class Y>
  requires(IsDoc<X> && IsDoc<Y>)
Doc<CommonAnn<X, Y>> Cat(const X& x, const Y& y) {
  return Doc<CommonAnn<X, Y>>(detail::pairNode(DocKind::Cat, x.node(), y.node()));
}
template <class A>
Doc<A> Nest(std::int64_t i, const Doc<A>& d) { return Doc<A>(detail::nestNode(i, d.node())); }
template <class X, class Y>
  requires(IsDoc<X> && IsDoc<Y>)
Doc<CommonAnn<X, Y>> Union(const X& x, const Y& y) {
  return Doc<CommonAnn<X, Y>>(detail::pairNode(DocKind::Union, x.node(), y.node()));
}

namespace detail {
template <class F>
using DocResultOf = std::remove_cvref_t<std::invoke_result_t<F&, std::int64_t>>;
template <class F>
using DocResultOfPw = std::remove_cvref_t<std::invoke_result_t<F&, const PageWidth&>>;
template <class F>
std::function<NodeP(std::int64_t)> intFn(F f) {
  return [f = std::move(f)](std::int64_t v) { return f(v).node(); };
}
}  // namespace detail

template <class F>
auto Column(F f) -> detail::DocResultOf<F> {
  return detail::DocResultOf<F>(detail::columnNode(detail::intFn(std::move(f))));
}
template <class F>
auto Nesting(F f) -> detail::DocResultOf<F> {
  return detail::DocResultOf<F>(detail::nestingNode(detail::intFn(std::move(f))));
}
template <class F>
auto WithPageWidth(F f) -> detail::DocResultOfPw<F> {
  return detail::DocResultOfPw<F>(
      detail::pageWidthNode([f = std::move(f)](const PageWidth& w) { return f(w).node(); }));
}
template <class A>
Doc<A> Annotated(A a, const std::type_identity_t<Doc<A>>& d) {
  return Doc<A>(detail::annNode(detail::eraseAnn<A>(std::move(a)), d.node()));
}

/// A document produced from `f` when a layout first reaches it, then shared.
template <class F>
auto lazyDoc(F f) -> std::remove_cvref_t<std::invoke_result_t<F&>> {
  using D = std::remove_cvref_t<std::invoke_result_t<F&>>;
  return D(detail::delayNode([f = std::move(f)]() { return f().node(); }));
}

// ---- primitives ------------------------------------------------------------------------------

inline Doc<> emptyDoc() { return Doc<>(detail::emptyNode()); }
/// A line break; a space when flattened.
inline Doc<> line() { return Doc<>(detail::lineDoc()); }
/// A line break; nothing when flattened.
inline Doc<> linePrime() { return Doc<>(detail::linePrimeDoc()); }
/// A space if the rest of the line fits, otherwise a line break.
inline Doc<> softline() { return Doc<>(detail::softlineDoc()); }
/// Nothing if the rest of the line fits, otherwise a line break.
inline Doc<> softlinePrime() { return Doc<>(detail::softlinePrimeDoc()); }
/// Always a line break.
inline Doc<> hardline() { return Doc<>(detail::lineNode()); }

template <class X, class Y>
  requires(IsDoc<X> && IsDoc<Y>)
Doc<CommonAnn<X, Y>> flatAlt(const X& x, const Y& y) {
  return FlatAlt(x, y);
}

/// Empty, a Char, or a Text of two or more characters; the text must hold no newline.
inline Doc<> unsafeTextWithoutNewlines(const base::Text& t) {
  return Doc<>(detail::unsafeTextWithoutNewlines(t));
}

/// `<>`: the first document immediately followed by the second.
template <class X, class Y>
  requires(IsDoc<X> && IsDoc<Y>)
Doc<CommonAnn<X, Y>> mappend(const X& x, const Y& y) {
  return Cat(x, y);
}
template <class X, class Y>
  requires(IsDoc<X> && IsDoc<Y>)
Doc<CommonAnn<X, Y>> operator+(const X& x, const Y& y) {
  return Cat(x, y);
}
template <class A>
Doc<A> mempty() { return Doc<A>(); }

/// n copies; one text for characters and texts.
template <class A, std::integral N>
Doc<A> stimes(N n, const Doc<A>& d) {
  if (n <= 0) return Doc<A>();
  if constexpr (sizeof(N) >= sizeof(std::int64_t) && std::is_unsigned_v<N>) {
    if (n > static_cast<N>(INT64_MAX)) base::error("overflow");
  }
  return Doc<A>(detail::stimes(static_cast<std::int64_t>(n), d.node()));
}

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
    case detail::FlattenRes::Flattened: return Flattened<Doc<A>>{Doc<A>(std::move(r.value))};
    case detail::FlattenRes::AlreadyFlat: return AlreadyFlat{};
    case detail::FlattenRes::NeverFlat: break;
  }
  return NeverFlat{};
}
/// The flattened form: line breaks that cannot become flat turn into Fail.
template <class A>
Doc<A> flatten(const Doc<A>& d) { return Doc<A>(detail::flatten(d.node())); }
/// The document with the choice to lay it out on one line.
template <class A>
Doc<A> group(const Doc<A>& d) { return Doc<A>(detail::group(d.node())); }

// ---- combinators -----------------------------------------------------------------------------

inline Doc<> spaceRun(std::int64_t n) { return Doc<>(detail::spaceRun(n)); }

template <class A>
Doc<A> nest(std::int64_t i, const Doc<A>& d) { return Doc<A>(detail::nest(i, d.node())); }
/// Lays d out with its nesting level set to the column where it starts.
template <class A>
Doc<A> align(const Doc<A>& d) { return Doc<A>(detail::align(d.node())); }
template <class A>
Doc<A> hang(std::int64_t i, const Doc<A>& d) { return Doc<A>(detail::hang(i, d.node())); }
template <class A>
Doc<A> indent(std::int64_t i, const Doc<A>& d) { return Doc<A>(detail::indent(i, d.node())); }
template <class F>
auto column(F f) { return Column(std::move(f)); }
template <class F>
auto nesting(F f) { return Nesting(std::move(f)); }
template <class F>
auto pageWidth(F f) { return WithPageWidth(std::move(f)); }
/// d followed by what f gives for d's width.
template <class A, class F>
Doc<A> width(const Doc<A>& d, F f) {
  return Doc<A>(detail::width(d.node(), [f = std::move(f)](std::int64_t w) { return Doc<A>(f(w)).node(); }));
}
template <class A>
Doc<A> fill(std::int64_t n, const Doc<A>& d) { return Doc<A>(detail::fill(n, d.node())); }
template <class A>
Doc<A> fillBreak(std::int64_t n, const Doc<A>& d) { return Doc<A>(detail::fillBreak(n, d.node())); }

template <class L, class R, class X>
  requires(IsDoc<L> && IsDoc<R> && IsDoc<X>)
auto enclose(const L& l, const R& r, const X& x) {
  return Cat(l, Cat(x, r));
}
template <class X, class L, class R>
  requires(IsDoc<L> && IsDoc<R> && IsDoc<X>)
auto surround(const X& x, const L& l, const R& r) {
  return Cat(l, Cat(x, r));
}
/// `<+>`: x and y with one space between.
template <class X, class Y>
  requires(IsDoc<X> && IsDoc<Y>)
Doc<CommonAnn<X, Y>> catWithSpace(const X& x, const Y& y) {
  return Cat(x, Cat(Char(U' '), y));
}

/// one when n is 1, otherwise many.
template <class T, class N>
T plural(T one, T many, const N& n) {
  return n == N(1) ? std::move(one) : std::move(many);
}

namespace detail {
template <class A>
std::vector<NodeP> nodesOf(const std::vector<Doc<A>>& ds) {
  std::vector<NodeP> v;
  v.reserve(ds.size());
  for (const auto& d : ds) v.push_back(d.node());
  return v;
}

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
Doc<A> hcat(const std::vector<Doc<A>>& ds) { return Doc<A>(detail::joinWith(detail::nodesOf(ds), nullptr)); }
template <class A>
Doc<A> hsep(const std::vector<Doc<A>>& ds) { return Doc<A>(detail::joinWith(detail::nodesOf(ds), &detail::spaceDoc())); }
template <class A>
Doc<A> vsep(const std::vector<Doc<A>>& ds) { return Doc<A>(detail::joinWith(detail::nodesOf(ds), &detail::lineDoc())); }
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
Doc<A> sep(const std::vector<Doc<A>>& ds) { return group(vsep(ds)); }
template <class A>
Doc<A> cat(const std::vector<Doc<A>>& ds) { return group(vcat(ds)); }

// The same over sequences produced on demand (endless ones included).
template <class A>
Doc<A> hcat(const base::LazyList<Doc<A>>& ds) { return Doc<A>(detail::lazyJoin(ds, nullptr)); }
template <class A>
Doc<A> hsep(const base::LazyList<Doc<A>>& ds) { return Doc<A>(detail::lazyJoin(ds, &detail::spaceDoc())); }
template <class A>
Doc<A> vsep(const base::LazyList<Doc<A>>& ds) { return Doc<A>(detail::lazyJoin(ds, &detail::lineDoc())); }
template <class A>
Doc<A> fillSep(const base::LazyList<Doc<A>>& ds) { return Doc<A>(detail::lazyJoin(ds, &detail::softlineDoc())); }
template <class A>
Doc<A> vcat(const base::LazyList<Doc<A>>& ds) { return Doc<A>(detail::lazyJoin(ds, &detail::linePrimeDoc())); }
template <class A>
Doc<A> fillCat(const base::LazyList<Doc<A>>& ds) {
  return Doc<A>(detail::lazyJoin(ds, &detail::softlinePrimeDoc()));
}
template <class A>
Doc<A> sep(const base::LazyList<Doc<A>>& ds) { return group(vsep(ds)); }
template <class A>
Doc<A> cat(const base::LazyList<Doc<A>>& ds) { return group(vcat(ds)); }

/// `mconcat`: hcat.
template <class A>
Doc<A> mconcat(const std::vector<Doc<A>>& ds) { return hcat(ds); }
/// `sconcat` of a non-empty sequence.
template <class A>
Doc<A> sconcat(const std::vector<Doc<A>>& ds) {
  if (ds.empty()) base::error("sconcat: empty sequence");
  return hcat(ds);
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
  requires IsDoc<P>
std::vector<Doc<A>> punctuate(const P& p, const std::vector<Doc<A>>& ds) {
  std::vector<Doc<A>> out;
  out.reserve(ds.size());
  for (std::size_t k = 0; k < ds.size(); ++k)
    out.push_back(k + 1 < ds.size() ? Doc<A>(Cat(ds[k], Doc<A>(p))) : ds[k]);
  return out;
}

template <class A, class L, class R, class S>
  requires(IsDoc<L> && IsDoc<R> && IsDoc<S>)
Doc<A> encloseSep(const L& l, const R& r, const S& s, const std::vector<Doc<A>>& ds) {
  return Doc<A>(detail::encloseSep(Doc<A>(l).node(), Doc<A>(r).node(), Doc<A>(s).node(), detail::nodesOf(ds)));
}
/// [a, b, c] when it fits; otherwise one element per line with the separator in front.
template <class A>
Doc<A> list(const std::vector<Doc<A>>& ds) { return Doc<A>(detail::list(detail::nodesOf(ds))); }
/// (a, b, c) when it fits; otherwise one element per line.
template <class A>
Doc<A> tupled(const std::vector<Doc<A>>& ds) { return Doc<A>(detail::tupled(detail::nodesOf(ds))); }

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
  requires base::Showable<T>
Doc<> viaShow(const T& x) {
  return fromText(base::Text(std::string_view(base::show(x))));
}
/// The shown form of x as one text, newlines kept inside it.
template <class T>
  requires base::Showable<T>
Doc<> unsafeViaShow(const T& x) {
  return unsafeTextWithoutNewlines(base::Text(std::string_view(base::show(x))));
}

// ---- laid-out streams ------------------------------------------------------------------------

template <class Ann>
class SimpleDocStream {
 public:
  using ann_type = Ann;

  /// The end of the stream.
  SimpleDocStream() : p_(detail::sEmpty()) {}
  explicit SimpleDocStream(detail::CellP p) noexcept : p_(std::move(p)) {}
  template <class B>
    requires(std::is_void_v<B> && !std::is_void_v<Ann>)
  SimpleDocStream(const SimpleDocStream<B>& o) : p_(o.cell()) {}  // NOLINT: implicit by design

  const detail::CellP& cell() const noexcept { return p_; }
  /// The head, leaving this value empty (a renderer then holds the only reference).
  detail::CellP takeCell() && noexcept { return std::move(p_); }
  SKind kind() const noexcept { return p_->kind; }
  char32_t charValue() const noexcept { return p_->ch; }
  /// SText: the stored length.
  std::int64_t textLength() const noexcept { return p_->n(); }
  const base::Text& textValue() const noexcept { return p_->text(); }
  /// SLine: the indentation.
  std::int64_t indentation() const { return p_->n(); }
  template <class B = Ann>
    requires(!std::is_void_v<B>)
  const B& annotation() const {
    return detail::annOf<B>(p_->ann);
  }
  /// The rest of the stream (computed on first demand); the end for SFail and SEmpty.
  SimpleDocStream rest() const {
    if (p_->kind == SKind::SFail || p_->kind == SKind::SEmpty) return SimpleDocStream();
    return SimpleDocStream(p_->rest());
  }
  /// Moves to the rest, dropping this element.
  void advance() {
    detail::CellP r = p_->rest();
    p_ = std::move(r);
  }

 private:
  detail::CellP p_;
};

template <class A = void>
SimpleDocStream<A> SFail() { return SimpleDocStream<A>(detail::sFail()); }
template <class A = void>
SimpleDocStream<A> SEmpty() { return SimpleDocStream<A>(detail::sEmpty()); }
template <class A>
SimpleDocStream<A> SChar(char32_t c, const SimpleDocStream<A>& rest) {
  return SimpleDocStream<A>(detail::sChar(c, rest.cell()));
}
template <class A>
SimpleDocStream<A> SText(std::int64_t n, base::Text t, const SimpleDocStream<A>& rest) {
  return SimpleDocStream<A>(detail::sText(n, std::move(t), rest.cell()));
}
template <class A>
SimpleDocStream<A> SLine(std::int64_t i, const SimpleDocStream<A>& rest) {
  return SimpleDocStream<A>(detail::sLine(i, rest.cell()));
}
template <class A>
SimpleDocStream<A> SAnnPush(A a, const std::type_identity_t<SimpleDocStream<A>>& rest) {
  return SimpleDocStream<A>(detail::sAnnPush(detail::eraseAnn<A>(std::move(a)), rest.cell()));
}
template <class A>
SimpleDocStream<A> SAnnPop(const SimpleDocStream<A>& rest) {
  return SimpleDocStream<A>(detail::sAnnPop(rest.cell()));
}

/// Elements whose rest is computed on first demand.
template <class A, class F>
SimpleDocStream<A> SCharLazy(char32_t c, F rest) {
  return SimpleDocStream<A>(detail::sCharLazy(c, [f = std::move(rest)]() { return SimpleDocStream<A>(f()).cell(); }));
}
template <class A, class F>
SimpleDocStream<A> STextLazy(std::int64_t n, base::Text t, F rest) {
  return SimpleDocStream<A>(
      detail::sTextLazy(n, std::move(t), [f = std::move(rest)]() { return SimpleDocStream<A>(f()).cell(); }));
}
template <class A, class F>
SimpleDocStream<A> SLineLazy(std::int64_t i, F rest) {
  return SimpleDocStream<A>(detail::sLineLazy(i, [f = std::move(rest)]() { return SimpleDocStream<A>(f()).cell(); }));
}

template <class A>
bool operator==(const SimpleDocStream<A>& x, const SimpleDocStream<A>& y) {
  detail::CellP a = x.cell(), b = y.cell();
  for (;;) {
    if (a == b) return true;  // shared suffix
    if (a->kind != b->kind) return false;
    switch (a->kind) {
      case SKind::SFail: case SKind::SEmpty: return true;
      case SKind::SChar:
        if (a->ch != b->ch) return false;
        break;
      case SKind::SText:
        if (a->n() != b->n() || !(a->text() == b->text())) return false;
        break;
      case SKind::SLine:
        if (a->n() != b->n()) return false;
        break;
      case SKind::SAnnPush:
        if constexpr (!std::is_void_v<A>) {
          if (!(detail::annOf<A>(a->ann) == detail::annOf<A>(b->ann))) return false;
        }
        break;
      case SKind::SAnnPop: break;
    }
    detail::CellP ra = a->rest(), rb = b->rest();
    a = std::move(ra);
    b = std::move(rb);
  }
}

template <class A>
base::Ordering compare(const SimpleDocStream<A>& x, const SimpleDocStream<A>& y) {
  using base::Ordering;
  detail::CellP a = x.cell(), b = y.cell();
  auto cmp = [](auto u, auto v) { return u < v ? Ordering::LT : v < u ? Ordering::GT : Ordering::EQ; };
  for (;;) {
    if (a == b) return Ordering::EQ;
    if (a->kind != b->kind) return cmp(static_cast<int>(a->kind), static_cast<int>(b->kind));
    Ordering o = Ordering::EQ;
    switch (a->kind) {
      case SKind::SFail: case SKind::SEmpty: return Ordering::EQ;
      case SKind::SChar: o = cmp(a->ch, b->ch); break;
      case SKind::SText:
        o = cmp(a->n(), b->n());
        if (o == Ordering::EQ) o = base::toOrdering(a->text() <=> b->text());
        break;
      case SKind::SLine: o = cmp(a->n(), b->n()); break;
      case SKind::SAnnPush:
        if constexpr (!std::is_void_v<A>) o = base::compare(detail::annOf<A>(a->ann), detail::annOf<A>(b->ann));
        break;
      case SKind::SAnnPop: break;
    }
    if (o != Ordering::EQ) return o;
    detail::CellP ra = a->rest(), rb = b->rest();
    a = std::move(ra);
    b = std::move(rb);
  }
}
template <class A>
bool operator<(const SimpleDocStream<A>& x, const SimpleDocStream<A>& y) {
  return compare(x, y) == base::Ordering::LT;
}

// ---- layouts ---------------------------------------------------------------------------------

/// Lazily computed initial indentation of the fallback side of a choice.
using InitialIndentation = detail::InitialIndentation;

/// Decides whether the preferred side of a choice is acceptable.
template <class A>
struct FittingPredicate {
  std::function<bool(std::int64_t lineIndent, std::int64_t currentColumn, const InitialIndentation& initialIndentY,
                     const SimpleDocStream<A>& candidate)>
      fn;
};

template <class A>
SimpleDocStream<A> layoutByPredicate(const FittingPredicate<A>& p, const PageWidth& pw, const Doc<A>& d) {
  auto f = p.fn;
  return SimpleDocStream<A>(detail::layoutByPredicate(
      [f](std::int64_t l, std::int64_t c, const InitialIndentation& y, const detail::CellP& x) {
        return f(l, c, y, SimpleDocStream<A>(x));
      },
      pw, d.node()));
}
/// Groups flat when the rest of their first line fits.
template <class A>
SimpleDocStream<A> layoutPretty(const LayoutOptions& o, const Doc<A>& d) {
  return SimpleDocStream<A>(detail::layoutPretty(o.layoutPageWidth, d.node()));
}
/// As layoutPretty, also checking the following lines indented deeper than the choice.
template <class A>
SimpleDocStream<A> layoutSmart(const LayoutOptions& o, const Doc<A>& d) {
  return SimpleDocStream<A>(detail::layoutSmart(o.layoutPageWidth, d.node()));
}
/// No width at all: every break bare, every choice its fallback, annotations dropped.
template <class A>
SimpleDocStream<> layoutCompact(const Doc<A>& d) {
  return SimpleDocStream<>(detail::layoutCompact(d.node()));
}
/// True when the stream's first line fits into w columns.
template <class A>
bool fits(std::int64_t w, const SimpleDocStream<A>& s) {
  return detail::fits(w, s.cell());
}

/// A text of n spaces (empty for n <= 0).
base::Text textSpaces(std::int64_t n);

/// The characters of the stream (annotations produce nothing); raises panicUncaughtFail at SFail.
template <class A>
std::u32string renderShowS(SimpleDocStream<A> s, std::u32string continuation = {}) {
  std::u32string out;
  detail::renderInto(std::move(s).takeCell(), out);
  out += continuation;
  return out;
}

// ---- annotations -----------------------------------------------------------------------------

template <class A>
Doc<A> annotate(A a, const std::type_identity_t<Doc<A>>& d) {
  return Annotated(std::move(a), d);
}
/// Each annotation replaced by the list f gives for it, the first outermost.
template <class A, class F>
auto alterAnnotations(F f, const Doc<A>& d) {
  using B = typename std::invoke_result_t<F&, const A&>::value_type;
  return Doc<B>(detail::alterAnnotations(
      [f = std::move(f)](const detail::AnnP& a) {
        std::vector<detail::AnnP> out;
        for (auto& b : f(detail::annOf<A>(a))) out.push_back(detail::eraseAnn<B>(std::move(b)));
        return out;
      },
      d.node()));
}
template <class A, class F>
auto reAnnotate(F f, const Doc<A>& d) {
  using B = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>;
  return alterAnnotations([f = std::move(f)](const A& a) { return std::vector<B>{f(a)}; }, d);
}
/// The document without annotations, for any new annotation type.
template <class B = void, class A>
Doc<B> unAnnotate(const Doc<A>& d) {
  return Doc<B>(detail::alterAnnotations([](const detail::AnnP&) { return std::vector<detail::AnnP>{}; }, d.node()));
}
/// Functor of documents: fmap is reAnnotate.
template <class A, class F>
auto fmap(F f, const Doc<A>& d) {
  return reAnnotate(std::move(f), d);
}
template <class B, class A>
Doc<B> replaceWith(B b, const Doc<A>& d) {
  auto shared = std::make_shared<const B>(std::move(b));
  return Doc<B>(detail::alterAnnotations(
      [shared](const detail::AnnP&) { return std::vector<detail::AnnP>{shared}; }, d.node()));
}

template <class B = void, class A>
SimpleDocStream<B> unAnnotateS(const SimpleDocStream<A>& s) {
  return SimpleDocStream<B>(detail::unAnnotateS(s.cell()));
}
template <class A, class F>
auto reAnnotateS(F f, const SimpleDocStream<A>& s) {
  using B = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>;
  return SimpleDocStream<B>(detail::reAnnotateS(
      [f = std::move(f)](const detail::AnnP& a) { return detail::eraseAnn<B>(f(detail::annOf<A>(a))); }, s.cell()));
}
/// Pushes removed (f gives nothing) or replaced, each pop matched to its push.
template <class A, class F>
auto alterAnnotationsS(F f, const SimpleDocStream<A>& s) {
  using B = typename std::remove_cvref_t<std::invoke_result_t<F&, const A&>>::value_type;
  return SimpleDocStream<B>(detail::alterAnnotationsS(
      [f = std::move(f)](const detail::AnnP& a) -> std::optional<detail::AnnP> {
        auto r = f(detail::annOf<A>(a));
        if (!r) return std::nullopt;
        return detail::eraseAnn<B>(std::move(*r));
      },
      s.cell()));
}
template <class A, class F>
auto fmap(F f, const SimpleDocStream<A>& s) {
  return reAnnotateS(std::move(f), s);
}
template <class B, class A>
SimpleDocStream<B> replaceWith(B b, const SimpleDocStream<A>& s) {
  auto shared = std::make_shared<const B>(std::move(b));
  return SimpleDocStream<B>(detail::reAnnotateS([shared](const detail::AnnP&) -> detail::AnnP { return shared; }, s.cell()));
}

/// Marks of alterAnnotationsS: whether a push was left out (so its pop goes too).
enum class AnnotationRemoval : std::uint8_t { Remove, DontRemove };

// Foldable over the pushed annotations, in stream order; SFail and SEmpty both end it.
template <class A, class F>
void forEachAnnotation(const SimpleDocStream<A>& s, F f) {
  detail::CellP c = s.cell();
  for (;;) {
    if (c->kind == SKind::SFail || c->kind == SKind::SEmpty) return;
    if (c->kind == SKind::SAnnPush) {
      if (!f(detail::annOf<A>(c->ann))) return;
    }
    detail::CellP r = c->rest();
    c = std::move(r);
  }
}
template <class A>
std::vector<A> toList(const SimpleDocStream<A>& s) {
  std::vector<A> out;
  forEachAnnotation(s, [&](const A& a) { out.push_back(a); return true; });
  return out;
}
template <class A>
bool null(const SimpleDocStream<A>& s) {
  bool none = true;
  forEachAnnotation(s, [&](const A&) { none = false; return false; });
  return none;
}
template <class A>
std::int64_t length(const SimpleDocStream<A>& s) {
  std::int64_t n = 0;
  forEachAnnotation(s, [&](const A&) { ++n; return true; });
  return n;
}
template <class A>
bool elem(const A& x, const SimpleDocStream<A>& s) {
  bool found = false;
  forEachAnnotation(s, [&](const A& a) { found = a == x; return !found; });
  return found;
}
template <class A, class B, class F>
B foldl(F f, B z, const SimpleDocStream<A>& s) {
  forEachAnnotation(s, [&](const A& a) { z = f(std::move(z), a); return true; });
  return z;
}
template <class A, class B, class F>
B foldr(F f, B z, const SimpleDocStream<A>& s) {
  std::vector<A> xs = toList(s);
  for (std::size_t k = xs.size(); k-- > 0;) z = f(xs[k], std::move(z));
  return z;
}
template <class A, class F>
A foldr1(F f, const SimpleDocStream<A>& s) {
  std::vector<A> xs = toList(s);
  if (xs.empty()) throw base::ErrorCall("foldr1: empty structure");
  A z = xs.back();
  for (std::size_t k = xs.size() - 1; k-- > 0;) z = f(xs[k], std::move(z));
  return z;
}
template <class A, class F>
A foldl1(F f, const SimpleDocStream<A>& s) {
  std::optional<A> z;
  forEachAnnotation(s, [&](const A& a) { z = z ? f(std::move(*z), a) : a; return true; });
  if (!z) throw base::ErrorCall("foldl1: empty structure");
  return *z;
}
template <class A>
A maximum(const SimpleDocStream<A>& s) {
  std::optional<A> m;
  forEachAnnotation(s, [&](const A& a) { if (!m || *m < a) m = a; return true; });
  if (!m) throw base::ErrorCall("maximum: empty structure");
  return *m;
}
template <class A>
A minimum(const SimpleDocStream<A>& s) {
  std::optional<A> m;
  forEachAnnotation(s, [&](const A& a) { if (!m || a < *m) m = a; return true; });
  if (!m) throw base::ErrorCall("minimum: empty structure");
  return *m;
}
template <class A>
A sum(const SimpleDocStream<A>& s) {
  A z = A(0);
  forEachAnnotation(s, [&](const A& a) { z = z + a; return true; });
  return z;
}
template <class A>
A product(const SimpleDocStream<A>& s) {
  A z = A(1);
  forEachAnnotation(s, [&](const A& a) { z = z * a; return true; });
  return z;
}
/// foldMap with an explicit monoid: empty value and append.
template <class A, class M, class F, class Append>
M foldMap(F f, M empty, Append append, const SimpleDocStream<A>& s) {
  forEachAnnotation(s, [&](const A& a) { empty = append(std::move(empty), f(a)); return true; });
  return empty;
}

/// Traversable with an optional-like effect: the callback may fail (nothing), which fails all.
template <class A, class F>
auto traverseOptional(F f, const SimpleDocStream<A>& s)
    -> std::optional<SimpleDocStream<typename std::invoke_result_t<F&, const A&>::value_type>> {
  using B = typename std::invoke_result_t<F&, const A&>::value_type;
  // Run the effects in stream order first, then rebuild with the results.
  std::vector<detail::AnnP> results;
  bool ok = true;
  forEachAnnotation(s, [&](const A& a) {
    auto r = f(a);
    if (!r) { ok = false; return false; }
    results.push_back(detail::eraseAnn<B>(std::move(*r)));
    return true;
  });
  if (!ok) return std::nullopt;
  auto shared = std::make_shared<std::vector<detail::AnnP>>(std::move(results));
  auto idx = std::make_shared<std::size_t>(0);
  return SimpleDocStream<B>(detail::reAnnotateS(
      [shared, idx](const detail::AnnP&) { return (*shared)[(*idx)++]; }, s.cell()));
}

// ---- fusion and trailing white space ---------------------------------------------------------

/// A smaller document with the same layout: adjacent texts merged, nesting merged, empties gone.
template <class A>
Doc<A> fuse(FusionDepth depth, const Doc<A>& d) {
  return Doc<A>(detail::fuse(depth, d.node()));
}

/// No trailing spaces outside annotated regions; empty lines carry no indentation.
template <class A>
SimpleDocStream<A> removeTrailingWhitespace(const SimpleDocStream<A>& s) {
  return SimpleDocStream<A>(detail::removeTrailingWhitespace(s.cell()));
}

// ---- Pretty ----------------------------------------------------------------------------------

/// Pretty<T>: `static Doc<> pretty(const T&)` and `static Doc<> prettyList(const std::vector<T>&)`.
template <class T, class = void>
struct Pretty;

template <class T>
concept Prettyable = requires(const T& x) { Pretty<T>::pretty(x); };

template <class T>
Doc<> pretty(const T& x) {
  return Pretty<T>::pretty(x);
}
template <class T>
Doc<> prettyList(const std::vector<T>& xs) {
  return Pretty<T>::prettyList(xs);
}

/// The defaults: `prettyList` aligns a list of the elements; `pretty` (where asked for) is viaShow.
template <class T>
struct PrettyDefaults {
  static Doc<> prettyList(const std::vector<T>& xs) {
    std::vector<Doc<>> ds;
    ds.reserve(xs.size());
    for (const auto& x : xs) ds.push_back(Pretty<T>::pretty(x));
    return align(list(ds));
  }
};
template <class T>
struct PrettyViaShow : PrettyDefaults<T> {
  static Doc<> pretty(const T& x) { return viaShow(x); }
};

namespace detail {
template <class T>
inline constexpr bool isPrettyNumber =
    (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
     !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
     !std::is_same_v<T, wchar_t>) ||
    std::is_floating_point_v<T> || std::is_same_v<T, base::Integer> || std::is_same_v<T, base::Natural>;
}  // namespace detail

template <class T>
struct Pretty<T, std::enable_if_t<detail::isPrettyNumber<T>>> : PrettyDefaults<T> {
  static Doc<> pretty(const T& x) { return unsafeViaShow(x); }
};

template <>
struct Pretty<bool> : PrettyDefaults<bool> {
  static Doc<> pretty(bool b) {
    return Doc<>(detail::literal(b ? detail::Literal::True : detail::Literal::False));
  }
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

// ---- shown forms -----------------------------------------------------------------------------

template <>
struct base::Show<lineform::AvailablePerLine> {
  static void showsPrec(int d, const lineform::AvailablePerLine& w, std::string& out) {
    base::showCon(out, d, "AvailablePerLine", w.width, w.ribbonFraction);
  }
};
template <>
struct base::Show<lineform::Unbounded> {
  static void showsPrec(int, const lineform::Unbounded&, std::string& out) { out.append("Unbounded"); }
};
template <>
struct base::Show<lineform::PageWidth> {
  static void showsPrec(int d, const lineform::PageWidth& w, std::string& out) {
    std::visit([&](const auto& x) { base::Show<std::remove_cvref_t<decltype(x)>>::showsPrec(d, x, out); }, w);
  }
};
template <>
struct base::Show<lineform::LayoutOptions> {
  static void showsPrec(int d, const lineform::LayoutOptions& o, std::string& out) {
    base::showRecord(out, d, "LayoutOptions", {base::field("layoutPageWidth", o.layoutPageWidth)});
  }
};
template <>
struct base::Show<lineform::FusionDepth> {
  static void showsPrec(int, lineform::FusionDepth f, std::string& out) {
    out.append(f == lineform::FusionDepth::Shallow ? "Shallow" : "Deep");
  }
};
template <>
struct base::Show<lineform::AnnotationRemoval> {
  static void showsPrec(int, lineform::AnnotationRemoval r, std::string& out) {
    out.append(r == lineform::AnnotationRemoval::Remove ? "Remove" : "DontRemove");
  }
};

/// A stream shows as nested constructor applications, each rest a field at precedence 11.
template <class A>
struct base::Show<lineform::SimpleDocStream<A>> {
  static void showsPrec(int d, const lineform::SimpleDocStream<A>& s, std::string& out) {
    using lineform::SKind;
    lineform::detail::CellP c = s.cell();
    std::size_t open = 0;
    for (;;) {
      const bool hasFields = c->kind != SKind::SFail && c->kind != SKind::SEmpty;
      if (hasFields && d >= 11) {
        out.push_back('(');
        ++open;
      }
      switch (c->kind) {
        case SKind::SFail: out.append("SFail"); break;
        case SKind::SEmpty: out.append("SEmpty"); break;
        case SKind::SChar:
          out.append("SChar ");
          base::showCharLiteral(c->ch, out);
          break;
        case SKind::SText:
          out.append("SText ");
          base::Show<std::int64_t>::showsPrec(11, c->n(), out);
          out.push_back(' ');
          base::showStringLiteralUtf8(c->text().utf8(), out);
          break;
        case SKind::SLine:
          out.append("SLine ");
          base::Show<std::int64_t>::showsPrec(11, c->n(), out);
          break;
        case SKind::SAnnPush:
          out.append("SAnnPush ");
          if constexpr (!std::is_void_v<A>) base::Show<A>::showsPrec(11, lineform::detail::annOf<A>(c->ann), out);
          break;
        case SKind::SAnnPop: out.append("SAnnPop"); break;
      }
      if (!hasFields) break;
      out.push_back(' ');
      d = 11;
      lineform::detail::CellP r = c->rest();
      c = std::move(r);
    }
    out.append(open, ')');
  }
};

/// A document shows as its layout at the default options.
template <class A>
struct base::Show<lineform::Doc<A>> {
  static void showsPrec(int, const lineform::Doc<A>& doc, std::string& out) {
    lineform::detail::renderIntoUtf8(lineform::detail::layoutPretty(lineform::defaultPageWidth(), doc.node()), out);  // temporary: dropped as rendered
  }
};
