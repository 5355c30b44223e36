#pragma once
// The parser type, its state and replies, the run functions and the primitive parsers.
//
// A parser is an immutable value holding a shared node. Running a node reports one of four
// outcomes directly (consumed-ok, consumed-error, empty-ok, empty-error) through a frame that
// carries the state in place, so a successful token step touches no heap memory.
//
// Frame contract, kept by every node:
//  - on an ok outcome the frame holds the new state and the error travelling with the success;
//  - on empty-error the state is exactly the one the node was entered with;
//  - on consumed-error the state is unspecified.
// The error may be left implicit ("the message-less error at the frame's position") on ok and
// empty-error outcomes, which spares building a position for the common success.
//
// The underlying computation m is a type parameter only: its effects are ordinary C++ effects
// that run in place, in order, when the parser reaches them (see `lift`).
#include <atomic>
#include <bitset>
#include <concepts>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/bytestring.hpp"
#include "base/exception.hpp"
#include "base/hkt.hpp"
#include "base/prelude.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tessel/error.hpp"
#include "tessel/lazyerror.hpp"
#include "tessel/pos.hpp"

namespace tessel {

using base::Either;
using base::Unit;
using base::unit;
// The identity computation: a parser over it has no effects besides parsing.
using Identity = base::IdentityF;

// ---------------------------------------------------------------------------
// Lists: a list of characters is a code-point string, any other list a vector.

template <class A>
using List = std::conditional_t<std::is_same_v<A, char32_t>, std::u32string, std::vector<A>>;

// ---------------------------------------------------------------------------
// Streams

// Stream<S>: Token, peek (the first token, if any) and advance (drop the first token in place).
template <class S, class = void>
struct Stream;

// A code-point string; the caller's string must outlive the run and any input kept from it.
template <>
struct Stream<std::u32string_view> {
  using Token = char32_t;
  static bool peek(const std::u32string_view& s, char32_t& t) noexcept {
    if (s.empty()) return false;
    t = s.front();
    return true;
  }
  static void advance(std::u32string_view& s) noexcept { s.remove_prefix(1); }
};

// A list of tokens of any type; the caller's storage must outlive the run.
template <class T>
struct Stream<std::span<const T>> {
  using Token = T;
  static bool peek(const std::span<const T>& s, T& t) {
    if (s.empty()) return false;
    t = s.front();
    return true;
  }
  static void advance(std::span<const T>& s) noexcept { s = s.subspan(1); }
};

// Bytes read one byte per character, no decoding.
template <>
struct Stream<base::ByteString> {
  using Token = char32_t;
  static bool peek(const base::ByteString& s, char32_t& t) noexcept {
    if (s.null()) return false;
    t = static_cast<char32_t>(s.unsafeHead());
    return true;
  }
  static void advance(base::ByteString& s) noexcept { s = s.unsafeTail(); }
};

// Text read one code point per token.
template <>
struct Stream<base::Text> {
  using Token = char32_t;
  static bool peek(const base::Text& s, char32_t& t) noexcept {
    if (s.null()) return false;
    std::size_t w;
    t = base::decodeValidUtf8Char(s.data(), w);
    return true;
  }
  static void advance(base::Text& s) noexcept {
    std::size_t w;
    base::decodeValidUtf8Char(s.data(), w);
    s = s.unsafeSliceBytes(w, s.lengthBytes() - w, s.length() - 1);
  }
};

// Chunked bytes and text: the same tokens as their strict forms, across chunk boundaries.
template <>
struct Stream<base::LazyByteString> {
  using Token = char32_t;
  static bool peek(const base::LazyByteString& s, char32_t& t) {
    auto u = s.uncons();
    if (!u) return false;
    t = static_cast<char32_t>(u->first);
    return true;
  }
  static void advance(base::LazyByteString& s) { s = s.uncons()->second; }
};
template <>
struct Stream<base::LazyText> {
  using Token = char32_t;
  static bool peek(const base::LazyText& s, char32_t& t) {
    auto u = s.uncons();
    if (!u) return false;
    t = u->first;
    return true;
  }
  static void advance(base::LazyText& s) { s = s.uncons()->second; }
};

template <class S>
using TokenOf = typename Stream<S>::Token;

template <class S>
concept StreamType = requires { typename Stream<S>::Token; };

// The first token and the rest, or nothing at the end.
template <class S>
std::optional<std::pair<TokenOf<S>, S>> uncons(const S& s) {
  TokenOf<S> t{};
  if (!Stream<S>::peek(s, t)) return std::nullopt;
  S rest = s;
  Stream<S>::advance(rest);
  return std::pair<TokenOf<S>, S>{std::move(t), std::move(rest)};
}

// ---------------------------------------------------------------------------
// State, replies

template <class S, class U>
struct State {
  S stateInput;
  SourcePos statePos;
  U stateUser;
};

template <class S, class U>
ParseError unknownError(const State<S, U>& st) {
  return ParseError(st.statePos);
}

template <class S, class U, class A>
struct Ok {
  A value;
  State<S, U> state;
  ParseError error;
};
struct Error {
  ParseError error;
};
template <class S, class U, class A>
using Reply = std::variant<Ok<S, U, A>, Error>;

// Whether a parser consumed input, and its reply. The two constructors are the factories
// `Consumed<T>::consumed` and `Consumed<T>::empty` (the first shares the type's name).
template <class T>
struct Consumed {
  bool isConsumed;
  T reply;
  static Consumed consumed(T r) { return {true, std::move(r)}; }
  static Consumed empty(T r) { return {false, std::move(r)}; }
};

template <class S, class U, class A>
Reply<S, U, A> mergeErrorReply(const ParseError& e, Reply<S, U, A> r) {
  if (auto* ok = std::get_if<0>(&r)) {
    ok->error = mergeError(e, ok->error);
    return r;
  }
  return Error{mergeError(e, std::get<1>(r).error)};
}

template <class S, class U, class A>
Reply<S, U, A> sysUnExpectError(std::u32string msg, SourcePos pos) {
  return Error{newErrorMessage(SysUnExpect(std::move(msg)), std::move(pos))};
}

// ---------------------------------------------------------------------------
// The engine

namespace detail {

enum class Tag : std::uint8_t { COk, CErr, EOk, EErr };
constexpr bool isOk(Tag t) noexcept { return t == Tag::COk || t == Tag::EOk; }
constexpr bool isConsumed(Tag t) noexcept { return t == Tag::COk || t == Tag::CErr; }

// Failures of one-character parsers at one position, not yet built: the error is the merge,
// in order, of `ErrPool::chars(position, *parts[i], atEnd, c)`. The position is the holder's to
// know; the parts belong to nodes that outlive the description.
struct PendingErr {
  using Parts = std::shared_ptr<const std::vector<Message>>;
  static constexpr std::uint8_t kMax = 4;
  const Parts* parts[kMax] = {};
  std::uint8_t n = 0;
  bool atEnd = false;
  char32_t c = 0;

  // A copy field by field: a description read back right after its fields were stored one by
  // one would otherwise wait for those stores in a wide copy. Every slot is copied, used or
  // not, so that the copy is four moves rather than a call.
  void assign(const PendingErr& o) noexcept {
    n = o.n;
    atEnd = o.atEnd;
    c = o.c;
    for (std::uint8_t i = 0; i < kMax; ++i) parts[i] = o.parts[i];
  }

  explicit operator bool() const noexcept { return n != 0; }
  void set(const Parts& p, bool end, char32_t ch) noexcept {
    parts[0] = &p;
    n = 1;
    atEnd = end;
    c = ch;
  }
  // Appends b (at the same position); false, changing nothing, when there is no room.
  bool append(const PendingErr& b) noexcept {
    if (n + b.n > kMax) return false;
    for (std::uint8_t i = 0; i < b.n; ++i) parts[n++] = b.parts[i];
    return true;
  }
  // Puts b (at the same position) in front; false, changing nothing, when there is no room.
  bool prepend(const PendingErr& b) noexcept {
    if (n + b.n > kMax) return false;
    for (std::uint8_t i = n; i-- > 0;) parts[i + b.n] = parts[i];
    for (std::uint8_t i = 0; i < b.n; ++i) parts[i] = b.parts[i];
    n = static_cast<std::uint8_t>(n + b.n);
    return true;
  }
  Err build(ErrPool* pool, const SourcePos& pos) const {
    Err e = pool->chars(pos, *parts[0], atEnd, c);
    for (std::uint8_t i = 1; i < n; ++i) e = pool->merge(e, pool->chars(pos, *parts[i], atEnd, c));
    return e;
  }
};

template <class S, class U>
struct Frame {
  Frame(State<S, U> s, ErrPool* p) : st(std::move(s)), pool(p) {}

  using Parts = std::shared_ptr<const std::vector<Message>>;

  State<S, U> st;
  ErrPool* pool;
  Err err;
  bool here = true;  // the error is the message-less one at st.statePos, and err is stale
  // When set (and here is false), the error is this description at st.statePos: most
  // one-character failures are dropped by the next consuming step, so none is built for them.
  PendingErr pend;

  // Whether the error has messages, building a pending one so that err may be read after.
  bool errHasMessages() {
    flush();
    return !here && err.hasMessages();
  }
  // The same question, leaving a pending error pending.
  bool hasMsgs() const noexcept { return !here && (pend.n || err.hasMessages()); }
  bool pending() const noexcept { return pend.n != 0; }
  void setErr(Err e) noexcept {
    err = std::move(e);
    here = false;
    pend.n = 0;
  }
  void setErr(ParseError e) { setErr(pool->full(std::move(e))); }
  void setHere() noexcept {
    here = true;
    pend.n = 0;
  }
  void setPending(const Parts& parts, bool atEnd, char32_t c) noexcept {
    pend.set(parts, atEnd, c);
    here = false;
  }
  void setPending(const PendingErr& p) noexcept {
    pend = p;
    here = false;
  }
  // Builds a pending error.
  void flush() {
    if (pend.n) {
      err = pend.build(pool, st.statePos);
      pend.n = 0;
    }
  }
  void materialize() {
    if (here)
      setErr(pool->leaf(st.statePos));
    else
      flush();
  }
  [[gnu::always_inline]] Err takeErr() {
    if (here) return pool->leaf(st.statePos);
    if (pend.n) {
      Err e = pend.build(pool, st.statePos);
      pend.n = 0;
      return e;
    }
    return std::move(err);
  }
  // The pending error, leaving the frame's error stale.
  PendingErr takePending() noexcept {
    PendingErr p = pend;
    pend.n = 0;
    return p;
  }
  Err build(const PendingErr& p) { return p.build(pool, st.statePos); }
  // The message-less error at the current position.
  Err hereErr() { return pool->leaf(st.statePos); }
  Err merge(const Err& e1, const Err& e2) { return pool->merge(e1, e2); }
  // e1 when there is no accumulated error yet, else the merge of both.
  void accumulate(Err& acc, Err e) { acc = acc ? pool->merge(acc, e) : std::move(e); }
  // The frame's error becomes mergeError(e1, its error).
  void mergeFront(const Err& e1) {
    if (e1.hasMessages()) {
      if (!hasMsgs()) {
        setErr(e1);
        return;
      }
    } else if (hasMsgs()) {
      return;
    }
    setErr(pool->merge(e1, takeErr()));
  }
  // The frame's error becomes mergeError(its error, the failure of a one-character parser
  // with these parts here).
  [[gnu::always_inline]] void mergeBack(const Parts& parts, bool atEnd, char32_t c) {
    if (!hasMsgs()) {
      setPending(parts, atEnd, c);
      return;
    }
    if (pend.n && pend.n < PendingErr::kMax) {
      pend.parts[pend.n++] = &parts;
      return;
    }
    mergeBackBuilt(parts, atEnd, c);
  }
  [[gnu::noinline]] void mergeBackBuilt(const Parts& parts, bool atEnd, char32_t c) {
    Err e0 = takeErr();
    setErr(pool->merge(e0, pool->chars(st.statePos, parts, atEnd, c)));
  }
  // The same with a pending e1 at the frame's position.
  void mergeFront(const PendingErr& p) {
    if (!hasMsgs()) {
      setPending(p);
      return;
    }
    if (pend.n && pend.prepend(p)) return;
    Err e1 = build(p);
    setErr(pool->merge(e1, takeErr()));
  }
  void fail(const Message& m) { setErr(pool->leaf(st.statePos, m)); }
  void fail(MessageKind k, std::u32string text) { fail(Message(k, std::move(text))); }
  // The error as a ParseError.
  ParseError built() {
    if (here) return ParseError(st.statePos);
    flush();
    return buildError(err);
  }
};

// The frame's error becomes mergeError(p, its error), p standing at the frame's position.
template <class S, class U>
void mergeFrontPending(Frame<S, U>& f, const PendingErr& p) {
  f.mergeFront(p);
}

// What a node does on the next character, known before it runs. On a character it cannot
// start with (or at the end of input when !mayEnd) it fails at once, empty, with no effect,
// and its error is exactly the one `ErrPool::chars(position, parts, atEnd, c)` builds: `parts`
// in order, a message-less SysUnExpect standing for the character seen. Combinators use it to
// skip alternatives that cannot start here; a node without it is always run.
struct FirstInfo {
  std::bitset<256> may;  // the characters below 256 on which the node may do anything else
  bool mayHigh = true;   // whether it may on characters from 256 up
  bool mayEnd = false;   // whether it may at the end of input
  std::shared_ptr<const std::vector<Message>> parts;

  bool excludes(bool atEnd, char32_t c) const noexcept {
    if (atEnd) return !mayEnd;
    return c < 256 ? !may[c] : !mayHigh;
  }
};

// The parts a label puts in front of a known node's static error: the label's Expect messages,
// then the node's own parts without their Expect messages, as a rendered label lists them.
inline std::shared_ptr<const FirstInfo> labelledFirst(const std::shared_ptr<const FirstInfo>& in,
                                                      const std::vector<Message>& ms) {
  if (!in) return nullptr;
  auto fi = std::make_shared<FirstInfo>(*in);
  auto ps = std::make_shared<std::vector<Message>>(ms);
  for (const Message& m : *in->parts)
    if (m.kind() != MessageKind::Expect) ps->push_back(m);
  fi->parts = std::move(ps);
  return fi;
}
// The info of alternatives tried in order, when every one is known.
inline std::shared_ptr<const FirstInfo> unionFirst(const std::vector<const FirstInfo*>& fs) {
  if (fs.empty()) return nullptr;
  auto fi = std::make_shared<FirstInfo>();
  fi->mayHigh = false;
  auto ps = std::make_shared<std::vector<Message>>();
  for (const FirstInfo* x : fs) {
    if (!x) return nullptr;
    fi->may |= x->may;
    fi->mayHigh = fi->mayHigh || x->mayHigh;
    fi->mayEnd = fi->mayEnd || x->mayEnd;
    ps->insert(ps->end(), x->parts->begin(), x->parts->end());
  }
  fi->parts = std::move(ps);
  return fi;
}

// The next character of a stream of characters, or the end.
template <class S>
[[gnu::always_inline]] inline bool peekChar(const S& in, bool& atEnd, char32_t& c) {
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    atEnd = !Stream<S>::peek(in, c);
    return true;
  } else {
    return false;
  }
}

template <class S, class U, class A>
struct Node {
  explicit Node(bool stable, std::shared_ptr<const FirstInfo> first = nullptr)
      : stable(stable), first(std::move(first)) {}
  virtual ~Node() = default;
  virtual Tag run(Frame<S, U>& f, std::optional<A>& out) const = 0;
  // Runs the node as the repetition `many` runs it, appending each value to *into when into
  // is given, in one call. Nodes that read one character offer it; the others return false
  // and leave everything untouched.
  virtual bool repeat(Frame<S, U>&, List<A>*,
                      Tag&) const {
    return false;
  }
  // An empty-ok outcome leaves the state as it was: callers need not save it.
  const bool stable;
  // Only for streams of characters; null when unknown. Set while the node is built, then fixed.
  std::shared_ptr<const FirstInfo> first;
};

// Whether p is known to fail at once on the frame's next character; atEnd and c say what it is.
template <class S, class U, class A>
[[gnu::always_inline]] inline bool excludedHere(const Node<S, U, A>& p, const Frame<S, U>& f, bool& atEnd,
                                                char32_t& c) {
  const FirstInfo* fi = p.first.get();
  if (!fi) return false;
  return peekChar(f.st.stateInput, atEnd, c) && fi->excludes(atEnd, c);
}
// Fails as an excluded node does, leaving its error pending.
template <class S, class U, class A>
[[gnu::always_inline]] inline Tag failExcluded(const Node<S, U, A>& p, Frame<S, U>& f, bool atEnd, char32_t c) {
  f.setPending(p.first->parts, atEnd, c);
  return Tag::EErr;
}

template <class S, class U, class A, class F>
struct FnNode final : Node<S, U, A> {
  FnNode(F fn, bool stable, std::shared_ptr<const FirstInfo> first = nullptr)
      : Node<S, U, A>(stable, std::move(first)), fn(std::move(fn)) {}
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override { return fn(f, out); }
  F fn;
};

[[noreturn]] void manyErrThrow();

// A node that can also match without making its value, for callers that drop it (a fixed run
// of tokens, or a token parser whose value is the text it read).
template <class S, class U>
struct TokensMatch {
  virtual ~TokensMatch() = default;
  // The node's outcome and error, without the value.
  virtual Tag match(Frame<S, U>& f) const = 0;
};

// The repetition skipMany makes of a one-character parser: one loop over the characters the
// parser accepts, known as such so that sequences can run it in place. White space with comments
// takes this form too, and can fail after consuming (a comment that does not end).
template <class S, class U>
struct SkipChars {
  virtual ~SkipChars() = default;
  // skipMany's outcome (COk or EOk; CErr only for white space) and error.
  Tag skip(Frame<S, U>& f) const {
    if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
      if constexpr (std::is_same_v<S, std::u32string_view>) {
        if (tabled) return skipContiguous(f);
      }
      if (tabled) {
        char32_t c = 0;
        S in = f.st.stateInput;
        Line line = f.st.statePos.line();
        Column column = f.st.statePos.column();
        bool consumed = false;
        while (Stream<S>::peek(in, c) && (c < 256 ? table[c] : acceptsHigh(c))) {
          Stream<S>::advance(in);
          SourcePos::step(c, line, column);
          consumed = true;
        }
        if (consumed) {
          f.st.stateInput = std::move(in);
          f.st.statePos.setLine(line);
          f.st.statePos.setColumn(column);
        }
        const bool atEnd = !Stream<S>::peek(f.st.stateInput, c);
        f.setPending(parts, atEnd, c);
        return consumed ? Tag::COk : Tag::EOk;
      }
    }
    return skipSlow(f);
  }
  // The same over characters in one array: the run is found first, then the position moves
  // over it at once.
  Tag skipContiguous(Frame<S, U>& f) const {
    const S in = f.st.stateInput;
    const char32_t* const b = in.data();
    const char32_t* const e = b + in.size();
    const char32_t* q = b;
    while (q != e && (*q < 256 ? table[*q] : acceptsHigh(*q))) ++q;
    if (q != b) {
      f.st.stateInput = in.substr(static_cast<std::size_t>(q - b));
      f.st.statePos.advanceRun(b, q, !table[U'\n'] && !table[U'\t']);
    }
    f.setPending(parts, q == e, q == e ? 0 : *q);
    return q != b ? Tag::COk : Tag::EOk;
  }
  virtual bool acceptsHigh(char32_t c) const = 0;
  virtual Tag skipSlow(Frame<S, U>& f) const = 0;
  std::bitset<256> table;
  bool tabled = false;
  std::shared_ptr<const std::vector<Message>> parts;
};

}  // namespace detail

// ---------------------------------------------------------------------------
// The parser type

template <class S, class U, class M, class A>
class TesselT {
 public:
  using stream_type = S;
  using user_type = U;
  using monad_type = M;
  using value_type = A;
  using NodeT = detail::Node<S, U, A>;

  explicit TesselT(std::shared_ptr<const NodeT> n) : node_(std::move(n)) {}
  const NodeT& node() const noexcept { return *node_; }
  const std::shared_ptr<const NodeT>& nodePtr() const noexcept { return node_; }

 private:
  std::shared_ptr<const NodeT> node_;
};

template <class S, class U, class A>
using Tessel = TesselT<S, U, Identity, A>;
// Parsers over code-point strings with no user state.
template <class A>
using Parser = Tessel<std::u32string_view, Unit, A>;
template <class A>
using ParserT = Parser<A>;
// Parsers over a list of tokens with a user state (the older interface's parser type).
template <class Tok, class St, class A>
using GenParser = Tessel<std::span<const Tok>, St, A>;

template <class P>
struct IsTessel : std::false_type {};
template <class S, class U, class M, class A>
struct IsTessel<TesselT<S, U, M, A>> : std::true_type {};
template <class P>
concept TesselParser = IsTessel<std::remove_cvref_t<P>>::value;

namespace detail {
template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> make(F fn, bool stable, std::shared_ptr<const FirstInfo> first = nullptr) {
  return TesselT<S, U, M, A>(std::make_shared<const FnNode<S, U, A, F>>(std::move(fn), stable, std::move(first)));
}
template <class P, class A, class F>
TesselT<typename P::stream_type, typename P::user_type, typename P::monad_type, A> makeLike(
    F fn, bool stable, std::shared_ptr<const FirstInfo> first = nullptr) {
  return make<typename P::stream_type, typename P::user_type, typename P::monad_type, A>(std::move(fn), stable,
                                                                                         std::move(first));
}

// After a first step ended ok with tag t1 (its error still in the frame), run q and combine
// by the sequencing rules. `saved` is the state before the first step when that step may
// have changed the state without consuming.
// q is called as q(frame, out) and reports a tag as a node's run does.
// qStable: q's empty success leaves the state as it was, so a pending first error still
// stands at the frame's position when q does not consume.
template <class S, class U, class B, class Q>
Tag runSecondWith(Frame<S, U>& f, Tag t1, Q&& q, std::optional<B>& out, const State<S, U>* saved,
                  bool qStable = false) {
  const bool e1msgs = f.hasMsgs();
  Err e1;
  PendingErr p1;
  if (e1msgs) {
    if (f.pending() && qStable)
      p1 = f.takePending();
    else
      e1 = f.takeErr();
  }
  f.setHere();
  const Tag t2 = q(f, out);
  if (isConsumed(t2)) return t2;
  if (p1)
    mergeFrontPending(f, p1);
  else if (e1msgs)
    f.mergeFront(e1);
  if (t1 == Tag::COk) {
    if (t2 == Tag::EOk) return Tag::COk;
    f.materialize();
    return Tag::CErr;
  }
  if (t2 == Tag::EErr && saved) {
    f.materialize();
    f.st = *saved;
  }
  return t2;
}
template <class S, class U, class B>
Tag runSecond(Frame<S, U>& f, Tag t1, const Node<S, U, B>& q, std::optional<B>& out,
              const State<S, U>* saved) {
  return runSecondWith(
      f, t1, [&q](Frame<S, U>& fr, std::optional<B>& o) { return q.run(fr, o); }, out, saved, q.stable);
}
// `p >>= k` where the continuation k(frame, value, out) runs in place instead of building a
// parser: the same outcome and error as binding p to a parser that does what k does. When k's
// empty outcomes leave the state as it was (kStable), a pending error of p stays pending across it.
template <class S, class U, class A, class B, class K>
Tag bindRun(Frame<S, U>& f, const Node<S, U, A>& p, std::optional<B>& out, K&& k, bool kStable = false) {
  std::optional<State<S, U>> saved;
  if (!p.stable) saved = f.st;
  std::optional<A> x;
  const Tag t = p.run(f, x);
  if (!isOk(t)) return t;
  return runSecondWith(
      f, t, [&](Frame<S, U>& fr, std::optional<B>& o) { return k(fr, std::move(*x), o); }, out,
      saved ? &*saved : nullptr, kStable);
}
// `p >>= k` as one parser built now: the continuation k(frame, value, out) runs in place and
// reports a tag, so nothing is built while running.
template <class S, class U, class M, class B, class A, class K>
TesselT<S, U, M, B> bindWith(const TesselT<S, U, M, A>& p, K k) {
  return make<S, U, M, B>(
      [p = p.nodePtr(), k = std::move(k)](Frame<S, U>& f, std::optional<B>& out) { return bindRun(f, *p, out, k); },
      false, p.node().first);
}
// What `return x` and `unexpected msg` do, for continuations that run in place.
template <class S, class U, class B, class X>
Tag returnIn(Frame<S, U>& f, std::optional<B>& out, X&& x) {
  out.emplace(std::forward<X>(x));
  f.setHere();
  return Tag::EOk;
}
template <class S, class U>
Tag unexpectedIn(Frame<S, U>& f, std::u32string msg) {
  f.fail(MessageKind::UnExpect, std::move(msg));
  return Tag::EErr;
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Running

template <class S, class U, class M, class A>
Consumed<Reply<S, U, A>> runTesselT(const TesselT<S, U, M, A>& p, State<S, U> st) {
  detail::ErrPool pool;
  detail::Frame<S, U> f(std::move(st), &pool);
  std::optional<A> out;
  const detail::Tag t = p.node().run(f, out);
  const bool c = detail::isConsumed(t);
  if (detail::isOk(t))
    return {c, Reply<S, U, A>(std::in_place_index<0>, Ok<S, U, A>{std::move(*out), std::move(f.st), f.built()})};
  return {c, Reply<S, U, A>(std::in_place_index<1>, Error{f.built()})};
}

// The parser that runs k from the current state.
template <class S, class U, class M = Identity, class A, class K>
  requires std::invocable<K&, const State<S, U>&>
TesselT<S, U, M, A> mkPT(K k) {
  return detail::make<S, U, M, A>(
      [k = std::move(k)](detail::Frame<S, U>& f, std::optional<A>& out) -> detail::Tag {
        Consumed<Reply<S, U, A>> c = k(static_cast<const State<S, U>&>(f.st));
        if (auto* ok = std::get_if<0>(&c.reply)) {
          out.emplace(std::move(ok->value));
          f.st = std::move(ok->state);
          f.setErr(std::move(ok->error));
          return c.isConsumed ? detail::Tag::COk : detail::Tag::EOk;
        }
        f.setErr(std::move(std::get<1>(c.reply).error));
        return c.isConsumed ? detail::Tag::CErr : detail::Tag::EErr;
      },
      false);
}

// The parser's function of a state and four continuations, which all return R.
template <class S, class U, class M, class A, class COk, class CErr, class EOk, class EErr>
auto unParser(const TesselT<S, U, M, A>& p, State<S, U> st, COk cok, CErr cerr, EOk eok, EErr eerr) {
  Consumed<Reply<S, U, A>> c = runTesselT(p, std::move(st));
  if (auto* ok = std::get_if<0>(&c.reply)) {
    if (c.isConsumed) return cok(std::move(ok->value), std::move(ok->state), std::move(ok->error));
    return eok(std::move(ok->value), std::move(ok->state), std::move(ok->error));
  }
  if (c.isConsumed) return cerr(std::move(std::get<1>(c.reply).error));
  return eerr(std::move(std::get<1>(c.reply).error));
}

// A source name given as code points or as UTF-8.
struct SourceNameArg {
  SourceName value;
  SourceNameArg(SourceName s) : value(std::move(s)) {}
  SourceNameArg(const char32_t* s) : value(s) {}
  SourceNameArg(std::string_view utf8) : value(base::fromUtf8(utf8)) {}
  SourceNameArg(const char* utf8) : value(base::fromUtf8(utf8)) {}
  SourceNameArg(const std::string& utf8) : value(base::fromUtf8(utf8)) {}
};

template <class S, class U, class M, class A>
Either<ParseError, A> runPT(const TesselT<S, U, M, A>& p, U u, SourceNameArg name, std::type_identity_t<S> input) {
  Consumed<Reply<S, U, A>> c =
      runTesselT(p, State<S, U>{std::move(input), initialPos(std::move(name.value)), std::move(u)});
  if (auto* ok = std::get_if<0>(&c.reply)) return base::Right(std::move(ok->value));
  return base::Left(std::move(std::get<1>(c.reply).error));
}
template <class S, class U, class M, class A>
Either<ParseError, A> runParserT(const TesselT<S, U, M, A>& p, U u, SourceNameArg name,
                                 std::type_identity_t<S> input) {
  return runPT(p, std::move(u), std::move(name), std::move(input));
}
template <class S, class U, class A>
Either<ParseError, A> runP(const Tessel<S, U, A>& p, U u, SourceNameArg name, std::type_identity_t<S> input) {
  return runPT(p, std::move(u), std::move(name), std::move(input));
}
template <class S, class U, class A>
Either<ParseError, A> runParser(const Tessel<S, U, A>& p, U u, SourceNameArg name, std::type_identity_t<S> input) {
  return runPT(p, std::move(u), std::move(name), std::move(input));
}
template <class S, class A>
Either<ParseError, A> parse(const Tessel<S, Unit, A>& p, SourceNameArg name, std::type_identity_t<S> input) {
  return runPT(p, unit, std::move(name), std::move(input));
}

namespace detail {
template <class A>
void showValue(const A& x, std::string& out) {
  if constexpr (base::Showable<A>)
    base::showsPrec(0, x, out);
  else
    static_assert(base::Showable<A>, "parseTest needs a displayable result type");
}
}  // namespace detail

// Writes the result's text form, or "parse error at " and the error, and a line feed.
template <class S, class A>
void parseTest(const Tessel<S, Unit, A>& p, std::type_identity_t<S> input, std::ostream& os = std::cout) {
  auto r = parse(p, SourceName(), std::move(input));
  std::string out;
  if (r.isLeft()) {
    out = "parse error at ";
    showsPrec(0, r.left(), out);
  } else {
    detail::showValue(r.right(), out);
  }
  out.push_back('\n');
  os << out;
  os.flush();
}

// ---------------------------------------------------------------------------
// Primitive parsers

template <class S = std::u32string_view, class U = Unit, class M = Identity, class A>
TesselT<S, U, M, std::decay_t<A>> parserReturn(A&& x) {
  using V = std::decay_t<A>;
  return detail::make<S, U, M, V>(
      [x = V(std::forward<A>(x))](detail::Frame<S, U>& f, std::optional<V>& out) {
        out.emplace(x);
        f.setHere();
        return detail::Tag::EOk;
      },
      true);
}

template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> parserZero() {
  return detail::make<S, U, M, A>(
      [](detail::Frame<S, U>& f, std::optional<A>&) {
        f.setHere();
        return detail::Tag::EErr;
      },
      true);
}

template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> parserFail(std::u32string msg) {
  return detail::make<S, U, M, A>(
      [msg = Message(MessageKind::Message, std::move(msg))](detail::Frame<S, U>& f, std::optional<A>&) {
        f.fail(msg);
        return detail::Tag::EErr;
      },
      true);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> parserFail(std::string_view utf8) {
  return parserFail<S, U, M, A>(base::fromUtf8(utf8));
}

namespace detail {
// A parser that reads one character when test accepts it, giving value(c), and otherwise fails
// at once, empty, with `parts` as its messages (a message-less SysUnExpect standing for the
// character seen). Alternatives of such parsers fuse into one: a test per alternative instead
// of a call, a failure and a merge per alternative.
template <class S, class U, class A>
struct CharAltNode : Node<S, U, A> {
  CharAltNode() : Node<S, U, A>(true) {}
  virtual bool test(char32_t c) const = 0;
  virtual void value(char32_t c, std::optional<A>& out) const = 0;
  // The value on c (a character the node accepts) when it is a constant the node keeps, which
  // callers may use in place instead of a copy; null otherwise.
  virtual const A* constantFor(char32_t) const { return nullptr; }
  std::shared_ptr<const std::vector<Message>> parts;
  // test over the characters below 256, asked once when the node is built (a test that throws
  // there leaves the node to its test).
  std::bitset<256> table;
  bool tabled = false;
  // Whether value(c) is c itself, so that a map over the node may skip asking.
  bool charValue = false;
  // When set, constantFor(c) for every c below 256, read without a call.
  const A* const* constants = nullptr;

  [[gnu::always_inline]] bool accepts(char32_t c) const { return c < 256 && tabled ? table[c] : test(c); }
  // Called at the end of the most derived constructor, once test and parts work.
  void initFirst(bool mayHigh) {
    try {
      for (char32_t c = 0; c < 256; ++c) table.set(c, test(c));
    } catch (...) {
      return;
    }
    tabled = true;
    auto fi = std::make_shared<FirstInfo>();
    fi->may = table;
    fi->mayHigh = mayHigh;
    fi->parts = parts;
    this->first = std::move(fi);
  }
  bool mayHigh() const noexcept { return !this->first || this->first->mayHigh; }
};
template <class S, class U>
using CharNode = CharAltNode<S, U, char32_t>;

// The shared running of a one-character parser: which alternative accepts is `pick`'s answer.
template <class S, class U, class A, class Self>
struct CharRunNode : CharAltNode<S, U, A> {
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override {
    return run(static_cast<const Self&>(*this), f, out);
  }
  bool repeat(Frame<S, U>& f, List<A>* into, Tag& tag) const override {
    return repeat(static_cast<const Self&>(*this), f, into, tag);
  }
  static Tag run(const Self& self, Frame<S, U>& f, std::optional<A>& out) {
    char32_t c = 0;
    if (Stream<S>::peek(f.st.stateInput, c)) {
      if (const auto* a = self.pick(c)) {
        Stream<S>::advance(f.st.stateInput);
        f.st.statePos.advance(c);
        a->value(c, out);
        f.setHere();
        return Tag::COk;
      }
    }
    failAt(self, f, c);
    return Tag::EErr;
  }
  static bool repeat(const Self& self, Frame<S, U>& f, List<A>* into, Tag& tag) {
    char32_t c = 0;
    bool consumed = false;
    while (Stream<S>::peek(f.st.stateInput, c)) {
      const auto* a = self.pick(c);
      if (!a) break;
      Stream<S>::advance(f.st.stateInput);
      f.st.statePos.advance(c);
      consumed = true;
      if (into) {
        std::optional<A> x;
        a->value(c, x);
        into->push_back(std::move(*x));
      }
    }
    failAt(self, f, c);
    tag = consumed ? Tag::COk : Tag::EOk;
    return true;
  }
  static void failAt(const Self& self, Frame<S, U>& f, char32_t c) {
    const bool atEnd = !Stream<S>::peek(f.st.stateInput, c);
    f.setPending(self.parts, atEnd, c);
  }
};

template <class S, class U, class A>
struct FusedCharNode final : CharRunNode<S, U, A, FusedCharNode<S, U, A>> {
  using Alt = CharAltNode<S, U, A>;
  explicit FusedCharNode(std::vector<std::shared_ptr<const Alt>> as) {
    auto ps = std::make_shared<std::vector<Message>>();
    bool high = false;
    for (const auto& a : as) {
      // Nested alternations are flattened: the same tests in the same order.
      if (const auto* f = dynamic_cast<const FusedCharNode*>(a.get())) {
        alts.insert(alts.end(), f->alts.begin(), f->alts.end());
      } else {
        alts.push_back(a);
      }
      ps->insert(ps->end(), a->parts->begin(), a->parts->end());
      high = high || a->mayHigh();
    }
    this->parts = std::move(ps);
    // Which alternative takes each character below 256, by the same tests in the same order.
    bool all = alts.size() < 255;
    for (const auto& a : alts) all = all && a->tabled;
    if (all) {
      for (std::size_t c = 0; c < 256; ++c) {
        which[c] = 0;
        for (std::size_t i = 0; i < alts.size(); ++i)
          if (alts[i]->table.test(c)) {
            which[c] = static_cast<std::uint8_t>(i + 1);
            break;
          }
      }
      indexed = true;
      // Constants looked up once here, so that operators used in place cost one load.
      try {
        for (std::size_t c = 0; c < 256; ++c)
          konst[c] = which[c] ? alts[which[c] - 1]->constantFor(static_cast<char32_t>(c)) : nullptr;
        konstTabled = true;
        this->constants = konst;
      } catch (...) {
      }
    }
    this->initFirst(high);
  }
  [[gnu::always_inline]] const Alt* pick(char32_t c) const {
    if (c < 256 && indexed) {
      const std::uint8_t i = which[c];
      return i ? alts[i - 1].get() : nullptr;
    }
    for (const auto& a : alts)
      if (a->test(c)) return a.get();
    return nullptr;
  }
  bool test(char32_t c) const override { return pick(c) != nullptr; }
  const A* constantFor(char32_t c) const override {
    if (c < 256 && konstTabled) return konst[c];
    return pick(c)->constantFor(c);
  }
  void value(char32_t c, std::optional<A>& out) const override { pick(c)->value(c, out); }
  std::vector<std::shared_ptr<const Alt>> alts;
  std::uint8_t which[256];
  bool indexed = false;
  const A* konst[256];
  bool konstTabled = false;
  FusedCharNode(const FusedCharNode&) = delete;  // constants points into this node
  FusedCharNode& operator=(const FusedCharNode&) = delete;
};

// A one-character parser whose value goes through fn: still one character, so still fusable.
template <class S, class U, class B, class F>
struct MappedCharNode final : CharRunNode<S, U, B, MappedCharNode<S, U, B, F>> {
  MappedCharNode(std::shared_ptr<const CharNode<S, U>> inner, F fn) : inner(std::move(inner)), fn(std::move(fn)) {
    this->parts = this->inner->parts;
    this->initFirst(this->inner->mayHigh());
  }
  const MappedCharNode* pick(char32_t c) const { return inner->accepts(c) ? this : nullptr; }
  bool test(char32_t c) const override { return inner->accepts(c); }
  void value(char32_t c, std::optional<B>& out) const override {
    if (inner->charValue) {
      out.emplace(fn(char32_t(c)));
      return;
    }
    std::optional<char32_t> x;
    inner->value(c, x);
    out.emplace(fn(std::move(*x)));
  }
  std::shared_ptr<const CharNode<S, U>> inner;
  F fn;
};

// A one-character parser whose value is a constant: replaceWith over a one-character parser.
template <class S, class U, class B>
struct ConstCharNode final : CharRunNode<S, U, B, ConstCharNode<S, U, B>> {
  ConstCharNode(std::shared_ptr<const CharNode<S, U>> inner, B v) : inner(std::move(inner)), v(std::move(v)) {
    this->parts = this->inner->parts;
    this->initFirst(this->inner->mayHigh());
  }
  const ConstCharNode* pick(char32_t c) const { return inner->accepts(c) ? this : nullptr; }
  bool test(char32_t c) const override { return inner->accepts(c); }
  void value(char32_t, std::optional<B>& out) const override { out.emplace(v); }
  const B* constantFor(char32_t) const override { return &v; }
  std::shared_ptr<const CharNode<S, U>> inner;
  B v;
};

// The fused alternation of ps when every one of them reads one character, else nothing.
template <class S, class U, class M, class A>
std::optional<TesselT<S, U, M, A>> fuseChars(const std::vector<const TesselT<S, U, M, A>*>& ps) {
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    std::vector<std::shared_ptr<const CharAltNode<S, U, A>>> alts;
    for (const auto* p : ps) {
      auto c = std::dynamic_pointer_cast<const CharAltNode<S, U, A>>(p->nodePtr());
      if (!c) return std::nullopt;
      alts.push_back(std::move(c));
    }
    return TesselT<S, U, M, A>(std::make_shared<const FusedCharNode<S, U, A>>(std::move(alts)));
  } else {
    return std::nullopt;
  }
}
}  // namespace detail

namespace detail {
template <class S, class U, class A>
struct Many1CharsNode;
template <class S, class U, class B, class F>
struct MapCharsNode;
}  // namespace detail

template <class S, class U, class M, class A, class F>
auto tesselMap(F fn, const TesselT<S, U, M, A>& p) {
  using B = std::decay_t<std::invoke_result_t<F&, A&&>>;
  if constexpr (std::is_same_v<A, std::u32string> && std::is_same_v<TokenOf<S>, char32_t>) {
    // A map over a run of characters: the run is collected and handed on in one node.
    using Run = detail::Many1CharsNode<S, U, char32_t>;
    if (auto r = std::dynamic_pointer_cast<const Run>(p.nodePtr()))
      return TesselT<S, U, M, B>(std::make_shared<const detail::MapCharsNode<S, U, B, F>>(std::move(r), std::move(fn)));
  }
  if constexpr (std::is_same_v<A, char32_t> && std::is_same_v<TokenOf<S>, char32_t>) {
    if (auto c = std::dynamic_pointer_cast<const detail::CharNode<S, U>>(p.nodePtr()))
      return TesselT<S, U, M, B>(std::make_shared<const detail::MappedCharNode<S, U, B, F>>(std::move(c), std::move(fn)));
  }
  return detail::make<S, U, M, B>(
      [fn = std::move(fn), p = p.nodePtr()](detail::Frame<S, U>& f, std::optional<B>& out) {
        std::optional<A> x;
        const detail::Tag t = p->run(f, x);
        if (detail::isOk(t)) out.emplace(fn(std::move(*x)));
        return t;
      },
      p.node().stable, p.node().first);
}

template <class S, class U, class M, class A, class K>
auto parserBind(const TesselT<S, U, M, A>& p, K k) {
  using Q = std::invoke_result_t<K&, A&&>;
  static_assert(IsTessel<Q>::value, "the continuation of bind must return a parser");
  using B = typename Q::value_type;
  return detail::make<S, U, M, B>(
      [p = p.nodePtr(), k = std::move(k)](detail::Frame<S, U>& f, std::optional<B>& out) {
        std::optional<State<S, U>> saved;
        if (!p->stable) saved = f.st;
        std::optional<A> x;
        const detail::Tag t = p->run(f, x);
        if (!detail::isOk(t)) return t;
        const Q q = k(std::move(*x));
        const detail::Tag r = detail::runSecond(f, t, q.node(), out, saved ? &*saved : nullptr);
        f.flush();  // a pending error may belong to q, which goes now
        return r;
      },
      false, p.node().first);
}


namespace detail {
// What a list of alternatives does on each next character: which of them run, in order, and
// in between the static errors of those that cannot start there (one parts list for a run of
// consecutive ones), merged where the plain composition would merge their failures.
struct AltPlan {
  struct Step {
    std::int32_t alt;  // the alternative to run, or -1 for the static error of `parts`
    std::shared_ptr<const std::vector<Message>> parts;
  };
  using Steps = std::vector<Step>;

  explicit AltPlan(const std::vector<const FirstInfo*>& fs) {
    std::vector<std::vector<bool>> sigs;
    auto classOf = [&](auto mayOf) {
      std::vector<bool> sig(fs.size());
      for (std::size_t i = 0; i < fs.size(); ++i) sig[i] = !fs[i] || mayOf(*fs[i]);
      for (std::size_t k = 0; k < sigs.size(); ++k)
        if (sigs[k] == sig) return static_cast<std::uint16_t>(k);
      sigs.push_back(sig);
      plans.push_back(stepsFor(fs, sig));
      return static_cast<std::uint16_t>(sigs.size() - 1);
    };
    for (std::size_t c = 0; c < 256; ++c) cls[c] = classOf([c](const FirstInfo& x) { return x.may.test(c); });
    high = classOf([](const FirstInfo& x) { return x.mayHigh; });
    end = classOf([](const FirstInfo& x) { return x.mayEnd; });
    all = classOf([](const FirstInfo&) { return true; });
  }
  const Steps& forChar(bool atEnd, char32_t c) const noexcept {
    if (atEnd) return plans[end];
    return plans[c < 256 ? cls[c] : high];
  }
  static Steps stepsFor(const std::vector<const FirstInfo*>& fs, const std::vector<bool>& sig) {
    Steps out;
    std::shared_ptr<std::vector<Message>> run;
    for (std::size_t i = 0; i < fs.size(); ++i) {
      if (sig[i]) {
        run.reset();
        out.push_back({static_cast<std::int32_t>(i), nullptr});
        continue;
      }
      if (!run) {
        run = std::make_shared<std::vector<Message>>();
        out.push_back({-1, run});
      }
      run->insert(run->end(), fs[i]->parts->begin(), fs[i]->parts->end());
    }
    return out;
  }

  std::vector<Steps> plans;
  std::uint16_t cls[256];
  std::uint16_t high = 0, end = 0, all = 0;
};
}  // namespace detail

namespace detail {
// Which sides of a choice of two are known to fail at once on each next character, read with one
// load: bit 1 the left, bit 2 the right.
struct PlusPlan {
  static constexpr std::uint8_t kLeft = 1, kRight = 2, kBoth = 3;
  PlusPlan(const FirstInfo* l, const FirstInfo* r) {
    auto bits = [&](auto excl) {
      return static_cast<std::uint8_t>((l && excl(*l) ? kLeft : 0) | (r && excl(*r) ? kRight : 0));
    };
    for (std::size_t c = 0; c < 256; ++c) cls[c] = bits([c](const FirstInfo& x) { return !x.may.test(c); });
    high = bits([](const FirstInfo& x) { return !x.mayHigh; });
    end = bits([](const FirstInfo& x) { return !x.mayEnd; });
    known = l || r;
  }
  [[gnu::always_inline]] std::uint8_t at(bool atEnd, char32_t c) const noexcept {
    if (atEnd) return end;
    return c < 256 ? cls[c] : high;
  }
  std::uint8_t cls[256];
  std::uint8_t high, end;
  bool known;
};

// m, else n: each side known to fail at once on the next character is not run, its static
// error standing in for its failure.
template <class S, class U, class A>
struct PlusNode final : Node<S, U, A> {
  using NodeP = std::shared_ptr<const Node<S, U, A>>;
  PlusNode(NodeP m, NodeP n, std::shared_ptr<const FirstInfo> both)
      : Node<S, U, A>(m->stable && n->stable, std::move(both)),
        m(std::move(m)),
        n(std::move(n)),
        fm(this->m->first),
        fn(this->n->first),
        plan(fm.get(), fn.get()) {}

  // The common case, m run, keeps little across its call: what else is needed is read again
  // from the state, which m's empty failure leaves as it was.
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override {
    bool atEnd = false;
    char32_t c = 0;
    std::uint8_t skip = 0;
    if (plan.known && peekChar(f.st.stateInput, atEnd, c)) skip = plan.at(atEnd, c);
    if (skip & PlusPlan::kLeft) return skipLeft(f, out, skip, atEnd, c);
    const Tag t = m->run(f, out);
    if (t != Tag::EErr) return t;
    return leftFailed(f, out);
  }
  [[gnu::noinline]] Tag skipLeft(Frame<S, U>& f, std::optional<A>& out, std::uint8_t skip, bool atEnd,
                                 char32_t c) const {
    if (skip == PlusPlan::kBoth) {
      f.setPending(this->first->parts, atEnd, c);
      return Tag::EErr;
    }
    if (n->stable) {
      // m's static error stays a description until n is done.
      PendingErr p1;
      p1.set(fm->parts, atEnd, c);
      f.setHere();
      const Tag t2 = n->run(f, out);
      if (!isConsumed(t2)) mergeFrontPending(f, p1);
      return t2;
    }
    f.setPending(fm->parts, atEnd, c);
    return runRight(f, out);
  }
  // The frame holds m's empty failure, at the position the whole started at.
  [[gnu::noinline]] Tag leftFailed(Frame<S, U>& f, std::optional<A>& out) const {
    bool atEnd = false;
    char32_t c = 0;
    if (plan.known && peekChar(f.st.stateInput, atEnd, c) && (plan.at(atEnd, c) & PlusPlan::kRight)) {
      const Err e1 = f.takeErr();
      f.setPending(fn->parts, atEnd, c);
      f.mergeFront(e1);
      return Tag::EErr;
    }
    return runRight(f, out);
  }
  Tag runRight(Frame<S, U>& f, std::optional<A>& out) const {
    Err e1;
    PendingErr p1;
    if (f.pending() && n->stable)
      p1 = f.takePending();
    else
      e1 = f.takeErr();
    f.setHere();
    const Tag t2 = n->run(f, out);
    if (isConsumed(t2)) return t2;
    if (p1)
      mergeFrontPending(f, p1);
    else
      f.mergeFront(e1);
    return t2;
  }

  NodeP m, n;
  std::shared_ptr<const FirstInfo> fm, fn;
  PlusPlan plan;
};
}  // namespace detail

template <class S, class U, class M, class A>
TesselT<S, U, M, A> parserPlus(const TesselT<S, U, M, A>& m, const TesselT<S, U, M, A>& n) {
  if (auto fused = detail::fuseChars<S, U, M, A>({&m, &n})) return *fused;
  const auto& fm = m.node().first;
  const auto& fn = n.node().first;
  auto both = fm && fn ? detail::unionFirst({fm.get(), fn.get()}) : nullptr;
  return TesselT<S, U, M, A>(
      std::make_shared<const detail::PlusNode<S, U, A>>(m.nodePtr(), n.nodePtr(), std::move(both)));
}

// The standard interfaces under their operator names.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> alt(const TesselT<S, U, M, A>& m, const TesselT<S, U, M, A>& n) {
  return parserPlus(m, n);
}
template <class S, class U, class M, class A>
TesselT<S, U, M, A> operator|(const TesselT<S, U, M, A>& m, const TesselT<S, U, M, A>& n) {
  return parserPlus(m, n);
}
template <class S, class U, class M, class A>
TesselT<S, U, M, A> mplus(const TesselT<S, U, M, A>& m, const TesselT<S, U, M, A>& n) {
  return parserPlus(m, n);
}
template <class S, class U, class M, class A, class F>
auto fmap(F fn, const TesselT<S, U, M, A>& p) {
  return tesselMap(std::move(fn), p);
}
template <class S, class U, class M, class A, class V>
auto replaceWith(V v, const TesselT<S, U, M, A>& p) {
  if constexpr (std::is_same_v<A, List<TokenOf<S>>>) {
    // A fixed string's value is dropped here: it is never made.
    if (auto tm = std::dynamic_pointer_cast<const detail::TokensMatch<S, U>>(p.nodePtr())) {
      using B = std::decay_t<V>;
      return detail::make<S, U, M, B>(
          [v = B(std::move(v)), tm = std::move(tm)](detail::Frame<S, U>& f, std::optional<B>& out) {
            const detail::Tag t = tm->match(f);
            if (detail::isOk(t)) out.emplace(v);
            return t;
          },
          p.node().stable, p.node().first);
    }
  }
  if constexpr (std::is_same_v<A, char32_t> && std::is_same_v<TokenOf<S>, char32_t>) {
    if (auto c = std::dynamic_pointer_cast<const detail::CharNode<S, U>>(p.nodePtr())) {
      using B = std::decay_t<V>;
      return TesselT<S, U, M, B>(std::make_shared<const detail::ConstCharNode<S, U, B>>(std::move(c), B(std::move(v))));
    }
  }
  return tesselMap([v = std::move(v)](A&&) { return v; }, p);
}
// Takes its parser by forwarding reference so that it is preferred over std::bind found by
// argument-dependent lookup.
template <TesselParser P, class K>
auto bind(P&& p, K k) {
  return parserBind(static_cast<const std::remove_cvref_t<P>&>(p), std::move(k));
}

namespace detail {
// The errors of a run of sequenced steps, folded forwards: only the steps since the last one
// that consumed contribute, as the sequencing rules merge them.
struct SeqAcc {
  bool consumed = false;
  Err acc;
  // Instead of acc, a one-character failure at the frame's position, not yet built. It stays
  // right while the position does: callers settle it before a step that may move the position
  // without consuming (a step that consumes drops it).
  PendingErr pend;

  template <class S, class U>
  [[gnu::always_inline]] void settle(Frame<S, U>& f) {
    if (pend) {
      acc = f.build(pend);
      pend.n = 0;
    }
  }
  // Before running node n.
  template <class S, class U, class A>
  void before(Frame<S, U>& f, const Node<S, U, A>& n) {
    if (!n.stable) settle(f);
  }
  void drop() noexcept {
    acc.reset();
    pend.n = 0;
  }
  // An ok step: its error counts only when it has messages.
  template <class S, class U>
  void okStep(Frame<S, U>& f, Tag t) {
    if (isConsumed(t)) {
      consumed = true;
      drop();
    }
    if (!f.hasMsgs()) return;
    if (!acc && f.pending()) {
      if (!pend) {
        pend.assign(f.pend);
        return;
      }
      if (pend.append(f.pend)) return;
    }
    settle(f);
    f.flush();
    acc = acc ? f.merge(acc, f.err) : f.err;
  }
  // okStep for a step that consumed, in place: the errors before it no longer count.
  template <class S, class U>
  [[gnu::always_inline]] void okConsumed(Frame<S, U>& f) {
    consumed = true;
    acc.reset();
    pend.n = 0;
    if (f.here) return;
    if (f.pend.n) {
      pend.assign(f.pend);
      return;
    }
    if (f.err.hasMessages()) acc = f.err;
  }
  // The empty failure of a left alternative: merged in full.
  template <class S, class U>
  void altFail(Frame<S, U>& f, Err e) {
    settle(f);
    f.accumulate(acc, std::move(e));
  }
  // The frame's error becomes the merge of the accumulated one and its own.
  template <class S, class U>
  [[gnu::always_inline]] void mergeInto(Frame<S, U>& f) {
    if (pend)
      mergeFrontPending(f, pend);
    else if (acc)
      f.mergeFront(acc);
  }

  // The whole ends in the failure of a step (tag t, error in the frame).
  template <class S, class U>
  Tag fail(Frame<S, U>& f, Tag t) {
    if (isConsumed(t)) return Tag::CErr;
    mergeInto(f);
    if (consumed) {
      f.materialize();
      return Tag::CErr;
    }
    return Tag::EErr;
  }
  // The whole ends in an ok step (tag t, error in the frame).
  template <class S, class U>
  Tag succeed(Frame<S, U>& f, Tag t) {
    if (isConsumed(t)) return Tag::COk;
    mergeInto(f);
    return consumed ? Tag::COk : Tag::EOk;
  }
};

// One step of a flattened sequence whose value is dropped. A one-character parser whose value
// is the character and a skipped run of characters run in place; any other step through its
// node.
template <class S, class U>
struct SeqStep {
  enum class Kind : std::uint8_t { Node, Char, Skip };
  Kind kind = Kind::Node;
  bool stable = false;
  const void* node = nullptr;
  Tag (*runDropped)(const void*, Frame<S, U>&) = nullptr;
  const CharNode<S, U>* ch = nullptr;
  const SkipChars<S, U>* skip = nullptr;
  std::shared_ptr<const void> owner;
};

template <class S, class U, class A>
Tag runDropped(const void* n, Frame<S, U>& f) {
  std::optional<A> x;
  return static_cast<const Node<S, U, A>*>(n)->run(f, x);
}

template <class S, class U>
[[gnu::always_inline]] inline Tag runStep(const SeqStep<S, U>& s, Frame<S, U>& f) {
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    if (s.kind == SeqStep<S, U>::Kind::Char) {
      char32_t c = 0;
      if (Stream<S>::peek(f.st.stateInput, c) && s.ch->accepts(c)) {
        Stream<S>::advance(f.st.stateInput);
        f.st.statePos.advance(c);
        f.setHere();
        return Tag::COk;
      }
      const bool atEnd = !Stream<S>::peek(f.st.stateInput, c);
      f.setPending(s.ch->parts, atEnd, c);
      return Tag::EErr;
    }
    if (s.kind == SeqStep<S, U>::Kind::Skip) return s.skip->skip(f);
  }
  f.setHere();
  return s.runDropped(s.node, f);
}

// The steps of a flattened sequence, all but one of them with their values dropped.
template <class S, class U>
struct SeqSteps {
  virtual ~SeqSteps() = default;
  std::vector<SeqStep<S, U>> steps;
};

template <class S, class U, class A>
SeqStep<S, U> stepOf(const std::shared_ptr<const Node<S, U, A>>& n) {
  SeqStep<S, U> s;
  s.stable = n->stable;
  s.node = n.get();
  s.runDropped = &runDropped<S, U, A>;
  s.owner = n;
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    if constexpr (std::is_same_v<A, char32_t>) {
      if (const auto* c = dynamic_cast<const CharNode<S, U>*>(n.get()); c && c->charValue) {
        s.kind = SeqStep<S, U>::Kind::Char;
        s.ch = c;
      }
    }
    if constexpr (std::is_same_v<A, Unit>) {
      if (const auto* k = dynamic_cast<const SkipChars<S, U>*>(n.get())) {
        s.kind = SeqStep<S, U>::Kind::Skip;
        s.skip = k;
      }
    }
  }
  return s;
}

template <class S, class U, class A>
void appendSteps(std::vector<SeqStep<S, U>>& out, const std::shared_ptr<const Node<S, U, A>>& n) {
  if (const auto* q = dynamic_cast<const SeqSteps<S, U>*>(n.get()))
    out.insert(out.end(), q->steps.begin(), q->steps.end());
  else
    out.push_back(stepOf(n));
}
template <class S, class U, class A>
std::size_t stepCount(const std::shared_ptr<const Node<S, U, A>>& n) {
  if (const auto* q = dynamic_cast<const SeqSteps<S, U>*>(n.get())) return q->steps.size();
  return 1;
}

// Steps run in sequence as nested binary sequences run them, in one loop: one step's value is
// the result; with normEnd a message-less error of a success becomes the one at the final
// position, as a final return does. The error merging is the sequencing rules' (SeqAcc).
template <class S, class U, class B>
struct SeqNode final : Node<S, U, B>, SeqSteps<S, U> {
  SeqNode(bool stable, std::shared_ptr<const FirstInfo> first) : Node<S, U, B>(stable, std::move(first)) {}
  Tag run(Frame<S, U>& f, std::optional<B>& out) const override {
    std::optional<State<S, U>> saved;
    SeqAcc sa;
    std::optional<B> held;
    const auto& steps = this->steps;
    const std::size_t last = steps.size() - 1;
    for (std::size_t i = 0;; ++i) {
      const SeqStep<S, U>& s = steps[i];
      if (!s.stable) {
        sa.settle(f);
        // A later empty failure restores the state this step may move without consuming.
        if (!sa.consumed && !saved && i != last) saved.emplace(f.st);
      }
      Tag t;
      if (i == kept) {
        f.setHere();
        t = keptNode->run(f, i == last ? out : held);
      } else {
        t = runStep(s, f);
      }
      if (!isOk(t)) {
        const Tag r = sa.fail(f, t);
        if (r == Tag::EErr && saved) {
          f.materialize();
          f.st = std::move(*saved);
        }
        return r;
      }
      if (i == last) {
        const Tag r = sa.succeed(f, t);
        if (normEnd && !f.hasMsgs()) f.setHere();
        if (kept != last) out.emplace(std::move(*held));
        return r;
      }
      if (t == Tag::COk)
        sa.okConsumed(f);
      else
        sa.okStep(f, t);
    }
  }
  std::size_t kept = 0;
  std::shared_ptr<const Node<S, U, B>> keptNode;
  bool normEnd = false;
};

// Longer sequences nest: flattening copies the steps, which a long chain built one link at a
// time would do for every link.
inline constexpr std::size_t kMaxSeqSteps = 16;

// p1 then p2 as one node, the value p1's (keepFirst) or p2's; null when too long.
template <bool KeepFirst, class S, class U, class A, class B>
auto makeSeq(const std::shared_ptr<const Node<S, U, A>>& p1, const std::shared_ptr<const Node<S, U, B>>& p2)
    -> std::shared_ptr<const Node<S, U, std::conditional_t<KeepFirst, A, B>>> {
  using V = std::conditional_t<KeepFirst, A, B>;
  const std::size_t n1 = stepCount(p1);
  if (n1 + stepCount(p2) > kMaxSeqSteps) return nullptr;
  auto seq = std::make_shared<SeqNode<S, U, V>>(p1->stable && p2->stable, p1->first);
  appendSteps(seq->steps, p1);
  appendSteps(seq->steps, p2);
  // Steps that all run through their nodes cost a call more each than nesting does.
  bool inPlace = false;
  for (const auto& s : seq->steps) inPlace = inPlace || s.kind != SeqStep<S, U>::Kind::Node;
  if (!inPlace) return nullptr;
  const auto keep = [&](const std::shared_ptr<const Node<S, U, V>>& p, std::size_t offset) {
    if (const auto* q = dynamic_cast<const SeqNode<S, U, V>*>(p.get())) {
      seq->kept = offset + q->kept;
      seq->keptNode = q->keptNode;
      seq->normEnd = q->normEnd;
    } else {
      seq->kept = offset;
      seq->keptNode = p;
    }
  };
  if constexpr (KeepFirst) {
    keep(p1, 0);
    seq->normEnd = true;
  } else {
    keep(p2, n1);
  }
  return seq;
}
}  // namespace detail

// p1 then p2 (`*>` and `>>`): one bind with a constant continuation.
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, B> apRight(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  if (auto seq = detail::makeSeq<false>(p1.nodePtr(), p2.nodePtr())) return TesselT<S, U, M, B>(std::move(seq));
  return detail::make<S, U, M, B>(
      [p1 = p1.nodePtr(), p2 = p2.nodePtr()](detail::Frame<S, U>& f, std::optional<B>& out) {
        std::optional<State<S, U>> saved;
        if (!p1->stable) saved = f.st;
        std::optional<A> x;
        const detail::Tag t = p1->run(f, x);
        if (!detail::isOk(t)) return t;
        return detail::runSecond(f, t, *p2, out, saved ? &*saved : nullptr);
      },
      p1.node().stable && p2.node().stable, p1.node().first);
}
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, B> then(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  return apRight(p1, p2);
}

namespace detail {
// p1 then p2, then a final return of combine(x, y): the `<*>` family. The final return turns a
// message-less travelling error into the one at the final position.
template <class S, class U, class M, class A, class B, class C, class F>
TesselT<S, U, M, C> seqWith(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2, F combine) {
  return make<S, U, M, C>(
      [p1 = p1.nodePtr(), p2 = p2.nodePtr(), combine = std::move(combine)](Frame<S, U>& f, std::optional<C>& out) {
        std::optional<State<S, U>> saved;
        if (!p1->stable) saved = f.st;
        std::optional<A> x;
        const Tag t = p1->run(f, x);
        if (!isOk(t)) return t;
        std::optional<B> y;
        const Tag t2 = runSecond(f, t, *p2, y, saved ? &*saved : nullptr);
        if (isOk(t2)) {
          if (!f.hasMsgs()) f.setHere();
          out.emplace(combine(std::move(*x), std::move(*y)));
        }
        return t2;
      },
      p1.node().stable && p2.node().stable, p1.node().first);
}
}  // namespace detail

template <class S, class U, class M, class F, class A>
auto ap(const TesselT<S, U, M, F>& pf, const TesselT<S, U, M, A>& px) {
  using B = std::decay_t<std::invoke_result_t<F&, A&&>>;
  return detail::seqWith<S, U, M, F, A, B>(pf, px, [](F&& fn, A&& a) { return fn(std::move(a)); });
}
template <class S, class U, class M, class A, class B, class F>
auto liftA2(F fn, const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  using C = std::decay_t<std::invoke_result_t<F&, A&&, B&&>>;
  return detail::seqWith<S, U, M, A, B, C>(p1, p2, [fn = std::move(fn)](A&& a, B&& b) {
    return fn(std::move(a), std::move(b));
  });
}
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, A> apLeft(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  if constexpr (std::is_same_v<B, Unit>) {
    // p1 followed by skipped characters (a lexeme): the skip runs in place. It never fails and
    // always leaves an error with messages, so what remains of the sequencing rules is p1's
    // error merged in front when the skip takes nothing. A p1 that a flat sequence would run
    // in place, or that is one already, goes there instead.
    auto sk = std::dynamic_pointer_cast<const detail::SkipChars<S, U>>(p2.nodePtr());
    if (sk && detail::stepCount(p1.nodePtr()) == 1 &&
        detail::stepOf(p1.nodePtr()).kind == detail::SeqStep<S, U>::Kind::Node) {
      return detail::make<S, U, M, A>(
          [p1 = p1.nodePtr(), sk = std::move(sk)](detail::Frame<S, U>& f, std::optional<A>& out) {
            using detail::Tag;
            const Tag t1 = p1->run(f, out);
            if (!detail::isOk(t1)) return t1;
            const bool e1msgs = f.hasMsgs();
            detail::Err e1;
            detail::PendingErr pe1;
            if (e1msgs) {
              if (f.pending())
                pe1 = f.takePending();
              else
                e1 = f.takeErr();
            }
            f.setHere();
            const Tag t2 = sk->skip(f);
            if (detail::isConsumed(t2)) return t2;
            if (pe1)
              detail::mergeFrontPending(f, pe1);
            else if (e1msgs)
              f.mergeFront(e1);
            return t1;
          },
          p1.node().stable, p1.node().first);
    }
  }
  if (auto seq = detail::makeSeq<true>(p1.nodePtr(), p2.nodePtr())) return TesselT<S, U, M, A>(std::move(seq));
  return detail::seqWith<S, U, M, A, B, A>(p1, p2, [](A&& a, B&&) { return std::move(a); });
}

template <class S = std::u32string_view, class U = Unit, class M = Identity, class A>
auto pure(A&& x) {
  return parserReturn<S, U, M>(std::forward<A>(x));
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> fail(std::u32string msg) {
  return parserFail<S, U, M, A>(std::move(msg));
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> fail(std::string_view utf8) {
  return parserFail<S, U, M, A>(utf8);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> empty() {
  return parserZero<S, U, M, A>();
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> mzero() {
  return parserZero<S, U, M, A>();
}

// Runs an effect of the underlying computation in place and succeeds with its result.
template <class S, class U, class M, class F>
auto lift(F act) {
  using A = std::decay_t<std::invoke_result_t<F&>>;
  return detail::make<S, U, M, A>(
      [act = std::move(act)](detail::Frame<S, U>& f, std::optional<A>& out) {
        out.emplace(act());
        f.setHere();
        return detail::Tag::EOk;
      },
      true);
}
template <class S, class U, class M, class F>
auto liftIO(F act) {
  return lift<S, U, M>(std::move(act));
}

// ---------------------------------------------------------------------------
// Labels, backtracking, look-ahead

ParseError setExpectErrors(const ParseError& e, const std::vector<std::u32string>& ls);

// The Expect messages that setExpectErrors puts in front, in their order, built once.
std::vector<Message> expectMessages(const std::vector<std::u32string>& ls);

template <class S, class U, class M, class A>
TesselT<S, U, M, A> labels(const TesselT<S, U, M, A>& p, std::vector<std::u32string> ls) {
  auto ms = std::make_shared<const std::vector<Message>>(expectMessages(ls));
  auto first = detail::labelledFirst(p.node().first, *ms);
  return detail::make<S, U, M, A>(
      [p = p.nodePtr(), ms = std::move(ms)](detail::Frame<S, U>& f, std::optional<A>& out) {
        const detail::Tag t = p->run(f, out);
        if (t == detail::Tag::EOk) {
          if (f.errHasMessages()) f.err = f.pool->label(f.err, ms);
        } else if (t == detail::Tag::EErr) {
          f.setErr(f.pool->label(f.takeErr(), ms));
        }
        return t;
      },
      p.node().stable, std::move(first));
}
template <class S, class U, class M, class A>
TesselT<S, U, M, A> label(const TesselT<S, U, M, A>& p, std::u32string l) {
  std::vector<std::u32string> ls;
  ls.push_back(std::move(l));
  return labels(p, std::move(ls));
}
template <class S, class U, class M, class A>
TesselT<S, U, M, A> label(const TesselT<S, U, M, A>& p, std::string_view utf8) {
  return label(p, base::fromUtf8(utf8));
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> try_(const TesselT<S, U, M, A>& p) {
  return detail::make<S, U, M, A>(
      [p = p.nodePtr()](detail::Frame<S, U>& f, std::optional<A>& out) {
        State<S, U> saved = f.st;
        const detail::Tag t = p->run(f, out);
        if (t != detail::Tag::CErr) return t;
        f.st = std::move(saved);
        return detail::Tag::EErr;
      },
      p.node().stable, p.node().first);
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> lookAhead(const TesselT<S, U, M, A>& p) {
  return detail::make<S, U, M, A>(
      [p = p.nodePtr()](detail::Frame<S, U>& f, std::optional<A>& out) {
        State<S, U> saved = f.st;
        const detail::Tag t = p->run(f, out);
        if (!detail::isOk(t)) return t;
        f.st = std::move(saved);
        f.setHere();
        return detail::Tag::EOk;
      },
      true, p.node().first);
}

template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> unexpected(std::u32string msg) {
  return detail::make<S, U, M, A>(
      [msg = Message(MessageKind::UnExpect, std::move(msg))](detail::Frame<S, U>& f, std::optional<A>&) {
        f.fail(msg);
        return detail::Tag::EErr;
      },
      true);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> unexpected(std::string_view utf8) {
  return unexpected<S, U, M, A>(base::fromUtf8(utf8));
}

// ---------------------------------------------------------------------------
// Parser-state access; none of these consumes input.

namespace detail {
template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> stateOp(F fn, bool stable) {
  return make<S, U, M, A>(
      [fn = std::move(fn)](Frame<S, U>& f, std::optional<A>& out) {
        fn(f, out);
        return Tag::EOk;
      },
      stable);
}
}  // namespace detail

template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, SourcePos> getPosition() {
  return detail::stateOp<S, U, M, SourcePos>([](auto& f, auto& out) { out.emplace(f.st.statePos), f.setHere(); },
                                            true);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, S> getInput() {
  return detail::stateOp<S, U, M, S>([](auto& f, auto& out) { out.emplace(f.st.stateInput), f.setHere(); }, true);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, U> getState() {
  return detail::stateOp<S, U, M, U>([](auto& f, auto& out) { out.emplace(f.st.stateUser), f.setHere(); }, true);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, State<S, U>> getParserState() {
  return detail::stateOp<S, U, M, State<S, U>>([](auto& f, auto& out) { out.emplace(f.st), f.setHere(); }, true);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> setPosition(SourcePos pos) {
  return detail::stateOp<S, U, M, Unit>(
      [pos = std::move(pos)](auto& f, auto& out) {
        f.st.statePos = pos;
        f.setHere();
        out.emplace(unit);
      },
      false);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> setInput(std::type_identity_t<S> input) {
  return detail::stateOp<S, U, M, Unit>(
      [input = std::move(input)](auto& f, auto& out) {
        f.st.stateInput = input;
        f.setHere();
        out.emplace(unit);
      },
      false);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> putState(std::type_identity_t<U> u) {
  return detail::stateOp<S, U, M, Unit>(
      [u = std::move(u)](auto& f, auto& out) {
        f.st.stateUser = u;
        f.setHere();
        out.emplace(unit);
      },
      false);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> setState(std::type_identity_t<U> u) {
  return putState<S, U, M>(std::move(u));
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class F>
TesselT<S, U, M, Unit> modifyState(F fn) {
  return detail::stateOp<S, U, M, Unit>(
      [fn = std::move(fn)](auto& f, auto& out) {
        f.st.stateUser = fn(std::move(f.st.stateUser));
        f.setHere();
        out.emplace(unit);
      },
      false);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class F>
TesselT<S, U, M, Unit> updateState(F fn) {
  return modifyState<S, U, M>(std::move(fn));
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, State<S, U>> setParserState(State<S, U> st) {
  return detail::stateOp<S, U, M, State<S, U>>(
      [st = std::move(st)](auto& f, auto& out) {
        f.st = st;
        f.setHere();
        out.emplace(st);
      },
      false);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class F>
TesselT<S, U, M, State<S, U>> updateParserState(F fn) {
  return detail::stateOp<S, U, M, State<S, U>>(
      [fn = std::move(fn)](auto& f, auto& out) {
        f.st = fn(std::move(f.st));
        f.setHere();
        out.emplace(f.st);
      },
      false);
}

// ---------------------------------------------------------------------------
// Token primitives

namespace detail {
struct NoUpdate {
  template <class... X>
  Unit operator()(X&&...) const {
    return unit;
  }
};
}  // namespace detail

// printer: token -> text; posFn: (pos, token, rest) -> pos; update: (pos, token, rest, user) -> user;
// test: token -> optional result.
template <class S, class U, class M = Identity, class Printer, class PosFn, class Update, class Test>
auto tokenPrimEx(Printer printer, PosFn posFn, std::optional<Update> update, Test test) {
  using T = TokenOf<S>;
  using A = typename std::invoke_result_t<Test&, const T&>::value_type;
  return detail::make<S, U, M, A>(
      [printer = std::move(printer), posFn = std::move(posFn), update = std::move(update),
       test = std::move(test)](detail::Frame<S, U>& f, std::optional<A>& out) {
        T c{};
        if (!Stream<S>::peek(f.st.stateInput, c)) {
          f.fail(Message());
          return detail::Tag::EErr;
        }
        auto r = test(c);
        if (!r) {
          f.fail(MessageKind::SysUnExpect, printer(c));
          return detail::Tag::EErr;
        }
        Stream<S>::advance(f.st.stateInput);
        SourcePos np = posFn(f.st.statePos, c, f.st.stateInput);
        if constexpr (!std::is_same_v<Update, detail::NoUpdate>) {
          if (update) f.st.stateUser = (*update)(f.st.statePos, c, f.st.stateInput, std::move(f.st.stateUser));
        }
        f.st.statePos = std::move(np);
        out.emplace(std::move(*r));
        f.setHere();
        return detail::Tag::COk;
      },
      true);
}

template <class S, class U, class M = Identity, class Printer, class PosFn, class Test>
auto tokenPrim(Printer printer, PosFn posFn, Test test) {
  return tokenPrimEx<S, U, M>(std::move(printer), std::move(posFn), std::optional<detail::NoUpdate>(),
                              std::move(test));
}

// tokPos gives a token's own position; the state after a token is at the next token's position.
template <class S, class U, class Printer, class TokPos, class Test>
auto token(Printer printer, TokPos tokPos, Test test) {
  using T = TokenOf<S>;
  return tokenPrim<S, U, Identity>(
      std::move(printer),
      [tokPos = std::move(tokPos)](const SourcePos&, const T& c, const S& rest) {
        T c2{};
        if (Stream<S>::peek(rest, c2)) return SourcePos(tokPos(c2));
        return SourcePos(tokPos(c));
      },
      std::move(test));
}

namespace detail {
// Whether a token list printer shows one character as the quoted display an unexpected
// character gets anyway, so a failure can name the character and leave the text for later.
template <class F>
inline constexpr bool showsQuotedChars = false;

template <class S, class U, class ShowList, class PosFn>
struct TokensNode final : Node<S, U, List<TokenOf<S>>>, TokensMatch<S, U> {
  using T = TokenOf<S>;
  using L = List<T>;
  TokensNode(ShowList showList, PosFn posFn, L tts, bool consumeOnFail, Message expect,
             std::shared_ptr<const FirstInfo> info)
      : Node<S, U, L>(true, info),
        showList(std::move(showList)),
        posFn(std::move(posFn)),
        tts(std::move(tts)),
        consumeOnFail(consumeOnFail),
        expect(std::move(expect)),
        info(std::move(info)) {}

  Tag run(Frame<S, U>& f, std::optional<L>& out) const override {
    const Tag t = match(f);
    if (isOk(t)) out.emplace(tts);
    return t;
  }
  Tag match(Frame<S, U>& f) const override {
    if (tts.empty()) {
      f.setHere();
      return Tag::EOk;
    }
    S in = f.st.stateInput;
    bool first = true;
    for (const T& want : tts) {
      T c{};
      if (!Stream<S>::peek(in, c)) return failWith(f, !first, std::nullopt);
      if (!(want == c)) return failWith(f, !first, c);
      Stream<S>::advance(in);
      first = false;
    }
    f.st.stateInput = std::move(in);
    f.st.statePos = posFn(f.st.statePos, tts);
    f.setHere();
    return Tag::COk;
  }
  Tag failWith(Frame<S, U>& f, bool later, std::optional<T> x) const {
    if constexpr (showsQuotedChars<ShowList>) {
      if constexpr (std::is_same_v<T, char32_t>) {
        if (!later && info) {
          f.setPending(info->parts, !x, x ? *x : T{});
          return Tag::EErr;
        }
      }
      f.setErr(f.pool->leafChar(f.st.statePos, &expect, !x, x ? *x : T{}));
    } else {
      std::u32string un;
      if (x) {
        L one;
        one.push_back(*x);
        un = showList(one);
      }
      f.setErr(f.pool->leaf(f.st.statePos, expect, SysUnExpect(std::move(un))));
    }
    return later && consumeOnFail ? Tag::CErr : Tag::EErr;
  }

  ShowList showList;
  PosFn posFn;
  L tts;
  bool consumeOnFail;
  Message expect;
  std::shared_ptr<const FirstInfo> info;
};

template <class S, class U, class M, class ShowList, class PosFn>
TesselT<S, U, M, List<TokenOf<S>>> tokensImpl(ShowList showList, PosFn posFn, List<TokenOf<S>> tts,
                                              bool consumeOnFail) {
  using T = TokenOf<S>;
  Message expect = Expect(showList(tts));
  // A failure on the first token names it as a one-character failure does.
  std::shared_ptr<const FirstInfo> info;
  if constexpr (std::is_same_v<T, char32_t> && showsQuotedChars<ShowList>) {
    if (!tts.empty()) {
      auto fi = std::make_shared<FirstInfo>();
      fi->mayHigh = tts.front() >= 256;
      if (tts.front() < 256) fi->may.set(tts.front());
      fi->parts = std::make_shared<const std::vector<Message>>(std::vector<Message>{expect, Message()});
      info = std::move(fi);
    }
  }
  return TesselT<S, U, M, List<T>>(std::make_shared<const TokensNode<S, U, ShowList, PosFn>>(
      std::move(showList), std::move(posFn), std::move(tts), consumeOnFail, std::move(expect), std::move(info)));
}
}  // namespace detail

// Matches the tokens of tts in order; a failure after the first token counts as consumed.
template <class S, class U, class M = Identity, class ShowList, class PosFn>
auto tokens(ShowList showList, PosFn posFn, List<TokenOf<S>> tts) {
  return detail::tokensImpl<S, U, M>(std::move(showList), std::move(posFn), std::move(tts), true);
}
// As tokens, but every failure is an empty failure.
template <class S, class U, class M = Identity, class ShowList, class PosFn>
auto tokensPrime(ShowList showList, PosFn posFn, List<TokenOf<S>> tts) {
  return detail::tokensImpl<S, U, M>(std::move(showList), std::move(posFn), std::move(tts), false);
}

// ---------------------------------------------------------------------------
// Repetition

// The program error raised when a repeated parser succeeds without consuming input.
[[noreturn]] inline void manyErr() { detail::manyErrThrow(); }

namespace detail {
// Repeats p while it consumes; each result goes to sink. Returns the tag of the whole.
template <class S, class U, class A, class Sink>
Tag repeatLoop(const Node<S, U, A>& p, Frame<S, U>& f, Sink&& sink) {
  std::optional<A> x;
  bool atEnd = false;
  char32_t c = 0;
  Tag t = excludedHere(p, f, atEnd, c) ? failExcluded(p, f, atEnd, c) : p.run(f, x);
  if (t == Tag::CErr) return t;
  if (t == Tag::EOk) manyErrThrow();
  if (t == Tag::EErr) {
    if (!f.hasMsgs()) f.setHere();
    return Tag::EOk;
  }
  for (;;) {
    sink(std::move(*x));
    x.reset();
    f.setHere();
    t = excludedHere(p, f, atEnd, c) ? failExcluded(p, f, atEnd, c) : p.run(f, x);
    if (t == Tag::CErr) return t;
    if (t == Tag::EOk) manyErrThrow();
    if (t == Tag::EErr) {
      if (!f.hasMsgs()) f.setHere();
      return Tag::COk;
    }
  }
}
}  // namespace detail

namespace detail {
// repeatLoop into a list, or into nothing, by the node's own loop when it has one.
template <class S, class U, class A>
Tag repeatInto(const Node<S, U, A>& p, Frame<S, U>& f, List<A>* into) {
  Tag t;
  if (p.repeat(f, into, t)) return t;
  if (into) return repeatLoop(p, f, [into](A&& x) { into->push_back(std::move(x)); });
  return repeatLoop(p, f, [](A&&) {});
}
}  // namespace detail

// acc(new result, accumulated list) -> new accumulated list.
template <class S, class U, class M, class A, class Acc>
TesselT<S, U, M, std::vector<A>> manyAccum(Acc acc, const TesselT<S, U, M, A>& p) {
  using L = std::vector<A>;
  return detail::make<S, U, M, L>(
      [acc = std::move(acc), p = p.nodePtr()](detail::Frame<S, U>& f, std::optional<L>& out) {
        L xs;
        const detail::Tag t = detail::repeatLoop(*p, f, [&](A&& x) { xs = acc(std::move(x), std::move(xs)); });
        if (detail::isOk(t)) out.emplace(std::move(xs));
        return t;
      },
      true);
}

template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> many(const TesselT<S, U, M, A>& p) {
  using L = List<A>;
  return detail::make<S, U, M, L>(
      [p = p.nodePtr()](detail::Frame<S, U>& f, std::optional<L>& out) {
        L xs;
        const detail::Tag t = detail::repeatInto(*p, f, &xs);
        if (detail::isOk(t)) out.emplace(std::move(xs));
        return t;
      },
      true);
}

namespace detail {
template <class S, class U, class A>
struct SkipCharsNode final : Node<S, U, Unit>, SkipChars<S, U> {
  explicit SkipCharsNode(std::shared_ptr<const CharAltNode<S, U, A>> c) : Node<S, U, Unit>(true), c(std::move(c)) {
    this->table = this->c->table;
    this->tabled = this->c->tabled;
    this->parts = this->c->parts;
  }
  Tag run(Frame<S, U>& f, std::optional<Unit>& out) const override {
    const Tag t = this->skip(f);
    out.emplace(unit);
    return t;
  }
  bool acceptsHigh(char32_t ch) const override { return c->test(ch); }
  Tag skipSlow(Frame<S, U>& f) const override { return repeatInto(*c, f, static_cast<List<A>*>(nullptr)); }
  std::shared_ptr<const CharAltNode<S, U, A>> c;
};
}  // namespace detail

template <class S, class U, class M, class A>
TesselT<S, U, M, Unit> skipMany(const TesselT<S, U, M, A>& p) {
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    if (auto c = std::dynamic_pointer_cast<const detail::CharAltNode<S, U, A>>(p.nodePtr()))
      return TesselT<S, U, M, Unit>(std::make_shared<const detail::SkipCharsNode<S, U, A>>(std::move(c)));
  }
  return detail::make<S, U, M, Unit>(
      [p = p.nodePtr()](detail::Frame<S, U>& f, std::optional<Unit>& out) {
        const detail::Tag t = detail::repeatInto(*p, f, static_cast<List<A>*>(nullptr));
        if (detail::isOk(t)) out.emplace(unit);
        return t;
      },
      true);
}

namespace detail {
// many1 of a one-character parser: one call to its loop; finding nothing is its own failure,
// the same pending error at the same state.
template <class S, class U, class A>
struct Many1CharsNode final : Node<S, U, List<A>> {
  explicit Many1CharsNode(std::shared_ptr<const CharAltNode<S, U, A>> c)
      : Node<S, U, List<A>>(true, c->first), c(std::move(c)) {}
  // The outcome, the list in xs when ok.
  [[gnu::always_inline]] Tag collect(Frame<S, U>& f, List<A>& xs) const {
    Tag t = Tag::EErr;
    c->repeat(f, &xs, t);
    return t == Tag::EOk ? Tag::EErr : t;
  }
  Tag run(Frame<S, U>& f, std::optional<List<A>>& out) const override {
    List<A> xs;
    const Tag t = collect(f, xs);
    if (isOk(t)) out.emplace(std::move(xs));
    return t;
  }
  std::shared_ptr<const CharAltNode<S, U, A>> c;
};

// A run of input characters as a string of exactly its length. A run that fits the string's own
// buffer is stored one known character at a time: with the string's code inlined (flatten) that
// is a few moves, where the range constructor is a call with a copy call in it.
[[gnu::noinline]] inline void assignRun(std::u32string& s, const char32_t* b, std::size_t n) { s.assign(b, n); }
[[gnu::flatten]] inline std::u32string runString(const char32_t* b, std::size_t n) {
  std::u32string s;  // one return, so that s is the result itself
  switch (n) {
    case 3:
      s.push_back(b[0]);
      s.push_back(b[1]);
      s.push_back(b[2]);
      break;
    case 2:
      s.push_back(b[0]);
      s.push_back(b[1]);
      break;
    case 1: s.push_back(b[0]); break;
    case 0: break;
    default: assignRun(s, b, n);
  }
  return s;
}

// fn over many1 of a one-character parser whose value is the character. On a code-point string
// the run is found in place by a table, its string made once from the input's own characters
// and the column moved once when the run cannot hold a line feed or a tab; on other streams
// the run is collected by the character parser's loop.
template <class S, class U, class B, class F>
struct MapCharsNode final : Node<S, U, B> {
  MapCharsNode(std::shared_ptr<const Many1CharsNode<S, U, char32_t>> r, F fn)
      : Node<S, U, B>(true, r->first), rep(std::move(r)), fn(std::move(fn)) {
    const CharAltNode<S, U, char32_t>& c = *rep->c;
    direct = std::is_same_v<S, std::u32string_view> && c.tabled && c.charValue;
    if (!direct) return;
    for (std::size_t i = 0; i < 256; ++i) table[i] = c.table.test(i);
    high = c.mayHigh();
    plainColumns = !c.table.test(U'\n') && !c.table.test(U'\t');
  }
  Tag run(Frame<S, U>& f, std::optional<B>& out) const override {
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      if (direct) return runDirect(f, out);
    }
    std::u32string xs;
    const Tag t = rep->collect(f, xs);
    if (isOk(t)) out.emplace(fn(std::move(xs)));
    return t;
  }
  [[gnu::always_inline]] bool accepts(char32_t ch) const {
    if (ch < 256) return table[ch];
    return high && rep->c->test(ch);
  }
  Tag runDirect(Frame<S, U>& f, std::optional<B>& out) const {
    const char32_t* const b = f.st.stateInput.data();
    const char32_t* const e = b + f.st.stateInput.size();
    const char32_t* p = b;
    while (p != e && accepts(*p)) ++p;
    const auto n = static_cast<std::size_t>(p - b);
    const bool atEnd = p == e;
    f.setPending(rep->c->parts, atEnd, atEnd ? char32_t(0) : *p);
    if (n == 0) return Tag::EErr;
    f.st.stateInput.remove_prefix(n);
    f.st.statePos.advanceRun(b, p, plainColumns);
    out.emplace(fn(runString(b, n)));
    return Tag::COk;
  }
  std::shared_ptr<const Many1CharsNode<S, U, char32_t>> rep;
  F fn;
  bool direct = false;
  bool high = false;
  bool plainColumns = false;
  bool table[256] = {};
};
}  // namespace detail

template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> many1(const TesselT<S, U, M, A>& p) {
  using L = List<A>;
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    // A one-character parser repeats in one call; finding nothing is its own failure, the
    // same pending error at the same state.
    if (auto c = std::dynamic_pointer_cast<const detail::CharAltNode<S, U, A>>(p.nodePtr()))
      return TesselT<S, U, M, L>(std::make_shared<const detail::Many1CharsNode<S, U, A>>(std::move(c)));
  }
  return detail::make<S, U, M, L>(
      [p = p.nodePtr()](detail::Frame<S, U>& f, std::optional<L>& out) {
        std::optional<A> x;
        const detail::Tag t = p->run(f, x);
        if (!detail::isOk(t)) return t;
        L xs;
        xs.push_back(std::move(*x));
        // The repetition's empty success leaves the state as it was: a pending error stands.
        const bool e1msgs = f.hasMsgs();
        detail::Err e1;
        detail::PendingErr p1;
        if (f.pending())
          p1 = f.takePending();
        else if (e1msgs)
          e1 = f.takeErr();
        f.setHere();
        const detail::Tag t2 = detail::repeatInto(*p, f, &xs);
        if (t2 == detail::Tag::CErr) return t2;
        out.emplace(std::move(xs));
        if (t2 == detail::Tag::COk) return t2;
        if (p1)
          detail::mergeFrontPending(f, p1);
        else if (e1msgs)
          f.mergeFront(e1);
        return t;
      },
      true, p.node().first);
}

// ---------------------------------------------------------------------------
// The alternative interface's repetition: no guard is required of it, but a parser that
// succeeds without consuming stops it with the same program error instead of looping.

namespace alternative {

namespace detail {
using tessel::detail::Frame;
using tessel::detail::isConsumed;
using tessel::detail::isOk;
using tessel::detail::Node;
using tessel::detail::Tag;
using tessel::detail::Err;

// Repeats p; the errors of successes fold in front of the final one as `<*>` and `<|>` would.
template <class S, class U, class A, class Sink>
Tag altRepeat(const Node<S, U, A>& p, Frame<S, U>& f, Sink&& sink, bool anyBefore,
              Err acc) {
  bool consumed = anyBefore;
  for (;;) {
    std::optional<A> x;
    f.setHere();
    const Tag t = p.run(f, x);
    if (t == Tag::CErr) return t;
    if (t == Tag::EOk) tessel::detail::manyErrThrow();
    if (t == Tag::EErr) {
      // `<|> pure []` merges with the message-less error here; each enclosing return turns a
      // message-less error into the one at the final position.
      Err last = f.merge(f.takeErr(), f.hereErr());
      if (acc) last = f.merge(acc, last);
      if (last.hasMessages() || !consumed)
        f.setErr(std::move(last));
      else
        f.setHere();
      return consumed ? Tag::COk : Tag::EOk;
    }
    sink(std::move(*x));
    consumed = true;
    if (f.errHasMessages())
      acc = f.err;
    else
      acc.reset();
  }
}
}  // namespace detail

template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> many(const TesselT<S, U, M, A>& p) {
  using L = List<A>;
  return tessel::detail::make<S, U, M, L>(
      [p = p.nodePtr()](detail::Frame<S, U>& f, std::optional<L>& out) {
        L xs;
        const detail::Tag t =
            detail::altRepeat(*p, f, [&](A&& x) { xs.push_back(std::move(x)); }, false, detail::Err());
        if (detail::isOk(t)) out.emplace(std::move(xs));
        return t;
      },
      true);
}

template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> some(const TesselT<S, U, M, A>& p) {
  using L = List<A>;
  return tessel::detail::make<S, U, M, L>(
      [p = p.nodePtr()](detail::Frame<S, U>& f, std::optional<L>& out) {
        std::optional<A> x;
        const detail::Tag t = p->run(f, x);
        if (!detail::isOk(t)) return t;
        if (t == detail::Tag::EOk) tessel::detail::manyErrThrow();
        L xs;
        xs.push_back(std::move(*x));
        detail::Err acc;
        if (f.errHasMessages()) acc = f.err;
        const detail::Tag t2 =
            detail::altRepeat(*p, f, [&](A&& y) { xs.push_back(std::move(y)); }, true, std::move(acc));
        if (detail::isOk(t2)) out.emplace(std::move(xs));
        return t2;
      },
      true);
}

}  // namespace alternative

// ---------------------------------------------------------------------------
// Grammars that refer to themselves

namespace detail {
template <class S, class U, class A>
struct FixCell {
  std::weak_ptr<const Node<S, U, A>> target;
  // The body while the parser fix returned is alive (it owns the body), so that a recursive
  // step costs no reference count; cleared when that parser goes, after which target decides.
  std::atomic<const Node<S, U, A>*> live{nullptr};
};
[[noreturn]] void fixReleased();

template <class S, class U, class M, class A, class F>
std::pair<TesselT<S, U, M, A>, std::shared_ptr<FixCell<S, U, A>>> fixBody(F& f, bool selfStable) {
  auto cell = std::make_shared<FixCell<S, U, A>>();
  auto self = make<S, U, M, A>(
      [cell](Frame<S, U>& fr, std::optional<A>& out) {
        if (const Node<S, U, A>* b = cell->live.load(std::memory_order_acquire)) return b->run(fr, out);
        auto t = cell->target.lock();
        if (!t) fixReleased();
        return t->run(fr, out);
      },
      selfStable);
  TesselT<S, U, M, A> body = f(self);
  cell->target = body.nodePtr();
  return {std::move(body), std::move(cell)};
}

// The parser fix returns: it owns the body and vouches for it to the self-references.
template <class S, class U, class A>
struct FixNode final : Node<S, U, A> {
  FixNode(std::shared_ptr<const Node<S, U, A>> b, std::shared_ptr<FixCell<S, U, A>> c)
      : Node<S, U, A>(b->stable, b->first), body(std::move(b)), cell(std::move(c)) {
    cell->live.store(body.get(), std::memory_order_release);
  }
  ~FixNode() override { cell->live.store(nullptr, std::memory_order_release); }
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override { return body->run(f, out); }
  std::shared_ptr<const Node<S, U, A>> body;
  std::shared_ptr<FixCell<S, U, A>> cell;
};
}  // namespace detail

// fix(f) is the parser p = f(p). The self-reference f receives is weak, so the definition owns
// no cycle: the returned parser keeps the grammar alive, and running a piece of it after the
// returned parser is gone raises a program error instead of touching freed memory (unless the
// body is still held elsewhere).
// The self-reference is first taken to leave the state alone on an empty success, which lets
// the sequences around it keep less; when the body then does not keep that promise, f is
// called once more with a self-reference that makes none.
template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> fix(F f) {
  auto built = detail::fixBody<S, U, M, A>(f, true);
  if (!built.first.node().stable) built = detail::fixBody<S, U, M, A>(f, false);
  auto& [body, cell] = built;
  return TesselT<S, U, M, A>(std::make_shared<const detail::FixNode<S, U, A>>(body.nodePtr(), cell));
}
template <class A, class F>
Parser<A> fix(F f) {
  return fix<std::u32string_view, Unit, Identity, A>(std::move(f));
}

// ---------------------------------------------------------------------------
// Semigroup and monoid of parsers, through the result type's own.

template <class S, class U, class M, class A>
TesselT<S, U, M, A> sappend(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, A>& p2) {
  return liftA2([](A&& a, A&& b) { return base::sappend(a, b); }, p1, p2);
}
template <class S, class U, class M, class A>
TesselT<S, U, M, A> mappend(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, A>& p2) {
  return sappend(p1, p2);
}

// ---------------------------------------------------------------------------
// The state, reader, error and continuation interfaces of the underlying computation.
//
// M is a tag whose effects are ordinary C++ effects, so what M offers is given by static
// members that act in place:
//  - state:  `state_type`, `get()`, `put(s)`;
//  - reader: `env_type`, `ask()`, `local(f, run)` which calls run() under the changed
//    environment and restores it however run() ends;
//  - error:  `error_type`, `throwError(e)` (does not return), `catchError(run, handler)` which
//    gives run(), or handler(e) when run() raised e.
// The parser-level operations below are lifts of these, and the scoped ones run their
// sub-parser to a full outcome inside M's operation so that nothing after it is affected.

template <class M>
concept UnderlyingState = requires(typename M::state_type s) {
  { M::get() } -> std::convertible_to<typename M::state_type>;
  M::put(std::move(s));
};
template <class M>
concept UnderlyingReader = requires { { M::ask() } -> std::convertible_to<typename M::env_type>; };
template <class M>
concept UnderlyingError = requires(typename M::error_type e) { M::throwError(std::move(e)); };

template <class S, class U, class M>
  requires UnderlyingState<M>
TesselT<S, U, M, typename M::state_type> get() {
  return lift<S, U, M>([] { return typename M::state_type(M::get()); });
}
template <class S, class U, class M>
  requires UnderlyingState<M>
TesselT<S, U, M, Unit> put(typename M::state_type s) {
  return lift<S, U, M>([s = std::move(s)] {
    M::put(s);
    return unit;
  });
}
// f gives (result, new state); the new state is stored before the parser succeeds.
template <class S, class U, class M, class F>
  requires UnderlyingState<M>
auto state(F f) {
  using R = std::decay_t<std::invoke_result_t<F&, typename M::state_type>>;
  using A = std::decay_t<decltype(std::declval<R>().first)>;
  return lift<S, U, M>([f = std::move(f)]() -> A {
    R r = f(typename M::state_type(M::get()));
    M::put(std::move(r.second));
    return std::move(r.first);
  });
}
template <class S, class U, class M, class F>
  requires UnderlyingState<M>
TesselT<S, U, M, Unit> modify(F f) {
  return lift<S, U, M>([f = std::move(f)] {
    M::put(f(typename M::state_type(M::get())));
    return unit;
  });
}
template <class S, class U, class M, class F>
  requires UnderlyingState<M>
auto gets(F f) {
  return lift<S, U, M>([f = std::move(f)] { return f(typename M::state_type(M::get())); });
}

template <class S, class U, class M>
  requires UnderlyingReader<M>
TesselT<S, U, M, typename M::env_type> ask() {
  return lift<S, U, M>([] { return typename M::env_type(M::ask()); });
}
template <class S, class U, class M, class F>
  requires UnderlyingReader<M>
auto reader(F f) {
  return lift<S, U, M>([f = std::move(f)] { return f(typename M::env_type(M::ask())); });
}
// p runs under M's local change of the environment; what follows p sees it unchanged.
template <class S, class U, class M, class A, class F>
  requires UnderlyingReader<M>
TesselT<S, U, M, A> local(F f, const TesselT<S, U, M, A>& p) {
  return mkPT<S, U, M, A>([f = std::move(f), p](const State<S, U>& st) {
    return M::local(f, [&] { return runTesselT(p, st); });
  });
}

template <class S, class U, class M, class A = Unit>
  requires UnderlyingError<M>
TesselT<S, U, M, A> throwError(typename M::error_type e) {
  return lift<S, U, M>([e = std::move(e)]() -> A {
    M::throwError(e);
    throw std::logic_error("throwError returned");  // M::throwError must not return
  });
}
// Errors of M raised while p runs abandon p and run h's parser from p's start state; p's parse
// failures are outcomes, not errors of M, and errors after p's outcome are not handled.
template <class S, class U, class M, class A, class H>
  requires UnderlyingError<M>
TesselT<S, U, M, A> catchError(const TesselT<S, U, M, A>& p, H h) {
  return mkPT<S, U, M, A>([p, h = std::move(h)](const State<S, U>& st) {
    return M::catchError([&] { return runTesselT(p, st); },
                         [&](typename M::error_type e) { return runTesselT(h(std::move(e)), st); });
  });
}

namespace detail {
struct EscapeBase {
  const void* id;
};
template <class S, class U, class A>
struct Escape : EscapeBase {
  A value;
  State<S, U> state;
};
}  // namespace detail

// The escape function handed to callCC's body: esc(a) is a parser that ends the whole callCC
// parser with a. It is an upward escape carried by unwinding, valid only while that callCC
// parser runs.
template <class S, class U, class M, class A>
class EscapeFn {
 public:
  explicit EscapeFn(const void* id) : id_(id) {}
  template <class B = Unit>
  TesselT<S, U, M, B> operator()(A a) const {
    return mkPT<S, U, M, B>([id = id_, a = std::move(a)](const State<S, U>& st) -> Consumed<Reply<S, U, B>> {
      throw detail::Escape<S, U, A>{{id}, a, st};
    });
  }

 private:
  const void* id_;
};

// f's parser, ended early by the escape function with an empty-input success at the state
// reached, even when input was consumed before the escape.
template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> callCC(F f) {
  return mkPT<S, U, M, A>([f = std::move(f)](const State<S, U>& st) -> Consumed<Reply<S, U, A>> {
    const char token = 0;  // each run gets its own identity, so nested callCCs do not mix
    const TesselT<S, U, M, A> body = f(EscapeFn<S, U, M, A>(&token));
    try {
      return runTesselT(body, st);
    } catch (detail::Escape<S, U, A>& e) {
      if (e.id != &token) throw;
      ParseError err = unknownError(e.state);
      return Consumed<Reply<S, U, A>>::empty(Ok<S, U, A>{std::move(e.value), std::move(e.state), std::move(err)});
    }
  });
}

}  // namespace tessel
