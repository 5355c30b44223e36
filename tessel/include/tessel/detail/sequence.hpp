#pragma once
// Sequencing: the second step after the first by the sequencing rules, binds that run their
// continuation in place, and chains of `*>` and `<*` flattened into one node over a list of steps.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessel/detail/char_nodes.hpp"
#include "tessel/detail/choice.hpp"
#include "tessel/detail/node.hpp"

namespace tessel::detail {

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
Tag runSecond(Frame<S, U>& f, Tag t1, const Node<S, U, B>& q, std::optional<B>& out, const State<S, U>* saved) {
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

// The errors of a run of sequenced steps, folded forwards: only the steps since the last one
// that consumed contribute, as the sequencing rules merge them.
struct SeqAcc {
  SeqAcc() noexcept = default;
  SeqAcc(const SeqAcc&) = delete;
  SeqAcc& operator=(const SeqAcc&) = delete;
  // Most runs end with nothing accumulated: the release stays out of the caller's code.
  [[gnu::always_inline]] ~SeqAcc() {
    if (acc) [[unlikely]]
      release();
  }
  [[gnu::noinline]] void release() noexcept { acc.reset(); }

  bool consumed = false;
  Err acc;
  // Instead of acc, a one-character failure at the frame's position, not yet built. It stays
  // right while the position does: callers settle it before a step that may move the position
  // without consuming (a step that consumes drops it).
  PendingErr pend{PendingErr::Unset{}};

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
  // okStep for an empty success, its common cases in the caller's code.
  template <class S, class U>
  [[gnu::always_inline]] void okEmpty(Frame<S, U>& f, Tag t) {
    if (!f.hasMsgs()) return;
    if (!acc && !pend && f.pending()) {
      pend.assign(f.pend);
      return;
    }
    okStep(f, t);
  }
  // okStep for a step that consumed, in two halves: the errors before it no longer count, and
  // the frame's error, which may stay the accumulated one until a step that does not merge into
  // it in place runs, becomes it (takeFrame).
  [[gnu::always_inline]] void dropConsumed() noexcept {
    consumed = true;
    acc.reset();
    pend.n = 0;
  }
  template <class S, class U>
  [[gnu::always_inline]] void takeFrame(Frame<S, U>& f) {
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

// What `optional` shows of itself to a sequence: the start of the parser it makes optional, so
// that a step that would fail at once (and succeed empty) is decided without running it.
struct OptionalStart {
  virtual ~OptionalStart() = default;
  const FirstInfo* innerFirst = nullptr;  // the parser's; null when unknown
  // The parser reads one character by its table and gives it: where it may start, it takes it.
  bool innerOneChar = false;
};

// Room for a T made only where needed. A std::optional declared in a function has its whole
// storage zeroed there (GCC), which a sequence's run, needing its saved state and held value
// seldom, would pay for on every run.
template <class T>
struct LazySlot {
  LazySlot() noexcept {}
  LazySlot(const LazySlot&) = delete;
  LazySlot& operator=(const LazySlot&) = delete;
  ~LazySlot() {
    if (live) get().~T();
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    ::new (static_cast<void*>(buf)) T(std::forward<Args>(args)...);
    live = true;
    return get();
  }
  T& get() noexcept { return *std::launder(reinterpret_cast<T*>(buf)); }
  explicit operator bool() const noexcept { return live; }

 private:
  alignas(T) unsigned char buf[sizeof(T)];
  bool live = false;
};

// One step of a flattened sequence whose value is dropped. A one-character parser whose value
// is the character, a skipped run of characters and the two in a row (a symbol and the white
// space after it) run in place; an optional parser that cannot start here succeeds in place;
// any other step runs through its node.
template <class S, class U>
struct SeqStep {
  enum class Kind : std::uint8_t { Node, Char, Skip, CharSkip, Optional };
  Kind kind = Kind::Node;
  bool stable = false;
  const void* node = nullptr;
  Tag (*runDropped)(const void*, Frame<S, U>&) = nullptr;
  const CharNode<S, U>* ch = nullptr;
  // The character step takes neither a line break nor a tab: it moves the column by one.
  bool plainChar = false;
  const SkipChars<S, U>* skip = nullptr;
  const FirstInfo* first = nullptr;  // the node's, owned by it
  const FirstInfo* optFirst = nullptr;
  bool optChar = false;  // Optional: its parser is one character read by a table
  // Char and CharSkip: the characters below 256 the character step takes; Optional: those its
  // parser may start on. A byte each, read with one load where a bit costs shifts.
  const bool* bytes = nullptr;
  // Set once the sequence is complete, for its loop: a character step that runs in place (not the
  // kept step, and leaving the state alone when empty), and an optional or skip step that may be
  // decided on the next character (not the kept step).
  bool charInPlace = false;
  bool mayEndHere = false;
  std::shared_ptr<const void> owner, owner2, bytesOwner;
};

// A byte for each character below 256, from a set of them.
inline std::shared_ptr<const bool[]> byteTable(const std::bitset<256>& set) {
  auto t = std::make_shared<bool[]>(256);
  for (std::size_t i = 0; i < 256; ++i) t[i] = set.test(i);
  return t;
}

template <class S, class U, class A>
Tag runDropped(const void* n, Frame<S, U>& f) {
  std::optional<A> x;
  return static_cast<const Node<S, U, A>*>(n)->run(f, x);
}

// A Char or CharSkip step, on a stream of characters. Keep: the frame's error is the run's
// accumulated one (after a consuming step), which a character that fails merges into in place.
template <bool Keep, class S, class U>
[[gnu::always_inline]] inline Tag runCharStep(const SeqStep<S, U>& s, Frame<S, U>& f) {
  char32_t c = 0;
  if (!Stream<S>::peek(f.st.stateInput, c) || !(c < 256 ? s.bytes[c] : s.ch->accepts(c))) {
    const bool atEnd = !Stream<S>::peek(f.st.stateInput, c);
    if constexpr (Keep)
      f.mergeBack(s.ch->parts, atEnd, c);
    else
      f.setPending(s.ch->parts, atEnd, c);
    return Tag::EErr;
  }
  Stream<S>::advance(f.st.stateInput);
  if (s.plainChar)
    f.st.statePos.setColumn(SourcePos::wrapAdd(f.st.statePos.column(), 1));
  else
    f.st.statePos.advance(c);
  f.setHere();
  if (s.kind == SeqStep<S, U>::Kind::Char) return Tag::COk;
  // After the character, what the skip reports counts as a consumed-ok step would, its error
  // included; only its failure (a comment left open) stands.
  const Tag t = s.skip->skip(f);
  return t != Tag::CErr ? Tag::COk : t;
}

// Any step whose value is dropped; Keep as for runCharStep.
template <bool Keep = false, class S, class U>
[[gnu::always_inline]] inline Tag runStep(const SeqStep<S, U>& s, Frame<S, U>& f) {
  using Kind = typename SeqStep<S, U>::Kind;
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    if (s.kind == Kind::Char || s.kind == Kind::CharSkip) return runCharStep<Keep>(s, f);
    if (s.kind == Kind::Skip) return s.skip->skip(f);
    if (s.kind == Kind::Optional) {
      // As the optional node does: a parser that cannot start here leaves its failure pending.
      char32_t c = 0;
      const bool atEnd = !Stream<S>::peek(f.st.stateInput, c);
      if (atEnd ? !s.optFirst->mayEnd : c < 256 ? !s.bytes[c] : !s.optFirst->mayHigh) {
        f.setPending(s.optFirst->parts, atEnd, c);
        return Tag::EOk;
      }
      // A character its table takes: read here, as the node would read it.
      if (s.optChar && !atEnd && c < 256) {
        Stream<S>::advance(f.st.stateInput);
        f.st.statePos.advance(c);
        f.setHere();
        return Tag::COk;
      }
    }
  }
  f.setHere();
  return s.runDropped(s.node, f);
}

// A step that reads one character followed by one that skips characters, as one step: the pair
// reports consumed-ok with the skip's error, or the failure of either, which is what the
// sequence makes of the two steps run one after the other.
template <class S, class U>
void fuseSymbols(std::vector<SeqStep<S, U>>& steps, std::size_t& kept) {
  using Kind = typename SeqStep<S, U>::Kind;
  std::vector<SeqStep<S, U>> out;
  out.reserve(steps.size());
  std::size_t newKept = kept;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i == kept) newKept = out.size();
    if (steps[i].kind == Kind::Char && i + 1 < steps.size() && steps[i + 1].kind == Kind::Skip && i != kept &&
        i + 1 != kept) {
      SeqStep<S, U> both = steps[i];
      both.kind = Kind::CharSkip;
      both.skip = steps[i + 1].skip;
      both.owner2 = steps[i + 1].owner;
      out.push_back(std::move(both));
      ++i;
      continue;
    }
    out.push_back(steps[i]);
  }
  steps = std::move(out);
  kept = newKept;
}

// The loop's view of each step, once the kept one is known.
template <class S, class U>
void markSteps(std::vector<SeqStep<S, U>>& steps, std::size_t kept) {
  using Kind = typename SeqStep<S, U>::Kind;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SeqStep<S, U>& s = steps[i];
    s.charInPlace = (s.kind == Kind::Char || s.kind == Kind::CharSkip) && s.stable && i != kept;
    s.mayEndHere = (s.kind == Kind::Optional || s.kind == Kind::Skip) && i != kept;
  }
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
  s.first = n->first.get();
  s.owner = n;
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    if constexpr (std::is_same_v<A, char32_t>) {
      // A test not asked of every character below 256 (it threw) runs through the node.
      if (const auto* c = dynamic_cast<const CharNode<S, U>*>(n.get()); c && c->charValue && c->tabled) {
        s.kind = SeqStep<S, U>::Kind::Char;
        s.ch = c;
        s.plainChar = !c->table.test(U'\n') && !c->table.test(U'\t');
        auto t = byteTable(c->table);
        s.bytes = t.get();
        s.bytesOwner = std::move(t);
      }
    }
    if constexpr (std::is_same_v<A, Unit>) {
      if (const auto* k = dynamic_cast<const SkipChars<S, U>*>(n.get())) {
        s.kind = SeqStep<S, U>::Kind::Skip;
        s.skip = k;
      } else if (const auto* o = dynamic_cast<const OptionalStart*>(n.get()); o && o->innerFirst) {
        s.kind = SeqStep<S, U>::Kind::Optional;
        s.optFirst = o->innerFirst;
        s.optChar = o->innerOneChar;
        auto t = byteTable(o->innerFirst->may);
        s.bytes = t.get();
        s.bytesOwner = std::move(t);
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

// What a sequence whose first steps are optional (and leave the state alone) does on the next
// character, when the step after them is known: where none of them can start, each optional one
// succeeds empty leaving its failure pending and the next step fails at once, so the whole
// fails at once with their failures merged in order, which is their parts listed in order.
template <class S, class U>
std::shared_ptr<const FirstInfo> leadingFirst(const std::vector<SeqStep<S, U>>& steps) {
  std::vector<const FirstInfo*> fs;
  for (const auto& s : steps) {
    if (s.kind == SeqStep<S, U>::Kind::Optional && s.stable && s.optFirst) {
      fs.push_back(s.optFirst);
      continue;
    }
    if (fs.empty() || !s.first) return nullptr;
    fs.push_back(s.first);
    return unionFirst(fs);
  }
  return nullptr;  // every step may succeed empty
}

// The kept index of a sequence whose value is a constant.
inline constexpr std::size_t kNoKept = static_cast<std::size_t>(-1);

// Steps run in sequence as nested binary sequences run them, in one loop: one step's value is
// the result; with normEnd a message-less error of a success becomes the one at the final
// position, as a final return does. The error merging is the sequencing rules' (SeqAcc).
template <class S, class U, class B>
struct SeqNode final : Node<S, U, B>, SeqSteps<S, U> {
  SeqNode(bool stable, std::shared_ptr<const FirstInfo> first) : Node<S, U, B>(stable, std::move(first)) {}
  Tag run(Frame<S, U>& f, std::optional<B>& out) const override {
    LazySlot<State<S, U>> saved;
    SeqAcc sa;
    LazySlot<std::optional<B>> held;  // the kept value when a later step ends the run
    const SeqStep<S, U>* s = this->steps.data();
    const SeqStep<S, U>* const lastStep = s + (this->steps.size() - 1);
    const SeqStep<S, U>* const keptStep = kept == kNoKept ? nullptr : s + kept;
    // After a consuming step the accumulated error is the frame's own, left there while
    // character steps follow: one that consumes drops it, one that fails merges into it. An
    // optional step that cannot start here, or a skip that takes nothing here, merges its
    // failure into it in place too, and the error stays the frame's.
    bool inFrame = false;
    for (;; ++s) {
      Tag t;
      if (s->charInPlace) {
        if constexpr (std::is_same_v<TokenOf<S>, char32_t>)
          t = inFrame ? runCharStep<true>(*s, f) : runCharStep<false>(*s, f);
        else
          t = runStep(*s, f);
      } else if (inFrame && s->mayEndHere && emptyHere(*s, f)) {
        t = Tag::EOk;
      } else {
        if (inFrame) {
          sa.takeFrame(f);
          inFrame = false;
        }
        if (!s->stable) {
          sa.settle(f);
          // A later empty failure restores the state this step may move without consuming.
          if (!sa.consumed && !saved && s != lastStep) saved.emplace(f.st);
        }
        if (s == keptStep) {
          f.setHere();
          t = keptNode->run(f, s == lastStep ? out : held.emplace());
        } else {
          t = runStep(*s, f);
        }
      }
      if (!isOk(t)) {
        const Tag r = sa.fail(f, t);
        if (r == Tag::EErr && saved) {
          f.materialize();
          f.st = std::move(saved.get());
        }
        return r;
      }
      if (s == lastStep) {
        const Tag r = isConsumed(t) ? Tag::COk : sa.succeed(f, t);
        if (normEnd && !f.hasMsgs()) f.setHere();
        if (constant)
          out.emplace(*constant);
        else if (keptStep != lastStep)
          out.emplace(std::move(*held.get()));
        return r;
      }
      if (t == Tag::COk) {
        sa.dropConsumed();
        inFrame = true;
      } else if (!inFrame) {
        sa.okEmpty(f, t);
      }
    }
  }
  // For an optional step whose parser cannot start on the next character, or a skip of
  // characters that cannot take it: merges the step's failure into the frame's error, as its
  // empty success would leave it, and says so; otherwise does nothing.
  [[gnu::always_inline]] static bool emptyHere(const SeqStep<S, U>& s, Frame<S, U>& f) {
    using Kind = typename SeqStep<S, U>::Kind;
    if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
      char32_t c = 0;
      if (s.kind == Kind::Optional) {
        const bool atEnd = !Stream<S>::peek(f.st.stateInput, c);
        if (atEnd ? !s.optFirst->mayEnd : c < 256 ? !s.bytes[c] : !s.optFirst->mayHigh) {
          f.mergeBack(s.optFirst->parts, atEnd, c);
          return true;
        }
      } else if (s.kind == Kind::Skip && Stream<S>::peek(f.st.stateInput, c) && c < 256 &&
                 (s.skip->tabled ? !s.skip->bytes[c] : s.skip->quick && s.skip->stops[c])) {
        f.mergeBack(s.skip->parts, false, c);
        return true;
      }
    }
    return false;
  }
  std::size_t kept = 0;
  std::shared_ptr<const Node<S, U, B>> keptNode;
  bool normEnd = false;
  // When set, every step's value is dropped (kept is kNoKept) and this is the value.
  std::optional<B> constant;
};

// The steps of seq, with the value replaced by v: the same outcome and error, v given on success.
template <class S, class U, class B, class A>
std::shared_ptr<const Node<S, U, B>> constantSeq(const SeqNode<S, U, A>& seq, B v) {
  auto out = std::make_shared<SeqNode<S, U, B>>(seq.stable, seq.first);
  out->steps = seq.steps;
  out->kept = kNoKept;
  out->normEnd = seq.normEnd;
  out->constant.emplace(std::move(v));
  markSteps(out->steps, kNoKept);
  return out;
}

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
  if (!seq->first) seq->first = leadingFirst(seq->steps);
  const auto keep = [&](const std::shared_ptr<const Node<S, U, V>>& p, std::size_t offset) {
    if (const auto* q = dynamic_cast<const SeqNode<S, U, V>*>(p.get()); q && q->constant) {
      seq->kept = kNoKept;
      seq->constant = q->constant;
      seq->normEnd = q->normEnd;
    } else if (q) {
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
  if constexpr (std::is_same_v<V, Unit>) {
    // The kept value is unit whatever the step: every step runs as a dropped one, in place
    // where it can be.
    if (!seq->constant) {
      seq->kept = kNoKept;
      seq->keptNode.reset();
      seq->constant.emplace(unit);
    }
  }
  fuseSymbols(seq->steps, seq->kept);
  markSteps(seq->steps, seq->kept);
  return seq;
}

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

// `p >>= k` for a continuation giving parsers of type Q.
template <class S, class U, class M, class A, class Q, class K>
auto bindParser(const TesselT<S, U, M, A>& p, K k) {
  using B = typename Q::value_type;
  return make<S, U, M, B>(
      [p = p.nodePtr(), k = std::move(k)](Frame<S, U>& f, std::optional<B>& out) {
        std::optional<State<S, U>> saved;
        if (!p->stable) saved = f.st;
        std::optional<A> x;
        const Tag t = p->run(f, x);
        if (!isOk(t)) return t;
        const Q q = k(std::move(*x));
        const Tag r = runSecond(f, t, q.node(), out, saved ? &*saved : nullptr);
        f.flush();  // a pending error may belong to q, which goes now
        return r;
      },
      false, p.node().first);
}

// p1 then p2, p2's value: a flat sequence when one of them runs in place, else one bind with a
// constant continuation.
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, B> thenParser(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  if (auto seq = makeSeq<false>(p1.nodePtr(), p2.nodePtr())) return TesselT<S, U, M, B>(std::move(seq));
  return make<S, U, M, B>(
      [p1 = p1.nodePtr(), p2 = p2.nodePtr()](Frame<S, U>& f, std::optional<B>& out) {
        std::optional<State<S, U>> saved;
        if (!p1->stable) saved = f.st;
        std::optional<A> x;
        const Tag t = p1->run(f, x);
        if (!isOk(t)) return t;
        return runSecond(f, t, *p2, out, saved ? &*saved : nullptr);
      },
      p1.node().stable && p2.node().stable, p1.node().first);
}

// p1 then p2, p1's value.
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, A> apLeftParser(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  if constexpr (std::is_same_v<B, Unit>) {
    // p1 followed by skipped characters (a lexeme): the skip runs in place. It never fails and
    // always leaves an error with messages, so what remains of the sequencing rules is p1's
    // error merged in front when the skip takes nothing. A p1 that a flat sequence would run
    // in place, or that is one already, goes there instead.
    auto sk = std::dynamic_pointer_cast<const SkipChars<S, U>>(p2.nodePtr());
    if (sk && sk->alwaysMessages && stepCount(p1.nodePtr()) == 1 &&
        stepOf(p1.nodePtr()).kind == SeqStep<S, U>::Kind::Node) {
      if (auto n = choiceThenSkip<S, U, A>(p1.nodePtr(), sk)) return TesselT<S, U, M, A>(std::move(n));
      return make<S, U, M, A>(
          [p1 = p1.nodePtr(), sk = std::move(sk)](Frame<S, U>& f, std::optional<A>& out) {
            const Tag t1 = p1->run(f, out);
            if (!isOk(t1)) return t1;
            if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
              // A skip that takes nothing here (mostly: p1 skipped already) puts its failure
              // after p1's error, at the same position: no hand-over.
              if (sk->quick) {
                char32_t c = 0;
                const bool atEnd = !Stream<S>::peek(f.st.stateInput, c);
                if (atEnd ? sk->stopsAtEnd : c < 256 && sk->stops[c]) {
                  f.mergeBack(sk->parts, atEnd, c);
                  return t1;
                }
              }
            }
            const bool e1msgs = f.hasMsgs();
            Err e1;
            PendingErr pe1{PendingErr::Unset{}};
            if (e1msgs) {
              if (f.pending())
                pe1 = f.takePending();
              else
                e1 = f.takeErr();
            }
            f.setHere();
            const Tag t2 = sk->skip(f);
            if (isConsumed(t2)) return t2;
            if (pe1)
              mergeFrontPending(f, pe1);
            else if (e1msgs)
              f.mergeFront(e1);
            return t1;
          },
          p1.node().stable, p1.node().first);
    }
  }
  if (auto seq = makeSeq<true>(p1.nodePtr(), p2.nodePtr())) return TesselT<S, U, M, A>(std::move(seq));
  return seqWith<S, U, M, A, B, A>(p1, p2, [](A&& a, B&&) { return std::move(a); });
}

// `<*>`: a final return of pf's function applied to px's value.
template <class S, class U, class M, class F, class A>
auto apParser(const TesselT<S, U, M, F>& pf, const TesselT<S, U, M, A>& px) {
  using B = std::decay_t<std::invoke_result_t<F&, A&&>>;
  return seqWith<S, U, M, F, A, B>(pf, px, [](F&& fn, A&& a) { return fn(std::move(a)); });
}
// liftA2: a final return of fn of both values.
template <class S, class U, class M, class A, class B, class F>
auto liftA2Parser(F fn, const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  using C = std::decay_t<std::invoke_result_t<F&, A&&, B&&>>;
  return seqWith<S, U, M, A, B, C>(p1, p2,
                                   [fn = std::move(fn)](A&& a, B&& b) { return fn(std::move(a), std::move(b)); });
}

}  // namespace tessel::detail
