#pragma once
// The frame a node runs in: the state, updated in place, and the error travelling with it, which
// may stay implicit (the message-less one here) or pending (one-character failures not yet built).
// Outcomes are reported as tags: consumed-ok, consumed-error, empty-ok, empty-error.

#include <cstdint>
#include <memory>
#include <vector>

#include "tessel/detail/fwd.hpp"
#include "tessel/error.hpp"
#include "tessel/lazyerror.hpp"
#include "tessel/pos.hpp"

namespace tessel::detail {

enum class Tag : std::uint8_t { COk, CErr, EOk, EErr };
constexpr bool isOk(Tag t) noexcept { return t == Tag::COk || t == Tag::EOk; }
constexpr bool isConsumed(Tag t) noexcept { return t == Tag::COk || t == Tag::CErr; }

// Failures of one-character parsers at one position, not yet built: the error is the merge,
// in order, of `ErrPool::chars(position, *parts[i], atEnd, c)`. The position is the holder's to
// know; the parts belong to nodes that outlive the description.
struct PendingErr {
  using Parts = std::shared_ptr<const std::vector<Message>>;
  static constexpr std::uint8_t kMax = 4;
  // For a description that only ever has slots below n read: the slots are left unset, which
  // spares a holder made on every run (a sequence's) the stores.
  struct Unset {};

  PendingErr() noexcept : parts{} {}
  explicit PendingErr(Unset) noexcept {}

  const Parts* parts[kMax];
  std::uint8_t n = 0;
  bool atEnd = false;
  char32_t c = 0;

  // A copy read with the widths the fields were stored with: a description is mostly read back
  // right after `set` stored it, and a wider load spanning several of those stores waits for
  // them to reach the cache. The loop keeps the compiler from pairing the slots (its stores may
  // alias o, so atEnd and c are read after it, apart from n).
  void assign(const PendingErr& o) noexcept {
    n = o.n;
    parts[0] = o.parts[0];
    for (std::uint8_t i = 1; i < n; ++i) parts[i] = o.parts[i];
    atEnd = o.atEnd;
    c = o.c;
  }

  explicit operator bool() const noexcept { return n != 0; }
  void set(const Parts& p, bool end, char32_t ch) noexcept {
    parts[0] = &p;
    n = 1;
    atEnd = end;
    c = ch;
  }
  // Appends b (at the same position); false, changing nothing, when there is no room.
  // The slots are moved one by one, by fixed indices: as loops the compiler makes them calls
  // to memmove, which cost more than the few stores they do.
  [[gnu::always_inline]] bool append(const PendingErr& b) noexcept {
    if (n + b.n > kMax) return false;
    place(parts, n, b.n, 0, b);
    n = static_cast<std::uint8_t>(n + b.n);
    return true;
  }
  // Puts b (at the same position) in front; false, changing nothing, when there is no room.
  [[gnu::always_inline]] bool prepend(const PendingErr& b) noexcept {
    if (n + b.n > kMax) return false;
    const Parts* t[kMax];
    place(t, 0, b.n, 0, b);
    place(t, b.n, n, 0, *this);
    n = static_cast<std::uint8_t>(n + b.n);
    copyIn(t);
    return true;
  }
  // t[at + i] = from.parts[skip + i] for i below count (count + at and count + skip at most kMax).
  [[gnu::always_inline]] static void place(const Parts** t, std::uint8_t at, std::uint8_t count, std::uint8_t skip,
                                           const PendingErr& from) noexcept {
    if (count > 0) t[at] = from.parts[skip];
    if (count > 1) t[at + 1] = from.parts[skip + 1];
    if (count > 2) t[at + 2] = from.parts[skip + 2];
    if (count > 3) t[at + 3] = from.parts[skip + 3];
  }
  [[gnu::always_inline]] void copyIn(const Parts* const* t) noexcept {
    if (n > 0) parts[0] = t[0];
    if (n > 1) parts[1] = t[1];
    if (n > 2) parts[2] = t[2];
    if (n > 3) parts[3] = t[3];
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
  [[gnu::always_inline]] bool hasMsgs() const noexcept { return !here && (pend.n || err.hasMessages()); }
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
  // The same with a pending e1 at the frame's position. Both pending, with room for both, is
  // the common case (a token's error in front of the white space's after it), taken inline.
  [[gnu::always_inline]] void mergeFront(const PendingErr& p) {
    if (!here && pend.n && pend.prepend(p)) return;
    mergeFrontSlow(p);
  }
  [[gnu::noinline]] void mergeFrontSlow(const PendingErr& p) {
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
[[gnu::always_inline]] inline void mergeFrontPending(Frame<S, U>& f, const PendingErr& p) {
  f.mergeFront(p);
}

}  // namespace tessel::detail
