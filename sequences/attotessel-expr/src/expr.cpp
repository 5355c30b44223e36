// The row parsers: an operand with its optional prefix and postfix, then at most one chain of
// infix operators, each chain a loop on the engine's stack. Each row tries its operators itself,
// in order, skipping those that cannot start on the next byte; their failures are never seen.
// Values are recorded, not computed: a chain yields one deferred value that folds its operands
// when first resolved.

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "attotessel-expr/detail/core.hpp"
#include "base/lazy.hpp"

namespace attotessel_expr::detail {
namespace {

using attotessel::detail::Box;
using attotessel::detail::Frame;
using attotessel::detail::Machine;
using attotessel::detail::Node;
using attotessel::detail::Starts;

// A value computed on first demand from operator functions and operands. While its chain is
// parsed it is the record of what was found, and grows; once yielded it never changes.
// items: for a chain, operand, operator, operand, ...; for one operand, the operand then the
// functions to apply to it in order.
class Fold final : public Box {
 public:
  enum Kind { Left, Right, Unary };
  Fold(Kind k, const Apply* ap) : kind_(k), ap_(ap) { items_.reserve(8); }
  // A copy of a record still growing, for a suspended parse continued more than once.
  Fold(const Fold& o) : Box(), kind_(o.kind_), ap_(o.ap_), items_(o.items_) {}
  Fold& operator=(const Fold&) = delete;

  ~Fold() override {
    // Operands that are folds only this one holds are taken apart here, in a loop: a deeply
    // nested expression is not freed by recursion.
    std::vector<Value> pending = std::move(items_);
    while (!pending.empty()) {
      Value v = std::move(pending.back());
      pending.pop_back();
      if (v.useCount() == 1 && v.deferred())
        if (auto* f = dynamic_cast<const Fold*>(v.box())) {
          auto& inner = const_cast<Fold*>(f)->items_;
          for (auto& a : inner) pending.push_back(std::move(a));
          inner.clear();
        }
    }
  }

  void add(Value v) { items_.push_back(std::move(v)); }

  bool deferred() const noexcept override { return true; }

  const Value& resolve() const override {
    if (!done_.load(std::memory_order_acquire)) forceBelow();
    return result_;
  }

 private:
  static const Fold* pendingFold(const Value& v) {
    if (!v.deferred()) return nullptr;
    auto* f = dynamic_cast<const Fold*>(v.box());
    return f && !f->done_.load(std::memory_order_acquire) ? f : nullptr;
  }

  // Computes once; a failure leaves it pending, so that every later demand raises again.
  void force() const {
    std::lock_guard<std::mutex> lock(mu_);
    if (done_.load(std::memory_order_relaxed)) return;
    result_ = compute();
    done_.store(true, std::memory_order_release);
  }

  // Forces the folds this one depends on, innermost first, so that computing any of them finds
  // its operands ready: the C++ stack stays flat however deep the expression.
  void forceBelow() const {
    std::vector<std::pair<const Fold*, bool>> stack{{this, false}};
    while (!stack.empty()) {
      auto& [f, expanded] = stack.back();
      if (expanded) {
        const Fold* done = f;
        stack.pop_back();
        done->force();
        continue;
      }
      expanded = true;
      const Fold* at = f;
      for (const auto& a : at->items_)
        if (const Fold* g = pendingFold(a)) stack.emplace_back(g, false);
    }
  }

  Value compute() const {
    const std::size_t n = items_.size();
    switch (kind_) {
      case Left: {
        Value acc = items_[0];
        for (std::size_t i = 1; i + 1 < n; i += 2) acc = ap_->apply2(items_[i], acc, items_[i + 1]);
        return acc;
      }
      case Right: {
        Value acc = items_[n - 1];
        for (std::size_t i = n - 1; i >= 2; i -= 2) acc = ap_->apply2(items_[i - 1], items_[i - 2], acc);
        return acc;
      }
      case Unary:
        break;
    }
    Value acc = items_[0];
    for (std::size_t i = 1; i < n; ++i) acc = ap_->apply1(items_[i], acc);
    return acc;
  }

  Kind kind_;
  const Apply* ap_;
  std::vector<Value> items_;
  mutable std::mutex mu_;
  mutable std::atomic<bool> done_{false};
  mutable Value result_;
};

// The record of chain v, ready to grow: copied first when a suspended parse shares it.
Fold& grow(Value& v) {
  if (v.useCount() != 1) v = Value(std::make_shared<Fold>(static_cast<const Fold&>(*v.box())));
  return const_cast<Fold&>(static_cast<const Fold&>(*v.box()));
}

// One list of a row's operators, tried in order, and the bytes any of them can start on.
struct OpList {
  std::vector<NodeP> ops;
  Starts starts;

  void add(const NodeP& p) {
    starts.known = (ops.empty() || starts.known) && p->starts.known;
    starts.bytes |= p->starts.bytes;
    ops.push_back(p);
  }
  // The first operator from i on that may match at the machine's position; size() for none.
  std::size_t pick(const Machine& m, std::size_t i) const {
    if (i == 0 && attotessel::detail::cannotStart(m, starts)) return ops.size();
    while (i < ops.size() && attotessel::detail::cannotStart(m, *ops[i])) ++i;
    return i;
  }
  bool empty() const noexcept { return ops.empty(); }
  std::size_t size() const noexcept { return ops.size(); }
};

// A row's operators sorted by kind: right-, left- and non-associative infix, prefix, postfix.
struct Lists {
  OpList chain[3], prefix, postfix;
  // Neither prefix nor postfix: an operand is the lower parser's alone.
  bool bare() const noexcept { return prefix.empty() && postfix.empty(); }
};

struct Row {
  base::Lazy<Lists> lists;
  NodeP lower;
  const Apply* ap;
};

Lists derive(const std::vector<Op>& ops) {
  Lists ls;
  for (const Op& op : ops) {
    if (op.kind == 1)
      ls.prefix.add(op.parser);
    else if (op.kind == 2)
      ls.postfix.add(op.parser);
    else
      ls.chain[op.assoc == 2 ? 0 : op.assoc == 1 ? 1 : 2].add(op.parser);
  }
  return ls;
}

// pre(x), post(pre(x)) or x itself, as the operators found say.
Value unary(const Row& row, Value pre, Value x, Value post) {
  if (!pre && !post) return x;
  auto f = std::make_shared<Fold>(Fold::Unary, row.ap);
  f->add(std::move(x));
  if (pre) f->add(std::move(pre));
  if (post) f->add(std::move(post));
  return Value(std::move(f));
}

// Frame states: a tag, then the list index of the operator being tried.
enum Tag { TagMask = 3, IndexShift = 2 };
int state(int tag, std::size_t i) { return tag | static_cast<int>(i << IndexShift); }
std::size_t indexOf(int s) { return static_cast<std::size_t>(s) >> IndexShift; }

// At most one prefix, the lower parser, at most one postfix.
class OperandNode final : public Node {
 public:
  explicit OperandNode(std::shared_ptr<const Row> row) : row_(std::move(row)) {}

  void run(Machine& m, const Node* self) const override {
    const Lists& ls = row_->lists.force();
    tryPrefix(m, self, ls, m.pos, 0);
  }

  void succeeded(Machine& m, Frame& f) const override {
    const Lists& ls = row_->lists.force();
    switch (f.state & TagMask) {
      case Pre:
        m.push(f.node, m.pos, Lower, std::move(m.val));
        return m.call(row_->lower);
      case Lower:
        return tryPostfix(m, f.node, ls, std::move(f.a), std::move(m.val), 0);
      default:
        return m.succeed(unary(*row_, std::move(f.a), std::move(f.b), std::move(m.val)));
    }
  }

  void failed(Machine& m, Frame& f) const override {
    const Lists& ls = row_->lists.force();
    switch (f.state & TagMask) {
      case Pre:  // the next prefix, or none: the lower parser from the start
        m.pos = f.pos;
        return tryPrefix(m, f.node, ls, f.pos, indexOf(f.state) + 1);
      case Lower:  // the operand's failure is the lower parser's own
        return;
      default:
        m.pos = f.pos;
        return tryPostfix(m, f.node, ls, std::move(f.a), std::move(f.b), indexOf(f.state) + 1);
    }
  }

 private:
  enum { Pre, Lower, Post };

  void tryPrefix(Machine& m, const Node* self, const Lists& ls, std::size_t pos, std::size_t from) const {
    const std::size_t i = ls.prefix.pick(m, from);
    if (i < ls.prefix.size()) {
      m.push(self, pos, state(Pre, i));
      return m.call(ls.prefix.ops[i]);
    }
    // With nothing to apply afterwards, the lower parser's outcome is this one's.
    if (ls.postfix.empty()) return m.call(row_->lower);
    m.push(self, pos, Lower);
    m.call(row_->lower);
  }

  void tryPostfix(Machine& m, const Node* self, const Lists& ls, Value pre, Value x, std::size_t from) const {
    const std::size_t i = ls.postfix.pick(m, from);
    if (i == ls.postfix.size()) return m.succeed(unary(*row_, std::move(pre), std::move(x), Value()));
    m.push(self, m.pos, state(Post, i), std::move(pre), std::move(x));
    m.call(ls.postfix.ops[i]);
  }

  std::shared_ptr<const Row> row_;
};

// An operand, then the right-, left- or non-associative chain that follows it, if any (kinds 0,
// 1, 2). A frame's state holds a tag, the chain kind, whether a record was started, and the index
// of the operator being tried.
class RowNode final : public Node {
 public:
  RowNode(std::shared_ptr<const Row> row, NodeP operand) : row_(std::move(row)), operand_(std::move(operand)) {}

  void run(Machine& m, const Node* self) const override {
    m.push(self, 0, First);
    callOperand(m);
  }

  void succeeded(Machine& m, Frame& f) const override {
    const Lists& ls = row_->lists.force();
    const int k = kindOf(f.state);
    switch (f.state & 3) {
      case First:
        return tryChain(m, f.node, ls, 0, m.pos, std::move(m.val));
      case Look:  // given back whatever it found: the next kind
        return look(m, f.node, ls, f.pos, std::move(f.a), k + 1, 0);
      case Operand: {
        if (!recorded(f.state)) {
          // The chain's first application: only now is there something to record.
          auto rec = std::make_shared<Fold>(k == 0 ? Fold::Right : Fold::Left, row_->ap);
          rec->add(std::move(f.a));
          f.a = Value(std::move(rec));
        }
        Fold& rec = grow(f.a);
        rec.add(std::move(f.b));
        rec.add(std::move(m.val));
        if (k == 2) return look(m, f.node, ls, m.pos, std::move(f.a), 0, 0);
        const std::size_t i = ls.chain[k].pick(m, 0);
        if (i == ls.chain[k].size()) return m.succeed(std::move(f.a));
        m.push(f.node, m.pos, state(Op, k, true, i), std::move(f.a));
        return m.call(ls.chain[k].ops[i]);
      }
      default:
        // An operator that consumed nothing ends the chain: it would otherwise match forever.
        if (m.pos == f.pos) return end(m, f.node, ls, f);
        m.push(f.node, f.pos, state(Operand, k, recorded(f.state), 0), std::move(f.a), std::move(m.val));
        return callOperand(m);
    }
  }

  void failed(Machine& m, Frame& f) const override {
    const Lists& ls = row_->lists.force();
    const int k = kindOf(f.state);
    switch (f.state & 3) {
      case First:  // the first operand's failure is the parser's own
        return;
      case Look:
        return look(m, f.node, ls, f.pos, std::move(f.a), k, indexOf(f.state) + 1);
      case Operand:
        return end(m, f.node, ls, f);
      default: {
        // The next operator of the chain from the same place, if any.
        m.pos = f.pos;
        const std::size_t i = ls.chain[k].pick(m, indexOf(f.state) + 1);
        if (i == ls.chain[k].size()) return end(m, f.node, ls, f);
        m.push(f.node, f.pos, state(Op, k, recorded(f.state), i), std::move(f.a));
        return m.call(ls.chain[k].ops[i]);
      }
    }
  }

 private:
  enum { First, Op, Operand, Look };
  // Above the tag: the kind (2 bits), then the record flag, then the operator index.
  static int state(int tag, int k, bool rec, std::size_t i) {
    return tag | k << 2 | (rec ? 1 << 4 : 0) | static_cast<int>(i << 5);
  }
  static int kindOf(int s) { return (s >> 2) & 3; }
  static bool recorded(int s) { return (s >> 4) & 1; }
  static std::size_t indexOf(int s) { return static_cast<std::size_t>(s) >> 5; }

  void callOperand(Machine& m) const {
    // A bare operand is the lower parser itself: one step fewer.
    m.call(row_->lists.force().bare() ? row_->lower : operand_);
  }

  // Chain k, or the next kind that has an operator that may start here, from operand x at pos;
  // x itself when none.
  void tryChain(Machine& m, const Node* self, const Lists& ls, int k, std::size_t pos, Value x) const {
    m.pos = pos;
    for (; k < 3; ++k) {
      const std::size_t i = ls.chain[k].pick(m, 0);
      if (i < ls.chain[k].size()) {
        m.push(self, pos, state(Op, k, false, i), std::move(x));
        return m.call(ls.chain[k].ops[i]);
      }
    }
    m.succeed(std::move(x));
  }

  // The operator at f.pos, or its operand, is not there: back to f.pos. A chain with nothing
  // taken gives way to the next kind; otherwise it yields what it took.
  void end(Machine& m, const Node* self, const Lists& ls, Frame& f) const {
    m.pos = f.pos;
    if (!recorded(f.state)) return tryChain(m, self, ls, kindOf(f.state) + 1, f.pos, std::move(f.a));
    m.succeed(std::move(f.a));
  }

  // After a non-associative application: try the row's infix operators of each kind from pos,
  // giving back whatever they find, then yield the application at pos.
  void look(Machine& m, const Node* self, const Lists& ls, std::size_t pos, Value rec, int k, std::size_t from) const {
    m.pos = pos;
    for (; k < 3; ++k, from = 0) {
      const std::size_t i = ls.chain[k].pick(m, from);
      if (i < ls.chain[k].size()) {
        m.push(self, pos, state(Look, k, true, i), std::move(rec));
        return m.call(ls.chain[k].ops[i]);
      }
    }
    m.succeed(std::move(rec));
  }

  std::shared_ptr<const Row> row_;
  NodeP operand_;
};

}  // namespace

NodeP buildExpressionParser(std::vector<std::vector<Op>> table, NodeP term, const Apply* ap) {
  NodeP current = std::move(term);
  for (auto& ops : table) {
    auto row = std::make_shared<const Row>(
        Row{base::Lazy<Lists>([ops = std::move(ops)] { return derive(ops); }), std::move(current), ap});
    NodeP operand = std::make_shared<const OperandNode>(row);
    current = std::make_shared<const RowNode>(std::move(row), std::move(operand));
  }
  return current;
}

}  // namespace attotessel_expr::detail
