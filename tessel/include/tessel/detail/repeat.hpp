#pragma once
// Repetition: the guarded loop of many, the loops one-character parsers run themselves, and a map
// over a run of characters that hands on the run as one string.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "tessel/detail/char_nodes.hpp"
#include "tessel/detail/node.hpp"

namespace tessel::detail {

// The first element of a list that is about to grow: room for a few more at once, so that a
// short list (most are) costs one allocation instead of one per doubling. The room is bounded
// in bytes, so that a list of large values does not hold much it never uses.
template <class L, class A>
void startList(L& xs, A&& x) {
  if constexpr (!std::is_same_v<L, std::u32string>) {
    constexpr std::size_t kBytes = 256, kMost = 8;
    constexpr std::size_t n = kBytes / sizeof(x) < 1 ? 1 : kBytes / sizeof(x) > kMost ? kMost : kBytes / sizeof(x);
    xs.reserve(n);
  }
  xs.push_back(std::forward<A>(x));
}

// Repeats p while it consumes; each result goes to sink. Returns the tag of the whole.
template <class S, class U, class A, class Sink>
Tag repeatLoop(const Node<S, U, A>& p, Frame<S, U>& f, Sink&& sink) {
  std::optional<A> x;
  bool atEnd = false;
  char32_t c = 0;
  Tag tag = excludedHere(p, f, atEnd, c) ? failExcluded(p, f, atEnd, c) : p.run(f, x);
  if (manyEndsAt(f, tag, false, tag)) return tag;
  for (;;) {
    sink(std::move(*x));
    x.reset();
    f.setHere();
    const Tag t = excludedHere(p, f, atEnd, c) ? failExcluded(p, f, atEnd, c) : p.run(f, x);
    if (manyEndsAt(f, t, true, tag)) return tag;
  }
}

// repeatLoop into a list, or into nothing, by the node's own loop when it has one.
template <class S, class U, class A>
Tag repeatInto(const Node<S, U, A>& p, Frame<S, U>& f, List<A>* into) {
  Tag t;
  if (p.repeat(f, into, t)) return t;
  if (into) return repeatLoop(p, f, [into](A&& x) { into->push_back(std::move(x)); });
  return repeatLoop(p, f, [](A&&) {});
}

// skipMany of any other parser, known to sequences as a skip so that they run its loop without
// the calls in between.
template <class S, class U, class A>
struct SkipManyNode final : Node<S, U, Unit>, SkipChars<S, U> {
  explicit SkipManyNode(std::shared_ptr<const Node<S, U, A>> p) : Node<S, U, Unit>(true), p(std::move(p)) {
    this->alwaysMessages = false;
  }
  Tag run(Frame<S, U>& f, std::optional<Unit>& out) const override {
    const Tag t = repeatInto(*p, f, static_cast<List<A>*>(nullptr));
    if (isOk(t)) out.emplace(unit);
    return t;
  }
  bool acceptsHigh(char32_t) const override { return false; }
  Tag skipSlow(Frame<S, U>& f) const override {
    f.setHere();
    return repeatInto(*p, f, static_cast<List<A>*>(nullptr));
  }
  std::shared_ptr<const Node<S, U, A>> p;
};

template <class S, class U, class A>
struct SkipCharsNode final : Node<S, U, Unit>, SkipChars<S, U> {
  explicit SkipCharsNode(std::shared_ptr<const CharAltNode<S, U, A>> c) : Node<S, U, Unit>(true), c(std::move(c)) {
    this->setTable(this->c->table);
    this->allHigh = this->c->takesAllHigh;
    this->setLanes(runLanes(this->classes, this->allHigh));
    this->tabled = this->c->tabled;
    this->parts = this->c->parts;
    if (this->tabled) {
      for (std::size_t i = 0; i < 256; ++i) this->stops[i] = !this->bytes[i];
      this->quick = true;
    }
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
    case 1:
      s.push_back(b[0]);
      break;
    case 0:
      break;
    default:
      assignRun(s, b, n);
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

template <class S, class U, class M, class A, class Acc>
TesselT<S, U, M, std::vector<A>> manyAccumParser(Acc acc, const TesselT<S, U, M, A>& p) {
  using L = std::vector<A>;
  return make<S, U, M, L>(
      [acc = std::move(acc), p = p.nodePtr()](Frame<S, U>& f, std::optional<L>& out) {
        L xs;
        const Tag t = repeatLoop(*p, f, [&](A&& x) { xs = acc(std::move(x), std::move(xs)); });
        if (isOk(t)) out.emplace(std::move(xs));
        return t;
      },
      true);
}

template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> manyParser(const TesselT<S, U, M, A>& p) {
  using L = List<A>;
  return make<S, U, M, L>(
      [p = p.nodePtr()](Frame<S, U>& f, std::optional<L>& out) {
        L xs;
        const Tag t = repeatInto(*p, f, &xs);
        if (isOk(t)) out.emplace(std::move(xs));
        return t;
      },
      true);
}

template <class S, class U, class M, class A>
TesselT<S, U, M, Unit> skipManyParser(const TesselT<S, U, M, A>& p) {
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    if (auto c = std::dynamic_pointer_cast<const CharAltNode<S, U, A>>(p.nodePtr()))
      return TesselT<S, U, M, Unit>(detail::ownNode(new SkipCharsNode<S, U, A>(std::move(c))));
  }
  return TesselT<S, U, M, Unit>(detail::ownNode(new SkipManyNode<S, U, A>(p.nodePtr())));
}

template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> many1Parser(const TesselT<S, U, M, A>& p) {
  using L = List<A>;
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    // A one-character parser repeats in one call; finding nothing is its own failure, the
    // same pending error at the same state.
    if (auto c = std::dynamic_pointer_cast<const CharAltNode<S, U, A>>(p.nodePtr()))
      return TesselT<S, U, M, L>(detail::ownNode(new Many1CharsNode<S, U, A>(std::move(c))));
  }
  return make<S, U, M, L>(
      [p = p.nodePtr()](Frame<S, U>& f, std::optional<L>& out) {
        std::optional<A> x;
        const Tag t = p->run(f, x);
        if (!isOk(t)) return t;
        L xs;
        startList(xs, std::move(*x));
        // The repetition's empty success leaves the state as it was: a pending error stands.
        const bool e1msgs = f.hasMsgs();
        Err e1;
        PendingErr p1;
        if (f.pending())
          p1 = f.takePending();
        else if (e1msgs)
          e1 = f.takeErr();
        f.setHere();
        const Tag t2 = repeatInto(*p, f, &xs);
        if (t2 == Tag::CErr) return t2;
        out.emplace(std::move(xs));
        if (t2 == Tag::COk) return t2;
        if (p1)
          mergeFrontPending(f, p1);
        else if (e1msgs)
          f.mergeFront(e1);
        return t;
      },
      true, p.node().first);
}

}  // namespace tessel::detail
