#pragma once
// The erased engine behind every parser: nodes over bytes, driven by one loop over an explicit
// stack of frames, so that neither long input nor deep nesting grows the C++ stack.

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace attotessel::detail {

class Value;

/// A value kept on the heap: one of a type too big to keep inline, or a deferred one that
/// computes its value when first resolved.
struct Box {
  Box() noexcept = default;
  /// A deferred box, of the kind tag names (one address per class of deferred box).
  explicit Box(const void* kind) noexcept : tag(kind) {}
  Box(const Box& o) noexcept = default;
  Box& operator=(const Box&) = delete;
  virtual ~Box() = default;
  /// The value itself, for a deferred box; may raise what the deferred computation raised.
  virtual const Value& resolve() const;
  /// True when the value is computed on first demand.
  bool deferred() const noexcept { return tag != nullptr; }
  const void* const tag = nullptr;
};
template <class T>
struct Held final : Box {
  template <class... A>
  explicit Held(A&&... a) : v(std::forward<A>(a)...) {}
  T v;
};

/// Values small and plain enough to travel inside a Value, with no allocation.
template <class T>
inline constexpr bool kInline = std::is_trivially_copyable_v<T> && sizeof(T) <= 16 && alignof(T) <= 8;

/// An erased value: inline bytes for small plain types, else a shared box. Empty when
/// default-made.
class Value {
 public:
  Value() noexcept {}  // NOLINT: the union is set by the members that use it
  explicit Value(std::shared_ptr<const Box> b) noexcept {
    if (!b) return;
    ::new (static_cast<void*>(&box_)) std::shared_ptr<const Box>(std::move(b));
    kind_ = Boxed;
  }
  Value(const Value& o) noexcept { copyFrom(o); }
  // A value moved from is empty, whichever form it had.
  [[gnu::always_inline]] Value(Value&& o) noexcept { moveFrom(o); }
  Value& operator=(const Value& o) noexcept {
    if (kind_ != Boxed) {
      copyFrom(o);
    } else if (this != &o) {
      Value keep(o);  // o may live inside what reset() frees
      reset();
      moveFrom(keep);
    }
    return *this;
  }
  [[gnu::always_inline]] Value& operator=(Value&& o) noexcept {
    if (kind_ != Boxed) {
      // Nothing to free: o cannot be lost.
      moveFrom(o);
    } else if (this != &o) {
      Value keep(std::move(o));
      reset();
      moveFrom(keep);
    }
    return *this;
  }
  ~Value() { reset(); }

  /// A value that refers to x's box without holding it: the caller keeps x alive, unchanged,
  /// while this value or any copy of it is used. An inline x is copied.
  [[gnu::always_inline]] static Value borrowed(const Value& x) noexcept {
    if (x.kind_ != Boxed) return x;
    Value v;
    const Box* b = x.box_.get();
    v.setBytes(&b, sizeof b);
    v.kind_ = Borrowed;
    return v;
  }
  template <class T>
  static Value inlined(const T& x) noexcept {
    Value v;
    v.setBytes(&x, sizeof(T));
    v.kind_ = Inline;
    return v;
  }
  explicit operator bool() const noexcept { return kind_ != Empty; }
  bool deferred() const noexcept { return kind_ == Boxed && box_->deferred(); }
  const Box* box() const noexcept {
    if (kind_ == Boxed) return box_.get();
    if (kind_ == Borrowed) return *std::launder(reinterpret_cast<const Box* const*>(bytes_));
    return nullptr;
  }
  /// True when the value is kept in place.
  bool isInline() const noexcept { return kind_ == Inline; }
  /// True when the value holds a box, which freeing it may free.
  bool owns() const noexcept { return kind_ == Boxed; }
  /// The holders of the box (0 for an inline or borrowed value).
  long useCount() const noexcept { return kind_ == Boxed ? box_.use_count() : 0; }
  template <class T>
  const T& inlineAs() const noexcept {
    return *std::launder(reinterpret_cast<const T*>(bytes_));
  }

 private:
  enum : unsigned char { Empty, Inline, Boxed, Borrowed };
  // All the bytes in one store: a copy soon after reads them in one load, which a narrower
  // store could not hand on directly (the load would wait for the store to reach the cache).
  void setBytes(const void* p, std::size_t n) noexcept {
    std::uint64_t w[2] = {0, 0};
    std::memcpy(w, p, n);
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes_),
                     _mm_set_epi64x(static_cast<long long>(w[1]), static_cast<long long>(w[0])));
#else
    std::memcpy(bytes_, w, sizeof bytes_);
#endif
  }
  [[gnu::always_inline]] void reset() noexcept {
    if (kind_ == Boxed) box_.~shared_ptr();
    kind_ = Empty;
  }
  [[gnu::always_inline]] void copyFrom(const Value& o) noexcept {
    if (o.kind_ == Boxed)
      ::new (static_cast<void*>(&box_)) std::shared_ptr<const Box>(o.box_);
    else if (o.kind_ != Empty)  // an empty one has no bytes to copy
      std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    kind_ = o.kind_;
  }
  [[gnu::always_inline]] void moveFrom(Value& o) noexcept {
    if (o.kind_ == Boxed) {
      ::new (static_cast<void*>(&box_)) std::shared_ptr<const Box>(std::move(o.box_));
      o.box_.~shared_ptr();
    } else if (o.kind_ != Empty) {
      std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    }
    kind_ = std::exchange(o.kind_, Empty);
  }

  // Small values take the place of the box: 24 bytes in all.
  union {
    std::shared_ptr<const Box> box_;
    alignas(8) unsigned char bytes_[16];
  };
  unsigned char kind_ = Empty;
};

inline const Value& Box::resolve() const {
  static const Value none;
  return none;
}

template <class T, class... A>
Value hold(A&&... a) {
  if constexpr (kInline<T>)
    return Value::inlined<T>(T(std::forward<A>(a)...));
  else
    return Value(std::make_shared<const Held<T>>(std::forward<A>(a)...));
}
template <class T>
const T& get(const Value& v);
template <class T>
[[gnu::noinline]] const T& getDeferred(const Box& b) {
  return get<T>(b.resolve());
}
template <class T>
const T& get(const Value& v) {
  if constexpr (kInline<T>) {
    if (v.isInline()) [[likely]]
      return v.inlineAs<T>();
    if (!v.box()) return v.inlineAs<T>();  // an empty one
  }
  const Box* b = v.box();
  if (b->deferred()) [[unlikely]]
    return getDeferred<T>(*b);
  return static_cast<const Held<T>*>(b)->v;
}

struct Node;
using NodeP = std::shared_ptr<const Node>;

/// A continuation waiting on the stack: the node that pushed it handles the outcome. Nodes are
/// kept alive by the parser being run, or by a frame below that holds a node made while running.
struct Frame {
  const Node* node;
  std::size_t pos = 0;
  int state = 0;
  Value a, b;
};

class Machine;

/// A parser. run() starts it at the machine's position; a node that pushed a frame is called back
/// with the outcome of what ran after it.
/// The bytes a parser can start on, where known: it fails, consuming nothing, at any other byte.
/// Lets a caller skip a parser that cannot match what is next; the failure it would have made is
/// then never seen, so only callers that drop such failures may skip.
struct Starts {
  bool known = false;
  std::bitset<256> bytes;
  bool excludes(unsigned char c) const noexcept { return known && !bytes[c]; }
};

/// The primitives an engine built over parsers may run itself, picked by a switch instead of a
/// virtual call: a `StringNode` or a `TakeWhile1Node`.
enum class Prim : unsigned char { Other, Literal, Run };

struct Node {
  virtual ~Node() = default;
  virtual void run(Machine& m, const Node* self) const = 0;
  virtual void succeeded(Machine& m, Frame& f) const;
  virtual void failed(Machine& m, Frame& f) const;
  Starts starts;
  /// True when run() pushes no frame and, where it waits for input, waits on the `self` it was
  /// given: a node above may then run it in place, as part of its own step.
  bool leaf = false;
  Prim prim = Prim::Other;
};

/// True when a parser starting on s, run at the machine's position, would fail at once on the
/// byte there.
bool cannotStart(const Machine& m, const Starts& s);
inline bool cannotStart(const Machine& m, const Node& n) { return cannotStart(m, n.starts); }

enum class Mode { Run, Ok, Bad, Wait };

/// The input received so far. Its bytes never change once there, so slices of it share them
/// (through owner()) instead of copying. The first chunk is borrowed from the caller; later ones
/// are appended in a buffer of ours, in place while no other copy of the machine appended there
/// first (a suspended parse may be continued more than once).
class Buffer {
 public:
  const char* data() const noexcept { return p_; }
  std::size_t size() const noexcept { return n_; }
  char operator[](std::size_t i) const noexcept { return p_[i]; }
  operator std::string_view() const noexcept { return {p_, n_}; }
  /// Keeps the bytes alive.
  const std::shared_ptr<const void>& owner() const noexcept { return owner_; }

  /// Borrows n bytes at p, which owner keeps alive and unchanged.
  void borrow(std::shared_ptr<const void> owner, const char* p, std::size_t n) noexcept {
    owner_ = std::move(owner);
    p_ = p;
    n_ = n;
    store_ = nullptr;
  }
  void append(std::string_view chunk) {
    if (store_ && store_->cap - n_ >= chunk.size()) {
      std::size_t expected = n_;
      if (store_->used.compare_exchange_strong(expected, n_ + chunk.size())) {
        std::memcpy(store_->bytes.get() + n_, chunk.data(), chunk.size());
        n_ += chunk.size();
        return;
      }
    }
    const std::size_t n = n_ + chunk.size();
    auto st = std::make_shared<Store>();
    if (Spare* spare = Spare::mine(); spare && spare->cap >= n) {
      st->bytes = std::move(spare->bytes);
      st->cap = std::exchange(spare->cap, 0);
    } else {
      st->cap = std::max<std::size_t>(2 * n, 4096);
      st->bytes.reset(new char[st->cap]);
    }
    if (n_ > 0) std::memcpy(st->bytes.get(), p_, n_);
    std::memcpy(st->bytes.get() + n_, chunk.data(), chunk.size());
    st->used.store(n, std::memory_order_relaxed);
    p_ = st->bytes.get();
    n_ = n;
    store_ = st.get();
    owner_ = std::move(st);
  }

 private:
  // One buffer a thread kept from the last input it freed (the biggest, up to 16 MiB): a long
  // input fed chunk by chunk then finds its room already there, not fresh memory paid a page
  // fault a page, nor grown by copying again.
  // None once the thread's is gone: a result a static holds may be freed after that.
  struct Spare {
    std::unique_ptr<char[]> bytes;
    std::size_t cap = 0;
    ~Spare() { gone() = true; }
    static bool& gone() noexcept {
      thread_local bool g = false;  // plain data: still there while the thread's objects go
      return g;
    }
    static Spare* mine() {
      if (gone()) return nullptr;
      thread_local Spare s;
      return &s;
    }
  };
  struct Store {
    std::unique_ptr<char[]> bytes;
    std::size_t cap = 0;
    std::atomic<std::size_t> used{0};  // bytes written by any machine sharing it
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() {
      Spare* spare = Spare::mine();
      if (spare && cap <= (std::size_t{16} << 20) && cap > spare->cap) {
        spare->bytes = std::move(bytes);
        spare->cap = cap;
      }
    }
  };
  std::shared_ptr<const void> owner_;
  const char* p_ = "";
  std::size_t n_ = 0;
  Store* store_ = nullptr;  // owner_'s, when the bytes are in a buffer of ours
};

/// The input received so far, the position, the flag for more input, the stack and the outcome
/// registers. Copyable, so that a suspended parse can be resumed more than once.
class Machine {
 public:
  Buffer buf;
  bool more = true;
  std::size_t pos = 0;
  std::vector<Frame> stack;
  Mode mode = Mode::Run;
  NodeP root;  // the parser being run
  // Where a run of takeWhile1 stopped for want of input, so that it goes on from there.
  const Node* scanNode = nullptr;
  std::size_t scanStart = 0, scanEnd = 0;
  const Node* next = nullptr;
  Value val;
  std::vector<std::string> contexts;
  std::string message;

  void call(const NodeP& n) {
    next = n.get();
    mode = Mode::Run;
  }
  void push(const Node* self, std::size_t p, int state, Value a = {}, Value b = {}) {
    stack.emplace_back(Frame{self, p, state, std::move(a), std::move(b)});
  }
  [[gnu::always_inline]] void succeed(Value v) {
    val = std::move(v);
    mode = Mode::Ok;
  }
  void fail(std::string msg) {
    contexts.clear();
    message = std::move(msg);
    mode = Mode::Bad;
  }
  std::size_t available() const noexcept { return buf.size() - pos; }
  /// True when n bytes are there; otherwise suspends on self (more input may come) or fails with
  /// "not enough input".
  bool need(std::size_t n, const Node* self) {
    if (available() >= n) return true;
    if (more) {
      next = self;
      mode = Mode::Wait;
    } else {
      fail("not enough input");
    }
    return false;
  }
  /// Takes the next chunk of a suspended run; an empty one ends the input.
  void feed(std::string_view chunk) {
    if (chunk.empty())
      more = false;
    else
      buf.append(chunk);
    mode = Mode::Run;
  }
  /// Runs until the outcome is known or more input is wanted.
  void loop() {
    for (;;) {
      switch (mode) {
        case Mode::Run: {
          const Node* n = next;
          n->run(*this, n);
          break;
        }
        case Mode::Ok:
        case Mode::Bad: {
          if (stack.empty()) return;
          Frame f = std::move(stack.back());
          stack.pop_back();
          if (mode == Mode::Ok)
            f.node->succeeded(*this, f);
          else
            f.node->failed(*this, f);
          break;
        }
        case Mode::Wait:
          return;
      }
    }
  }
};

inline bool cannotStart(const Machine& m, const Starts& s) {
  return s.known && m.pos < m.buf.size() && !s.bytes[static_cast<unsigned char>(m.buf[m.pos])];
}

inline void Node::succeeded(Machine&, Frame&) const {}
inline void Node::failed(Machine&, Frame&) const {}

/// Builds the value of a matched slice of input (bytes that owner keeps alive) or of one unit
/// (byte or code point).
using SliceFn = std::function<Value(const std::shared_ptr<const void>& owner, std::string_view)>;
using UnitFn = Value (*)(char32_t);
using Pred = std::function<bool(char32_t)>;

/// The unit at the position: a byte, or a code point of valid UTF-8 (whose bytes never straddle
/// two chunks, since each chunk is itself valid). Returns its length in bytes.
inline std::size_t unitAt(const Machine& m, std::size_t at, bool utf8, char32_t& c) {
  const char* p = m.buf.data() + at;
  if (!utf8) {
    c = static_cast<unsigned char>(*p);
    return 1;
  }
  std::size_t len = 0;
  c = base::decodeValidUtf8Char(p, len);
  return len;
}

struct PureNode final : Node {
  Value v;
  explicit PureNode(Value x) : v(std::move(x)) { leaf = true; }
  void run(Machine& m, const Node*) const override { m.succeed(v); }
};

struct FailNode final : Node {
  std::string msg;
  explicit FailNode(std::string s) : msg(std::move(s)) { leaf = true; }
  void run(Machine& m, const Node*) const override { m.fail(msg); }
};

struct SatisfyNode final : Node {
  Pred pred;
  bool utf8;
  UnitFn make;
  SatisfyNode(Pred p, bool u, UnitFn f) : pred(std::move(p)), utf8(u), make(f) { leaf = true; }
  void run(Machine& m, const Node* self) const override {
    if (!m.need(1, self)) return;
    char32_t c;
    std::size_t len = unitAt(m, m.pos, utf8, c);
    if (!pred(c)) return m.fail("satisfy");
    m.pos += len;
    m.succeed(make(c));
  }
};

struct StringNode final : Node {
  std::string s;
  Value v;  // what a match yields: always the same bytes, so made once
  StringNode(std::string x, Value y) : s(std::move(x)), v(std::move(y)) {
    leaf = true;
    prim = Prim::Literal;
    if (!s.empty()) {
      starts.known = true;
      starts.bytes.set(static_cast<unsigned char>(s[0]));
    }
  }
  void run(Machine& m, const Node* self) const final {
    if (s.size() == 1 && m.available() > 0) {  // the common one-byte operator
      if (m.buf[m.pos] != s[0]) return m.fail("string");
      ++m.pos;
      return m.succeed(v);
    }
    std::size_t have = std::min(m.available(), s.size());
    // A mismatch in what is already there fails without waiting for more.
    if (std::string_view(m.buf).substr(m.pos, have) != std::string_view(s).substr(0, have)) return m.fail("string");
    if (!m.need(s.size(), self)) return;
    m.pos += s.size();
    m.succeed(v);
  }
};

/// A predicate's answers for single bytes, asked once when a parser is made (a predicate is a
/// plain function of the unit): a byte's, or for a text an ASCII character's. Scanning then reads
/// a table, not an indirect call a unit.
struct ByteClass {
  bool accept[256] = {};
  ByteClass(const Pred& pred, bool utf8) {
    for (unsigned c = 0; c < (utf8 ? 0x80u : 0x100u); ++c) accept[c] = pred(c);
  }
  /// The bytes a unit that pred accepts may start with.
  Starts starts(bool utf8) const {
    Starts st;
    st.known = true;
    for (unsigned c = 0; c < 256; ++c) st.bytes[c] = accept[c] || (utf8 && c >= 0x80);
    return st;
  }
};

struct TakeWhile1Node final : Node {
  Pred pred;
  bool utf8;
  SliceFn make;
  bool raw;  // make rebuilds the matched input itself, so a map may take its place
  std::shared_ptr<const ByteClass> table;
  TakeWhile1Node(Pred p, bool u, SliceFn f, bool r) : TakeWhile1Node(std::move(p), u, std::move(f), r, nullptr) {}
  /// The same run as o, its value made by f.
  TakeWhile1Node(const TakeWhile1Node& o, SliceFn f) : TakeWhile1Node(o.pred, o.utf8, std::move(f), false, o.table) {}
  void run(Machine& m, const Node* self) const final {
    const std::size_t start = m.pos;
    // What this node already scanned from here before waiting for more input still holds.
    std::size_t end = m.scanNode == this && m.scanStart == start ? m.scanEnd : start;
    const bool* accept = table->accept;
    for (;;) {
      if (!utf8) {
        const std::size_t n = m.buf.size();
        const auto* p = reinterpret_cast<const unsigned char*>(m.buf.data());
        while (end < n && accept[p[end]]) ++end;
        if (end < n) break;
      }
      if (end == m.buf.size()) {
        if (!m.more) break;
        // The run may go on in the next chunk: wait for it.
        m.scanNode = this;
        m.scanStart = start;
        m.scanEnd = end;
        m.next = self;
        m.mode = Mode::Wait;
        return;
      }
      const auto b = static_cast<unsigned char>(m.buf[end]);
      if (b < 0x80) {
        if (!accept[b]) break;
        ++end;
        continue;
      }
      char32_t c;
      std::size_t len = unitAt(m, end, utf8, c);
      if (!pred(c)) break;
      end += len;
    }
    if (end == start) return m.fail("takeWhile1");
    m.pos = end;
    m.succeed(make(m.buf.owner(), std::string_view(m.buf).substr(start, end - start)));
  }

 private:
  TakeWhile1Node(Pred p, bool u, SliceFn f, bool r, std::shared_ptr<const ByteClass> t)
      : pred(std::move(p)), utf8(u), make(std::move(f)), raw(r), table(std::move(t)) {
    if (!table) table = std::make_shared<const ByteClass>(pred, utf8);
    leaf = true;
    prim = Prim::Run;
    starts = table->starts(utf8);
  }
};

struct EndOfInputNode final : Node {
  UnitFn unit;
  explicit EndOfInputNode(UnitFn u) : unit(u) { leaf = true; }
  void run(Machine& m, const Node* self) const override {
    if (m.available() > 0) return m.fail("endOfInput");
    if (m.more) {
      m.next = self;
      m.mode = Mode::Wait;
      return;
    }
    m.succeed(unit(0));
  }
};

/// Runs p; on success the position returns to where it started.
struct LookAheadNode final : Node {
  NodeP p;
  explicit LookAheadNode(NodeP x) : p(std::move(x)) { starts = p->starts; }
  void run(Machine& m, const Node* self) const override {
    m.push(self, m.pos, 0);
    m.call(p);
  }
  void succeeded(Machine& m, Frame& f) const override { m.pos = f.pos; }
};

/// The alternatives in order: each failure, however far it got, restarts the next one at the
/// start position. No alternative left fails with "empty".
struct ChoiceNode final : Node {
  std::vector<NodeP> ps;
  explicit ChoiceNode(std::vector<NodeP> x) : ps(std::move(x)) {
    starts.known = !ps.empty();
    for (const auto& p : ps) {
      starts.known = starts.known && p->starts.known;
      starts.bytes |= p->starts.bytes;
    }
  }
  void run(Machine& m, const Node* self) const override { start(m, self, m.pos, 0); }
  void start(Machine& m, const Node* self, std::size_t at, int i) const {
    if (i == static_cast<int>(ps.size())) return m.fail("empty");
    // An alternative that cannot start here would fail with a failure nobody sees: the last
    // one's is what a choice reports.
    while (i + 1 < static_cast<int>(ps.size()) && cannotStart(m, *ps[i])) ++i;
    if (i + 1 < static_cast<int>(ps.size())) m.push(self, at, i + 1);
    m.call(ps[i]);
  }
  void failed(Machine& m, Frame& f) const override {
    m.pos = f.pos;
    start(m, f.node, f.pos, f.state);
  }
};

struct MapNode final : Node {
  NodeP p;
  std::function<Value(const Value&)> fn;
  MapNode(NodeP x, std::function<Value(const Value&)> f) : p(std::move(x)), fn(std::move(f)) {
    starts = p->starts;
    leaf = p->leaf;
  }
  void run(Machine& m, const Node* self) const override {
    if (p->leaf) {
      // In place: a wait re-runs this node, which runs p again.
      p->run(m, self);
      if (m.mode == Mode::Ok) m.val = fn(m.val);
      return;
    }
    m.push(self, 0, 0);
    m.call(p);
  }
  void succeeded(Machine& m, Frame&) const override { m.val = fn(m.val); }
};

struct BindNode final : Node {
  NodeP p;
  std::function<NodeP(const Value&)> k;
  BindNode(NodeP x, std::function<NodeP(const Value&)> f) : p(std::move(x)), k(std::move(f)) { starts = p->starts; }
  void run(Machine& m, const Node* self) const override {
    m.push(self, 0, 0);
    m.call(p);
  }
  void succeeded(Machine& m, Frame&) const override {
    NodeP n = k(m.val);
    m.push(keeper(), 0, 0, hold<NodeP>(n));
    m.call(n);
  }
  // A frame that only keeps a node made while running alive until that node is done.
  struct Keeper final : Node {
    void run(Machine&, const Node*) const override {}
  };
  static const Node* keeper() {
    static const Keeper k;
    return &k;
  }
};

/// p then q; keeps the left value, the right one, or combines both.
struct SeqNode final : Node {
  enum Keep { Left, Right, Both };
  NodeP p, q;
  Keep keep;
  std::function<Value(const Value&, const Value&)> both;
  SeqNode(NodeP x, NodeP y, Keep k, std::function<Value(const Value&, const Value&)> f = {})
      : p(std::move(x)), q(std::move(y)), keep(k), both(std::move(f)) {
    starts = p->starts;
  }
  void run(Machine& m, const Node* self) const override {
    m.push(self, 0, 0);
    m.call(p);
  }
  void succeeded(Machine& m, Frame& f) const override {
    if (f.state == 0) {
      m.push(f.node, 0, 1, std::move(m.val));
      return m.call(q);
    }
    if (keep == Left)
      m.val = std::move(f.a);
    else if (keep == Both)
      m.val = both(f.a, m.val);
  }
};

/// A failure inside p gets the label in front of its context list.
struct LabelNode final : Node {
  NodeP p;
  std::string name;
  LabelNode(NodeP x, std::string n) : p(std::move(x)), name(std::move(n)) { starts = p->starts; }
  void run(Machine& m, const Node* self) const override {
    m.push(self, 0, 0);
    m.call(p);
  }
  // Innermost first while unwinding (one push per label, however deep); the failure hands them
  // out outermost first.
  void failed(Machine& m, Frame&) const override { m.contexts.push_back(name); }
};

}  // namespace attotessel::detail
