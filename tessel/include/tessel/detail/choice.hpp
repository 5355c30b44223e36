#pragma once
// Choice: alternatives that cannot start on the next character are skipped, their static errors
// standing in for their failures.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/export.hpp"
#include "tessel/detail/char_nodes.hpp"
#include "tessel/detail/node.hpp"
#include "tessel/detail/prims.hpp"
#include "tessel/detail/tokens.hpp"

namespace tessel::detail {

// What a list of alternatives does on each next character: which of them run, in order, and
// in between the static errors of those that cannot start there (one parts list for a run of
// consecutive ones), merged where the plain composition would merge their failures.
struct FAMILY_EXPORT AltPlan {
  struct Step {
    std::int32_t alt;  // the alternative to run, or -1 for the static error of `parts`
    std::shared_ptr<const std::vector<Message>> parts;
  };
  using Steps = std::vector<Step>;

  explicit AltPlan(const std::vector<const FirstInfo*>& fs);
  const Steps& forChar(bool atEnd, char32_t c) const noexcept { return plans[classOf(atEnd, c)]; }
  std::uint16_t classOf(bool atEnd, char32_t c) const noexcept {
    if (atEnd) return end;
    return c < 256 ? cls[c] : high;
  }
  static Steps stepsFor(const std::vector<const FirstInfo*>& fs, const std::vector<bool>& sig);

  std::vector<Steps> plans;
  std::uint16_t cls[256];
  std::uint16_t high = 0, end = 0, all = 0;
};

// Which sides of a choice of two are known to fail at once on each next character, read with one
// load: bit 1 the left, bit 2 the right.
struct FAMILY_EXPORT PlusPlan {
  static constexpr std::uint8_t kLeft = 1, kRight = 2, kBoth = 3;
  PlusPlan(const FirstInfo* l, const FirstInfo* r);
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
        plan(fm.get(), fn.get()) {
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      auto c = std::dynamic_pointer_cast<const CharAltNode<S, U, A>>(this->m);
      if (c && c->tabled) {
        run1 = std::move(c);
        runClasses(run1->table, run1Classes);
        run1Lanes = runLanes(run1Classes, run1->takesAllHigh);
      }
    }
  }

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

  // Repeated as `many` repeats it: while m takes the next character (below 256) the loop stays
  // on m's table, elsewhere it takes one step of the whole as the plain loop does. m's success
  // leaves the error message-less at the new position, as the loop's reset between steps does,
  // so outcomes and errors are the plain loop's.
  bool repeat(Frame<S, U>& f, List<A>* into, Tag& tag) const override {
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      if (!run1 || (into && !run1->charValue)) return false;
      bool consumed = false;
      bool atEnd = false;
      char32_t c = 0;
      std::optional<A> x;
      for (;;) {
        const char32_t* const b = f.st.stateInput.data();
        const char32_t* const e = b + f.st.stateInput.size();
        const bool high = run1->takesAllHigh;
        const char32_t* q = scanRunBy(
            b, e, run1Classes, run1Lanes, [high](char32_t) { return high; }, f.st.statePos);
        if (q != b) {
          if constexpr (std::is_same_v<A, char32_t>) {
            if (into) into->append(b, q);
          }
          f.st.stateInput.remove_prefix(static_cast<std::size_t>(q - b));
          f.setHere();
          consumed = true;
        }
        const Tag t = excludedHere(*this, f, atEnd, c) ? failExcluded(*this, f, atEnd, c) : run(f, x);
        if (manyEndsAt(f, t, consumed, tag)) return true;
        if (into) into->push_back(std::move(*x));
        x.reset();
        consumed = true;
        f.setHere();
      }
    }
    return false;
  }

  NodeP m, n;
  std::shared_ptr<const FirstInfo> fm, fn;
  PlusPlan plan;
  // m when it reads one character by a table, for the loop above.
  std::shared_ptr<const CharAltNode<S, U, A>> run1;
  std::uint8_t run1Classes[256] = {};  // its table, as runClasses gives it
  RunLanes run1Lanes;
};

// m, else n: one-character alternatives fuse into one node; otherwise a choice of two that reads
// which sides to skip from its plan.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> plusParser(const TesselT<S, U, M, A>& m, const TesselT<S, U, M, A>& n) {
  if (auto fused = fuseChars<S, U, M, A>({&m, &n})) return *fused;
  const auto& fm = m.node().first;
  const auto& fn = n.node().first;
  auto both = fm && fn ? unionFirst({fm.get(), fn.get()}) : nullptr;
  return TesselT<S, U, M, A>(detail::ownNode(new PlusNode<S, U, A>(m.nodePtr(), n.nodePtr(), std::move(both))));
}

// The steps of a choice in order, by the plain rules: each alternative that runs is tried
// until one consumes or succeeds, and the failures before it merge in front. Step `done`, when
// not -1, already ran with outcome doneTag (its error left in the frame), ahead of the static
// errors in front of it, which is the same as running it in its turn: it left the state alone.
template <class S, class U, class A>
[[gnu::noinline]] Tag runSteps(const std::vector<std::shared_ptr<const Node<S, U, A>>>& nodes,
                               const AltPlan::Steps& steps, Frame<S, U>& f, std::optional<A>& out, bool atEnd,
                               char32_t c, std::int32_t done, Tag doneTag) {
  // Until an alternative runs, the state stays the one the choice started with, so the
  // first error may stay pending; it is built once another must merge with it. The static
  // errors after a built one wait in `tail`, merged into it in order only when the outcome
  // needs them: mostly a later alternative consumes and none is built.
  Err acc;
  PendingErr pacc{PendingErr::Unset{}}, tail{PendingErr::Unset{}};
  auto settle = [&] {
    if (pacc) {
      acc = f.build(pacc);
      pacc.n = 0;
    }
    for (std::uint8_t j = 0; j < tail.n; ++j)
      acc = f.merge(acc, f.pool->chars(f.st.statePos, *tail.parts[j], tail.atEnd, tail.c));
    tail.n = 0;
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& step = steps[i];
    if (step.alt < 0) {
      PendingErr one;
      one.set(step.parts, atEnd, c);
      if (!acc) {
        if (!pacc) {
          pacc = one;
          continue;
        }
        if (pacc.append(one)) continue;
        settle();
      }
      if (tail) {
        if (tail.append(one)) continue;
        settle();
      }
      tail = one;
      continue;
    }
    Tag t = doneTag;
    if (static_cast<std::int32_t>(i) != done) {
      const auto& n = *nodes[static_cast<std::size_t>(step.alt)];
      if (!n.stable) settle();
      f.setHere();
      t = n.run(f, out);
    }
    if (t == Tag::EErr) {
      if (!acc && f.pending()) {
        if (!pacc) {
          pacc = f.takePending();
          continue;
        }
        if (pacc.append(f.pend)) continue;
      }
      settle();
      f.accumulate(acc, f.takeErr());
      continue;
    }
    if (t == Tag::EOk) {
      if (pacc) {
        mergeFrontPending(f, pacc);
      } else if (acc) {
        settle();
        f.mergeFront(acc);
      }
    }
    return t;
  }
  if (pacc) {
    f.setPending(pacc);
  } else if (acc) {
    settle();
    f.setErr(f.merge(acc, f.hereErr()));
  } else {
    f.setHere();
  }
  return Tag::EErr;
}

// A parser the library reads a token with, which fails without consuming with no effect beyond
// its error: a constant over a token read without its value, such a token, or try over one.
template <class S, class U, class A>
bool pureToken(const Node<S, U, A>* n) {
  if (dynamic_cast<const ConstMatchNode<S, U, A>*>(n) || dynamic_cast<const TokensMatch<S, U>*>(n)) return true;
  if (const auto* t = dynamic_cast<const TryNode<S, U, A>*>(n)) return pureToken(t->p.get());
  return false;
}

// A choice of a list of alternatives: the class of the next character leads to the first
// alternative that can start there in one load; the plan's static errors are walked only when
// its outcome needs them.
template <class S, class U, class A>
struct ChoiceNode final : Node<S, U, A> {
  using NodeP = std::shared_ptr<const Node<S, U, A>>;
  // Per plan, the step of the first alternative that runs, when it may run ahead of the static
  // errors in front of it (none, or it leaves the state alone on empty outcomes), else -1, and
  // that alternative; a constant over a token read without its value is reached through `tm`.
  struct Lead {
    const Node<S, U, A>* node;
    std::int32_t step;
    const TokensMatch<S, U>* tm;
    const A* value;
    bool idle;  // no alternative can start on this class: the whole fails at once, excluded
    // When the lead can tell it fails here and every alternative after it is a token read
    // without effects: if one of those consumes, the lead's failure is not needed.
    const TokenProbe<S, U>* probe;
    const bool* probeOn;  // with probe: the characters below 256 on which to ask it
    // A one-character constant, read here on the characters below 256 its table takes.
    const ConstCharNode<S, U, A>* one;
  };

  ChoiceNode(std::vector<NodeP> ns, bool stable, std::shared_ptr<const FirstInfo> first,
             std::shared_ptr<const AltPlan> p)
      : Node<S, U, A>(stable, std::move(first)), nodes(std::move(ns)), plan(std::move(p)) {
    for (const auto& steps : plan->plans) {
      Lead r{nullptr, -1, nullptr, nullptr, false, nullptr, nullptr, nullptr};
      for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].alt >= 0) {
          const auto* n = nodes[static_cast<std::size_t>(steps[i].alt)].get();
          if (i == 0 || n->stable) {
            r = Lead{n, static_cast<std::int32_t>(i), nullptr, nullptr, false, nullptr, nullptr, nullptr};
            if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
              const auto* one = dynamic_cast<const ConstCharNode<S, U, A>*>(n);
              if (one && one->tabled) r.one = one;
            }
            if (const auto* cm = dynamic_cast<const ConstMatchNode<S, U, A>*>(n)) {
              r.tm = cm->tm.get();
              r.value = &cm->v;
            }
            const auto* probe =
                r.tm ? dynamic_cast<const TokenProbe<S, U>*>(r.tm) : dynamic_cast<const TokenProbe<S, U>*>(n);
            bool later = false, pure = true;
            for (std::size_t j = i + 1; j < steps.size(); ++j)
              if (steps[j].alt >= 0) {
                const auto* m = nodes[static_cast<std::size_t>(steps[j].alt)].get();
                later = true;
                pure = pure && m->stable && pureToken(m);
              }
            if (probe && later && pure) {
              r.probe = probe;
              auto on = std::make_shared<std::array<bool, 256>>();
              for (char32_t x = 0; x < 256; ++x) (*on)[x] = probe->mayFailOn(x);
              r.probeOn = on->data();
              probeTables.push_back(std::move(on));
            }
          }
          break;
        }
      r.idle = this->first && !r.node &&
               std::none_of(steps.begin(), steps.end(), [](const AltPlan::Step& x) { return x.alt >= 0; });
      lead.push_back(r);
    }
  }

  // The plan's class of the next character, which atEnd and c then say.
  [[gnu::always_inline]] std::uint16_t classHere(const Frame<S, U>& f, bool& atEnd, char32_t& c) const {
    return peekChar(f.st.stateInput, atEnd, c) ? plan->classOf(atEnd, c) : plan->all;
  }
  [[gnu::always_inline]] Tag runHere(Frame<S, U>& f, std::optional<A>& out) const {
    bool atEnd = false;
    char32_t c = 0;
    const std::uint16_t k = classHere(f, atEnd, c);
    return runClass(f, out, k, atEnd, c);
  }
  [[gnu::always_inline]] Tag runClass(Frame<S, U>& f, std::optional<A>& out, std::uint16_t k, bool atEnd,
                                      char32_t c) const {
    // The first alternative that can start here runs at once: when it consumes, or succeeds
    // with nothing in front of it, the static errors before it are not needed.
    const Lead& r = lead[k];
    if (!r.node) return runSteps(nodes, plan->plans[k], f, out, atEnd, c, -1, Tag::EErr);
    if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
      // As the node's own run takes a character it accepts.
      if (r.one && !atEnd && c < 256 && r.one->table[c]) {
        Stream<S>::advance(f.st.stateInput);
        f.st.statePos.advance(c);
        out.emplace(r.one->v);
        f.setHere();
        return Tag::COk;
      }
    }
    if (r.probe && (atEnd || c >= 256 || r.probeOn[c]) && r.probe->failsEmptyHere(f)) {
      Tag t;
      if (consumedAfter(f, out, plan->plans[k], r.step, t)) return t;
    }
    f.setHere();
    Tag t;
    if (r.tm) {
      t = r.tm->match(f);
      if (isOk(t)) out.emplace(*r.value);
    } else {
      t = r.node->run(f, out);
    }
    if (isConsumed(t) || (t == Tag::EOk && r.step == 0)) return t;
    // The lead consumed nothing, so the next character and the plan are as they were: found
    // again there rather than kept across the call.
    return afterLead(f, out, t);
  }
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override { return runHere(f, out); }
  // The steps after the lead, which ran with outcome t, consuming nothing.
  [[gnu::noinline]] Tag afterLead(Frame<S, U>& f, std::optional<A>& out, Tag t) const {
    bool atEnd = false;
    char32_t c = 0;
    const std::uint16_t k = classHere(f, atEnd, c);
    return runSteps(nodes, plan->plans[k], f, out, atEnd, c, lead[k].step, t);
  }
  // The alternatives after step `from` in order, until one consumes (true, its outcome in t):
  // what the choice then gives, since the failures before it, empty, are dropped. Otherwise
  // false, the state as it was (each failed empty or, stable, succeeded empty), for the plain
  // order to run from the start.
  [[gnu::noinline]] bool consumedAfter(Frame<S, U>& f, std::optional<A>& out, const AltPlan::Steps& steps,
                                       std::int32_t from, Tag& t) const {
    for (std::size_t i = static_cast<std::size_t>(from) + 1; i < steps.size(); ++i) {
      if (steps[i].alt < 0) continue;
      f.setHere();
      t = nodes[static_cast<std::size_t>(steps[i].alt)]->run(f, out);
      if (isConsumed(t)) return true;
      // An empty success ends the choice there, with the errors in front of it.
      if (t == Tag::EOk) {
        out.reset();
        return false;
      }
    }
    return false;
  }

  std::vector<NodeP> nodes;
  std::shared_ptr<const AltPlan> plan;
  std::vector<Lead> lead;
  std::vector<std::shared_ptr<const std::array<bool, 256>>> probeTables;
};

template <class S, class U, class M, class A>
TesselT<S, U, M, A> choiceParser(std::vector<TesselT<S, U, M, A>> ps) {
  if (ps.size() >= 2) {
    std::vector<const TesselT<S, U, M, A>*> refs;
    for (const auto& p : ps) refs.push_back(&p);
    if (auto fused = fuseChars<S, U, M, A>(refs)) return *fused;
  }
  bool stable = true;
  std::vector<std::shared_ptr<const Node<S, U, A>>> nodes;
  std::vector<const FirstInfo*> fs;
  for (const auto& p : ps) {
    stable = stable && p.node().stable;
    nodes.push_back(p.nodePtr());
    fs.push_back(p.node().first.get());
  }
  auto plan = std::make_shared<const AltPlan>(fs);
  auto first = unionFirst(fs);
  return TesselT<S, U, M, A>(
      ownNode(new ChoiceNode<S, U, A>(std::move(nodes), stable, std::move(first), std::move(plan))));
}

// A choice followed by a skip that never fails empty and always leaves an error with messages
// (a lexer's tokens, then its white space: `tok <* whiteSpace`), as the sequence runs it, and
// repeated as `many` repeats it in one loop, without a call between a token and the next.
template <class S, class U, class A>
struct ChoiceThenSkipNode final : Node<S, U, A> {
  ChoiceThenSkipNode(std::shared_ptr<const ChoiceNode<S, U, A>> ch, std::shared_ptr<const SkipChars<S, U>> sk)
      : Node<S, U, A>(ch->stable, ch->first), c(std::move(ch)), sk(std::move(sk)) {}

  // The skip after the choice ended ok with t1: the sequencing rules, the skip's failure put
  // after t1's error in place when it takes nothing at the next character.
  [[gnu::always_inline]] Tag tail(Frame<S, U>& f, Tag t1) const {
    if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
      if (sk->quick) {
        char32_t ch = 0;
        const bool atEnd = !Stream<S>::peek(f.st.stateInput, ch);
        if (atEnd ? sk->stopsAtEnd : ch < 256 && sk->stops[ch]) {
          f.mergeBack(sk->parts, atEnd, ch);
          return t1;
        }
      }
    }
    return tailSlow(f, t1);
  }
  [[gnu::noinline]] Tag tailSlow(Frame<S, U>& f, Tag t1) const {
    const bool e1msgs = f.hasMsgs();
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      // One space or line break before a stop, after a step whose error has no messages (a
      // token that skips no white space of its own): the skip's outcome is the whole.
      S& in = f.st.stateInput;
      if (!e1msgs && in.size() > 1 && in[0] < 256 && in[1] < 256) {
        const std::uint8_t k = sk->oneBeforeStop[in[0]];
        if (k != 0 && sk->stops[in[1]]) {
          in.remove_prefix(1);
          if (k == 2) {
            f.st.statePos.setLine(SourcePos::wrapAdd(f.st.statePos.line(), 1));
            f.st.statePos.setColumn(1);
          } else {
            f.st.statePos.setColumn(SourcePos::wrapAdd(f.st.statePos.column(), 1));
          }
          f.setPending(sk->parts, false, in.front());
          return Tag::COk;
        }
      }
    }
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
  }
  // The same where the error an ok outcome leaves is never read: in `many`, which drops it after
  // a step that consumed and throws after one that did not. Only the skip's failure, its own
  // error, is kept, so nothing is taken out of the frame or merged.
  [[gnu::always_inline]] Tag tailInMany(Frame<S, U>& f, Tag t1) const {
    if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
      if (sk->quick) {
        char32_t ch = 0;
        const bool atEnd = !Stream<S>::peek(f.st.stateInput, ch);
        if (atEnd ? sk->stopsAtEnd : ch < 256 && sk->stops[ch]) return t1;
      }
    }
    return tailInManySlow(f, t1);
  }
  [[gnu::noinline]] Tag tailInManySlow(Frame<S, U>& f, Tag t1) const {
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      // One space or line break before a stop, without the skip's call.
      S& in = f.st.stateInput;
      if (in.size() > 1 && in[0] < 256 && in[1] < 256) {
        const std::uint8_t k = sk->oneBeforeStop[in[0]];
        if (k != 0 && sk->stops[in[1]]) {
          in.remove_prefix(1);
          if (k == 2) {
            f.st.statePos.setLine(SourcePos::wrapAdd(f.st.statePos.line(), 1));
            f.st.statePos.setColumn(1);
          } else {
            f.st.statePos.setColumn(SourcePos::wrapAdd(f.st.statePos.column(), 1));
          }
          return Tag::COk;
        }
      }
    }
    const Tag t2 = sk->skipUnread(f);
    return isConsumed(t2) ? t2 : t1;
  }
  [[gnu::always_inline]] Tag runHere(Frame<S, U>& f, std::optional<A>& out) const {
    const Tag t1 = c->runHere(f, out);
    if (!isOk(t1)) return t1;
    return tail(f, t1);
  }
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override { return runHere(f, out); }

  // The loop of `many` over this node, step for step.
  bool repeat(Frame<S, U>& f, List<A>* into, Tag& tag) const override {
    std::optional<A> x;
    bool consumed = false;
    for (;;) {
      // The choice's class of the next character says at once whether the whole is excluded
      // there, as its first-character information would.
      bool atEnd = false;
      char32_t ch = 0;
      const std::uint16_t k = c->classHere(f, atEnd, ch);
      Tag t;
      if (c->lead[k].idle) {
        t = failExcluded(*this, f, atEnd, ch);
      } else {
        t = c->runClass(f, x, k, atEnd, ch);
        if (isOk(t)) t = tailInMany(f, t);
      }
      if (manyEndsAt(f, t, consumed, tag)) return true;
      if (into) into->push_back(std::move(*x));
      x.reset();
      consumed = true;
      f.setHere();
    }
  }

  std::shared_ptr<const ChoiceNode<S, U, A>> c;
  std::shared_ptr<const SkipChars<S, U>> sk;
};

// p1 <* skip as one node when p1 is a choice of a list; null otherwise.
template <class S, class U, class A>
std::shared_ptr<const Node<S, U, A>> choiceThenSkip(const std::shared_ptr<const Node<S, U, A>>& p1,
                                                    const std::shared_ptr<const SkipChars<S, U>>& sk) {
  auto ch = std::dynamic_pointer_cast<const ChoiceNode<S, U, A>>(p1);
  if (!ch || !sk || !sk->alwaysMessages) return nullptr;
  return ownNode(new ChoiceThenSkipNode<S, U, A>(std::move(ch), sk));
}

}  // namespace tessel::detail
