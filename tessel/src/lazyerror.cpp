/*
 * Holds parse errors as a graph of pooled, reference-counted nodes, which buildError flattens into
 * a ParseError. ErrPool hands out nodes from inline storage first and then from growing chunks;
 * release takes dead nodes apart and puts them on a free list. Both walks keep their own list of
 * pending nodes, so a long chain does not deepen the call stack.
 */
#include "tessel/lazyerror.hpp"

#include <algorithm>
#include <new>

#include "tessel/detail/quote.hpp"

namespace tessel::detail {

namespace {
constexpr std::size_t kFirstChunk = 32;
constexpr std::size_t kMaxChunk = 4096;
}  // namespace

// Inline nodes were made by placement new in raw storage, so they need explicit destructor calls;
// the arrays in chunks_ destroy their own.
ErrPool::~ErrPool() {
  auto* nodes = reinterpret_cast<ErrNode*>(inline_);
  for (std::size_t i = 0; i < inlineUsed_; ++i) std::launder(nodes + i)->~ErrNode();
}

ErrNode* ErrPool::fresh() {
  ErrNode* n;
  if (inlineUsed_ < kInline) {
    n = ::new (inline_ + inlineUsed_ * sizeof(ErrNode)) ErrNode();
    ++inlineUsed_;
  } else {
    if (chunkUsed_ == chunkCap_) {
      // Capacities run 32, 64, 128 and so on up to 4096, then stay there. Older chunks are kept
      // and not resized, so pointers to their nodes remain valid.
      chunkCap_ = chunkCap_ == 0 ? kFirstChunk : std::min(kMaxChunk, chunkCap_ * 2);
      chunks_.push_back(std::make_unique<ErrNode[]>(chunkCap_));
      chunkUsed_ = 0;
    }
    n = &chunks_.back()[chunkUsed_++];
  }
  n->pool = this;
  return n;
}

// A loop, not a recursion: merge and label chains grow as long as the grammar makes them.
void ErrPool::release(ErrNode* n) noexcept {
  // link serves the pending list first and the free list afterwards, which is why the loop reads
  // it before overwriting it.
  n->link = nullptr;
  ErrNode* pending = n;
  while (pending) {
    ErrNode* x = pending;
    pending = x->link;
    for (ErrNode* c : {x->a, x->b}) {
      // A child is queued when its last reference goes. If a and b are the same node, it is
      // decremented twice and queued at most once.
      if (c && --c->refs == 0) {
        c->link = pending;
        pending = c;
      }
    }
    x->a = x->b = nullptr;
    // labels stays: the next node of the same parts then takes them without touching counts.
    if (x->kind == ErrNode::Kind::Full) x->full = ParseError();
    x->link = free_;
    free_ = x;
  }
}

namespace {
void appendMore(const ErrNode& n, std::vector<Message>& out) {
  for (std::uint8_t i = 0; i < n.moreN; ++i)
    out.emplace_back(MessageKind::SysUnExpect, n.moreEnd[i] ? nullptr : unexpectedCharText(n.more[i]));
}
}  // namespace

ParseError buildError(const Err& e) {
  const ErrNode* root = e.node();
  if (!root->msgs) return ParseError(root->pos);
  if (root->kind == ErrNode::Kind::Full) return root->full;
  std::vector<Message> out;
  // Depth first, first child first; below a label its Expect messages are dropped.
  std::vector<std::pair<const ErrNode*, bool>> stack;
  stack.emplace_back(root, false);
  while (!stack.empty()) {
    const auto [n, drop] = stack.back();
    stack.pop_back();
    switch (n->kind) {
      case ErrNode::Kind::Leaf:
        for (std::uint8_t i = 0; i < n->count; ++i)
          if (!(drop && n->m[i].kind() == MessageKind::Expect)) out.push_back(n->m[i]);
        // The one character ch is reported unexpN times; with chEnd set the message has null text.
        for (std::uint8_t i = 0; i < n->unexpN; ++i)
          out.emplace_back(MessageKind::SysUnExpect, n->chEnd ? nullptr : unexpectedCharText(n->ch));
        appendMore(*n, out);
        break;
      case ErrNode::Kind::Chars:
        // The shared labels act as a pattern: a SysUnExpect entry marks where this node's own
        // character goes.
        for (const Message& m : *n->labels) {
          if (m.kind() == MessageKind::SysUnExpect)
            out.emplace_back(MessageKind::SysUnExpect, n->chEnd ? nullptr : unexpectedCharText(n->ch));
          else if (!(drop && m.kind() == MessageKind::Expect))
            out.push_back(m);
        }
        appendMore(*n, out);
        break;
      case ErrNode::Kind::Merge:
        // b is pushed first so that a is popped, and its messages written, first.
        stack.emplace_back(n->b, drop);
        stack.emplace_back(n->a, drop);
        break;
      case ErrNode::Kind::Label:
        // The outermost label wins: with label A over label B over a leaf, A's messages are kept,
        // B's are skipped, and the leaf adds just those that are not Expect.
        if (!drop) out.insert(out.end(), n->labels->begin(), n->labels->end());
        stack.emplace_back(n->a, true);
        break;
      case ErrNode::Kind::Full:
        for (const Message& m : n->full.rawMessages())
          if (!(drop && m.kind() == MessageKind::Expect)) out.push_back(m);
        break;
    }
  }
  // The position is the root's; those of the nodes below are not consulted.
  return ParseError(root->pos, out);
}

}  // namespace tessel::detail
