// The whole table is one node: the rows' steps (an operand with its optional prefix and postfix,
// then at most one chain of infix operators) are kept on a stack of their own and driven in one
// loop, so a row costs no engine frame. The term and the operators run in place where they push
// no frame, and are called through one engine frame otherwise. Each row tries its operators
// itself, in order, skipping those that cannot start on the next byte; their failures are never
// seen.
//
// Values are recorded, not computed: every operand, and every operator function once its
// operands are in, is appended to one program for a stack (postfix order), which the rows share;
// the parser yields one deferred value that runs it when first resolved.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "attotessel-expr/detail/core.hpp"
#include "base/lazy.hpp"

namespace attotessel_expr::detail {
namespace {

using attotessel::detail::Box;
using attotessel::detail::Frame;
using attotessel::detail::Machine;
using attotessel::detail::Mode;
using attotessel::detail::Node;
using attotessel::detail::Prim;
using attotessel::detail::Starts;
using attotessel::detail::StringNode;
using attotessel::detail::TakeWhile1Node;

// Items in a list of blocks. A long expression's program is megabytes: fresh memory for it costs
// a page fault a page each parse (the allocator gives freed memory back to the system), so
// full-size blocks are kept for the next parse by the thread that freed them, up to a bound. The
// first block is small: nested expressions each start one.
class Program {
 public:
  Program() = default;
  Program(const Program& o) : nested_(o.nested_), keep_(o.keep_) {
    o.each([&](const Item& it) { push(Value(it.v), it.op); });
  }
  Program(Program&& o) noexcept
      : head_(std::exchange(o.head_, nullptr)),
        tail_(std::exchange(o.tail_, nullptr)),
        blocks_(std::exchange(o.blocks_, 0)),
        size_(std::exchange(o.size_, 0)),
        nested_(std::exchange(o.nested_, false)),
        owned_(std::exchange(o.owned_, false)),
        keep_(std::move(o.keep_)) {}
  Program& operator=(const Program&) = delete;
  ~Program() { clear(); }

  [[gnu::always_inline]] void push(Value&& v, Code op) {
    if (!tail_ || tail_->n == tail_->cap) [[unlikely]]
      grow();
    owned_ = owned_ || v.owns();
    ::new (static_cast<void*>(tail_->items() + tail_->n)) Item{std::move(v), op};
    ++tail_->n;
    ++size_;
  }
  /// x itself, borrowed (see keep()).
  void pushBorrowed(const Value& x, Code op) {
    if (!tail_ || tail_->n == tail_->cap) [[unlikely]]
      grow();
    ::new (static_cast<void*>(tail_->items() + tail_->n)) Item{Value::borrowed(x), op};
    ++tail_->n;
    ++size_;
  }
  std::size_t size() const noexcept { return size_; }
  /// True when an operand may be a fold: the only case that needs a look at each operand.
  bool nested() const noexcept { return nested_; }
  void setNested() noexcept { nested_ = true; }
  /// Keeps what borrowed values in the program refer to alive as long as the program.
  void keep(std::shared_ptr<const void> owner) {
    for (const auto& k : keep_)
      if (k == owner) return;
    keep_.push_back(std::move(owner));
  }
  /// Moves o's items to the end of this program.
  void splice(Program& o) {
    if (o.nested()) setNested();
    for (auto& k : o.keep_) keep(std::move(k));
    o.each([&](Item& it) { push(std::move(it.v), it.op); });
    o.clear();
  }
  Item& front() { return *head_->items(); }
  /// Drops the items from the n-th on.
  void truncate(std::size_t n) noexcept {
    if (n >= size_) return;
    Block* keepTo = nullptr;
    std::size_t before = 0;
    blocks_ = 0;
    for (Block* b = head_; b && before + b->n <= n; b = b->next) {
      before += b->n;
      keepTo = b;
      ++blocks_;
    }
    // The block holding item n keeps those before it.
    Block* cut = keepTo ? keepTo->next : head_;
    if (cut && n > before) {
      if (owned_)
        for (std::size_t i = n - before; i < cut->n; ++i) cut->items()[i].~Item();
      cut->n = n - before;
      keepTo = cut;
      ++blocks_;
      cut = cut->next;
    }
    for (Block* b = cut; b;) {
      Block* next = b->next;
      Block::release(b, owned_);
      b = next;
    }
    if (keepTo)
      keepTo->next = nullptr;
    else
      head_ = nullptr;
    tail_ = keepTo;
    size_ = n;
  }
  // Items that own nothing need no destructor run: a program of inline operands and borrowed
  // operators is freed a block at a time.
  void clear() noexcept {
    for (Block* b = head_; b;) {
      Block* next = b->next;
      Block::release(b, owned_);
      b = next;
    }
    head_ = tail_ = nullptr;
    blocks_ = 0;
    size_ = 0;
    nested_ = false;
    owned_ = false;
    keep_.clear();
  }
  /// The items, a span a block.
  std::vector<Span> spans() const {
    std::vector<Span> out;
    out.reserve(blocks_);
    for (const Block* b = head_; b; b = b->next) out.push_back({b->items(), b->n});
    return out;
  }
  template <class F>
  void each(F&& f) {
    for (Block* b = head_; b; b = b->next)
      for (std::size_t i = 0; i < b->n; ++i) f(b->items()[i]);
  }
  template <class F>
  void each(F&& f) const {
    for (const Block* b = head_; b; b = b->next)
      for (std::size_t i = 0; i < b->n; ++i) f(static_cast<const Item&>(b->items()[i]));
  }

 private:
  static constexpr std::size_t kFirst = 8, kFull = 169;  // a full block is 4 KiB
  // Blocks kept by a thread: 16 MiB.
  static constexpr std::size_t kKept = 4096;

  struct Block {
    Block* next = nullptr;
    std::size_t n = 0, cap = 0;
    Item* items() const { return std::launder(reinterpret_cast<Item*>(const_cast<Block*>(this) + 1)); }

    // A thread's freed full blocks, a list. None once the thread's is gone: a result a static
    // holds may be freed after that.
    struct Cache {
      Block* top = nullptr;
      std::size_t count = 0;
      bool* gone;
      ~Cache() {
        while (top) ::operator delete(std::exchange(top, top->next));
        *gone = true;
      }
    };
    static Cache* kept() {
      thread_local bool gone = false;  // plain data: still there while the thread's objects go
      if (gone) return nullptr;
      thread_local Cache cache{nullptr, 0, &gone};
      return &cache;
    }
    static Block* make(std::size_t cap) {
      if (Cache* k = cap == kFull ? kept() : nullptr; k && k->top) {
        Block* b = std::exchange(k->top, k->top->next);
        --k->count;
        b->next = nullptr;
        return b;
      }
      void* p = ::operator new(sizeof(Block) + cap * sizeof(Item));
      Block* b = ::new (p) Block;
      b->cap = cap;
      return b;
    }
    static void release(Block* b, bool owned) noexcept {
      if (owned)
        for (std::size_t i = 0; i < b->n; ++i) b->items()[i].~Item();
      b->n = 0;
      if (Cache* k = b->cap == kFull ? kept() : nullptr; k && k->count < kKept) {
        b->next = std::exchange(k->top, b);
        ++k->count;
        return;
      }
      ::operator delete(b);
    }
  };
  static_assert(sizeof(Block) % alignof(Item) == 0);

  [[gnu::noinline]] void grow() {
    Block* b = Block::make(tail_ ? kFull : kFirst);
    (tail_ ? tail_->next : head_) = b;
    tail_ = b;
    ++blocks_;
  }

  Block* head_ = nullptr;
  Block* tail_ = nullptr;
  std::size_t blocks_ = 0;
  std::size_t size_ = 0;
  bool nested_ = false;
  bool owned_ = false;  // some item's value owns a box
  std::vector<std::shared_ptr<const void>> keep_;
};

// A value computed on first demand from operator functions and operands, kept as a program for
// a stack: operands pushed, functions applied to the top one or two. Never changes once made.
class Fold final : public Box {
 public:
  Fold(const Apply* ap, Program code) : Box(&kTag), ap_(ap), code_(std::move(code)) {}
  Fold(const Fold&) = delete;
  Fold& operator=(const Fold&) = delete;

  ~Fold() override {
    // Operands that are folds only this one holds are taken apart here, in a loop: a deeply
    // nested expression is not freed by recursion.
    if (!code_.nested()) return;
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

  // Appends operand x to code: a small fold that only x holds is spliced in, so that a whole
  // expression is mostly one program, evaluated in one pass without recursion. Bigger ones stay
  // values of their own: each level of nesting would copy them again.
  static void operand(Program& code, Value x) {
    Fold* f = of(x);
    if (f && x.useCount() == 1 && !f->done_.load(std::memory_order_relaxed) && f->code_.size() <= kSplice) {
      code.splice(f->code_);
      return;
    }
    if (f) code.setNested();
    code.push(std::move(x), Code::Push);
  }

  const Value& resolve() const override {
    if (!done_.load(std::memory_order_acquire)) code_.nested() ? forceBelow() : force();
    return result_;
  }

 private:
  static constexpr std::size_t kSplice = 32;
  static constexpr char kTag = 0;

  // The fold an operand holds, where nothing else holds it.
  static Fold* onlyHeld(const Item& it) { return it.op == Code::Push && it.v.useCount() == 1 ? of(it.v) : nullptr; }
  static void takeApart(Program& code, std::vector<Item>& into) {
    code.each([&](Item& it) {
      if (Fold* f = onlyHeld(it)) {
        f->code_.each([&](Item& a) { into.push_back(std::move(a)); });
        f->code_.clear();
      }
    });
  }

  static const Fold* pendingFold(const Item& it) {
    if (it.op != Code::Push) return nullptr;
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
      at->code_.each([&](const Item& it) {
        if (const Fold* g = pendingFold(it)) stack.emplace_back(g, false);
      });
    }
  }

  Value compute() const {
    const std::vector<Span> spans = code_.spans();
    return ap_->fold(spans.data(), spans.size());
  }

  const Apply* ap_;
  Program code_;
  mutable std::mutex mu_;
  mutable std::atomic<bool> done_{false};
  mutable Value result_;
};

// One list of a row's operators, tried in order, and the bytes any of them can start on.
struct OpList {
  std::vector<NodeP> ops;
  Starts starts;
  // For each byte, the first operator that may start on it (size() for none); not made for a
  // list too long to index so.
  std::array<std::uint16_t, 256> first{};
  bool indexed = false;

  void add(const NodeP& p) {
    starts.known = (ops.empty() || starts.known) && p->starts.known;
    starts.bytes |= p->starts.bytes;
    ops.push_back(p);
  }
  void index() {
    if (ops.size() >= 0xFFFF) return;
    first.fill(static_cast<std::uint16_t>(ops.size()));
    for (std::size_t i = ops.size(); i-- > 0;)
      for (unsigned c = 0; c < 256; ++c)
        if (!ops[i]->starts.known || ops[i]->starts.bytes[c]) first[c] = static_cast<std::uint16_t>(i);
    indexed = true;
  }
  // The first operator from i on that may match at the machine's position; size() for none.
  [[gnu::always_inline]] std::size_t pick(const Machine& m, std::size_t i) const {
    if (i == 0 && indexed)  // at the end of the input so far any may: more may come
      return m.pos < m.buf.size() ? first[static_cast<unsigned char>(m.buf[m.pos])] : 0;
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
  Starts infix;  // the bytes any infix operator can start on
  // Neither prefix nor postfix: an operand is the lower parser's alone.
  bool bare() const noexcept { return prefix.empty() && postfix.empty(); }
  bool noInfix() const noexcept { return chain[0].empty() && chain[1].empty() && chain[2].empty(); }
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
  for (OpList* l : {&ls.chain[0], &ls.chain[1], &ls.chain[2], &ls.prefix, &ls.postfix}) l->index();
  ls.infix.known = true;
  for (const OpList& c : ls.chain) {
    ls.infix.known = ls.infix.known && (c.empty() || c.starts.known);
    ls.infix.bytes |= c.starts.bytes;
  }
  return ls;
}

constexpr unsigned kNoRow = ~0u;

// The rows a descent from a row enters (see ExprNode::descend).
struct Descent {
  unsigned stop = kNoRow, low = kNoRow, high = kNoRow;
  Starts below;
};

// A row's step waiting on the outcome of what it started. Tags: a row's first operand, one of
// its operators (k the chain kind), the operand after it, an operator looked at and given back
// after a non-associative application; an operand's prefix, its lower parser, its postfix. A
// blank operand is the operand after an operator that consumed nothing: `idx` is the program's
// size before it, so that an operand that consumes nothing either can be taken back.
enum Tag : unsigned char { First, RowOp, Operand, Look, Pre, Lower, Post, BlankOperand };
struct Step {
  const Lists* ls;
  unsigned row;  // index in the table, tightest first
  Tag tag;
  unsigned char k;
  bool rec;          // the chain applied an operator already
  std::size_t idx;   // the operator being tried in its list, or found
  std::size_t pos;   // where it started (before the operator, for a chain's operand)
  std::size_t base;  // the chain's first function waiting in `later`
  // The function an operand or its lower parser applies (the infix operator, the prefix) is the
  // literal operator idx's own: not kept on `fns`.
  bool lit = false;
  // For an operand entered as the bare lower parser of its row: the lowest of the rows below
  // that wait on it for their own chains (see enterRow), as a First step would; kNoRow for none.
  unsigned low = kNoRow;
  // An operand, its lower parser and its postfix keep a function on `fns`: the infix operator
  // to apply, or the prefix (none where there is none).
  bool holdsFn() const noexcept {
    return (tag == Operand || tag == Lower || tag == Post || tag == BlankOperand) && !lit;
  }
};

// One run of the parser: the program so far, the right chains' functions waiting for their
// last operand, the steps and the functions they keep. Held by the engine frame while a parser
// it called runs, and copied when a suspended parse that shares it is continued.
static_assert(sizeof(Item) == 24 || sizeof(void*) != 8, "an item is a value and its code");

struct Run final : Box {
  Program code;
  std::vector<Value> later, fns;
  // The steps, a stack kept small enough to be written in place, field by field.
  struct Steps {
    std::vector<Step> v;
    std::size_t n = 0;
    bool empty() const noexcept { return n == 0; }
    Step& back() noexcept { return v[n - 1]; }
    // Copied field by field both ways: a step is read back soon after it is written, and a
    // wide load of what narrow stores just wrote waits for them to reach the cache.
    [[gnu::always_inline]] void push_back(const Step& s) {
      if (n == v.size()) [[unlikely]]
        grow();
      Step& d = v[n++];
      d.ls = s.ls;
      d.row = s.row;
      d.tag = s.tag;
      d.k = s.k;
      d.rec = s.rec;
      d.idx = s.idx;
      d.pos = s.pos;
      d.base = s.base;
      d.lit = s.lit;
      d.low = s.low;
    }
    [[gnu::always_inline]] Step pop() noexcept {
      const Step& t = v[--n];
      return Step{t.ls, t.row, t.tag, t.k, t.rec, t.idx, t.pos, t.base, t.lit, t.low};
    }
    [[gnu::noinline]] void grow() { v.resize(2 * n + 8); }
  } steps;
  const Node* calling = nullptr;  // the parser run in place, waiting for input
  bool callingTerm = false;

  [[gnu::always_inline]] void push(const Step& s) { steps.push_back(s); }
  [[gnu::always_inline]] void push(const Step& s, Value fn) {
    fns.push_back(std::move(fn));
    steps.push_back(s);
  }
};

Run& runOf(Value& v) {
  if (v.useCount() != 1) v = Value(std::make_shared<Run>(static_cast<const Run&>(*v.box())));
  return const_cast<Run&>(static_cast<const Run&>(*v.box()));
}

class ExprNode final : public Node, public std::enable_shared_from_this<ExprNode> {
 public:
  ExprNode(std::vector<std::vector<Op>> table, NodeP term, const Apply* ap) : term_(std::move(term)), ap_(ap) {
    rows_.reserve(table.size());
    for (auto& ops : table) rows_.emplace_back([ops = std::move(ops)] { return derive(ops); });
    ready_ = std::make_unique<Ready[]>(rows_.size());
    descents_.reserve(rows_.size());
    for (unsigned row = 0; row < rows_.size(); ++row) descents_.emplace_back([this, row] { return descend(row); });
    resume_.owner = this;
  }

  void run(Machine& m, const Node*) const override {
    Value v(std::make_shared<Run>());
    Run& r = runOf(v);
    drive(m, v, r, enterRow(m, r, static_cast<unsigned>(rows_.size() - 1)));
  }
  void succeeded(Machine& m, Frame& f) const override {
    Run& r = runOf(f.a);
    drive(m, f.a, r, f.state == CalledTerm ? termDone(m, r) : Ev::OkFn);
  }
  void failed(Machine& m, Frame& f) const override { drive(m, f.a, runOf(f.a), Ev::Bad); }

 private:
  // Frame states: a called parser, the term or an operator; a parser run in place that waits.
  enum { CalledTerm, CalledOp, Waiting };
  // What the loop does next: call (in place where it can) r.calling; hand an operand, found on
  // the program, or an operator function, in m.val, to the step on top; or a failure.
  enum class Ev { Call, OkSeg, OkFn, Bad };

  // Resumes a parser that waited for input in place.
  struct Resume final : Node {
    const ExprNode* owner = nullptr;
    void run(Machine& m, const Node*) const override {
      Frame f = std::move(m.stack.back());
      m.stack.pop_back();
      Run& r = runOf(f.a);
      owner->drive(m, f.a, r, Ev::Call);
    }
  };

  // A row's lists and descent, derived through their Lazy once, then read from plain pointers.
  const Lists& lists(unsigned row) const {
    if (const Lists* l = ready_[row].lists.load(std::memory_order_acquire)) [[likely]]
      return *l;
    return derivedLists(row);
  }
  const Descent& descent(unsigned row) const {
    if (const Descent* d = ready_[row].descent.load(std::memory_order_acquire)) [[likely]]
      return *d;
    return derivedDescent(row);
  }
  [[gnu::noinline]] const Lists& derivedLists(unsigned row) const {
    const Lists& l = rows_[row].force();
    ready_[row].lists.store(&l, std::memory_order_release);
    return l;
  }
  [[gnu::noinline]] const Descent& derivedDescent(unsigned row) const {
    const Descent& d = descents_[row].force();
    ready_[row].descent.store(&d, std::memory_order_release);
    return d;
  }
  // The first row above row with infix operators, below limit; limit for none.
  unsigned nextInfixRow(unsigned row, unsigned limit) const {
    while (++row < limit && lists(row).noInfix()) {
    }
    return row;
  }
  // An infix operator that may start here, in the first of the waiting rows from row (one with
  // infix operators) below limit that has one: the operand just done is that row's first.
  struct Found {
    const Lists* at;
    unsigned row;
    unsigned char k;
    std::size_t i;
  };
  [[gnu::always_inline]] bool findOp(const Machine& m, unsigned row, unsigned limit, Found& f) const {
    return !attotessel::detail::cannotStart(m, descent(limit - 1).below) && scanOps(m, row, limit, f);
  }
  bool scanOps(const Machine& m, unsigned row, unsigned limit, Found& f) const {
    for (;;) {
      const Lists& at = lists(row);
      for (int k = attotessel::detail::cannotStart(m, at.infix) ? 3 : 0; k < 3; ++k) {
        const std::size_t i = at.chain[k].pick(m, 0);
        if (i < at.chain[k].size()) {
          f = {&at, row, static_cast<unsigned char>(k), i};
          return true;
        }
      }
      row = nextInfixRow(row, limit);
      if (row >= limit) return false;
    }
  }

  // What operator op yielded: a literal's is its node's own value, borrowed by the program (the
  // fold keeps this node alive), so no count is taken and released per application.
  static bool isLit(const NodeP& op) noexcept { return op->prim == Prim::Literal; }
  static const Value& litOf(const NodeP& op) noexcept { return static_cast<const StringNode&>(*op).v; }
  static Value litValue(const NodeP& op) noexcept { return Value::borrowed(litOf(op)); }
  static Value opValue(Machine& m, const NodeP& op) { return isLit(op) ? litValue(op) : std::move(m.val); }

  static Ev call(Run& r, const Node* n, bool term) {
    r.calling = n;
    r.callingTerm = term;
    return Ev::Call;
  }
  static Value popFn(Run& r) {
    Value fn = std::move(r.fns.back());
    r.fns.pop_back();
    return fn;
  }
  static Ev termDone(Machine& m, Run& r) {
    // A plain value cannot be a fold: straight into the record.
    if (m.val.isInline())
      r.code.push(std::move(m.val), Code::Push);
    else
      Fold::operand(r.code, std::move(m.val));
    return Ev::OkSeg;
  }

  // The lower parser of a row: the row below, or the term.
  Ev lower(Machine& m, Run& r, unsigned row) const {
    return row == 0 ? call(r, term_.get(), true) : enterRow(m, r, row - 1);
  }

  // The rows from row down, each entered as the bare operand of the one above, at once.
  Ev enterRow(Machine& m, Run& r, unsigned row) const {
    const Descent& d = descent(row);
    waitBelow(r, d);
    if (d.stop == kNoRow) return call(r, term_.get(), true);
    return operandFrom(m, r, d.stop, 0);
  }
  void waitBelow(Run& r, const Descent& d) const {
    // With no infix operators a row's outcome is its operand's. Rows with them wait on the
    // operand in one step, from the lowest up to below `idx`; where they are a chain's operand,
    // in the operand's step.
    if (d.low != kNoRow) {
      Step* top = r.steps.empty() ? nullptr : &r.steps.back();
      if (top && top->tag == First) {
        top->row = d.low;
        top->ls = &lists(d.low);
      } else if (top && (top->tag == Operand || top->tag == BlankOperand)) {
        top->low = d.low;
      } else {
        r.push(Step{&lists(d.low), d.low, First, 0, false, d.high + 1, 0, r.later.size()});
      }
    }
  }

  // From row down: the first row that is not bare (kNoRow: all are, down to the term), the
  // lowest and highest with infix operators among those entered, and what any infix operator of
  // the rows from row down can start on.
  Descent descend(unsigned row) const {
    Descent d;
    d.below.known = true;
    for (unsigned at = row + 1; at-- > 0;) {
      const Lists& ls = lists(at);
      d.below.known = d.below.known && ls.infix.known;
      d.below.bytes |= ls.infix.bytes;
    }
    for (unsigned at = row;; --at) {
      const Lists& ls = lists(at);
      if (!ls.noInfix()) {
        if (d.high == kNoRow) d.high = at;
        d.low = at;
      }
      if (!ls.bare()) {
        d.stop = at;
        return d;
      }
      if (at == 0) return d;
    }
  }
  // The operand of row: a prefix from the from-th on, else the lower parser, and the rows below
  // it enters, in one loop down to what is called.
  Ev operandFrom(Machine& m, Run& r, unsigned row, std::size_t from) const {
    for (;;) {
      const Lists& ls = lists(row);
      // A bare operand is the lower parser itself.
      if (!ls.bare()) {
        const std::size_t i = ls.prefix.pick(m, from);
        if (i < ls.prefix.size()) {
          r.push(Step{&ls, row, Pre, 0, false, i, m.pos, 0});
          return call(r, ls.prefix.ops[i].get(), false);
        }
        // With nothing to apply afterwards, the lower parser's outcome is the operand's.
        if (!ls.postfix.empty()) r.push(Step{&ls, row, Lower, 0, false, 0, m.pos, 0}, Value());
      }
      if (row == 0) return call(r, term_.get(), true);
      const Descent& d = descent(row - 1);
      waitBelow(r, d);
      if (d.stop == kNoRow) return call(r, term_.get(), true);
      row = d.stop;
      from = 0;
    }
  }

  Ev tryPostfix(Machine& m, Run& r, unsigned row, const Lists& ls, Value pre, std::size_t from) const {
    const std::size_t i = ls.postfix.pick(m, from);
    if (i == ls.postfix.size()) return unary(r, std::move(pre), Value());
    r.push(Step{&ls, row, Post, 0, false, i, m.pos, 0}, std::move(pre));
    return call(r, ls.postfix.ops[i].get(), false);
  }

  // post(pre(x)) for the operand x just recorded, as far as the operators were found.
  static Ev unary(Run& r, Value pre, Value post) {
    if (pre) r.code.push(std::move(pre), Code::Apply1);
    if (post) r.code.push(std::move(post), Code::Apply1);
    return Ev::OkSeg;
  }

  // Chain k, or the next kind that has an operator that may start here, from the operand at
  // pos; the operand itself when none.
  Ev tryChain(Machine& m, Run& r, unsigned row, const Lists& ls, int k, std::size_t pos, std::size_t base) const {
    m.pos = pos;
    for (; k < 3; ++k) {
      const std::size_t i = ls.chain[k].pick(m, 0);
      if (i < ls.chain[k].size())
        return rowOp(m, r, Step{&ls, row, RowOp, static_cast<unsigned char>(k), false, i, pos, base});
    }
    return Ev::OkSeg;
  }

  // Operator s.idx of chain s.k at s.pos: a literal wholly there is matched here and its operand
  // started at once, with no step to wait in; any other operator is called.
  [[gnu::always_inline]] Ev rowOp(Machine& m, Run& r, const Step& s) const {
    const NodeP& op = s.ls->chain[s.k].ops[s.idx];
    if (isLit(op)) {
      const std::string& lit = static_cast<const StringNode&>(*op).s;
      const std::size_t len = lit.size();
      if (len > 0 && m.available() >= len) {
        const char* at = m.buf.data() + m.pos;
        if (len == 1 ? *at == lit[0] : std::memcmp(at, lit.data(), len) == 0) {
          m.pos += len;
          return operatorFound(m, r, s);
        }
      }
    }
    r.push(s);
    return call(r, op.get(), false);
  }

  // The operator of RowOp step s matched, its value in m.val unless a literal's: its operand.
  [[gnu::always_inline]] Ev operatorFound(Machine& m, Run& r, const Step& s) const {
    const Lists& ls = *s.ls;
    // An operator that consumed nothing (juxtaposition) applies if its operand consumes.
    if (m.pos == s.pos) [[unlikely]] {
      r.push(Step{&ls, s.row, BlankOperand, s.k, s.rec, r.code.size(), s.pos, s.base},
             opValue(m, ls.chain[s.k].ops[s.idx]));
      return operandFrom(m, r, s.row, 0);
    }
    if (isLit(ls.chain[s.k].ops[s.idx]))
      r.push(Step{&ls, s.row, Operand, s.k, s.rec, s.idx, s.pos, s.base, true});
    else
      r.push(Step{&ls, s.row, Operand, s.k, s.rec, 0, s.pos, s.base}, std::move(m.val));
    return operandFrom(m, r, s.row, 0);
  }

  // The operator at s.pos, or its operand, is not there: back to s.pos. A chain with nothing
  // taken gives way to the next kind; otherwise it yields what it took.
  Ev end(Machine& m, Run& r, const Lists& ls, const Step& s) const {
    m.pos = s.pos;
    if (!s.rec) return tryChain(m, r, s.row, ls, s.k + 1, s.pos, s.base);
    return yield(r, s.base);
  }

  // After a non-associative application: try the row's infix operators of each kind from pos,
  // giving back whatever they find, then yield the application at pos.
  Ev look(Machine& m, Run& r, unsigned row, const Lists& ls, std::size_t pos, std::size_t base, int k,
          std::size_t from) const {
    m.pos = pos;
    for (; k < 3; ++k, from = 0) {
      const std::size_t i = ls.chain[k].pick(m, from);
      if (i < ls.chain[k].size()) {
        r.push(Step{&ls, row, Look, static_cast<unsigned char>(k), true, i, pos, base});
        return call(r, ls.chain[k].ops[i].get(), false);
      }
    }
    return yield(r, base);
  }

  // The chain complete: a right chain's functions apply last to first.
  static Ev yield(Run& r, std::size_t base) {
    for (auto i = r.later.size(); i-- > base;) r.code.push(std::move(r.later[i]), Code::Apply2);
    r.later.resize(base);
    return Ev::OkSeg;
  }

  // An operand (on the program) or an operator function (in m.val) for step s.
  Ev ok(Machine& m, Run& r, const Step& s, Value fn) const {
    const Lists& ls = *s.ls;
    switch (s.tag) {
      case First: {
        // The operand's chain in the lowest waiting row, or the operand is that row's value
        // and the next row up takes it.
        Found f;
        if (!findOp(m, s.row, s.idx, f)) return Ev::OkSeg;
        const unsigned up = nextInfixRow(f.row, s.idx);
        if (up < s.idx) r.push(Step{&lists(up), up, First, 0, false, s.idx, 0, s.base});
        return rowOp(m, r, Step{f.at, f.row, RowOp, f.k, false, f.i, m.pos, s.base});
      }
      case RowOp:
        return operatorFound(m, r, s);
      case Operand:
      case BlankOperand: {
        // The rows below waiting on the operand first, as a First step above this one would.
        Found f;
        if (s.low != kNoRow && findOp(m, s.low, s.row, f)) {
          Step again = s;
          again.low = nextInfixRow(f.row, s.row);
          if (again.low >= s.row) again.low = kNoRow;
          if (again.holdsFn())
            r.push(again, std::move(fn));
          else
            r.push(again);
          return rowOp(m, r, Step{f.at, f.row, RowOp, f.k, false, f.i, m.pos, r.later.size()});
        }
        // Neither the operator nor its operand consumed anything: taken back, as an operand that
        // is not there, so that the chain ends instead of repeating the step forever.
        if (s.tag == BlankOperand && m.pos == s.pos) [[unlikely]] {
          r.code.truncate(s.idx);
          return end(m, r, ls, s);
        }
        const int k = s.k;
        if (k == 0)
          r.later.push_back(s.lit ? litValue(ls.chain[k].ops[s.idx]) : std::move(fn));
        else if (s.lit)
          r.code.pushBorrowed(litOf(ls.chain[k].ops[s.idx]), Code::Apply2);
        else
          r.code.push(std::move(fn), Code::Apply2);
        if (k == 2) return look(m, r, s.row, ls, m.pos, s.base, 0, 0);
        const std::size_t i = ls.chain[k].pick(m, 0);
        if (i == ls.chain[k].size()) return yield(r, s.base);
        return rowOp(m, r, Step{&ls, s.row, RowOp, s.k, true, i, m.pos, s.base});
      }
      case Look:  // given back whatever it found: the next kind
        return look(m, r, s.row, ls, s.pos, s.base, s.k + 1, 0);
      case Pre:
        if (isLit(ls.prefix.ops[s.idx]))
          r.push(Step{&ls, s.row, Lower, 0, false, s.idx, m.pos, 0, true});
        else
          r.push(Step{&ls, s.row, Lower, 0, false, 0, m.pos, 0}, std::move(m.val));
        return lower(m, r, s.row);
      case Lower:
        return tryPostfix(m, r, s.row, ls, s.lit ? litValue(ls.prefix.ops[s.idx]) : std::move(fn), 0);
      case Post:
        return unary(r, std::move(fn), opValue(m, ls.postfix.ops[s.idx]));
    }
    return Ev::Bad;
  }

  // A failure for step s: absorbed, or handed on (Ev::Bad).
  Ev bad(Machine& m, Run& r, const Step& s, Value fn) const {
    const Lists& ls = *s.ls;
    switch (s.tag) {
      case First:  // the first operand's failure is the parser's own
      case Lower:  // the operand's failure is the lower parser's own
        return Ev::Bad;
      case RowOp: {
        // The next operator of the chain from the same place, if any.
        m.pos = s.pos;
        const std::size_t i = ls.chain[s.k].pick(m, s.idx + 1);
        if (i == ls.chain[s.k].size()) return end(m, r, ls, s);
        r.push(Step{&ls, s.row, RowOp, s.k, s.rec, i, s.pos, s.base});
        return call(r, ls.chain[s.k].ops[i].get(), false);
      }
      case Operand:
      case BlankOperand:
        return end(m, r, ls, s);
      case Look:
        return look(m, r, s.row, ls, s.pos, s.base, s.k, s.idx + 1);
      case Pre:  // the next prefix, or none: the lower parser from the start
        m.pos = s.pos;
        return operandFrom(m, r, s.row, s.idx + 1);
      case Post:
        m.pos = s.pos;
        return tryPostfix(m, r, s.row, ls, std::move(fn), s.idx + 1);
    }
    return Ev::Bad;
  }

  // Runs the rows until the parser's outcome is known, or a parser it called pushed a frame or
  // waits for input; v holds r.
  void drive(Machine& m, Value& v, Run& r, Ev ev) const {
    for (;;) {
      switch (ev) {
        case Ev::Call: {
          const Node* n = r.calling;
          // A literal operator: matched here. Its value is its node's own, which the step
          // takes from the node (see opValue).
          if (n->prim == Prim::Literal && !r.callingTerm) {
            const auto* lit = static_cast<const StringNode*>(n);
            const std::size_t len = lit->s.size();
            if (m.available() >= len) {
              const char* at = m.buf.data() + m.pos;
              if (len == 1 ? *at == lit->s[0] : std::memcmp(at, lit->s.data(), len) == 0) {
                m.pos += len;
                ev = Ev::OkFn;
              } else {
                m.fail("string");
                ev = Ev::Bad;
              }
              break;
            }
          }
          if (!n->leaf) {
            m.push(this, 0, r.callingTerm ? CalledTerm : CalledOp, std::move(v));
            m.next = n;
            m.mode = Mode::Run;
            return;
          }
          runLeaf(m, n);
          switch (m.mode) {
            case Mode::Ok:
              ev = r.callingTerm ? termDone(m, r) : Ev::OkFn;
              break;
            case Mode::Bad:
              ev = Ev::Bad;
              break;
            case Mode::Wait:
              m.push(this, 0, Waiting, std::move(v));
              return;
            case Mode::Run:
              // It handed on to another parser: that one's outcome comes back here.
              m.push(this, 0, r.callingTerm ? CalledTerm : CalledOp, std::move(v));
              return;
          }
          break;
        }
        case Ev::OkSeg:
        case Ev::OkFn: {
          if (r.steps.empty()) return finish(m, r);
          const Step s = r.steps.pop();
          ev = ok(m, r, s, s.holdsFn() ? popFn(r) : Value());
          break;
        }
        case Ev::Bad: {
          // m holds the failure; with no step left it is the parser's.
          if (r.steps.empty()) return;
          const Step s = r.steps.pop();
          ev = bad(m, r, s, s.holdsFn() ? popFn(r) : Value());
          break;
        }
      }
    }
  }

  // The primitives are known here, so their runs are direct calls.
  void runLeaf(Machine& m, const Node* n) const {
    switch (n->prim) {
      case Prim::Run:
        return static_cast<const TakeWhile1Node*>(n)->run(m, &resume_);
      case Prim::Literal:
        return static_cast<const StringNode*>(n)->run(m, &resume_);
      case Prim::Other:
        break;
    }
    n->run(m, &resume_);
  }

  // The whole expression: its one operand as it is, or the program as one deferred value.
  void finish(Machine& m, Run& r) const {
    if (r.code.size() == 1 && r.code.front().op == Code::Push) return m.succeed(std::move(r.code.front().v));
    r.code.keep(shared_from_this());
    m.succeed(Value(std::make_shared<Fold>(ap_, std::move(r.code))));
  }

  std::vector<base::Lazy<Lists>> rows_;
  std::vector<base::Lazy<Descent>> descents_;
  struct Ready {
    std::atomic<const Lists*> lists{nullptr};
    std::atomic<const Descent*> descent{nullptr};
  };
  std::unique_ptr<Ready[]> ready_;
  NodeP term_;
  const Apply* ap_;
  Resume resume_;
};

}  // namespace

NodeP buildExpressionParser(std::vector<std::vector<Op>> table, NodeP term, const Apply* ap) {
  if (table.empty()) return term;
  return std::make_shared<ExprNode>(std::move(table), std::move(term), ap);
}

}  // namespace attotessel_expr::detail
