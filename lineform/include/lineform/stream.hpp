/*
 * Gives the erased cells of a laid-out stream a type and builds every public operation on them. A
 * stream is a handle to its first cell, and each cell leads to the next through rest(), which may
 * compute it on demand, so walks go forward and force cells as they reach them. Constructors erase
 * an annotation into its cell and readers recover it with annOf, so both sides must agree on the
 * annotation type. Comparison and showing loop over the cells directly, the folds share
 * forEachAnnotation, and the functions that change annotations wrap a typed callback and hand the
 * cells to the detail layer.
 */
#pragma once
// Laid-out streams: the elements, their comparison and shown form, annotations on streams, the
// folds over the pushed annotations, and trailing-white-space removal.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "lineform/detail/core.hpp"
#include "lineform/doc.hpp"

namespace lineform {

// The default argument stands on this declaration, so the definition below must not repeat it. It
// lets SimpleDocStream<> name a stream without an annotation type.
template <class Ann = void>
class SimpleDocStream;

// Ann exists only in this type; the cells hold erased annotations. Copying a stream copies one
// handle, so the copies share their cells.
template <class Ann>
class SimpleDocStream {
 public:
  using ann_type = Ann;

  /// The end of the stream.
  SimpleDocStream() : p_(detail::sEmpty()) {}
  // Nothing here checks that the annotations reachable from p were made from Ann. annotation() and
  // the folds later read them as Ann, so the caller must pick the matching type.
  explicit SimpleDocStream(detail::CellP p) noexcept : p_(std::move(p)) {}
  // Shares the source's cells instead of rebuilding them. Only a stream with no annotation type
  // converts, and only to one that has such a type, which lets an unannotated tail follow an
  // annotated push.
  template <class B>
  requires(std::is_void_v<B> && !std::is_void_v<Ann>) SimpleDocStream(const SimpleDocStream<B>& o)
      : p_(o.cell()) {}  // NOLINT: implicit by design

  const detail::CellP& cell() const noexcept { return p_; }
  /// The head, leaving this value empty (a renderer then holds the only reference).
  detail::CellP takeCell() && noexcept { return std::move(p_); }
  SKind kind() const noexcept { return p_->kind; }
  // Meant for an SChar cell; the kind is not checked here, so test kind() first. The same goes for
  // the other field readers below.
  char32_t charValue() const noexcept { return p_->ch; }
  /// SText: the stored length.
  std::int64_t textLength() const noexcept { return p_->n(); }
  const base::Text& textValue() const noexcept { return p_->text(); }
  /// SLine: the indentation.
  std::int64_t indentation() const { return p_->n(); }
  // The parameter B delays the return type until the call. With Ann itself, a stream of void would
  // have to form a reference to void and the class would not compile.
  template <class B = Ann>
  requires(!std::is_void_v<B>) const B& annotation() const { return detail::annOf<B>(p_->ann); }
  /// The rest of the stream (computed on first demand); the end for SFail and SEmpty.
  SimpleDocStream rest() const {
    if (p_->kind == SKind::SFail || p_->kind == SKind::SEmpty) return SimpleDocStream();
    return SimpleDocStream(p_->rest());
  }
  /// Moves to the rest, dropping this element.
  void advance() {
    // Unlike rest(), this makes no check for SFail or SEmpty, so call it only on an element that
    // has a rest. The next handle is taken before p_ is overwritten, because that may drop the
    // last reference to the current cell.
    detail::CellP r = p_->rest();
    p_ = std::move(r);
  }

 private:
  // Every reader dereferences this handle, so after takeCell() the value may only be assigned to
  // or destroyed.
  detail::CellP p_;
};

template <class A = void>
SimpleDocStream<A> SFail() {
  return SimpleDocStream<A>(detail::sFail());
}
template <class A = void>
SimpleDocStream<A> SEmpty() {
  return SimpleDocStream<A>(detail::sEmpty());
}
template <class A>
SimpleDocStream<A> SChar(char32_t c, const SimpleDocStream<A>& rest) {
  return SimpleDocStream<A>(detail::sChar(c, rest.cell()));
}
// The length n is stored as given and not measured from t, so the caller must supply the right
// one.
template <class A>
SimpleDocStream<A> SText(std::int64_t n, base::Text t, const SimpleDocStream<A>& rest) {
  return SimpleDocStream<A>(detail::sText(n, std::move(t), rest.cell()));
}
template <class A>
SimpleDocStream<A> SLine(std::int64_t i, const SimpleDocStream<A>& rest) {
  return SimpleDocStream<A>(detail::sLine(i, rest.cell()));
}
// type_identity_t keeps rest out of deduction, so A comes from the annotation alone. That allows
// SAnnPush(a, SEmpty()): the tail is a stream of void and converts implicitly.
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
  // Wrapping f() in SimpleDocStream<A> lets the callback return an unannotated stream too. The
  // lambda must return by value, since cell() refers into a temporary. A cannot be deduced and is
  // named by the caller.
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

// Walks both streams in step and forces cells until a difference, an end or a shared cell. Text
// cells compare stored length as well as characters, so SText 2 "ab" and SText 5 "ab" differ.
// SFail equals SFail but not SEmpty.
template <class A>
bool operator==(const SimpleDocStream<A>& x, const SimpleDocStream<A>& y) {
  detail::CellP a = x.cell(), b = y.cell();
  for (;;) {
    if (a == b) return true;  // shared suffix
    if (a->kind != b->kind) return false;
    switch (a->kind) {
      case SKind::SFail:
      case SKind::SEmpty:
        return true;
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
      case SKind::SAnnPop:
        break;
    }
    // Both rests are held in their own handles before a and b change, since overwriting a or b may
    // release the cell the rest came from.
    detail::CellP ra = a->rest(), rb = b->rest();
    a = std::move(ra);
    b = std::move(rb);
  }
}

// Orders streams by their first differing element and agrees with == on what counts as equal,
// provided the annotation's own comparison does.
template <class A>
base::Ordering compare(const SimpleDocStream<A>& x, const SimpleDocStream<A>& y) {
  using base::Ordering;
  detail::CellP a = x.cell(), b = y.cell();
  auto cmp = [](auto u, auto v) { return u < v ? Ordering::LT : v < u ? Ordering::GT : Ordering::EQ; };
  for (;;) {
    if (a == b) return Ordering::EQ;
    // Different kinds are ranked by the numeric value of SKind, so reordering its enumerators
    // changes the order of streams.
    if (a->kind != b->kind) return cmp(static_cast<int>(a->kind), static_cast<int>(b->kind));
    Ordering o = Ordering::EQ;
    switch (a->kind) {
      case SKind::SFail:
      case SKind::SEmpty:
        return Ordering::EQ;
      case SKind::SChar:
        o = cmp(a->ch, b->ch);
        break;
      case SKind::SText:
        // Length decides before content: SText 2 "zz" sorts below SText 3 "abc", because 2 < 3 and
        // the characters are never reached.
        o = cmp(a->n(), b->n());
        if (o == Ordering::EQ) o = base::toOrdering(a->text() <=> b->text());
        break;
      case SKind::SLine:
        o = cmp(a->n(), b->n());
        break;
      case SKind::SAnnPush:
        if constexpr (!std::is_void_v<A>) o = base::compare(detail::annOf<A>(a->ann), detail::annOf<A>(b->ann));
        break;
      case SKind::SAnnPop:
        break;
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

template <class B = void, class A>
SimpleDocStream<B> unAnnotateS(const SimpleDocStream<A>& s) {
  return SimpleDocStream<B>(detail::unAnnotateS(s.cell()));
}
// B is deduced from what f returns. f sits in a lambda that is not mutable, so its call operator
// must be const.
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
  // Translates between f's optional-like result and the erased optional of the detail layer; an
  // empty result asks for the push and its pop to be dropped.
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
  // One object is shared by all pushes of the result. The old annotations are ignored and never
  // read as A.
  auto shared = std::make_shared<const B>(std::move(b));
  return SimpleDocStream<B>(
      detail::reAnnotateS([shared](const detail::AnnP&) -> detail::AnnP { return shared; }, s.cell()));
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
  forEachAnnotation(s, [&](const A& a) {
    out.push_back(a);
    return true;
  });
  return out;
}
// Tells whether there is no push at all; a stream of plain text counts as null. The walk stops at
// the first push.
template <class A>
bool null(const SimpleDocStream<A>& s) {
  bool none = true;
  forEachAnnotation(s, [&](const A&) {
    none = false;
    return false;
  });
  return none;
}
// Counts pushes, not elements: a push, a text and a pop give 1.
template <class A>
std::int64_t length(const SimpleDocStream<A>& s) {
  std::int64_t n = 0;
  forEachAnnotation(s, [&](const A&) {
    ++n;
    return true;
  });
  return n;
}
template <class A>
bool elem(const A& x, const SimpleDocStream<A>& s) {
  bool found = false;
  forEachAnnotation(s, [&](const A& a) {
    found = a == x;
    return !found;
  });
  return found;
}
// Combines from the left. With subtraction, z = 0 and annotations 1, 2, 3 it gives ((0 - 1) - 2) -
// 3 = -6.
template <class A, class B, class F>
B foldl(F f, B z, const SimpleDocStream<A>& s) {
  forEachAnnotation(s, [&](const A& a) {
    z = f(std::move(z), a);
    return true;
  });
  return z;
}
template <class A, class B, class F>
B foldr(F f, B z, const SimpleDocStream<A>& s) {
  // The stream can only be walked forward, so the annotations are copied out first and combined
  // from the last back. With subtraction, z = 0 and 1, 2, 3 this gives 1 - (2 - (3 - 0)) = 2.
  std::vector<A> xs = toList(s);
  for (std::size_t k = xs.size(); k-- > 0;) z = f(xs[k], std::move(z));
  return z;
}
template <class A, class F>
A foldr1(F f, const SimpleDocStream<A>& s) {
  std::vector<A> xs = toList(s);
  // Must come before xs.back() and xs.size() - 1, which are not valid for an empty vector.
  if (xs.empty()) throw base::ErrorCall("foldr1: empty structure");
  A z = xs.back();
  // The last annotation is already in z, so the loop starts at the one before it and does not run
  // for a single annotation.
  for (std::size_t k = xs.size() - 1; k-- > 0;) z = f(xs[k], std::move(z));
  return z;
}
template <class A, class F>
A foldl1(F f, const SimpleDocStream<A>& s) {
  std::optional<A> z;
  forEachAnnotation(s, [&](const A& a) {
    // The first annotation seeds the result and f is not called for it; an optional is used so
    // that A needs no default value.
    z = z ? f(std::move(*z), a) : a;
    return true;
  });
  if (!z) throw base::ErrorCall("foldl1: empty structure");
  return *z;
}
template <class A>
A maximum(const SimpleDocStream<A>& s) {
  std::optional<A> m;
  forEachAnnotation(s, [&](const A& a) {
    // Only a strictly greater annotation replaces m, so the first of several equal ones is kept.
    // minimum settles ties the same way.
    if (!m || *m < a) m = a;
    return true;
  });
  if (!m) throw base::ErrorCall("maximum: empty structure");
  return *m;
}
template <class A>
A minimum(const SimpleDocStream<A>& s) {
  std::optional<A> m;
  forEachAnnotation(s, [&](const A& a) {
    if (!m || a < *m) m = a;
    return true;
  });
  if (!m) throw base::ErrorCall("minimum: empty structure");
  return *m;
}
// A must be constructible from 0, which is also the result when nothing is annotated; product does
// the same with 1.
template <class A>
A sum(const SimpleDocStream<A>& s) {
  A z = A(0);
  forEachAnnotation(s, [&](const A& a) {
    z = z + a;
    return true;
  });
  return z;
}
template <class A>
A product(const SimpleDocStream<A>& s) {
  A z = A(1);
  forEachAnnotation(s, [&](const A& a) {
    z = z * a;
    return true;
  });
  return z;
}
/// foldMap with an explicit monoid: empty value and append.
template <class A, class M, class F, class Append>
M foldMap(F f, M empty, Append append, const SimpleDocStream<A>& s) {
  forEachAnnotation(s, [&](const A& a) {
    // The parameter empty doubles as the accumulator, so appends nest to the left in stream order.
    empty = append(std::move(empty), f(a));
    return true;
  });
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
  // This pass forces the stream up to its end or the first failure, so f is not called for
  // annotations after a failing one.
  forEachAnnotation(s, [&](const A& a) {
    auto r = f(a);
    if (!r) {
      ok = false;
      return false;
    }
    results.push_back(detail::eraseAnn<B>(std::move(*r)));
    return true;
  });
  if (!ok) return std::nullopt;
  auto shared = std::make_shared<std::vector<detail::AnnP>>(std::move(results));
  // The index lives behind a shared pointer so that copies of the callback advance the same
  // counter. Pairing results with pushes relies on reAnnotateS calling it once for each push, in
  // stream order.
  auto idx = std::make_shared<std::size_t>(0);
  return SimpleDocStream<B>(
      detail::reAnnotateS([shared, idx](const detail::AnnP&) { return (*shared)[(*idx)++]; }, s.cell()));
}

/// No trailing spaces outside annotated regions; empty lines carry no indentation.
template <class A>
SimpleDocStream<A> removeTrailingWhitespace(const SimpleDocStream<A>& s) {
  return SimpleDocStream<A>(detail::removeTrailingWhitespace(s.cell()));
}

}  // namespace lineform

template <>
struct base::Show<lineform::AnnotationRemoval> {
  // The precedence is ignored because a bare name needs no parentheses.
  static void showsPrec(int, lineform::AnnotationRemoval r, std::string& out) {
    out.append(r == lineform::AnnotationRemoval::Remove ? "Remove" : "DontRemove");
  }
};

/// A stream shows as nested constructor applications, each rest a field at precedence 11.
template <class A>
struct base::Show<lineform::SimpleDocStream<A>> {
  // Loops rather than recursing, so a long stream does not deepen the call stack. At d = 0 a line
  // followed by a pop shows as SLine 0 (SAnnPop SEmpty); at d = 11 the whole is wrapped as well.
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
        case SKind::SFail:
          out.append("SFail");
          break;
        case SKind::SEmpty:
          out.append("SEmpty");
          break;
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
        case SKind::SAnnPop:
          out.append("SAnnPop");
          break;
      }
      if (!hasFields) break;
      out.push_back(' ');
      // From the second element on, each one is an argument of the one before, so it gets
      // parentheses if it has fields.
      d = 11;
      lineform::detail::CellP r = c->rest();
      c = std::move(r);
    }
    // The rest is the last field of its constructor, so all open parentheses close together here.
    out.append(open, ')');
  }
};
