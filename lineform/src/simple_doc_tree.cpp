/*
 * Folds a flat stream with annotation marks into a tree, and rebuilds such trees with changed
 * annotations. treeForm puts the elements between a push and its matching pop under one STAnn
 * node, and alterST replaces each of those nodes with a chain of zero or more. Both keep their own
 * stack on the heap, so deep nesting does not use up the call stack.
 */
#include "lineform/render/util/simple_doc_tree.hpp"

namespace lineform::render::util::simple_doc_tree::detail {

using lineform::detail::CellP;

TreeNode::~TreeNode() {
  // Left to the vector, dropping the last owner of a deep tree would recurse once per level, so
  // each child is passed to reclaim first.
  for (auto& c : children) lineform::detail::reclaim(c);
}

TreeP leaf(TreeKind k, char32_t c, std::int64_t n, base::Text t) {
  auto p = std::make_shared<TreeNode>(k);
  p->ch = c;
  p->n = n;
  p->text = std::move(t);
  return p;
}
TreeP annNode(lineform::detail::AnnP a, TreeP t) {
  auto p = std::make_shared<TreeNode>(TreeKind::STAnn);
  p->ann = std::move(a);
  p->children.push_back(std::move(t));
  return p;
}
TreeP concatNode(std::vector<TreeP> ts) {
  auto p = std::make_shared<TreeNode>(TreeKind::STConcat);
  p->children = std::move(ts);
  return p;
}

namespace {
// A list of one stands for itself, so an STConcat made here has at least two children. An empty
// region still yields an STEmpty, which gives annNode the one child it needs.
TreeP treeOf(std::vector<TreeP>&& ts) {
  if (ts.empty()) return leaf(TreeKind::STEmpty, 0, 0, {});
  if (ts.size() == 1) return std::move(ts[0]);
  return concatNode(std::move(ts));
}
}  // namespace

TreeP treeForm(const CellP& s) {
  // One pass with a stack of open regions in place of the recursive grammar: a region closes at
  // its pop; a pop with nothing open, or regions still open at the end, leave input unconsumed.
  struct Open {
    lineform::detail::AnnP ann;
    std::vector<TreeP> items;
  };
  std::vector<Open> open;
  std::vector<TreeP> top;
  CellP cur = s;
  for (;;) {
    const auto* c = cur.get();
    // Chosen anew for each element, since pushing or popping a region invalidates the reference.
    std::vector<TreeP>& items = open.empty() ? top : open.back().items;
    switch (c->kind) {
      case SKind::SFail:
        panicUncaughtFail();
      case SKind::SEmpty:
        if (!open.empty()) panicInputNotFullyConsumed();
        return treeOf(std::move(top));
      case SKind::SChar:
        items.push_back(leaf(TreeKind::STChar, c->ch, 0, {}));
        break;
      case SKind::SText:
        items.push_back(leaf(TreeKind::STText, 0, c->n(), c->text()));
        break;
      case SKind::SLine:
        items.push_back(leaf(TreeKind::STLine, 0, c->n(), {}));
        break;
      case SKind::SAnnPush:
        open.push_back(Open{c->ann, {}});
        break;
      case SKind::SAnnPop: {
        if (open.empty()) panicInputNotFullyConsumed();
        // Moved out before the pop destroys it. The finished node then goes to the enclosing
        // region, or to top if none is left.
        Open region = std::move(open.back());
        open.pop_back();
        TreeP node = annNode(std::move(region.ann), treeOf(std::move(region.items)));
        (open.empty() ? top : open.back().items).push_back(std::move(node));
        break;
      }
    }
    // c points into the cell that cur owns, so the rest is taken before cur lets go of it.
    CellP r = c->rest();
    cur = std::move(r);
  }
}

TreeP alterST(const std::function<std::vector<lineform::detail::AnnP>(const lineform::detail::AnnP&)>& f,
              const TreeP& root) {
  // Rebuilds bottom-up with an explicit stack.
  struct Frame {
    const TreeNode* node;
    std::size_t next;
    std::vector<TreeP> done;
  };
  auto finish = [&](const TreeNode* n, std::vector<TreeP>&& kids) -> TreeP {
    if (n->kind == TreeKind::STConcat) return concatNode(std::move(kids));
    // Only STAnn remains here, and annNode gave it exactly one child.
    TreeP acc = std::move(kids[0]);
    std::vector<lineform::detail::AnnP> bs = f(n->ann);
    // Wraps from last to first, so the first annotation ends up outermost: {x, y} gives x over y
    // over the child. An empty list drops the annotation and keeps the child.
    for (std::size_t k = bs.size(); k-- > 0;) acc = annNode(std::move(bs[k]), std::move(acc));
    return acc;
  };
  auto isLeaf = [](const TreeNode* n) { return n->kind != TreeKind::STAnn && n->kind != TreeKind::STConcat; };
  if (isLeaf(root.get())) return root;
  std::vector<Frame> stack;
  stack.push_back(Frame{root.get(), 0, {}});
  TreeP result;
  while (!stack.empty()) {
    Frame& fr = stack.back();
    if (fr.next < fr.node->children.size()) {
      // c refers into the tree, not the stack, so it survives the push below. fr may not, which is
      // why the loop starts over after it.
      const TreeP& c = fr.node->children[fr.next++];
      if (isLeaf(c.get()))
        fr.done.push_back(c);
      else
        stack.push_back(Frame{c.get(), 0, {}});
      continue;
    }
    TreeP built = finish(fr.node, std::move(fr.done));
    stack.pop_back();
    if (stack.empty())
      result = std::move(built);
    else
      stack.back().done.push_back(std::move(built));
  }
  return result;
}

}  // namespace lineform::render::util::simple_doc_tree::detail
