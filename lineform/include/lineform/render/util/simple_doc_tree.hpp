#pragma once
// The tree form of a laid-out stream: each annotated region becomes one node holding its content,
// so renderers that wrap regions in mark-up need no stack of open annotations.
#include <compare>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/applicative.hpp"
#include "base/export.hpp"
#include "base/foldable.hpp"
#include "base/generic.hpp"
#include "base/traversable.hpp"
#include "lineform/internal.hpp"

namespace lineform::render::util::simple_doc_tree {

enum class TreeKind : std::uint8_t { STEmpty, STChar, STText, STLine, STAnn, STConcat };

namespace detail {
struct TreeNode;
using TreeP = std::shared_ptr<const TreeNode>;
struct FAMILY_EXPORT TreeNode {
  TreeKind kind;
  char32_t ch = 0;
  std::int64_t n = 0;
  base::Text text;
  lineform::detail::AnnP ann;
  std::vector<TreeP> children;  // STAnn: one; STConcat: any number
  explicit TreeNode(TreeKind k) noexcept : kind(k) {}
  ~TreeNode();
};
FAMILY_EXPORT TreeP treeForm(const lineform::detail::CellP& s);
FAMILY_EXPORT TreeP alterST(const std::function<std::vector<lineform::detail::AnnP>(const lineform::detail::AnnP&)>& f,
                            const TreeP& t);
FAMILY_EXPORT TreeP leaf(TreeKind k, char32_t c, std::int64_t n, base::Text t);
FAMILY_EXPORT TreeP annNode(lineform::detail::AnnP a, TreeP t);
FAMILY_EXPORT TreeP concatNode(std::vector<TreeP> ts);
}  // namespace detail

template <class A>
class SimpleDocTree {
 public:
  using ann_type = A;
  explicit SimpleDocTree(detail::TreeP p) noexcept : p_(std::move(p)) {}
  const detail::TreeP& node() const noexcept { return p_; }
  TreeKind kind() const noexcept { return p_->kind; }
  char32_t charValue() const noexcept { return p_->ch; }
  std::int64_t textLength() const noexcept { return p_->n; }
  std::int64_t indentation() const noexcept { return p_->n; }
  const base::Text& textValue() const noexcept { return p_->text; }
  template <class B = A>
  requires(!std::is_void_v<B>) const B& annotation() const { return lineform::detail::annOf<B>(p_->ann); }
  std::vector<SimpleDocTree> children() const {
    std::vector<SimpleDocTree> out;
    for (const auto& c : p_->children) out.emplace_back(c);
    return out;
  }

 private:
  detail::TreeP p_;
};

template <class A = void>
SimpleDocTree<A> STEmpty() {
  return SimpleDocTree<A>(detail::leaf(TreeKind::STEmpty, 0, 0, {}));
}
template <class A = void>
SimpleDocTree<A> STChar(char32_t c) {
  return SimpleDocTree<A>(detail::leaf(TreeKind::STChar, c, 0, {}));
}
template <class A = void>
SimpleDocTree<A> STText(std::int64_t n, base::Text t) {
  return SimpleDocTree<A>(detail::leaf(TreeKind::STText, 0, n, std::move(t)));
}
template <class A = void>
SimpleDocTree<A> STLine(std::int64_t i) {
  return SimpleDocTree<A>(detail::leaf(TreeKind::STLine, 0, i, {}));
}
template <class A>
SimpleDocTree<A> STAnn(A a, const std::type_identity_t<SimpleDocTree<A>>& t) {
  return SimpleDocTree<A>(detail::annNode(lineform::detail::eraseAnn<A>(std::move(a)), t.node()));
}
template <class A>
SimpleDocTree<A> STConcat(const std::vector<SimpleDocTree<A>>& ts) {
  std::vector<detail::TreeP> v;
  for (const auto& t : ts) v.push_back(t.node());
  return SimpleDocTree<A>(detail::concatNode(std::move(v)));
}

/// Raises panicUncaughtFail or panicInputNotFullyConsumed for a broken stream, before any result.
template <class A>
SimpleDocTree<A> treeForm(const SimpleDocStream<A>& s) {
  return SimpleDocTree<A>(detail::treeForm(s.cell()));
}

/// The output of the tree: `text` for texts, `ann` wraps each region's output. A line break is
/// two calls of `text`, the newline (made once and reused) and then the indentation, empty when
/// there is none. The output type M is default-constructible (its empty value) and appends with
/// `+`.
template <class A, class TextFn, class AnnFn>
auto renderSimplyDecorated(TextFn text, AnnFn ann, const SimpleDocTree<A>& t)
    -> std::remove_cvref_t<std::invoke_result_t<TextFn&, const base::Text&>> {
  using M = std::remove_cvref_t<std::invoke_result_t<TextFn&, const base::Text&>>;
  // Post-order with an explicit stack: regions may nest arbitrarily deep.
  struct Frame {
    const detail::TreeNode* node;
    std::size_t next;
    M acc;
  };
  std::vector<Frame> stack;
  M result{};
  std::optional<M> newline;  // the newline's output, made at the first line break and reused
  auto leafOut = [&](const detail::TreeNode* n) -> M {
    switch (n->kind) {
      case TreeKind::STChar:
        return text(base::Text::singleton(n->ch));
      case TreeKind::STText:
        return text(n->text);
      case TreeKind::STLine:
        if (!newline) newline.emplace(text(base::Text("\n")));
        return M(*newline) + text(textSpaces(n->n));
      default:
        return M{};
    }
  };
  auto isLeaf = [](const detail::TreeNode* n) { return n->kind != TreeKind::STAnn && n->kind != TreeKind::STConcat; };
  if (isLeaf(t.node().get())) return leafOut(t.node().get());
  stack.push_back(Frame{t.node().get(), 0, M{}});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.node->children.size()) {
      const detail::TreeNode* c = f.node->children[f.next++].get();
      if (isLeaf(c)) {
        f.acc = std::move(f.acc) + leafOut(c);
      } else {
        stack.push_back(Frame{c, 0, M{}});
      }
      continue;
    }
    M done = f.node->kind == TreeKind::STAnn ? M(ann(lineform::detail::annOf<A>(f.node->ann), std::move(f.acc)))
                                             : std::move(f.acc);
    stack.pop_back();
    if (stack.empty()) {
      result = std::move(done);
    } else {
      stack.back().acc = std::move(stack.back().acc) + std::move(done);
    }
  }
  return result;
}

/// The tree rendered into one effectful computation: each callback returns a value of an
/// applicative (its tag deduced from the text callback's result). A line break is one call of
/// `text` with the newline and the indentation together; `ann` receives the region's computation
/// and decides how its effects run; the parts of a concatenation are joined from the right with
/// `liftA2` of append, so their effects run in list order.
template <class A, class TextFn, class AnnFn>
auto renderSimplyDecoratedA(TextFn text, AnnFn ann, const SimpleDocTree<A>& t)
    -> std::remove_cvref_t<std::invoke_result_t<TextFn&, const base::Text&>> {
  using FOut = std::remove_cvref_t<std::invoke_result_t<TextFn&, const base::Text&>>;
  using F = base::TagOf<FOut>;
  using Out = base::ElemOf<FOut>;
  using App = base::Applicative<F>;
  const FOut empty = App::pure(Out{});
  auto append = [](const Out& x, const Out& y) { return x + y; };
  auto leafOut = [&](const detail::TreeNode* n) -> FOut {
    switch (n->kind) {
      case TreeKind::STChar:
        return text(base::Text::singleton(n->ch));
      case TreeKind::STText:
        return text(n->text);
      case TreeKind::STLine:
        return text(base::Text("\n") + textSpaces(n->n));
      default:
        return empty;
    }
  };
  auto isLeaf = [](const detail::TreeNode* n) { return n->kind != TreeKind::STAnn && n->kind != TreeKind::STConcat; };
  // Post-order with an explicit stack: regions may nest arbitrarily deep.
  struct Frame {
    const detail::TreeNode* node;
    std::size_t next;
    std::vector<FOut> parts;
  };
  auto finish = [&](Frame& f) -> FOut {
    if (f.node->kind == TreeKind::STAnn) {
      FOut inner = f.parts.empty() ? empty : std::move(f.parts.front());
      return ann(lineform::detail::annOf<A>(f.node->ann), std::move(inner));
    }
    FOut acc = empty;
    for (auto it = f.parts.rbegin(); it != f.parts.rend(); ++it) acc = App::liftA2(append, *it, acc);
    return acc;
  };
  if (isLeaf(t.node().get())) return leafOut(t.node().get());
  std::vector<Frame> stack;
  stack.push_back(Frame{t.node().get(), 0, {}});
  for (;;) {
    Frame& f = stack.back();
    if (f.next < f.node->children.size()) {
      const detail::TreeNode* c = f.node->children[f.next++].get();
      if (isLeaf(c)) {
        f.parts.push_back(leafOut(c));
      } else {
        stack.push_back(Frame{c, 0, {}});
      }
      continue;
    }
    FOut done = finish(f);
    stack.pop_back();
    if (stack.empty()) return done;
    stack.back().parts.push_back(std::move(done));
  }
}

/// Each annotation replaced by the list f gives for it, the first outermost.
template <class A, class F>
auto alterAnnotationsST(F f, const SimpleDocTree<A>& t) {
  using B = typename std::invoke_result_t<F&, const A&>::value_type;
  return SimpleDocTree<B>(detail::alterST(
      [f = std::move(f)](const lineform::detail::AnnP& a) {
        std::vector<lineform::detail::AnnP> out;
        for (auto& b : f(lineform::detail::annOf<A>(a))) out.push_back(lineform::detail::eraseAnn<B>(std::move(b)));
        return out;
      },
      t.node()));
}
template <class A, class F>
auto reAnnotateST(F f, const SimpleDocTree<A>& t) {
  using B = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>;
  return alterAnnotationsST([f = std::move(f)](const A& a) { return std::vector<B>{f(a)}; }, t);
}
template <class B = void, class A>
SimpleDocTree<B> unAnnotateST(const SimpleDocTree<A>& t) {
  return SimpleDocTree<B>(
      detail::alterST([](const lineform::detail::AnnP&) { return std::vector<lineform::detail::AnnP>{}; }, t.node()));
}

/// The tag of `SimpleDocTree` for the kernel's interfaces, over the annotation type.
struct SimpleDocTreeF {
  template <class A>
  using apply = SimpleDocTree<A>;
};

namespace detail {
/// The annotated nodes in pre-order, walked with an explicit stack.
inline std::vector<const TreeNode*> annotatedPreOrder(const TreeP& root) {
  std::vector<const TreeNode*> out;
  std::vector<const TreeNode*> todo{root.get()};
  while (!todo.empty()) {
    const TreeNode* n = todo.back();
    todo.pop_back();
    if (n->kind == TreeKind::STAnn) out.push_back(n);
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) todo.push_back(it->get());
  }
  return out;
}
/// A shared list of subtrees, so that prepending inside an effect costs O(1); freed iteratively.
struct TreeCons {
  TreeP head;
  mutable std::shared_ptr<const TreeCons> tail;
  TreeCons(TreeP h, std::shared_ptr<const TreeCons> t) : head(std::move(h)), tail(std::move(t)) {}
  TreeCons(const TreeCons&) = delete;
  TreeCons& operator=(const TreeCons&) = delete;
  // Taking the tail out of a cell whose count reads 1 would race with another thread that has
  // just let go of it (nothing orders its last reads before our write); the release queue frees
  // a long list in a loop without touching a cell that others may still be reading.
  ~TreeCons() { lineform::detail::reclaim(tail); }
};
using TreeConsP = std::shared_ptr<const TreeCons>;
}  // namespace detail
}  // namespace lineform::render::util::simple_doc_tree

template <class A>
struct base::TagTraits<lineform::render::util::simple_doc_tree::SimpleDocTree<A>> {
  using tag = lineform::render::util::simple_doc_tree::SimpleDocTreeF;
  using elem = A;
};

/// `fmap` rewrites every annotation one for one, keeping the shape.
template <>
struct base::Functor<lineform::render::util::simple_doc_tree::SimpleDocTreeF>
    : base::FunctorDefaults<lineform::render::util::simple_doc_tree::SimpleDocTreeF> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const lineform::render::util::simple_doc_tree::SimpleDocTree<A>& t) {
    return lineform::render::util::simple_doc_tree::reAnnotateST(std::forward<Fn>(f), t);
  }
};

/// The elements are the annotations in pre-order; every other slot follows from `foldr`.
template <>
struct base::Foldable<lineform::render::util::simple_doc_tree::SimpleDocTreeF>
    : base::FoldableDefaults<lineform::render::util::simple_doc_tree::SimpleDocTreeF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const lineform::render::util::simple_doc_tree::SimpleDocTree<A>& t) {
    const auto nodes = lineform::render::util::simple_doc_tree::detail::annotatedPreOrder(t.node());
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
      z = f(lineform::detail::annOf<A>((*it)->ann), std::move(z));
    return z;
  }
};

/// Effects run in pre-order: a region's annotation before anything inside it, the parts of a
/// concatenation in list order.
template <>
struct base::Traversable<lineform::render::util::simple_doc_tree::SimpleDocTreeF>
    : base::TraversableDefaults<lineform::render::util::simple_doc_tree::SimpleDocTreeF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const lineform::render::util::simple_doc_tree::SimpleDocTree<A>& t) {
    namespace sdt = lineform::render::util::simple_doc_tree;
    using B = base::ElemOf<base::Result<Fn&, const A&>>;
    using GT = base::App<G, sdt::detail::TreeP>;
    using GL = base::App<G, sdt::detail::TreeConsP>;
    using App = base::Applicative<G>;
    const GL emptyList = App::pure(sdt::detail::TreeConsP{});
    auto isLeaf = [](const sdt::detail::TreeNode* n) {
      return n->kind != sdt::TreeKind::STAnn && n->kind != sdt::TreeKind::STConcat;
    };
    struct Frame {
      const sdt::detail::TreeNode* node;
      std::size_t next;
      std::vector<GT> parts;
      std::optional<base::App<G, B>> head;  // STAnn: the effect on its annotation, made first
    };
    auto finish = [&](Frame& fr) -> GT {
      if (fr.node->kind == sdt::TreeKind::STAnn) {
        return App::liftA2(
            [](const B& b, const sdt::detail::TreeP& in) {
              return sdt::detail::annNode(lineform::detail::eraseAnn<B>(b), in);
            },
            *fr.head, fr.parts.front());
      }
      GL acc = emptyList;
      for (auto it = fr.parts.rbegin(); it != fr.parts.rend(); ++it)
        acc = App::liftA2(
            [](const sdt::detail::TreeP& h, const sdt::detail::TreeConsP& rest) {
              return std::make_shared<const sdt::detail::TreeCons>(h, rest);
            },
            *it, acc);
      return base::Functor<G>::fmap(
          [](const sdt::detail::TreeConsP& l) {
            std::vector<sdt::detail::TreeP> v;
            for (const sdt::detail::TreeCons* c = l.get(); c; c = c->tail.get()) v.push_back(c->head);
            return sdt::detail::concatNode(std::move(v));
          },
          acc);
    };
    auto open = [&](const sdt::detail::TreeNode* n) {
      Frame fr{n, 0, {}, std::nullopt};
      if (n->kind == sdt::TreeKind::STAnn) fr.head.emplace(f(lineform::detail::annOf<A>(n->ann)));
      return fr;
    };
    auto wrap = [](const GT& g) {
      return base::Functor<G>::fmap([](const sdt::detail::TreeP& p) { return sdt::SimpleDocTree<B>(p); }, g);
    };
    if (isLeaf(t.node().get())) return wrap(App::pure(t.node()));
    std::vector<Frame> stack;
    stack.push_back(open(t.node().get()));
    for (;;) {
      Frame& fr = stack.back();
      if (fr.next < fr.node->children.size()) {
        const sdt::detail::TreeP& c = fr.node->children[fr.next++];
        if (isLeaf(c.get())) {
          fr.parts.push_back(App::pure(c));
        } else {
          stack.push_back(open(c.get()));
        }
        continue;
      }
      GT done = finish(fr);
      stack.pop_back();
      if (stack.empty()) return wrap(done);
      stack.back().parts.push_back(std::move(done));
    }
  }
};

namespace lineform::render::util::simple_doc_tree {

namespace detail {
/// Three-way comparison of two trees in constructor order, then field by field, lists of
/// subtrees lexicographically; `eqOnly` asks only for equality, using the annotation's `==`.
/// Walked with an explicit stack: the first difference in pre-order decides.
template <class A, bool eqOnly>
int compareTrees(const TreeP& x, const TreeP& y) {
  struct Item {
    const TreeNode* a;
    const TreeNode* b;
    int lengths;  // used when a is null: the pending comparison of two list lengths
  };
  auto sign = [](auto u, auto v) { return u < v ? -1 : (v < u ? 1 : 0); };
  std::vector<Item> todo{{x.get(), y.get(), 0}};
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    if (!it.a) {
      if (it.lengths != 0) return it.lengths;
      continue;
    }
    const TreeNode& a = *it.a;
    const TreeNode& b = *it.b;
    if (a.kind != b.kind) return sign(static_cast<int>(a.kind), static_cast<int>(b.kind));
    int r = 0;
    switch (a.kind) {
      case TreeKind::STEmpty:
        break;
      case TreeKind::STChar:
        r = sign(a.ch, b.ch);
        break;
      case TreeKind::STText:
        r = sign(a.n, b.n);
        if (r == 0) r = eqOnly ? (a.text == b.text ? 0 : 1) : sign(a.text, b.text);
        break;
      case TreeKind::STLine:
        r = sign(a.n, b.n);
        break;
      case TreeKind::STAnn: {
        const A& u = lineform::detail::annOf<A>(a.ann);
        const A& v = lineform::detail::annOf<A>(b.ann);
        if constexpr (eqOnly) {
          r = u == v ? 0 : 1;
        } else {
          r = sign(u, v);
        }
        if (r == 0) todo.push_back({a.children.front().get(), b.children.front().get(), 0});
        break;
      }
      case TreeKind::STConcat: {
        const std::size_t n = std::min(a.children.size(), b.children.size());
        todo.push_back({nullptr, nullptr, sign(a.children.size(), b.children.size())});
        for (std::size_t k = n; k-- > 0;) todo.push_back({a.children[k].get(), b.children[k].get(), 0});
        break;
      }
    }
    if (r != 0) return r;
  }
  return 0;
}
}  // namespace detail

template <class A>
bool operator==(const SimpleDocTree<A>& x, const SimpleDocTree<A>& y) {
  return detail::compareTrees<A, true>(x.node(), y.node()) == 0;
}
template <class A>
std::weak_ordering operator<=>(const SimpleDocTree<A>& x, const SimpleDocTree<A>& y) {
  const int r = detail::compareTrees<A, false>(x.node(), y.node());
  return r < 0 ? std::weak_ordering::less : (r > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}
}  // namespace lineform::render::util::simple_doc_tree

/// Constructor name and fields at precedence 11, parentheses at precedence 11 or more; written
/// with an explicit stack of pending pieces so that deep trees show without deep recursion.
template <class A>
struct base::Show<lineform::render::util::simple_doc_tree::SimpleDocTree<A>> {
  static void showsPrec(int d, const lineform::render::util::simple_doc_tree::SimpleDocTree<A>& t, std::string& out) {
    namespace sdt = lineform::render::util::simple_doc_tree;
    struct Item {
      const sdt::detail::TreeNode* node;  // null: write `lit`
      int prec;
      const char* lit;
    };
    auto showInt = [&](std::int64_t v) {
      if (v < 0)
        out += "(" + std::to_string(v) + ")";
      else
        out += std::to_string(v);
    };
    std::vector<Item> todo{{t.node().get(), d, nullptr}};
    while (!todo.empty()) {
      Item it = todo.back();
      todo.pop_back();
      if (!it.node) {
        out += it.lit;
        continue;
      }
      const sdt::detail::TreeNode& n = *it.node;
      const bool paren = it.prec >= 11 && n.kind != sdt::TreeKind::STEmpty;
      if (paren) {
        out += '(';
        todo.push_back({nullptr, 0, ")"});
      }
      switch (n.kind) {
        case sdt::TreeKind::STEmpty:
          out += "STEmpty";
          break;
        case sdt::TreeKind::STChar:
          out += "STChar ";
          base::showCharLiteral(n.ch, out);
          break;
        case sdt::TreeKind::STText:
          out += "STText ";
          showInt(n.n);
          out += ' ';
          base::showStringLiteralUtf8(n.text.utf8(), out);
          break;
        case sdt::TreeKind::STLine:
          out += "STLine ";
          showInt(n.n);
          break;
        case sdt::TreeKind::STAnn:
          out += "STAnn ";
          base::showsPrec(11, lineform::detail::annOf<A>(n.ann), out);
          out += ' ';
          todo.push_back({n.children.front().get(), 11, nullptr});
          break;
        case sdt::TreeKind::STConcat:
          out += "STConcat [";
          todo.push_back({nullptr, 0, "]"});
          for (std::size_t k = n.children.size(); k-- > 0;) {
            todo.push_back({n.children[k].get(), 0, nullptr});
            if (k > 0) todo.push_back({nullptr, 0, ","});
          }
          break;
      }
    }
  }
};

// ---- generic representation --------------------------------------------------------------
//
// A tree is a sum of six constructors; its representation is a std::variant of one product per
// constructor, in constructor order, each with its fields in order.

namespace lineform::render::util::simple_doc_tree::generic {

struct STEmptyRep {};
BASE_GENERIC_PRODUCT(STEmptyRep, "STEmpty")
struct STCharRep {
  char32_t character;
};
BASE_GENERIC_PRODUCT(STCharRep, "STChar", character)
struct STTextRep {
  std::int64_t length;
  base::Text text;
};
BASE_GENERIC_PRODUCT(STTextRep, "STText", length, text)
struct STLineRep {
  std::int64_t indentation;
};
BASE_GENERIC_PRODUCT(STLineRep, "STLine", indentation)
template <class A>
struct STAnnRep {
  A annotation;
  SimpleDocTree<A> tree;
};
template <class A>
struct STConcatRep {
  std::vector<SimpleDocTree<A>> trees;
};

template <class A>
using Rep = std::variant<STEmptyRep, STCharRep, STTextRep, STLineRep, STAnnRep<A>, STConcatRep<A>>;

}  // namespace lineform::render::util::simple_doc_tree::generic

template <class A>
struct base::Generic<lineform::render::util::simple_doc_tree::generic::STAnnRep<A>> {
  using type = lineform::render::util::simple_doc_tree::generic::STAnnRep<A>;
  static constexpr std::string_view name = "STAnn";
  static constexpr bool isRecord = false;
  static constexpr auto members = std::make_tuple(&type::annotation, &type::tree);
  static constexpr std::array<std::string_view, 2> fieldNames = {{"annotation", "tree"}};
};
template <class A>
struct base::Generic<lineform::render::util::simple_doc_tree::generic::STConcatRep<A>> {
  using type = lineform::render::util::simple_doc_tree::generic::STConcatRep<A>;
  static constexpr std::string_view name = "STConcat";
  static constexpr bool isRecord = false;
  static constexpr auto members = std::make_tuple(&type::trees);
  static constexpr std::array<std::string_view, 1> fieldNames = {{"trees"}};
};

/// The tree as its representation (`from`) and back through the constructors (`to`); one layer
/// at a time, the subtrees stay trees.
template <class A>
requires(!std::is_void_v<A>) struct base::Generic<lineform::render::util::simple_doc_tree::SimpleDocTree<A>> {
  using type = lineform::render::util::simple_doc_tree::SimpleDocTree<A>;
  using Rep = lineform::render::util::simple_doc_tree::generic::Rep<A>;
  static constexpr std::string_view name = "SimpleDocTree";

  static Rep from(const type& t) {
    namespace g = lineform::render::util::simple_doc_tree::generic;
    using lineform::render::util::simple_doc_tree::TreeKind;
    switch (t.kind()) {
      case TreeKind::STEmpty:
        return g::STEmptyRep{};
      case TreeKind::STChar:
        return g::STCharRep{t.charValue()};
      case TreeKind::STText:
        return g::STTextRep{t.textLength(), t.textValue()};
      case TreeKind::STLine:
        return g::STLineRep{t.indentation()};
      case TreeKind::STAnn:
        return g::STAnnRep<A>{t.annotation(), t.children().front()};
      case TreeKind::STConcat:
        break;
    }
    return g::STConcatRep<A>{t.children()};
  }

  static type to(const Rep& r) {
    namespace g = lineform::render::util::simple_doc_tree::generic;
    namespace sdt = lineform::render::util::simple_doc_tree;
    return std::visit(
        [](const auto& c) -> type {
          using C = std::remove_cvref_t<decltype(c)>;
          if constexpr (std::is_same_v<C, g::STEmptyRep>)
            return sdt::STEmpty<A>();
          else if constexpr (std::is_same_v<C, g::STCharRep>)
            return sdt::STChar<A>(c.character);
          else if constexpr (std::is_same_v<C, g::STTextRep>)
            return sdt::STText<A>(c.length, c.text);
          else if constexpr (std::is_same_v<C, g::STLineRep>)
            return sdt::STLine<A>(c.indentation);
          else if constexpr (std::is_same_v<C, g::STAnnRep<A>>)
            return sdt::STAnn<A>(c.annotation, c.tree);
          else
            return sdt::STConcat<A>(c.trees);
        },
        r);
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace lineform::render::util::simple_doc_tree {
using base::operator<<;
}
