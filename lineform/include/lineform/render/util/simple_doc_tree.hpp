#pragma once
// The tree form of a laid-out stream: each annotated region becomes one node holding its content,
// so renderers that wrap regions in mark-up need no stack of open annotations.
#include <string>
#include <vector>

#include "lineform/internal.hpp"

namespace lineform::render::util::simple_doc_tree {

enum class TreeKind : std::uint8_t { STEmpty, STChar, STText, STLine, STAnn, STConcat };

namespace detail {
struct TreeNode;
using TreeP = std::shared_ptr<const TreeNode>;
struct TreeNode {
  TreeKind kind;
  char32_t ch = 0;
  std::int64_t n = 0;
  base::Text text;
  lineform::detail::AnnP ann;
  std::vector<TreeP> children;  // STAnn: one; STConcat: any number
  explicit TreeNode(TreeKind k) noexcept : kind(k) {}
  ~TreeNode();
};
TreeP treeForm(const lineform::detail::CellP& s);
TreeP alterST(const std::function<std::vector<lineform::detail::AnnP>(const lineform::detail::AnnP&)>& f,
              const TreeP& t);
TreeP leaf(TreeKind k, char32_t c, std::int64_t n, base::Text t);
TreeP annNode(lineform::detail::AnnP a, TreeP t);
TreeP concatNode(std::vector<TreeP> ts);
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
    requires(!std::is_void_v<B>)
  const B& annotation() const {
    return lineform::detail::annOf<B>(p_->ann);
  }
  std::vector<SimpleDocTree> children() const {
    std::vector<SimpleDocTree> out;
    for (const auto& c : p_->children) out.emplace_back(c);
    return out;
  }

 private:
  detail::TreeP p_;
};

template <class A = void>
SimpleDocTree<A> STEmpty() { return SimpleDocTree<A>(detail::leaf(TreeKind::STEmpty, 0, 0, {})); }
template <class A = void>
SimpleDocTree<A> STChar(char32_t c) { return SimpleDocTree<A>(detail::leaf(TreeKind::STChar, c, 0, {})); }
template <class A = void>
SimpleDocTree<A> STText(std::int64_t n, base::Text t) {
  return SimpleDocTree<A>(detail::leaf(TreeKind::STText, 0, n, std::move(t)));
}
template <class A = void>
SimpleDocTree<A> STLine(std::int64_t i) { return SimpleDocTree<A>(detail::leaf(TreeKind::STLine, 0, i, {})); }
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

/// The output of the tree: `text` for texts, `ann` wraps each region's output. The output type
/// M is default-constructible (its empty value) and appends with `+`.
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
  auto leafOut = [&](const detail::TreeNode* n) -> M {
    switch (n->kind) {
      case TreeKind::STChar: return text(base::Text::singleton(n->ch));
      case TreeKind::STText: return text(n->text);
      case TreeKind::STLine: return text(base::Text("\n") + textSpaces(n->n));
      default: return M{};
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
  return SimpleDocTree<B>(detail::alterST([](const lineform::detail::AnnP&) { return std::vector<lineform::detail::AnnP>{}; },
                                          t.node()));
}

}  // namespace lineform::render::util::simple_doc_tree
