#pragma once
// Parsers of one character: a test per character (tabled below 256), fused into one node when
// they are alternatives, mapped or replaced by a constant without losing that shape.

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tessel/detail/node.hpp"

namespace tessel::detail {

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
  // Whether test accepts every character from 256 up, so that loops need not ask it there.
  bool takesAllHigh = false;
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
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override { return run(static_cast<const Self&>(*this), f, out); }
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
    // The value is the character read when each alternative's is.
    if constexpr (std::is_same_v<A, char32_t>) {
      bool same = true;
      for (const auto& a : alts) same = same && a->charValue;
      this->charValue = same;
    }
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
  // Never its own alternative: the test only keeps g++ from reporting the recursion its
  // speculative devirtualisation would make of the call.
  void value(char32_t c, std::optional<A>& out) const override {
    if (const Alt* a = pick(c); a != this) a->value(c, out);
  }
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
    return TesselT<S, U, M, A>(detail::ownNode(new FusedCharNode<S, U, A>(std::move(alts))));
  } else {
    return std::nullopt;
  }
}

}  // namespace tessel::detail
