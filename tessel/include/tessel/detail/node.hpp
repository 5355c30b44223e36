#pragma once
// A parser's node and what combinators know of it before running it: whether it leaves the state
// alone on an empty success, and which next characters it can start on.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/export.hpp"
#include "base/show.hpp"
#include "tessel/detail/frame.hpp"

namespace tessel::detail {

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

  [[gnu::always_inline]] bool excludes(bool atEnd, char32_t c) const noexcept {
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

// A run scan's class of each character below 256: 0 ends the run, 1 moves the column by one, 2 a
// line break or tab taken into the run.
inline void runClasses(const std::bitset<256>& takes, std::uint8_t* out) noexcept {
  for (std::size_t i = 0; i < 256; ++i) out[i] = !takes.test(i) ? 0 : (i == U'\n' || i == U'\t') ? 2 : 1;
}
// Moves pos over the run [b, q), given the line breaks counted in it, where the last ended
// (from) and whether it holds a tab. Without tabs the line and column follow from the counts
// alone, with no call.
[[gnu::always_inline]] inline void movePastRun(const char32_t* b, const char32_t* q, const char32_t* from,
                                               std::int64_t breaks, bool tabs, SourcePos& pos) {
  if (q == b) return;
  if (tabs)
    pos.advanceCounted(from, q, breaks, tabs);
  else if (breaks != 0) {
    pos.setLine(SourcePos::wrapAdd(pos.line(), breaks));
    pos.setColumn(SourcePos::wrapAdd(1, q - from));
  } else {
    pos.setColumn(SourcePos::wrapAdd(pos.column(), q - b));
  }
}
// Finds the end of the run from b that cls (and high, for characters from 256 up) takes, and
// moves pos over it in the same pass.
template <class High>
[[gnu::always_inline]] inline const char32_t* scanRun(const char32_t* b, const char32_t* e, const std::uint8_t* cls,
                                                      High high, SourcePos& pos) {
  const char32_t* q = b;
  const char32_t* from = b;  // after the last line break
  std::int64_t breaks = 0;
  bool tabs = false;
  for (; q != e; ++q) {
    const char32_t c = *q;
    const std::uint8_t k = c < 256 ? cls[c] : static_cast<std::uint8_t>(high(c));
    if (k == 1) continue;
    if (k == 0) break;
    if (c == U'\n') {
      ++breaks;
      from = q + 1;
    } else {
      tabs = true;
    }
  }
  movePastRun(b, q, from, breaks, tabs, pos);
  return q;
}

// A run scan's test of four characters at once, for runs whose class-1 characters are few (Two,
// Four), one range below 256 (Range), or all but a few below 256 with every character from 256
// up (AllBut): a lane it flags is surely of class 1, and the one-character loop decides the
// others. A run of white space, digits or a string's body then costs a few instructions every
// four characters instead of a few each.
struct RunLanes {
  enum class Mode : std::uint8_t { None, Two, Four, AllBut, Range };
  Mode mode = Mode::None;
  alignas(16) std::uint32_t v[4][4] = {};  // each value in all four lanes
};
inline RunLanes runLanes(const std::uint8_t* cls, bool highOnes) noexcept {
  RunLanes l;
#if defined(__SSE2__)
  std::uint32_t ones[4] = {}, others[4] = {};
  std::uint32_t nOnes = 0, nOthers = 0, lo = 256, hi = 0;
  for (std::uint32_t i = 0; i < 256; ++i) {
    if (cls[i] == 1) {
      if (nOnes < 4) ones[nOnes] = i;
      ++nOnes;
      lo = lo < i ? lo : i;
      hi = i;
    } else {
      if (nOthers < 4) others[nOthers] = i;
      ++nOthers;
    }
  }
  // Unused slots repeat the first value, which changes no answer.
  const auto fill = [&l](const std::uint32_t* xs, std::uint32_t n) {
    for (std::uint32_t k = 0; k < 4; ++k)
      for (std::uint32_t lane = 0; lane < 4; ++lane) l.v[k][lane] = xs[k < n ? k : 0];
  };
  if (highOnes && nOthers <= 4) {
    l.mode = RunLanes::Mode::AllBut;
    fill(others, nOthers);
  } else if (nOnes != 0 && nOnes <= 4) {
    l.mode = nOnes <= 2 ? RunLanes::Mode::Two : RunLanes::Mode::Four;
    fill(ones, nOnes);
  } else if (nOnes != 0 && hi - lo + 1 == nOnes) {
    l.mode = RunLanes::Mode::Range;
    for (std::uint32_t lane = 0; lane < 4; ++lane) {
      l.v[0][lane] = lo;
      l.v[1][lane] = (hi - lo) ^ 0x80000000u;
      l.v[2][lane] = 0x80000000u;
    }
  }
#else
  (void)cls;
  (void)highOnes;
#endif
  return l;
}
#if defined(__SSE2__)
// A bit for each of the four characters from q that the lanes flag.
template <RunLanes::Mode M>
[[gnu::always_inline]] inline unsigned laneFlags(const RunLanes& l, const char32_t* q) noexcept {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const auto v = [&l](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(l.v[k])); };
  __m128i m;
  if constexpr (M == RunLanes::Mode::Two) {
    m = _mm_or_si128(_mm_cmpeq_epi32(x, v(0)), _mm_cmpeq_epi32(x, v(1)));
  } else if constexpr (M == RunLanes::Mode::Range) {
    // x - lo above the width, compared unsigned by flipping the sign bits.
    m = _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(x, v(0)), v(2)), v(1));
  } else {
    m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(x, v(0)), _mm_cmpeq_epi32(x, v(1))),
                     _mm_or_si128(_mm_cmpeq_epi32(x, v(2)), _mm_cmpeq_epi32(x, v(3))));
  }
  const auto bits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(m)));
  return M == RunLanes::Mode::Two || M == RunLanes::Mode::Four ? bits : bits ^ 0xFu;
}
#endif
// scanRun with the lanes' test in front of the one-character loop.
template <RunLanes::Mode M, class High>
[[gnu::always_inline]] inline const char32_t* scanRunAs(const char32_t* b, const char32_t* e, const std::uint8_t* cls,
                                                        const RunLanes& lanes, High high, SourcePos& pos) {
#if defined(__SSE2__)
  if constexpr (M != RunLanes::Mode::None) {
    const char32_t* q = b;
    const char32_t* from = b;  // after the last line break
    std::int64_t breaks = 0;
    bool tabs = false;
    for (;;) {
      while (e - q >= 4) {
        const unsigned bits = laneFlags<M>(lanes, q);
        if (bits != 0xFu) {
          q += __builtin_ctz(~bits);
          break;
        }
        q += 4;
      }
      if (q == e) break;
      const char32_t c = *q;
      const std::uint8_t k = c < 256 ? cls[c] : static_cast<std::uint8_t>(high(c));
      if (k == 0) break;
      if (k == 2) {
        if (c == U'\n') {
          ++breaks;
          from = q + 1;
        } else {
          tabs = true;
        }
      }
      ++q;
    }
    movePastRun(b, q, from, breaks, tabs, pos);
    return q;
  }
#endif
  (void)lanes;
  return scanRun(b, e, cls, high, pos);
}
// scanRunAs for the lanes' mode.
template <class High>
[[gnu::always_inline]] inline const char32_t* scanRunBy(const char32_t* b, const char32_t* e, const std::uint8_t* cls,
                                                        const RunLanes& lanes, High high, SourcePos& pos) {
  using Mode = RunLanes::Mode;
  switch (lanes.mode) {
    case Mode::Two:
      return scanRunAs<Mode::Two>(b, e, cls, lanes, high, pos);
    case Mode::Four:
      return scanRunAs<Mode::Four>(b, e, cls, lanes, high, pos);
    case Mode::AllBut:
      return scanRunAs<Mode::AllBut>(b, e, cls, lanes, high, pos);
    case Mode::Range:
      return scanRunAs<Mode::Range>(b, e, cls, lanes, high, pos);
    default:
      return scanRun(b, e, cls, high, pos);
  }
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
  virtual bool repeat(Frame<S, U>&, List<A>*, Tag&) const { return false; }
  // An empty-ok outcome leaves the state as it was: callers need not save it.
  const bool stable;
  // Only for streams of characters; null when unknown. Set while the node is built, then fixed.
  std::shared_ptr<const FirstInfo> first;
};

// Owns a new node through its base. Every node of one (S, U, A) then shares one control block
// type, where make_shared would build one per node type, and so per lambda of a combinator,
// each with its own virtual functions, vtable and long type name: most of a grammar's code.
template <class S, class U, class A>
std::shared_ptr<const Node<S, U, A>> ownNode(const Node<S, U, A>* n) {
  return std::shared_ptr<const Node<S, U, A>>(n);
}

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

[[noreturn]] FAMILY_EXPORT void manyErrThrow();

// What `many` makes of one step's outcome t, for the loops that run it in place: true when the
// loop ends there (its outcome in tag: the step's consumed failure, or the steps so far), false
// when the step succeeded consuming and the loop goes on. A step that succeeds empty would loop
// for ever: that is a fault of the grammar, raised.
template <class S, class U>
[[gnu::always_inline]] inline bool manyEndsAt(Frame<S, U>& f, Tag t, bool consumed, Tag& tag) {
  if (t == Tag::CErr) {
    tag = t;
    return true;
  }
  if (t == Tag::EOk) manyErrThrow();
  if (t == Tag::EErr) {
    if (!f.hasMsgs()) f.setHere();
    tag = consumed ? Tag::COk : Tag::EOk;
    return true;
  }
  return false;
}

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
  [[gnu::always_inline]] Tag skip(Frame<S, U>& f) const {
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
        while (Stream<S>::peek(in, c) && (c < 256 ? bytes[c] : acceptsHigh(c))) {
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
      // Most skips after a token that skipped already find nothing: the next character says so
      // without the virtual call.
      if (quick) {
        char32_t c = 0;
        const bool atEnd = !Stream<S>::peek(f.st.stateInput, c);
        if (atEnd ? stopsAtEnd : c < 256 && stops[c]) {
          f.setPending(parts, atEnd, c);
          return Tag::EOk;
        }
      }
    }
    return skipSlow(f);
  }
  // The same over characters in one array. Many skips after a token find nothing to take,
  // which the first character decides here; a run is scanned out of line, where the loop has
  // the registers to itself (inlined into a caller's loop it reloads what it spilled).
  [[gnu::always_inline]] Tag skipContiguous(Frame<S, U>& f) const {
    S& in = f.st.stateInput;
    if (!in.empty() && in.front() < 256) {
      const std::uint8_t k = classes[in.front()];
      if (k == 0) {
        f.setPending(parts, false, in.front());
        return Tag::EOk;
      }
      // One character that moves the column, then one not taken: the single space between
      // tokens, taken here without the scan's call.
      if (k == 1 && in.size() > 1 && in[1] < 256 && classes[in[1]] == 0) {
        in.remove_prefix(1);
        f.st.statePos.setColumn(SourcePos::wrapAdd(f.st.statePos.column(), 1));
        f.setPending(parts, false, in.front());
        return Tag::COk;
      }
    }
    return runScan(*this, f);
  }
  // The run's scan for the lanes' mode, chosen once (setLanes) rather than on every run.
  template <RunLanes::Mode M>
  [[gnu::noinline]] static Tag skipRunAs(const SkipChars& k, Frame<S, U>& f) {
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      const S in = f.st.stateInput;
      const char32_t* const b = in.data();
      const char32_t* const e = b + in.size();
      const char32_t* q = scanRunAs<M>(
          b, e, k.classes, k.lanes, [&k](char32_t c) { return k.allHigh || k.acceptsHigh(c); }, f.st.statePos);
      if (q != b) f.st.stateInput.remove_prefix(static_cast<std::size_t>(q - b));
      f.setPending(k.parts, q == e, q == e ? 0 : *q);
      return q != b ? Tag::COk : Tag::EOk;
    } else {
      return k.skipSlow(f);  // only code-point strings scan in place
    }
  }
  void setLanes(const RunLanes& l) noexcept {
    using Mode = RunLanes::Mode;
    lanes = l;
    switch (l.mode) {
      case Mode::Two:
        runScan = &skipRunAs<Mode::Two>;
        break;
      case Mode::Four:
        runScan = &skipRunAs<Mode::Four>;
        break;
      case Mode::AllBut:
        runScan = &skipRunAs<Mode::AllBut>;
        break;
      case Mode::Range:
        runScan = &skipRunAs<Mode::Range>;
        break;
      default:
        runScan = &skipRunAs<Mode::None>;
    }
  }
  virtual bool acceptsHigh(char32_t c) const = 0;
  virtual Tag skipSlow(Frame<S, U>& f) const = 0;
  // skip's outcome, from a fresh error, for a caller that reads the error only when it is CErr.
  virtual Tag skipUnread(Frame<S, U>& f) const {
    f.setHere();
    return skip(f);
  }
  // Which characters below 256 the loop takes, one byte each (a load, where a bit costs shifts).
  bool bytes[256] = {};
  std::uint8_t classes[256] = {};  // the same, as runClasses gives them
  void setTable(const std::bitset<256>& takes) noexcept {
    for (std::size_t i = 0; i < 256; ++i) bytes[i] = takes.test(i);
    runClasses(takes, classes);
  }
  bool allHigh = false;  // it takes every character from 256 up
  RunLanes lanes;        // set with allHigh, after the table (setLanes)
  Tag (*runScan)(const SkipChars&, Frame<S, U>&) = &skipRunAs<RunLanes::Mode::None>;
  bool tabled = false;
  // When quick: the characters below 256 (and the end, when stopsAtEnd) on which the skip takes
  // nothing, its error then the failure of `parts` there (for a tabled skip, those its table
  // does not take).
  bool stops[256] = {};
  bool stopsAtEnd = false;
  bool quick = false;
  // When quick: the characters below 256 the skip takes alone, its error then the failure of
  // `parts` at the next character, when a stop follows (1: one column, 2: a line break).
  std::uint8_t oneBeforeStop[256] = {};
  // Its error always has messages, so that a lexeme may run it without the final return of
  // the sequencing rules (which only changes a message-less error).
  bool alwaysMessages = true;
  std::shared_ptr<const std::vector<Message>> parts;
};

template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> make(F fn, bool stable, std::shared_ptr<const FirstInfo> first = nullptr) {
  return TesselT<S, U, M, A>(detail::ownNode(new FnNode<S, U, A, F>(std::move(fn), stable, std::move(first))));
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

template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> stateOp(F fn, bool stable) {
  return make<S, U, M, A>(
      [fn = std::move(fn)](Frame<S, U>& f, std::optional<A>& out) {
        fn(f, out);
        return Tag::EOk;
      },
      stable);
}

template <class A>
void showValue(const A& x, std::string& out) {
  if constexpr (base::IsShow<A>)
    base::showsPrec(0, x, out);
  else
    static_assert(base::IsShow<A>, "parseTest needs a displayable result type");
}

}  // namespace tessel::detail
