#pragma once
// Expression parsers from an operator table and a term parser: prefix, postfix and infix
// operators on any number of precedence levels, the first row binding tightest.
#include <functional>
#include <variant>
#include <vector>

#include "tessel/combinator.hpp"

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
  auto prefixChoice = label(choice(prefix), U"");
  auto postfixChoice = label(choice(postfix), U"");
  auto ambiguity = [](const char32_t* kind, const TesselT<S, U, M, Bin>& ops) {
    return try_(apRight(ops, parserFail<S, U, M, Bin>(std::u32string(U"ambiguous use of a ") + kind +
                                                      U" associative operator")));
  };
  auto ambiguityA = [](const char32_t* kind, const TesselT<S, U, M, Bin>& ops) {
    return try_(apRight(ops, parserFail<S, U, M, A>(std::u32string(U"ambiguous use of a ") + kind +
                                                    U" associative operator")));
  };
  const Un id = [](A x) { return x; };
  auto pre = parserPlus(prefixChoice, parserReturn<S, U, M>(id));
  auto post = parserPlus(postfixChoice, parserReturn<S, U, M>(id));
  auto levelTerm = parserBind(pre, [term, post](Un&& f) {
    return parserBind(term, [post, f](A&& x) {
      return thenReturn(post, [f, x](Un&& g) { return g(f(x)); });
    });
  });
  // The operator of a chain together with the checks that always fail: an operator of
  // another associativity ends the chain with the ambiguity message.
  auto rightOps = parserPlus(parserPlus(rightChoice, ambiguity(U"left", leftChoice)), ambiguity(U"non", nonChoice));
  auto leftOps = parserPlus(parserPlus(leftChoice, ambiguity(U"right", rightChoice)), ambiguity(U"non", nonChoice));
  auto apply = [](const Bin& fn, A&& a, A&& b) { return fn(std::move(a), std::move(b)); };
  auto rightChain = [=](A x) {
    return parserBind(rightOps, [=](Bin&& fn) {
      auto rest = chainImpl(levelTerm, levelTerm, rightOps, true, apply, "buildExpressionParser");
      return thenReturn(rest, [fn, x](A&& y) { return fn(x, std::move(y)); });
    });
  };
  auto leftChain = [=](A x) {
    return parserBind(leftOps, [=](Bin&& fn) {
      return parserBind(levelTerm, [=](A&& y) {
        return chainImpl(parserReturn<S, U, M>(fn(x, std::move(y))), levelTerm, leftOps, false, apply,
                         "buildExpressionParser");
      });
    });
  };
  auto nonTail = [=](A x) {
    return parserBind(nonChoice, [=](Bin&& fn) {
      return parserBind(levelTerm, [=](A&& y) {
        auto checks = choice({ambiguityA(U"right", rightChoice), ambiguityA(U"left", leftChoice),
                              ambiguityA(U"non", nonChoice)});
        return parserPlus(checks, parserReturn<S, U, M>(fn(x, std::move(y))));
      });
    });
  };
  auto levelTail = [=](A x) {
    return label(choice({rightChain(x), leftChain(x), nonTail(x), parserReturn<S, U, M>(x)}), U"operator");
  };
  return parserBind(levelTerm, levelTail);
}
}  // namespace detail

template <class S, class U, class M, class A>
TesselT<S, U, M, A> buildExpressionParser(const OperatorTable<S, U, M, A>& table, const TesselT<S, U, M, A>& term) {
  TesselT<S, U, M, A> p = term;
  for (const auto& row : table) p = detail::expressionLevel(row, p);
  return p;
}

}  // namespace tessel
