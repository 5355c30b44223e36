#pragma once
// Parse errors as a running parser carries them: references to small immutable nodes of a
// per-run pool. Nearly every error built while parsing is discarded, so a failure records only
// its position and references to messages that already exist, a merge at one position and a
// label are one node each, and the message list of a ParseError is built only when the run's
// outcome (or a caller) asks for it. The rendered list is exactly the one the eager rules give:
// a merge lists its first error's messages, then its second's; a label lists its Expect
// messages, then the other messages of the error it relabels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "tessel/error.hpp"
#include "tessel/pos.hpp"

namespace tessel::detail {

class ErrPool;

struct ErrNode {
  enum class Kind : std::uint8_t { Leaf, Merge, Label, Full, Chars };
  ErrPool* pool = nullptr;
  ErrNode* link = nullptr;  // the free list, and the worklist while releasing
  std::uint32_t refs = 0;
  Kind kind = Kind::Leaf;
  bool msgs = false;  // whether the error has messages
  // Leaf: m[0 .. count) are its first messages, then unexpN times the unexpected character ch
  // (the end of input when chEnd), whose quoted display is made only when the error is built.
  std::uint8_t count = 0;
  std::uint8_t unexpN = 0;
  // Leaf and Chars: then moreN further unexpected characters, more[i] (the end when moreEnd[i]),
  // as the merge of that many one-character leaves after it would list them.
  std::uint8_t moreN = 0;
  bool chEnd = false;
  char32_t ch = 0;
  bool moreEnd[2] = {};
  char32_t more[2] = {};
  SourcePos pos;
  Message m[2];
  ErrNode* a = nullptr;  // Merge: the first error; Label: the relabelled error
  ErrNode* b = nullptr;  // Merge: the second error
  // Label: the Expect messages in front. Chars: the messages of one-character alternatives, a
  // message-less SysUnExpect standing for the unexpected character (as for a leaf).
  std::shared_ptr<const std::vector<Message>> labels;
  ParseError full;  // Full: an error built elsewhere
};

// A counted reference to a node, or nothing.
class Err {
 public:
  Err() noexcept = default;
  explicit Err(ErrNode* n) noexcept : n_(n) {}  // adopts one reference
  [[gnu::always_inline]] Err(const Err& o) noexcept : n_(o.n_) {
    if (n_) ++n_->refs;
  }
  Err(Err&& o) noexcept : n_(std::exchange(o.n_, nullptr)) {}
  [[gnu::always_inline]] Err& operator=(const Err& o) noexcept {
    Err t(o);
    std::swap(n_, t.n_);
    return *this;
  }
  [[gnu::always_inline]] Err& operator=(Err&& o) noexcept {
    Err t(std::move(o));
    std::swap(n_, t.n_);
    return *this;
  }
  [[gnu::always_inline]] ~Err() {
    if (n_) drop();
  }
  [[gnu::always_inline]] void reset() noexcept {
    if (n_) {
      drop();
      n_ = nullptr;
    }
  }

  explicit operator bool() const noexcept { return n_ != nullptr; }
  bool hasMessages() const noexcept { return n_ && n_->msgs; }
  const SourcePos& pos() const noexcept { return n_->pos; }
  ErrNode* node() const noexcept { return n_; }

 private:
  [[gnu::always_inline]] inline void drop() noexcept;
  ErrNode* n_ = nullptr;
};

// The nodes of one run. Freed nodes are reused, so a long run holds only as many nodes as it
// has live errors; the first few live on the stack with the pool.
class FAMILY_EXPORT ErrPool {
 public:
  ErrPool() noexcept = default;
  ErrPool(const ErrPool&) = delete;
  ErrPool& operator=(const ErrPool&) = delete;
  ~ErrPool();

  Err leaf(const SourcePos& pos) {
    ErrNode* n = take(pos);
    n->count = 0;
    n->msgs = false;
    return Err(n);
  }
  Err leaf(const SourcePos& pos, const Message& m0) {
    ErrNode* n = take(pos);
    n->m[0] = m0;
    n->count = 1;
    n->msgs = true;
    return Err(n);
  }
  Err leaf(const SourcePos& pos, const Message& m0, const Message& m1) {
    ErrNode* n = take(pos);
    n->m[0] = m0;
    n->m[1] = m1;
    n->count = 2;
    n->msgs = true;
    return Err(n);
  }
  // [label,] then the unexpected character c, or the end of input when atEnd.
  Err leafChar(const SourcePos& pos, const Message* label, bool atEnd, char32_t c, std::uint8_t times = 1) {
    ErrNode* n = take(pos);
    std::uint8_t i = 0;
    if (label) n->m[i++] = *label;
    n->count = i;
    n->unexpN = times;
    n->chEnd = atEnd;
    n->ch = c;
    n->msgs = true;
    return Err(n);
  }
  // The failure of alternatives that each read one character, all at pos.
  Err chars(const SourcePos& pos, const std::shared_ptr<const std::vector<Message>>& parts, bool atEnd, char32_t c) {
    ErrNode* n = take(pos);
    n->kind = ErrNode::Kind::Chars;
    n->msgs = true;
    n->chEnd = atEnd;
    n->ch = c;
    n->labels = parts;
    return Err(n);
  }
  // chars(pos, parts, atEnd, c) merged with k (at most 2) leaves of one unexpected character
  // each at pos, xs[i] or the end when ends[i], as one node.
  Err charsThen(const SourcePos& pos, const std::shared_ptr<const std::vector<Message>>& parts, bool atEnd, char32_t c,
                std::uint8_t k, const bool* ends, const char32_t* xs) {
    Err e = chars(pos, parts, atEnd, c);
    ErrNode* n = e.node();
    n->moreN = k;
    for (std::uint8_t i = 0; i < k; ++i) {
      n->moreEnd[i] = ends[i];
      n->more[i] = xs[i];
    }
    return e;
  }
  Err full(ParseError e) {
    ErrNode* n = take(e.pos());
    n->kind = ErrNode::Kind::Full;
    n->msgs = e.hasMessages();
    n->full = std::move(e);
    return Err(n);
  }
  // mergeError's rule: the error with messages, else the one further on, else both listed.
  Err merge(const Err& e1, const Err& e2) {
    switch (mergeKeep(e1, e2)) {
      case MergeKeep::First:
        return e1;
      case MergeKeep::Second:
        return e2;
      case MergeKeep::Both:
        break;
    }
    ErrNode* n = take(e1.pos());
    n->kind = ErrNode::Kind::Merge;
    n->msgs = true;
    n->a = e1.node();
    n->b = e2.node();
    ++n->a->refs;
    ++n->b->refs;
    return Err(n);
  }
  // setExpectMessages(e, *labels); labels is never empty.
  Err label(const Err& e, const std::shared_ptr<const std::vector<Message>>& labels) {
    ErrNode* n = take(e.pos());
    n->kind = ErrNode::Kind::Label;
    n->msgs = true;
    n->a = e.node();
    ++n->a->refs;
    n->labels = labels;
    return Err(n);
  }

  void release(ErrNode* n) noexcept;
  // release for a leaf or a chars node, which refer to no other node.
  void recycleLeaf(ErrNode* n) noexcept {
    n->link = free_;
    free_ = n;
  }

 private:
  static constexpr std::size_t kInline = 8;

  ErrNode* take(const SourcePos& pos) {
    ErrNode* n = free_;
    if (n) {
      free_ = n->link;
    } else {
      n = fresh();
    }
    n->refs = 1;
    n->kind = ErrNode::Kind::Leaf;
    n->unexpN = 0;
    n->moreN = 0;
    n->pos = pos;
    return n;
  }
  ErrNode* fresh();

  ErrNode* free_ = nullptr;
  std::size_t inlineUsed_ = 0;
  std::vector<std::unique_ptr<ErrNode[]>> chunks_;
  std::size_t chunkUsed_ = 0;
  std::size_t chunkCap_ = 0;
  alignas(ErrNode) unsigned char inline_[kInline * sizeof(ErrNode)];
};

inline void Err::drop() noexcept {
  if (--n_->refs == 0) {
    if (n_->kind == ErrNode::Kind::Leaf || n_->kind == ErrNode::Kind::Chars)
      n_->pool->recycleLeaf(n_);
    else
      n_->pool->release(n_);
  }
}

// The ParseError an error stands for.
FAMILY_EXPORT ParseError buildError(const Err& e);

}  // namespace tessel::detail
