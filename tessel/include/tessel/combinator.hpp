#pragma once
// General combinators: choice, options, brackets, separated and terminated repetition, counts,
// operator chains, end of input, negative look-ahead, manyTill and tracing. Every repetition
// is a loop; the errors travelling with successes are exactly those of the compositions the
// combinators stand for.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/export.hpp"
#include "tessel/char.hpp"
#include "tessel/prim.hpp"

namespace tessel {

namespace detail {

template <class S, class U>
void normalise(Frame<S, U>& f) {
  if (!f.hasMsgs()) f.setHere();
}

template <class S, class U>
void setMergedWithHere(Frame<S, U>& f, Err e) {
  Err r = f.merge(e, f.hereErr());
  f.setErr(std::move(r));
}
// setMergedWithHere(f, f.takeErr()): an error with messages stays as it is.
template <class S, class U>
void mergeWithHere(Frame<S, U>& f) {
  if (!f.hasMsgs()) setMergedWithHere(f, f.takeErr());
}

[[noreturn]] FAMILY_EXPORT void noProgress(const char* combinator);

template <class T>
std::u32string showToken(const T& t) {
  if constexpr (std::is_same_v<T, char32_t>)
    return showQuotedChar(t);
  else
    return base::fromUtf8(base::show(t));
}
template <class L>
std::u32string showTokens(const L& xs) {
  if constexpr (std::is_same_v<L, std::u32string>)
    return showQuotedString(xs);
  else
    return base::fromUtf8(base::show(xs));
}

// p, then a return of fn(x): a message-less error becomes the one at the final position.
template <class S, class U, class M, class A, class F>
auto thenReturn(const TesselT<S, U, M, A>& p, F fn) {
  using B = std::decay_t<std::invoke_result_t<F&, A&&>>;
  return make<S, U, M, B>(
      [p = p.nodePtr(), fn = std::move(fn)](Frame<S, U>& f, std::optional<B>& out) {
        std::optional<A> x;
        const Tag t = p->run(f, x);
        if (isOk(t)) {
          normalise(f);
          out.emplace(fn(std::move(*x)));
        }
        return t;
      },
      p.node().stable);
}

}  // namespace detail

// ---------------------------------------------------------------------------

template <class S, class U, class M, class A>
TesselT<S, U, M, A> choice(std::vector<TesselT<S, U, M, A>> ps) {
  return detail::choiceParser(std::move(ps));
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> choice(std::initializer_list<TesselT<S, U, M, A>> ps) {
  return choice(std::vector<TesselT<S, U, M, A>>(ps));
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> option(A x, const TesselT<S, U, M, A>& p) {
  return parserPlus(p, parserReturn<S, U, M>(std::move(x)));
}
template <class S, class U, class M, class A>
TesselT<S, U, M, std::optional<A>> optionMaybe(const TesselT<S, U, M, A>& p) {
  return option(std::optional<A>(), detail::thenReturn(p, [](A&& x) { return std::optional<A>(std::move(x)); }));
}
namespace detail {
// optional(p): `(p >> return ()) <|> return ()` in one node; a p known to fail at once on the
// next character is not run, its failure left pending as running it would leave it.
template <class S, class U, class A>
struct OptionalNode final : Node<S, U, Unit>, OptionalStart {
  explicit OptionalNode(std::shared_ptr<const Node<S, U, A>> p) : Node<S, U, Unit>(p->stable), p(std::move(p)) {
    innerFirst = this->p->first.get();
    if constexpr (std::is_same_v<A, char32_t>) {
      const auto* c = dynamic_cast<const CharNode<S, U>*>(this->p.get());
      innerOneChar = c && c->tabled && c->charValue;
    }
  }
  Tag run(Frame<S, U>& f, std::optional<Unit>& out) const override {
    bool atEnd = false;
    char32_t c = 0;
    if (excludedHere(*p, f, atEnd, c)) {
      failExcluded(*p, f, atEnd, c);
      out.emplace(unit);
      return Tag::EOk;
    }
    std::optional<A> x;
    const Tag t = p->run(f, x);
    if (t == Tag::CErr) return t;
    if (isOk(t)) {
      normalise(f);
    } else if (!f.here && !f.hasMsgs()) {
      // A message-less failure merges with the one the return leaves here.
      setMergedWithHere(f, f.takeErr());
    }
    out.emplace(unit);
    return isOk(t) ? t : Tag::EOk;
  }
  std::shared_ptr<const Node<S, U, A>> p;
};
}  // namespace detail

template <class S, class U, class M, class A>
TesselT<S, U, M, Unit> optional(const TesselT<S, U, M, A>& p) {
  return TesselT<S, U, M, Unit>(detail::ownNode(new detail::OptionalNode<S, U, A>(p.nodePtr())));
}
template <class S, class U, class M, class O, class C, class A>
TesselT<S, U, M, A> between(const TesselT<S, U, M, O>& open, const TesselT<S, U, M, C>& close,
                            const TesselT<S, U, M, A>& p) {
  return apRight(open, apLeft(p, close));
}
template <class S, class U, class M, class A>
TesselT<S, U, M, Unit> skipMany1(const TesselT<S, U, M, A>& p) {
  return apRight(p, skipMany(p));
}
// `liftA2 (:) p (many (sep *> p))` with the list built in order, without moving it in front.
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, List<A>> sepBy1(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, B>& sep) {
  using L = List<A>;
  const auto rest = apRight(sep, p);
  return detail::make<S, U, M, L>(
      [p = p.nodePtr(), q = rest.nodePtr()](detail::Frame<S, U>& f, std::optional<L>& out) {
        using detail::Tag;
        std::optional<State<S, U>> saved;
        if (!p->stable) saved = f.st;
        std::optional<A> x;
        const Tag t = p->run(f, x);
        if (!detail::isOk(t)) return t;
        L xs;
        detail::startList(xs, std::move(*x));
        std::optional<Unit> none;
        const Tag t2 = detail::runSecondWith(
            f, t, [&](detail::Frame<S, U>& fr, std::optional<Unit>&) { return detail::repeatInto(*q, fr, &xs); }, none,
            saved ? &*saved : nullptr, true);
        if (detail::isOk(t2)) {
          detail::normalise(f);
          out.emplace(std::move(xs));
        }
        return t2;
      },
      p.node().stable, p.node().first);
}
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, List<A>> sepBy(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, B>& sep) {
  return parserPlus(sepBy1(p, sep), parserReturn<S, U, M>(List<A>()));
}
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, List<A>> endBy1(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, B>& sep) {
  return many1(apLeft(p, sep));
}
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, List<A>> endBy(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, B>& sep) {
  return many(apLeft(p, sep));
}

namespace detail {
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, List<A>> sepEndByImpl(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, B>& sep, bool allowNone) {
  using L = List<A>;
  const bool stable = p.node().stable && sep.node().stable;
  return make<S, U, M, L>(
      [p = p.nodePtr(), sep = sep.nodePtr(), allowNone](Frame<S, U>& f, std::optional<L>& out) {
        std::optional<A> x;
        Tag t = p->run(f, x);
        if (t == Tag::EErr && allowNone) {
          setMergedWithHere(f, f.takeErr());
          out.emplace();
          return Tag::EOk;
        }
        if (!isOk(t)) return t;
        SeqAcc sa;
        sa.okStep(f, t);
        L xs;
        startList(xs, std::move(*x));
        bool anySep = false;
        for (;;) {
          std::optional<B> s;
          sa.before(f, *sep);
          f.setHere();
          const Tag ts = sep->run(f, s);
          if (ts == Tag::CErr) return ts;
          if (ts == Tag::EErr) {
            setMergedWithHere(f, f.takeErr());
            const Tag r = sa.succeed(f, Tag::EOk);
            if (anySep) normalise(f);
            out.emplace(std::move(xs));
            return r;
          }
          sa.okStep(f, ts);
          std::optional<A> y;
          sa.before(f, *p);
          f.setHere();
          const Tag tp = p->run(f, y);
          if (tp == Tag::CErr) return tp;
          if (tp == Tag::EErr) {
            // The trailing separator is kept: the inner repetition succeeds with nothing.
            setMergedWithHere(f, f.takeErr());
            sa.succeed(f, Tag::EOk);
            normalise(f);
            out.emplace(std::move(xs));
            return sa.consumed ? Tag::COk : Tag::EOk;
          }
          if (!isConsumed(ts) && !isConsumed(tp)) noProgress("sepEndBy");
          sa.okStep(f, tp);
          xs.push_back(std::move(*y));
          anySep = true;
        }
      },
      stable);
}
}  // namespace detail

template <class S, class U, class M, class A, class B>
TesselT<S, U, M, List<A>> sepEndBy1(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, B>& sep) {
  return detail::sepEndByImpl(p, sep, false);
}
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, List<A>> sepEndBy(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, B>& sep) {
  return detail::sepEndByImpl(p, sep, true);
}

template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> count(std::int64_t n, const TesselT<S, U, M, A>& p) {
  using L = List<A>;
  return detail::make<S, U, M, L>(
      [n, p = p.nodePtr()](detail::Frame<S, U>& f, std::optional<L>& out) {
        using detail::Tag;
        L xs;
        if (n <= 0) {
          out.emplace();
          f.setHere();
          return Tag::EOk;
        }
        std::optional<State<S, U>> entry;
        if (!p->stable) entry = f.st;
        detail::SeqAcc sa;
        for (std::int64_t i = 0; i < n; ++i) {
          std::optional<A> x;
          sa.before(f, *p);
          f.setHere();
          const Tag t = p->run(f, x);
          if (!detail::isOk(t)) {
            const Tag r = sa.fail(f, t);
            if (r == Tag::EErr && entry) f.st = *entry;
            return r;
          }
          sa.okStep(f, t);
          xs.push_back(std::move(*x));
        }
        f.setHere();
        const Tag r = sa.succeed(f, Tag::EOk);
        detail::normalise(f);
        out.emplace(std::move(xs));
        return r;
      },
      p.node().stable);
}

namespace detail {
// Operands separated by operators; the chain ends at the first operator (or operator and
// operand) that fails without consuming.
// `first` reads the first operand, `p` every later one.
// The chain after its first operand, which ended ok with tag t0 and value x (its error still in
// the frame).
// When the next character is one opc accepts with a constant value, does what opc's run does
// on it without making the value, which ref then points to.
template <class S, class U, class F>
[[gnu::always_inline]] inline bool constantOp(Frame<S, U>& f, const CharAltNode<S, U, F>* opc, const F*& ref) {
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
    char32_t c = 0;
    if (!opc || !Stream<S>::peek(f.st.stateInput, c)) return false;
    // A tabled constant implies the character is accepted: one load decides.
    if (c < 256 && opc->constants) {
      ref = opc->constants[c];
    } else {
      if (!opc->accepts(c)) return false;
      ref = opc->constantFor(c);
    }
    if (!ref) return false;
    Stream<S>::advance(f.st.stateInput);
    f.st.statePos.advance(c);
    f.setHere();
    return true;
  } else {
    return false;
  }
}

// opc, when given, is op as a one-character parser: an operator that is a constant it keeps is
// then used in place, not copied out.
template <class S, class U, class A, class F, class Fold>
Tag chainRest(Frame<S, U>& f, std::optional<A>& out, Tag t0, A&& x, const Node<S, U, A>& p, const Node<S, U, F>& op,
              bool right, const Fold& fold, const char* name, const CharAltNode<S, U, F>* opc = nullptr) {
  SeqAcc sa;
  sa.okStep(f, t0);
  std::vector<A> operands;
  std::vector<F> ops;
  A acc = std::move(x);
  auto finish = [&]() {
    const Tag r = sa.succeed(f, Tag::EOk);
    if (right && !ops.empty()) {
      normalise(f);
      A v = std::move(operands.back());
      for (std::size_t i = ops.size(); i-- > 0;) v = fold(ops[i], std::move(operands[i]), std::move(v));
      out.emplace(std::move(v));
    } else {
      out.emplace(std::move(acc));
    }
    return r;
  };
  if (right) operands.push_back(acc);
  for (;;) {
    std::optional<State<S, U>> at;
    sa.before(f, op);
    if (!op.stable) at = f.st;
    std::optional<F> fn;
    const F* fref = nullptr;
    f.setHere();
    bool atEnd = false;
    char32_t c = 0;
    Tag to;
    // The operator found in place is the common case: checked before the exclusion test.
    if (constantOp(f, opc, fref)) {
      to = Tag::COk;
    } else if (excludedHere(op, f, atEnd, c)) {
      to = failExcluded(op, f, atEnd, c);
    } else {
      to = op.run(f, fn);
      if (isOk(to)) fref = &*fn;
    }
    if (to == Tag::CErr) return to;
    if (to == Tag::EErr) {
      mergeWithHere(f);
      return finish();
    }
    const bool opMsgs = f.errHasMessages();
    Err opErr;
    if (opMsgs) opErr = f.err;
    // Past a consuming operator the chain's earlier errors no longer count.
    if (isConsumed(to)) {
      sa.consumed = true;
      sa.drop();
    }
    std::optional<A> y;
    sa.before(f, p);
    f.setHere();
    const Tag tp = p.run(f, y);
    if (tp == Tag::CErr) return tp;
    if (tp == Tag::EErr) {
      if (opMsgs) f.mergeFront(opErr);
      if (isConsumed(to)) {
        sa.consumed = true;
        f.materialize();
        return Tag::CErr;
      }
      Err e = f.takeErr();
      if (at) f.st = *at;
      setMergedWithHere(f, std::move(e));
      return finish();
    }
    if (!isConsumed(to) && !isConsumed(tp)) noProgress(name);
    if (opMsgs && !isConsumed(tp)) {  // a consuming operand drops it anyway
      sa.settle(f);
      sa.acc = sa.acc ? f.merge(sa.acc, opErr) : opErr;
    }
    sa.okStep(f, tp);
    if (right) {
      ops.push_back(fn ? std::move(*fn) : *fref);
      operands.push_back(std::move(*y));
    } else {
      acc = fold(*fref, std::move(acc), std::move(*y));
    }
  }
}

// The left chain after its first operand (ok with tag t0, its value acc, its error in the
// frame). While the operator is a tabled constant or cannot start on the next character, no
// error is copied out of the frame: it holds the merge of every error since the last step that
// consumed, which a constant operator drops and a missing one extends by its static error. Any
// other operator hands the chain, in that same state, to chainRest.
template <class S, class U, class A, class F, class Fold>
Tag chainLeft(Frame<S, U>& f, std::optional<A>& out, Tag t0, A&& x, const Node<S, U, A>& p, const Node<S, U, F>& op,
              const Fold& fold, const char* name, const CharAltNode<S, U, F>* opc) {
  bool consumed = isConsumed(t0);
  A acc = std::move(x);
  for (;;) {
    const F* fref = nullptr;
    bool atEnd = false;
    char32_t c = 0;
    if (!constantOp(f, opc, fref)) {
      if (!excludedHere(op, f, atEnd, c))
        return chainRest(f, out, consumed ? Tag::COk : Tag::EOk, std::move(acc), p, op, false, fold, name, opc);
      // `return acc` after the operator's empty failure: its error has messages.
      f.mergeBack(op.first->parts, atEnd, c);
      out.emplace(std::move(acc));
      return consumed ? Tag::COk : Tag::EOk;
    }
    consumed = true;
    std::optional<A> y;
    const Tag tp = p.run(f, y);
    if (tp == Tag::CErr) return tp;
    if (tp == Tag::EErr) {  // after a consuming operator
      f.materialize();
      return Tag::CErr;
    }
    acc = fold(*fref, std::move(acc), std::move(*y));
  }
}

template <class S, class U, class M, class A, class F, class Fold>
TesselT<S, U, M, A> chainImpl(const TesselT<S, U, M, A>& first, const TesselT<S, U, M, A>& p,
                              const TesselT<S, U, M, F>& op, bool right, Fold fold, const char* name) {
  const CharAltNode<S, U, F>* opc = nullptr;
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>) opc = dynamic_cast<const CharAltNode<S, U, F>*>(&op.node());
  return make<S, U, M, A>(
      [first = first.nodePtr(), p = p.nodePtr(), op = op.nodePtr(), right, fold, name, opc](Frame<S, U>& f,
                                                                                            std::optional<A>& out) {
        std::optional<A> x;
        const Tag t0 = first->run(f, x);
        if (!isOk(t0)) return t0;
        if (right) return chainRest(f, out, t0, std::move(*x), *p, *op, right, fold, name, opc);
        return chainLeft(f, out, t0, std::move(*x), *p, *op, fold, name, opc);
      },
      // An empty success is the first operand's, with the operator failing or succeeding
      // empty (its state restored when it may move it).
      first.node().stable && op.node().stable, first.node().first);
}
}  // namespace detail

template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> chainl1(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, F>& op) {
  return detail::chainImpl(
      p, p, op, false, [](const F& fn, A&& a, A&& b) { return fn(std::move(a), std::move(b)); }, "chainl1");
}
template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> chainr1(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, F>& op) {
  return detail::chainImpl(
      p, p, op, true, [](const F& fn, A&& a, A&& b) { return fn(std::move(a), std::move(b)); }, "chainr1");
}
template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> chainl(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, F>& op, A x) {
  return parserPlus(chainl1(p, op), parserReturn<S, U, M>(std::move(x)));
}
template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> chainr(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, F>& op, A x) {
  return parserPlus(chainr1(p, op), parserReturn<S, U, M>(std::move(x)));
}

// Any one token; the position stays where it was.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, TokenOf<S>> anyToken() {
  using T = TokenOf<S>;
  return tokenPrim<S, U, M>([](const T& t) { return detail::showToken(t); },
                            [](const SourcePos& pos, const T&, const S&) { return pos; },
                            [](const T& t) { return std::optional<T>(t); });
}

template <class S, class U, class M, class A>
TesselT<S, U, M, Unit> notFollowedBy(const TesselT<S, U, M, A>& p) {
  auto failOnValue = detail::bindWith<S, U, M, Unit>(try_(p), [](detail::Frame<S, U>& f, A&& c, std::optional<Unit>&) {
    return detail::unexpectedIn(f, detail::showToken(c));
  });
  return try_(parserPlus(failOnValue, parserReturn<S, U, M>(unit)));
}

template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> eof() {
  return label(notFollowedBy(anyToken<S, U, M>()), U"end of input");
}

template <class S, class U, class M, class A, class E>
TesselT<S, U, M, List<A>> manyTill(const TesselT<S, U, M, A>& p, const TesselT<S, U, M, E>& end) {
  using L = List<A>;
  const bool stable = p.node().stable && end.node().stable;
  return detail::make<S, U, M, L>(
      [p = p.nodePtr(), end = end.nodePtr(), stable](detail::Frame<S, U>& f, std::optional<L>& out) {
        using detail::Tag;
        std::optional<State<S, U>> entry;
        if (!stable) entry = f.st;
        detail::SeqAcc sa;
        L xs;
        for (;;) {
          std::optional<E> v;
          sa.before(f, *end);
          f.setHere();
          const Tag te = end->run(f, v);
          if (te == Tag::CErr) return te;
          if (detail::isOk(te)) {
            detail::normalise(f);
            const Tag r = sa.succeed(f, te);
            detail::normalise(f);
            out.emplace(std::move(xs));
            return r;
          }
          sa.altFail(f, f.takeErr());
          std::optional<A> x;
          sa.before(f, *p);
          f.setHere();
          const Tag tp = p->run(f, x);
          if (!detail::isOk(tp)) {
            const Tag r = sa.fail(f, tp);
            if (r == Tag::EErr && entry) f.st = *entry;
            return r;
          }
          if (tp == Tag::EOk) detail::noProgress("manyTill");
          sa.okStep(f, tp);
          xs.push_back(std::move(*x));
        }
      },
      stable);
}

namespace detail {
FAMILY_EXPORT void traceLine(const std::string& line);
}

// Prints the label and the remaining input to standard error, consuming nothing.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> parserTrace(std::u32string lbl) {
  using T = TokenOf<S>;
  auto body = parserBind(try_(many1(anyToken<S, U, M>())), [lbl](List<T>&& x) {
    const std::u32string shown = detail::showTokens(x);
    auto emit = lift<S, U, M>([lbl, shown] {
      detail::traceLine(base::toUtf8(lbl) + ": " + base::toUtf8(shown));
      return unit;
    });
    return apRight(apRight(emit, try_(eof<S, U, M>())), parserFail<S, U, M, Unit>(shown));
  });
  return parserPlus(try_(body), parserReturn<S, U, M>(unit));
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> parserTraced(std::u32string lbl, const TesselT<S, U, M, A>& p) {
  auto printed = std::make_shared<std::atomic<bool>>(false);
  auto fallback = detail::make<S, U, M, A>(
      [lbl, printed](detail::Frame<S, U>& f, std::optional<A>&) {
        if (!printed->exchange(true)) detail::traceLine(base::toUtf8(lbl) + " backtracked");
        f.fail(MessageKind::Message, lbl);
        return detail::Tag::EErr;
      },
      true);
  return apRight(parserTrace<S, U, M>(lbl), parserPlus(p, fallback));
}

}  // namespace tessel

// The common instances compiled in the library, declared wherever these templates are, so that
// a user's file links to them instead of building its own.
#include "tessel/instances.hpp"
