#pragma once
// Expression parsers from an operator table and a term parser: prefix, postfix and infix
// operators on any number of precedence levels, the first row binding tightest.
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/export.hpp"
#include "base/integer.hpp"
#include "tessel/combinator.hpp"
#include "tessel/detail/number_instances.hpp"

namespace tessel {

enum class Assoc { AssocNone, AssocLeft, AssocRight };
inline constexpr Assoc AssocNone = Assoc::AssocNone;
inline constexpr Assoc AssocLeft = Assoc::AssocLeft;
inline constexpr Assoc AssocRight = Assoc::AssocRight;

template <class S, class U, class M, class A>
struct Infix {
  TesselT<S, U, M, std::function<A(A, A)>> op;
  Assoc assoc;
};
template <class S, class U, class M, class A>
struct Prefix {
  TesselT<S, U, M, std::function<A(A)>> op;
};
template <class S, class U, class M, class A>
struct Postfix {
  TesselT<S, U, M, std::function<A(A)>> op;
};
template <class S, class U, class M, class A>
using Operator = std::variant<Infix<S, U, M, A>, Prefix<S, U, M, A>, Postfix<S, U, M, A>>;
template <class S, class U, class M, class A>
using OperatorTable = std::vector<std::vector<Operator<S, U, M, A>>>;

namespace detail {
// The next character (atEnd, c) of the frame, which a pending error there stands on.
template <class S, class U>
[[gnu::always_inline]] inline void charHere(const Frame<S, U>& f, bool& atEnd, char32_t& c) {
  if (!peekChar(f.st.stateInput, atEnd, c)) {
    atEnd = false;
    c = 0;
  }
}
// The frame's error becomes mergeError(its error, chars(parts)), both at the frame's position
// and its next character (atEnd, c).
template <class S, class U>
void mergeBackPending(Frame<S, U>& f, const std::shared_ptr<const std::vector<Message>>& parts, bool atEnd,
                      char32_t c) {
  if (!f.hasMsgs()) {
    f.setPending(parts, atEnd, c);
    return;
  }
  if (f.pending() && f.pend.n < PendingErr::kMax && f.pend.atEnd == atEnd && f.pend.c == c) {
    f.pend.parts[f.pend.n++] = &parts;
    return;
  }
  Err e1 = f.takeErr();
  f.setErr(f.merge(e1, f.pool->chars(f.st.statePos, parts, atEnd, c)));
}

// The term between a level's two empty labels, up to the second: an empty failure takes the
// first label in front; (atEnd, c) is the next character, where the labels that follow stand.
template <class S, class U, class A>
Tag runLabelledTerm(Frame<S, U>& f, const Node<S, U, A>& term, std::optional<A>& x,
                    const std::shared_ptr<const std::vector<Message>>& noneParts, bool& atEnd, char32_t& c) {
  const Tag t = term.run(f, x);
  if (t == Tag::CErr) return t;
  charHere(f, atEnd, c);
  if (t == Tag::EErr) {
    PendingErr label;
    label.set(noneParts, atEnd, c);
    f.mergeFront(label);
  }
  return t;
}

// One precedence level. Every parser it runs is built here, once; the values an operator
// applies to travel through the running code instead of through parsers built per match.
// Outcomes and errors are those of
//   level     = levelTerm >>= \x -> (rightChain x <|> leftChain x <|> nonTail x <|> return x) <?> "operator"
//   levelTerm = do { f <- prefix <|> return id; x <- term; g <- postfix <|> return id; return (g (f x)) }
//   rightChain x = do { f <- rightOps; y <- chainr1 levelTerm rightOps; return (f x y) }
//   leftChain x  = do { f <- leftOps; y <- levelTerm; chainl from (f x y) }
//   nonTail x    = do { f <- nonOps; y <- levelTerm; ambiguity checks <|> return (f x y) }
// where an operator of another associativity fails the chain with the ambiguity message.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> expressionLevel(const std::vector<Operator<S, U, M, A>>& row, const TesselT<S, U, M, A>& term) {
  using Bin = std::function<A(A, A)>;
  using Un = std::function<A(A)>;
  std::vector<TesselT<S, U, M, Bin>> rassoc, lassoc, nassoc;
  std::vector<TesselT<S, U, M, Un>> prefix, postfix;
  for (const auto& op : row) {
    if (auto* i = std::get_if<0>(&op)) {
      (i->assoc == AssocRight ? rassoc : i->assoc == AssocLeft ? lassoc : nassoc).push_back(i->op);
    } else if (auto* p = std::get_if<1>(&op)) {
      prefix.push_back(p->op);
    } else {
      postfix.push_back(std::get<2>(op).op);
    }
  }
  auto rightChoice = choice(rassoc), leftChoice = choice(lassoc), nonChoice = choice(nassoc);
  auto ambiguity = [](const char32_t* kind, const TesselT<S, U, M, Bin>& ops) {
    return try_(apRight(
        ops, parserFail<S, U, M, Bin>(std::u32string(U"ambiguous use of a ") + kind + U" associative operator")));
  };
  auto ambiguityA = [](const char32_t* kind, const TesselT<S, U, M, Bin>& ops) {
    return try_(
        apRight(ops, parserFail<S, U, M, A>(std::u32string(U"ambiguous use of a ") + kind + U" associative operator")));
  };
  const Un id = [](A x) { return x; };
  // (label (choice ops) "" <|> return id); with no operators the choice fails at once and
  // leaves only its empty label, so that is the whole step.
  auto optionalOps = [&id](const std::vector<TesselT<S, U, M, Un>>& ops) {
    if (!ops.empty()) return parserPlus(label(choice(ops), U""), parserReturn<S, U, M>(id));
    return make<S, U, M, Un>(
        [id, none = Message(MessageKind::Expect, std::u32string())](Frame<S, U>& f, std::optional<Un>& out) {
          out.emplace(id);
          f.setErr(f.pool->leaf(f.st.statePos, none));
          return Tag::EOk;
        },
        true);
  };
  auto pre = optionalOps(prefix);
  auto post = optionalOps(postfix);

  // Without prefix and postfix operators the term stands alone between two steps that only
  // leave their empty label: the same outcome, read in one call. The labels stay pending
  // where they stand at the frame's position.
  const Message none(MessageKind::Expect, std::u32string());
  const auto noneParts = std::make_shared<const std::vector<Message>>(std::vector<Message>{none});
  auto bareTerm = make<S, U, M, A>(
      [term = term.nodePtr(), none, noneParts](Frame<S, U>& f, std::optional<A>& out) {
        std::optional<SourcePos> at;  // where the first empty label stands, if the term may move it
        if (!term->stable) at = f.st.statePos;
        std::optional<A> x;
        bool atEnd = false;
        char32_t c = 0;
        const Tag t = runLabelledTerm(f, *term, x, noneParts, atEnd, c);
        if (!isOk(t)) return t;
        mergeBackPending(f, noneParts, atEnd, c);
        out.emplace(std::move(*x));
        if (t == Tag::COk) return t;
        f.mergeFront(f.pool->leaf(at ? *at : f.st.statePos, none));
        return t;
      },
      term.node().stable);
  auto levelTerm = prefix.empty() && postfix.empty()
                       ? bareTerm
                       : make<S, U, M, A>(
                             [pre = pre.nodePtr(), term = term.nodePtr(), post = post.nodePtr()](
                                 Frame<S, U>& f, std::optional<A>& out) {
                               return bindRun(f, *pre, out, [&](Frame<S, U>& f1, Un&& pf, std::optional<A>& o1) {
                                 return bindRun(f1, *term, o1, [&](Frame<S, U>& f2, A&& x, std::optional<A>& o2) {
                                   std::optional<Un> g;
                                   const Tag t = post->run(f2, g);
                                   if (isOk(t)) {
                                     normalise(f2);
                                     o2.emplace((*g)(pf(std::move(x))));
                                   }
                                   return t;
                                 });
                               });
                             },
                             pre.node().stable && term.node().stable && post.node().stable);

  // An alternative over no operators fails at once without a message, which changes no error
  // it is merged with: it is left out, and a tail with nothing left is not tried.
  auto alternatives = [](std::vector<std::pair<bool, TesselT<S, U, M, Bin>>> ps) {
    std::optional<TesselT<S, U, M, Bin>> r;
    for (auto& [present, p] : ps)
      if (present) r = r ? parserPlus(*r, p) : p;
    return r;
  };
  const bool anyR = !rassoc.empty(), anyL = !lassoc.empty(), anyN = !nassoc.empty();
  const auto rightAlts =
      alternatives({{anyR, rightChoice}, {anyL, ambiguity(U"left", leftChoice)}, {anyN, ambiguity(U"non", nonChoice)}});
  const auto leftAlts = alternatives(
      {{anyL, leftChoice}, {anyR, ambiguity(U"right", rightChoice)}, {anyN, ambiguity(U"non", nonChoice)}});
  auto rightOps = rightAlts ? *rightAlts : rightChoice;
  auto leftOps = leftAlts ? *leftAlts : leftChoice;
  const bool tryRight = rightAlts.has_value(), tryLeft = leftAlts.has_value(), tryNon = anyN;
  auto apply = [](const Bin& fn, A&& a, A&& b) { return fn(std::move(a), std::move(b)); };
  auto rightRest = chainImpl(levelTerm, levelTerm, rightOps, true, apply, "buildExpressionParser");
  std::vector<TesselT<S, U, M, A>> checkList;
  if (anyR) checkList.push_back(ambiguityA(U"right", rightChoice));
  if (anyL) checkList.push_back(ambiguityA(U"left", leftChoice));
  if (anyN) checkList.push_back(ambiguityA(U"non", nonChoice));
  auto checks = choice(checkList);
  auto operatorLabel = std::make_shared<const std::vector<Message>>(expectMessages({U"operator"}));
  // Where every tail tried is known to fail at once on the next character, the level is its
  // term, then the tails' errors under the label, as one precomputed list.
  std::vector<const FirstInfo*> tailInfos;
  if (tryRight) tailInfos.push_back(rightOps.node().first.get());
  if (tryLeft) tailInfos.push_back(leftOps.node().first.get());
  if (tryNon) tailInfos.push_back(nonChoice.node().first.get());
  const std::shared_ptr<const FirstInfo> tails = labelledFirst(unionFirst(tailInfos), *operatorLabel);
  // The same after a bare term: its closing empty label, then the tails' list.
  std::shared_ptr<const std::vector<Message>> noneTails;
  if (tails && prefix.empty() && postfix.empty() && term.node().stable) {
    auto ms = std::make_shared<std::vector<Message>>(std::vector<Message>{none});
    ms->insert(ms->end(), tails->parts->begin(), tails->parts->end());
    noneTails = std::move(ms);
  }
  // An empty success leaves the state as it was when every step of it does.
  const bool stable = levelTerm.node().stable && rightOps.node().stable && leftOps.node().stable &&
                      nonChoice.node().stable && checks.node().stable;
  // The empty outcomes of the chains after an operand, and of the tails, leave the state.
  const bool chainStable = levelTerm.node().stable && leftOps.node().stable && rightOps.node().stable;
  const bool checksStable = checks.node().stable;
  const CharAltNode<S, U, Bin>* leftConst = nullptr;
  if constexpr (std::is_same_v<TokenOf<S>, char32_t>)
    leftConst = dynamic_cast<const CharAltNode<S, U, Bin>*>(&leftOps.node());

  return make<S, U, M, A>(
      [levelTerm = levelTerm.nodePtr(), rightOps = rightOps.nodePtr(), leftOps = leftOps.nodePtr(),
       nonOps = nonChoice.nodePtr(), rightRest = rightRest.nodePtr(), checks = checks.nodePtr(), operatorLabel, apply,
       tryRight, tryLeft, tryNon, tails, leftConst, term = term.nodePtr(), noneParts, noneTails, stable, chainStable,
       checksStable](Frame<S, U>& f, std::optional<A>& out) {
        // The tails after the term's value x, and `return x`, as the level's continuation.
        auto tailsAfter = [&](Frame<S, U>& f0, A&& x, std::optional<A>& o0) -> Tag {
          auto rightChain = [&](Frame<S, U>& f1, std::optional<A>& o1) {
            return bindRun(f1, *rightOps, o1, [&](Frame<S, U>& f2, Bin&& fn, std::optional<A>& o2) {
              std::optional<A> y;
              const Tag t = rightRest->run(f2, y);
              if (isOk(t)) {
                normalise(f2);
                o2.emplace(fn(x, std::move(*y)));
              }
              return t;
            });
          };
          auto leftChain = [&](Frame<S, U>& f1, std::optional<A>& o1) {
            return bindRun(f1, *leftOps, o1, [&](Frame<S, U>& f2, Bin&& fn, std::optional<A>& o2) {
              return bindRun(
                  f2, *levelTerm, o2,
                  [&](Frame<S, U>& f3, A&& y, std::optional<A>& o3) {
                    A first = fn(x, std::move(y));
                    f3.setHere();
                    return chainLeft(f3, o3, Tag::EOk, std::move(first), *levelTerm, *leftOps, apply,
                                     "buildExpressionParser", leftConst);
                  },
                  chainStable);
            });
          };
          auto nonTail = [&](Frame<S, U>& f1, std::optional<A>& o1) {
            return bindRun(f1, *nonOps, o1, [&](Frame<S, U>& f2, Bin&& fn, std::optional<A>& o2) {
              return bindRun(
                  f2, *levelTerm, o2,
                  [&](Frame<S, U>& f3, A&& y, std::optional<A>& o3) {
                    A v = fn(x, std::move(y));
                    const Tag t = checks->run(f3, o3);
                    if (t != Tag::EErr) return t;
                    const Err e1 = f3.takeErr();
                    o3.emplace(std::move(v));
                    f3.setHere();
                    f3.mergeFront(e1);
                    return Tag::EOk;
                  },
                  checksStable);
            });
          };
          // choice of the three tails and `return x`, under the "operator" label.
          Err acc;
          Tag t = Tag::EErr;
          for (int i = 0; i < 4; ++i) {
            if ((i == 0 && !tryRight) || (i == 1 && !tryLeft) || (i == 2 && !tryNon)) continue;
            f0.setHere();
            if (i == 0) {
              t = rightChain(f0, o0);
            } else if (i == 1) {
              t = leftChain(f0, o0);
            } else if (i == 2) {
              t = nonTail(f0, o0);
            } else {
              o0.emplace(x);
              f0.setHere();
              t = Tag::EOk;
            }
            if (t == Tag::EErr) {
              f0.accumulate(acc, f0.takeErr());
              continue;
            }
            if (t == Tag::EOk && acc) f0.mergeFront(acc);
            break;
          }
          if (t == Tag::EErr) {
            if (acc)
              f0.setErr(f0.merge(acc, f0.hereErr()));
            else
              f0.setHere();
          }
          if (t == Tag::EOk) {
            if (f0.errHasMessages()) f0.err = f0.pool->label(f0.err, operatorLabel);
          } else if (t == Tag::EErr) {
            f0.setErr(f0.pool->label(f0.takeErr(), operatorLabel));
          }
          return t;
        };
        if (noneTails) {
          // The bare term read here, its labels and the tails' error left pending.
          std::optional<A> x;
          bool atEnd = false;
          char32_t c = 0;
          const Tag t = runLabelledTerm(f, *term, x, noneParts, atEnd, c);
          if (!isOk(t)) return t;
          PendingErr label;
          label.set(noneParts, atEnd, c);
          const bool skip = peekChar(f.st.stateInput, atEnd, c) && tails->excludes(atEnd, c);
          mergeBackPending(f, skip ? noneTails : noneParts, atEnd, c);
          if (t == Tag::EOk) f.mergeFront(label);
          if (skip) {
            out.emplace(std::move(*x));
            return t;
          }
          return runSecondWith(
              f, t, [&](Frame<S, U>& f0, std::optional<A>& o0) { return tailsAfter(f0, std::move(*x), o0); }, out,
              static_cast<const State<S, U>*>(nullptr), stable);
        }
        if (tails && levelTerm->stable) {
          std::optional<A> x;
          const Tag t = levelTerm->run(f, x);
          if (!isOk(t)) return t;
          bool atEnd = false;
          char32_t c = 0;
          if (peekChar(f.st.stateInput, atEnd, c) && tails->excludes(atEnd, c)) {
            mergeBackPending(f, tails->parts, atEnd, c);
            out.emplace(std::move(*x));
            return t;
          }
          return runSecondWith(
              f, t, [&](Frame<S, U>& f0, std::optional<A>& o0) { return tailsAfter(f0, std::move(*x), o0); }, out,
              static_cast<const State<S, U>*>(nullptr), stable);
        }
        return bindRun(
            f, *levelTerm, out,
            [&](Frame<S, U>& f0, A&& x, std::optional<A>& o0) { return tailsAfter(f0, std::move(x), o0); }, stable);
      },
      stable);
}
}  // namespace detail

template <class S, class U, class M, class A>
TesselT<S, U, M, A> buildExpressionParser(const OperatorTable<S, U, M, A>& table, const TesselT<S, U, M, A>& term) {
  TesselT<S, U, M, A> p = term;
  for (const auto& row : table) p = detail::expressionLevel(row, p);
  return p;
}

// The expression parsers over code-point strings of whole and floating numbers, a calculator's,
// are compiled once, in the library; so are the parsers a calculator composes around them
// (tessel/detail/number_instances.hpp).
#define TESSEL_EXPR_INSTANCES(EXTERN, A)                                                               \
  EXTERN template FAMILY_EXPORT TesselT<std::u32string_view, Unit, Identity, A> buildExpressionParser( \
      const OperatorTable<std::u32string_view, Unit, Identity, A>&,                                    \
      const TesselT<std::u32string_view, Unit, Identity, A>&);
TESSEL_EXPR_INSTANCES(extern, base::Integer)
TESSEL_EXPR_INSTANCES(extern, double)

}  // namespace tessel
