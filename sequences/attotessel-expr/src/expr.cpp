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

// A value computed on first demand from operator functions and operands, kept as a program
// for a stack: operands pushed, functions applied to the top one or two. While its chain is
// parsed it is the record of what was found, and grows; once sealed it never changes. A
// sub-expression that only it holds is spliced in rather than kept as a value of its own, so
// that a whole expression is mostly one program, evaluated in one pass without recursion.
class Fold final : public Box {
 public:
  explicit Fold(const Apply* ap) : Box(&kTag), ap_(ap) { code_.reserve(8); }
  // A copy of a record still growing, for a suspended parse continued more than once.
  Fold(const Fold& o) : Box(o), ap_(o.ap_), code_(o.code_), right_(o.right_) {}
  Fold& operator=(const Fold&) = delete;

  ~Fold() override {
    // Operands that are folds only this one holds are taken apart here, in a loop: a deeply
    // nested expression is not freed by recursion.
    std::vector<Item> pending;
    takeApart(code_, pending);
    while (!pending.empty()) {
      Item it = std::move(pending.back());
      pending.pop_back();
      if (Fold* f = onlyHeld(it)) takeApart(f->code_, pending);
    }
  }

  // The fold x holds, if it is one.
  static Fold* of(const Value& x) {
    return x.box() && x.box()->tag == &kTag ? const_cast<Fold*>(static_cast<const Fold*>(x.box())) : nullptr;
  }

  // A record started by operand x: x's own program where only x holds it, else a new one.
  static Value start(const Apply* ap, Value x) {
    if (Fold* f = of(x); f && x.useCount() == 1 && !f->done_.load(std::memory_order_relaxed)) return x;
    auto f = std::make_shared<Fold>(ap);
    f->operand(std::move(x));
    return Value(std::move(f));
  }

  // A left chain's record grown long: a new record whose first operand is this one, so that
  // no record's storage grows past a block (fresh memory for one long array costs more than
  // the blocks, which the allocator reuses).
  static Value continued(const Apply* ap, Value rec) {
    if (of(rec)->code_.size() < kBlock) return rec;
    auto f = std::make_shared<Fold>(ap);
    f->code_.reserve(kBlock);
    f->code_.push_back({std::move(rec), Push});
    return Value(std::move(f));
  }

  void operand(Value x) {
    Fold* f = of(x);
    if (f && x.useCount() == 1 && !f->done_.load(std::memory_order_relaxed) && f->code_.size() <= kSplice) {
      for (auto& it : f->code_) code_.push_back(std::move(it));
      f->code_.clear();
      return;
    }
    code_.push_back({std::move(x), Push});
  }
  void apply1(Value fn) { code_.push_back({std::move(fn), Apply1}); }
  void apply2(Value fn) { code_.push_back({std::move(fn), Apply2}); }
  // A right chain's functions apply last to first, once all its operands are in.
  void applyLater(Value fn) { right_.push_back(std::move(fn)); }
  void seal() {
    for (auto i = right_.size(); i-- > 0;) apply2(std::move(right_[i]));
    right_.clear();
  }

  const Value& resolve() const override {
    if (!done_.load(std::memory_order_acquire)) forceBelow();
    return result_;
  }

 private:
  enum Op { Push, Apply1, Apply2 };
  struct Item {
    Value v;
    Op op;
  };
  // Bigger sub-expressions stay values of their own: splicing copies, and each level of nesting
  // would copy them again.
  static constexpr std::size_t kSplice = 32;
  static constexpr std::size_t kBlock = 128;
  static constexpr char kTag = 0;

  // The fold an operand holds, where nothing else holds it.
  static Fold* onlyHeld(const Item& it) { return it.op == Push && it.v.useCount() == 1 ? of(it.v) : nullptr; }
  static void takeApart(std::vector<Item>& code, std::vector<Item>& into) {
    for (auto& it : code)
      if (Fold* f = onlyHeld(it)) {
        for (auto& a : f->code_) into.push_back(std::move(a));
        f->code_.clear();
      }
  }

  static const Fold* pendingFold(const Item& it) {
    if (it.op != Push) return nullptr;
    const Fold* f = of(it.v);
    return f && !f->done_.load(std::memory_order_acquire) ? f : nullptr;
  }

  // Computes once; a failure leaves it pending, so that every later demand raises again.
  void force() const {
    std::lock_guard<std::mutex> lock(mu_);
    if (done_.load(std::memory_order_relaxed)) return;
    result_ = compute();
    done_.store(true, std::memory_order_release);
  }

  // Forces the folds this one holds as values, innermost first, so that computing any of them
  // finds its operands ready: the C++ stack stays flat however deep the expression.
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
      for (const auto& it : at->code_)
        if (const Fold* g = pendingFold(it)) stack.emplace_back(g, false);
    }
  }

  Value compute() const {
    std::vector<Value> st;
    for (const Item& it : code_) switch (it.op) {
        case Push:
          st.push_back(it.v);
          break;
        case Apply1:
          st.back() = ap_->apply1(it.v, st.back());
          break;
        case Apply2: {
          Value y = std::move(st.back());
          st.pop_back();
          st.back() = ap_->apply2(it.v, st.back(), y);
          break;
        }
      }
    return std::move(st.back());
  }

  const Apply* ap_;
  std::vector<Item> code_;
  std::vector<Value> right_;
  mutable std::mutex mu_;
  mutable std::atomic<bool> done_{false};
  mutable Value result_;
};

// The record of chain v, ready to grow: copied first when a suspended parse shares it.
Fold& grow(Value& v) {
  if (v.useCount() != 1) v = Value(std::make_shared<Fold>(*Fold::of(v)));
  return *Fold::of(v);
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
  bool noInfix() const noexcept { return chain[0].empty() && chain[1].empty() && chain[2].empty(); }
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
  Value v = Fold::start(row.ap, std::move(x));
  Fold& f = grow(v);
  if (pre) f.apply1(std::move(pre));
  if (post) f.apply1(std::move(post));
  return v;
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
    // With no infix operators the row's outcome is its operand's.
    if (!row_->lists.force().noInfix()) m.push(self, 0, First);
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
        // The chain's first application: only now is there something to record.
        if (!recorded(f.state)) f.a = Fold::start(row_->ap, std::move(f.a));
        Fold& rec = grow(f.a);
        rec.operand(std::move(m.val));
        if (k == 0) {
          rec.applyLater(std::move(f.b));
        } else {
          rec.apply2(std::move(f.b));
          f.a = Fold::continued(row_->ap, std::move(f.a));
        }
        if (k == 2) return look(m, f.node, ls, m.pos, std::move(f.a), 0, 0);
        const std::size_t i = ls.chain[k].pick(m, 0);
        if (i == ls.chain[k].size()) return yield(m, std::move(f.a));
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
    yield(m, std::move(f.a));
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
    yield(m, std::move(rec));
  }

  // The chain's record, complete, as the row's value.
  static void yield(Machine& m, Value rec) {
    grow(rec).seal();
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
