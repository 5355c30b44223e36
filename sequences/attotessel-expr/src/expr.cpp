// The row parsers: an operand with its optional prefix and postfix, then at most one chain of
// infix operators, each chain a loop on the engine's stack. Values are recorded, not computed: a
// chain yields one deferred value that folds its operands when first resolved.

#include <memory>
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

// Operators and operands of a chain being parsed. Shared only when a suspended parse is
// continued twice; then it is copied before it grows.
struct Record final : Box {
  std::vector<Value> fns, args;
};

// A chain's frame holds its first operand until the first application is recorded.
bool isRecord(const Value& v) { return dynamic_cast<const Record*>(v.get()) != nullptr; }

Record& grow(Value& v) {
  if (v.use_count() != 1) v = std::make_shared<const Record>(static_cast<const Record&>(*v));
  return const_cast<Record&>(static_cast<const Record&>(*v));
}

// A value computed on first demand from operator functions and operands.
class Fold final : public Box {
 public:
  enum Kind { Left, Right, Unary };
  Fold(Kind k, const Apply* ap, std::vector<Value> fns, std::vector<Value> args)
      : kind_(k), ap_(ap), fns_(std::move(fns)), args_(std::move(args)), cell_([this] { return compute(); }) {}

  Fold(const Fold&) = delete;
  Fold& operator=(const Fold&) = delete;

  ~Fold() override {
    // Operands that are folds only this one holds are taken apart here, in a loop: a deeply
    // nested expression is not freed by recursion.
    std::vector<Value> pending = std::move(args_);
    while (!pending.empty()) {
      Value v = std::move(pending.back());
      pending.pop_back();
      if (v.use_count() == 1 && v->deferred())
        if (auto* f = dynamic_cast<const Fold*>(v.get())) {
          auto& inner = const_cast<Fold*>(f)->args_;
          for (auto& a : inner) pending.push_back(std::move(a));
          inner.clear();
        }
    }
  }

  bool deferred() const noexcept override { return true; }

  const Box* resolve() const override {
    if (!cell_.isEvaluated()) forceBelow();
    return cell_.force().get();
  }

 private:
  static const Fold* pendingFold(const Value& v) {
    if (!v->deferred()) return nullptr;
    auto* f = dynamic_cast<const Fold*>(v.get());
    return f && !f->cell_.isEvaluated() ? f : nullptr;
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
        if (done != this) done->cell_.force();
        continue;
      }
      expanded = true;
      const Fold* at = f;
      for (const auto& a : at->args_)
        if (const Fold* g = pendingFold(a)) stack.emplace_back(g, false);
    }
  }

  Value compute() const {
    switch (kind_) {
      case Left: {
        Value acc = args_[0];
        for (std::size_t i = 0; i < fns_.size(); ++i) acc = ap_->apply2(fns_[i], acc, args_[i + 1]);
        return acc;
      }
      case Right: {
        Value acc = args_.back();
        for (std::size_t i = fns_.size(); i-- > 0;) acc = ap_->apply2(fns_[i], args_[i], acc);
        return acc;
      }
      case Unary:
        break;
    }
    Value acc = args_[0];
    for (const auto& f : fns_) acc = ap_->apply1(f, acc);
    return acc;
  }

  Kind kind_;
  const Apply* ap_;
  std::vector<Value> fns_, args_;
  base::Lazy<Value> cell_;
};

// A row's operators sorted by kind, each list as one parser (a choice, or the one operator);
// null where the list is empty.
struct Lists {
  NodeP rassoc, lassoc, nassoc, prefix, postfix;
  const NodeP& chain(int k) const { return k == 0 ? rassoc : k == 1 ? lassoc : nassoc; }
};

NodeP choiceOf(std::vector<NodeP> ps) {
  if (ps.empty()) return nullptr;
  if (ps.size() == 1) return ps[0];
  return std::make_shared<attotessel::detail::ChoiceNode>(std::move(ps));
}

struct Row {
  base::Lazy<Lists> lists;
  NodeP lower;
  const Apply* ap;
};

Lists derive(const std::vector<Op>& ops) {
  std::vector<NodeP> r, l, n, pre, post;
  for (const Op& op : ops) {
    if (op.kind == 1)
      pre.push_back(op.parser);
    else if (op.kind == 2)
      post.push_back(op.parser);
    else
      (op.assoc == 2 ? r : op.assoc == 1 ? l : n).push_back(op.parser);
  }
  return {choiceOf(std::move(r)), choiceOf(std::move(l)), choiceOf(std::move(n)), choiceOf(std::move(pre)),
          choiceOf(std::move(post))};
}

// pre(x), post(pre(x)) or x itself, as the operators found say.
Value unary(const Row& row, Value pre, Value x, Value post) {
  if (!pre && !post) return x;
  std::vector<Value> fns;
  if (pre) fns.push_back(std::move(pre));
  if (post) fns.push_back(std::move(post));
  return std::make_shared<const Fold>(Fold::Unary, row.ap, std::move(fns), std::vector<Value>{std::move(x)});
}

// At most one prefix, the lower parser, at most one postfix.
class OperandNode final : public Node {
 public:
  explicit OperandNode(std::shared_ptr<const Row> row) : row_(std::move(row)) {}

  void run(Machine& m, const Node* self) const override {
    const Lists& ls = row_->lists.force();
    if (ls.prefix && !attotessel::detail::cannotStart(m, *ls.prefix)) {
      m.push(self, m.pos, Pre);
      return m.call(ls.prefix);
    }
    m.push(self, m.pos, Lower);
    m.call(row_->lower);
  }

  void succeeded(Machine& m, Frame& f) const override {
    const Lists& ls = row_->lists.force();
    switch (f.state) {
      case Pre:
        m.push(f.node, m.pos, Lower, std::move(m.val));
        return m.call(row_->lower);
      case Lower:
        if (!ls.postfix || attotessel::detail::cannotStart(m, *ls.postfix))
          return m.succeed(unary(*row_, std::move(f.a), std::move(m.val), nullptr));
        m.push(f.node, m.pos, Post, std::move(f.a), std::move(m.val));
        return m.call(ls.postfix);
      default:
        return m.succeed(unary(*row_, std::move(f.a), std::move(f.b), std::move(m.val)));
    }
  }

  void failed(Machine& m, Frame& f) const override {
    switch (f.state) {
      case Pre:  // no prefix: the lower parser from the start
        m.pos = f.pos;
        m.push(f.node, f.pos, Lower);
        return m.call(row_->lower);
      case Lower:  // the operand's failure is the lower parser's own
        return;
      default:
        m.pos = f.pos;
        return m.succeed(unary(*row_, std::move(f.a), std::move(f.b), nullptr));
    }
  }

 private:
  enum { Pre, Lower, Post };
  std::shared_ptr<const Row> row_;
};

// An operand, then the right-, left- or non-associative chain that follows it, if any. Chain
// kinds are 0, 1, 2 in that order; frame states are First, then Op + k, Operand + k, Look + i.
class RowNode final : public Node {
 public:
  RowNode(std::shared_ptr<const Row> row, NodeP operand) : row_(std::move(row)), operand_(std::move(operand)) {}

  void run(Machine& m, const Node* self) const override {
    m.push(self, 0, First);
    m.call(operand_);
  }

  void succeeded(Machine& m, Frame& f) const override {
    const Lists& ls = row_->lists.force();
    if (f.state == First) return tryChain(m, f.node, 0, m.pos, std::move(m.val));
    if (f.state >= Look) return look(m, f.node, f.pos, std::move(f.a), f.state - Look + 1);
    if (f.state >= Operand) {
      const int k = f.state - Operand;
      if (!isRecord(f.a)) {
        // The chain's first application: only now is there something to record.
        auto rec = std::make_shared<Record>();
        rec->args.push_back(std::move(f.a));
        f.a = std::move(rec);
      }
      Record& rec = grow(f.a);
      rec.fns.push_back(std::move(f.b));
      rec.args.push_back(std::move(m.val));
      if (k == 2) return look(m, f.node, m.pos, std::move(f.a), 0);
      if (attotessel::detail::cannotStart(m, *ls.chain(k))) return m.succeed(fold(k, std::move(f.a)));
      m.push(f.node, m.pos, Op + k, std::move(f.a));
      return m.call(ls.chain(k));
    }
    // An operator that consumed nothing ends the chain: it would otherwise match forever.
    if (m.pos == f.pos) return end(m, f);
    m.push(f.node, f.pos, Operand + (f.state - Op), std::move(f.a), std::move(m.val));
    m.call(operand_);
  }

  void failed(Machine& m, Frame& f) const override {
    if (f.state == First) return;  // the first operand's failure is the parser's own
    if (f.state >= Look) return look(m, f.node, f.pos, std::move(f.a), f.state - Look + 1);
    end(m, f);
  }

 private:
  enum { First = 0, Op = 1, Operand = 4, Look = 7 };

  // Chain k, or the next kind that has operators, from operand x at pos; x itself when none.
  void tryChain(Machine& m, const Node* self, int k, std::size_t pos, Value x) const {
    const Lists& ls = row_->lists.force();
    m.pos = pos;
    for (; k < 3; ++k)
      if (ls.chain(k) && !attotessel::detail::cannotStart(m, *ls.chain(k))) {
        m.push(self, pos, Op + k, std::move(x));
        return m.call(ls.chain(k));
      }
    m.succeed(std::move(x));
  }

  // The operator at f.pos, or its operand, is not there: back to f.pos. A chain with nothing
  // taken gives way to the next kind; otherwise it yields what it took.
  void end(Machine& m, Frame& f) const {
    m.pos = f.pos;
    const int k = (f.state >= Operand ? f.state - Operand : f.state - Op);
    if (!isRecord(f.a)) return tryChain(m, f.node, k + 1, f.pos, std::move(f.a));
    m.succeed(fold(k, std::move(f.a)));
  }

  // After a non-associative application: try the row's infix operators of each kind from pos,
  // giving back whatever they find, then yield the application at pos.
  void look(Machine& m, const Node* self, std::size_t pos, Value rec, int i) const {
    const Lists& ls = row_->lists.force();
    m.pos = pos;
    for (; i < 3; ++i)
      if (ls.chain(i) && !attotessel::detail::cannotStart(m, *ls.chain(i))) {
        m.push(self, pos, Look + i, std::move(rec));
        return m.call(ls.chain(i));
      }
    m.succeed(fold(2, std::move(rec)));
  }

  Value fold(int k, Value rec) const {
    Record& r = grow(rec);
    return std::make_shared<const Fold>(k == 0 ? Fold::Right : Fold::Left, row_->ap, std::move(r.fns),
                                        std::move(r.args));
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
