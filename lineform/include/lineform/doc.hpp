#pragma once
// Documents: the type, its constructors and primitives, concatenation, annotations and fusion,
// and its kernel instances (Semigroup, Monoid, Functor over the annotation).
//
// Example:
//   #include "lineform/combinators.hpp"
//   lineform::Doc<> d = base::mconcat(std::vector{lineform::fromString("a"), lineform::line()});
//
// `Doc<Ann>` is a typed view of shared, immutable nodes. A document without annotations is a
// `Doc<>` (annotation type void) and converts implicitly to a document of any annotation type;
// the binary combinators accept such a mix.
#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/functor.hpp"
#include "base/monoid.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "lineform/detail/core.hpp"
#include "lineform/page_width.hpp"

namespace lineform {

template <class Ann = void>
class Doc;

namespace detail {
template <class T>
struct IsDocT : std::false_type {};
template <class A>
struct IsDocT<Doc<A>> : std::true_type {};

/// The annotation type of a combination: equal types, or the annotated one beside a plain one.
template <class A, class B>
struct CommonAnnT {};
template <class A>
struct CommonAnnT<A, A> {
  using type = A;
};
template <class A>
requires(!std::is_void_v<A>) struct CommonAnnT<void, A> {
  using type = A;
};
template <class A>
requires(!std::is_void_v<A>) struct CommonAnnT<A, void> {
  using type = A;
};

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
  requires(std::is_void_v<B> && !std::is_void_v<Ann>) Doc(const Doc<B>& o)
      : p_(o.node()) {}  // NOLINT: implicit by design

  const detail::NodeP& node() const noexcept { return p_; }

  /// The constructor; parts produced on demand are computed here.
  DocKind kind() const { return r()->docKind(); }
  char32_t charValue() const { return as<detail::CharNode>(DocKind::Char)->c; }
  std::int64_t textLength() const { return as<detail::TextNode>(DocKind::Text)->len(); }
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
  requires(!std::is_void_v<B>) const B& annotation() const {
    return detail::annOf<B>(as<detail::AnnNode>(DocKind::Annotated)->ann);
  }
  /// Column and Nesting: the document the callback gives for v.
  Doc apply(std::int64_t v) const {
    const detail::Node* n = r();
    if (n->docKind() != DocKind::Column && n->docKind() != DocKind::Nesting) wrongKind();
    return Doc(static_cast<const detail::IntFnNode*>(n)->call(v));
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
    if (n->docKind() != DocKind::FlatAlt && n->docKind() != DocKind::Cat && n->docKind() != DocKind::Union) wrongKind();
    return static_cast<const detail::PairNode*>(n);
  }
  [[noreturn]] static void wrongKind() { base::error("lineform: field of another constructor"); }

  detail::NodeP p_;
};

// The constructors.
template <class A = void>
Doc<A> Fail() {
  return Doc<A>(detail::failNode());
}
template <class A = void>
Doc<A> Empty() {
  return Doc<A>(detail::emptyNode());
}
template <class A = void>
Doc<A> Char(char32_t c) {
  return Doc<A>(detail::charNode(c));
}
/// No check that the length matches the text or that it holds no newline.
template <class A = void>
Doc<A> Text(std::int64_t length, base::Text t) {
  return Doc<A>(detail::textNode(length, std::move(t)));
}
template <class A = void>
Doc<A> Line() {
  return Doc<A>(detail::lineNode());
}
template <class X, class Y>
requires(IsDoc<X>&& IsDoc<Y>) Doc<CommonAnn<X, Y>> FlatAlt(const X& x, const Y& y) {
  return Doc<CommonAnn<X, Y>>(detail::pairNode(DocKind::FlatAlt, x.node(), y.node()));
}
template <class X, class Y>
requires(IsDoc<X>&& IsDoc<Y>) Doc<CommonAnn<X, Y>> Cat(const X& x, const Y& y) {
  return Doc<CommonAnn<X, Y>>(detail::pairNode(DocKind::Cat, x.node(), y.node()));
}
template <class A>
Doc<A> Nest(std::int64_t i, const Doc<A>& d) {
  return Doc<A>(detail::nestNode(i, d.node()));
}
template <class X, class Y>
requires(IsDoc<X>&& IsDoc<Y>) Doc<CommonAnn<X, Y>> Union(const X& x, const Y& y) {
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
requires(IsDoc<X>&& IsDoc<Y>) Doc<CommonAnn<X, Y>> flatAlt(const X& x, const Y& y) { return FlatAlt(x, y); }

/// Empty, a Char, or a Text of two or more characters; the text must hold no newline.
inline Doc<> unsafeTextWithoutNewlines(const base::Text& t) { return Doc<>(detail::unsafeTextWithoutNewlines(t)); }

/// `<>`: the first document immediately followed by the second.
template <class X, class Y>
requires(IsDoc<X>&& IsDoc<Y>) Doc<CommonAnn<X, Y>> mappend(const X& x, const Y& y) { return Cat(x, y); }
template <class X, class Y>
requires(IsDoc<X>&& IsDoc<Y>) Doc<CommonAnn<X, Y>>
operator+(const X& x, const Y& y) { return Cat(x, y); }
template <class A>
Doc<A> mempty() {
  return Doc<A>();
}

/// n copies; one text for characters and texts.
template <class A, std::integral N>
Doc<A> stimes(N n, const Doc<A>& d) {
  if (n <= 0) return Doc<A>();
  if constexpr (sizeof(N) >= sizeof(std::int64_t) && std::is_unsigned_v<N>) {
    if (n > static_cast<N>(INT64_MAX)) base::error("overflow");
  }
  return Doc<A>(detail::stimes(static_cast<std::int64_t>(n), d.node()));
}

namespace detail {
/// The nodes of a sequence of documents, in order.
template <class Seq>
std::vector<NodeP> nodesOf(const Seq& ds) {
  std::vector<NodeP> v;
  if constexpr (requires { std::size(ds); }) v.reserve(std::size(ds));
  for (const auto& d : ds) v.push_back(d.node());
  return v;
}
}  // namespace detail

/// `mconcat`: the right-nested chain of Cat; Empty for none, the document itself for one.
template <class A>
Doc<A> mconcat(const std::vector<Doc<A>>& ds) {
  return base::Monoid<Doc<A>>::mconcat(ds);
}
/// `sconcat` of a non-empty sequence.
template <class A>
Doc<A> sconcat(const std::vector<Doc<A>>& ds) {
  return base::Semigroup<Doc<A>>::sconcat(ds);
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
  return Doc<B>(
      detail::alterAnnotations([shared](const detail::AnnP&) { return std::vector<detail::AnnP>{shared}; }, d.node()));
}

// ---- fusion ----------------------------------------------------------------------------------

/// A smaller document with the same layout: adjacent texts merged, nesting merged, empties gone.
template <class A>
Doc<A> fuse(FusionDepth depth, const Doc<A>& d) {
  return Doc<A>(detail::fuse(depth, d.node()));
}

/// The tag of documents as a functor over their annotation type.
struct DocF {
  template <class A>
  using apply = Doc<A>;
};

}  // namespace lineform

// ---- kernel instances ------------------------------------------------------------------------

/// `Doc<>` carries no annotation, so only annotated documents have a tag.
template <class A>
requires(!std::is_void_v<A>) struct base::TagTraits<lineform::Doc<A>> {
  using tag = lineform::DocF;
  using elem = A;
};

/// `<>` is Cat, first operand first; sconcat builds the right-nested chain, the document itself
/// for one; stimes builds one text for characters and texts.
template <class A>
struct base::Semigroup<lineform::Doc<A>> : base::SemigroupDefaults<lineform::Doc<A>> {
  static lineform::Doc<A> sappend(const lineform::Doc<A>& x, const lineform::Doc<A>& y) { return lineform::Cat(x, y); }
  template <class Seq>
  static lineform::Doc<A> sconcat(const Seq& xs) {
    std::vector<lineform::detail::NodeP> nodes = lineform::detail::nodesOf(xs);
    if (nodes.empty()) base::error("sconcat: empty sequence");
    return lineform::Doc<A>(lineform::detail::joinWith(nodes, nullptr));
  }
  template <std::integral N>
  static lineform::Doc<A> stimes(N n, const lineform::Doc<A>& d) {
    return lineform::stimes(n, d);
  }
};

/// mempty is Empty; mconcat is hcat.
template <class A>
struct base::Monoid<lineform::Doc<A>> : base::MonoidDefaults<lineform::Doc<A>> {
  static lineform::Doc<A> mempty() { return lineform::Doc<A>(); }
  static lineform::Doc<A> mappend(const lineform::Doc<A>& x, const lineform::Doc<A>& y) { return lineform::Cat(x, y); }
  template <class Seq>
  static lineform::Doc<A> mconcat(const Seq& xs) {
    return lineform::Doc<A>(lineform::detail::joinWith(lineform::detail::nodesOf(xs), nullptr));
  }
};

/// fmap is reAnnotate; `b <$ d` makes every annotation b.
template <>
struct base::Functor<lineform::DocF> : base::FunctorDefaults<lineform::DocF> {
  template <class Fn, class A>
  static lineform::Doc<base::Result<Fn&, const A&>> fmap(Fn&& f, const lineform::Doc<A>& d) {
    return lineform::reAnnotate(std::decay_t<Fn>(std::forward<Fn>(f)), d);
  }
  template <class B, class A>
  static lineform::Doc<B> replaceWith(const B& b, const lineform::Doc<A>& d) {
    return lineform::replaceWith(b, d);
  }
};

// ---- shown forms -----------------------------------------------------------------------------

template <>
struct base::Show<lineform::FusionDepth> {
  static void showsPrec(int, lineform::FusionDepth f, std::string& out) {
    out.append(f == lineform::FusionDepth::Shallow ? "Shallow" : "Deep");
  }
};

/// A document shows as its layout at the default options.
template <class A>
struct base::Show<lineform::Doc<A>> {
  static void showsPrec(int, const lineform::Doc<A>& doc, std::string& out) {
    lineform::detail::renderIntoUtf8(lineform::detail::layoutPretty(lineform::defaultPageWidth(), doc.node()),
                                     out);  // temporary: dropped as rendered
  }
};
