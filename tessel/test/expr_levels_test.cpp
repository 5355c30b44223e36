// The expression builder runs each precedence level as code built once; its outcomes must be
// exactly those of the level written as a composition of the general combinators, which this
// suite keeps as the reference: values, consumption and every message of every error, in order.
#include <gtest/gtest.h>

#include "support.hpp"

using namespace tessel_test;

namespace {

// Builds one precedence level over term. Operators are sorted by fixity and associativity, the
// first operand is read with its optional signs, and levelTail then picks a right, left or
// non-associative continuation from the first operator that follows.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> composedLevel(const std::vector<Operator<S, U, M, A>>& row, const TesselT<S, U, M, A>& term) {
  using Bin = std::function<A(A, A)>;
  using Un = std::function<A(A)>;
  std::vector<TesselT<S, U, M, Bin>> rassoc, lassoc, nassoc;
  std::vector<TesselT<S, U, M, Un>> prefix, postfix;
  for (const auto& op : row) {
    // The variant's index tells the fixity: 0 is infix, 1 prefix and 2 postfix.
    if (auto* i = std::get_if<0>(&op)) {
      (i->assoc == AssocRight ? rassoc : i->assoc == AssocLeft ? lassoc : nassoc).push_back(i->op);
    } else if (auto* p = std::get_if<1>(&op)) {
      prefix.push_back(p->op);
    } else {
      postfix.push_back(std::get<2>(op).op);
    }
  }
  // A level may lack some kinds of operator. The choice over an empty list then fails without
  // consuming, so the alternatives built from it simply drop out.
  auto rightChoice = choice(rassoc), leftChoice = choice(lassoc), nonChoice = choice(nassoc);
  // The empty label keeps sign operators from being named among the expected items, since an
  // Expect with empty text prints nothing.
  auto prefixChoice = label(choice(prefix), U"");
  auto postfixChoice = label(choice(postfix), U"");
  // Reads an operator of the wrong associativity and then fails. try_ turns this into an empty
  // failure, so later alternatives still get their turn, while the error keeps the position behind
  // the operator.
  auto ambiguity = [](const char32_t* kind, const TesselT<S, U, M, Bin>& ops) {
    return try_(apRight(
        ops, parserFail<S, U, M, Bin>(std::u32string(U"ambiguous use of a ") + kind + U" associative operator")));
  };
  // The same check with a result of type A, because in nonTail it stands beside a finished value
  // and not beside an operator.
  auto ambiguityA = [](const char32_t* kind, const TesselT<S, U, M, Bin>& ops) {
    return try_(
        apRight(ops, parserFail<S, U, M, A>(std::u32string(U"ambiguous use of a ") + kind + U" associative operator")));
  };
  // Stands in for a missing prefix or postfix operator, so that levelTerm can apply both without a
  // special case.
  const Un id = [](A x) { return x; };
  auto pre = parserPlus(prefixChoice, parserReturn<S, U, M>(id));
  auto post = parserPlus(postfixChoice, parserReturn<S, U, M>(id));
  // At most one prefix and one postfix are read around a term. The prefix function is applied
  // first and the postfix to its result.
  auto levelTerm = parserBind(pre, [term, post](Un&& f) {
    return parserBind(term, [post, f](A&& x) { return detail::thenReturn(post, [f, x](Un&& g) { return g(f(x)); }); });
  });
  // The operator of a chain together with the checks that always fail: an operator of
  // another associativity ends the chain with the ambiguity message.
  auto rightOps = parserPlus(parserPlus(rightChoice, ambiguity(U"left", leftChoice)), ambiguity(U"non", nonChoice));
  auto leftOps = parserPlus(parserPlus(leftChoice, ambiguity(U"right", rightChoice)), ambiguity(U"non", nonChoice));
  auto apply = [](const Bin& fn, A&& a, A&& b) { return fn(std::move(a), std::move(b)); };
  // x is the operand already read. The rest of the chain is folded to the right before fn joins x
  // to it: for a^b^c, rest yields (b^c) and the result is (a^(b^c)).
  auto rightChain = [=](A x) {
    return parserBind(rightOps, [=](Bin&& fn) {
      auto rest = detail::chainImpl(levelTerm, levelTerm, rightOps, true, apply, "buildExpressionParser");
      return detail::thenReturn(rest, [fn, x](A&& y) { return fn(x, std::move(y)); });
    });
  };
  // The first two operands are joined at once and seed the loop: for a+b+c the seed is (a+b), and
  // the chain then makes ((a+b)+c).
  auto leftChain = [=](A x) {
    return parserBind(leftOps, [=](Bin&& fn) {
      return parserBind(levelTerm, [=](A&& y) {
        return detail::chainImpl(parserReturn<S, U, M>(fn(x, std::move(y))), levelTerm, leftOps, false, apply,
                                 "buildExpressionParser");
      });
    });
  };
  // Takes a single operator and operand. The checks after it cannot succeed, so the value is
  // returned anyway, but their error goes along with it: in a=b=c the message at column 5 outranks
  // a complaint about leftover input at column 4.
  auto nonTail = [=](A x) {
    return parserBind(nonChoice, [=](Bin&& fn) {
      return parserBind(levelTerm, [=](A&& y) {
        auto checks =
            choice({ambiguityA(U"right", rightChoice), ambiguityA(U"left", leftChoice), ambiguityA(U"non", nonChoice)});
        return parserPlus(checks, parserReturn<S, U, M>(fn(x, std::move(y))));
      });
    });
  };
  // The alternative that returns x comes last, so it applies when no operator follows. An operator
  // that fails after consuming stops the choice before reaching it.
  auto levelTail = [=](A x) {
    return label(choice({rightChain(x), leftChain(x), nonTail(x), parserReturn<S, U, M>(x)}), U"operator");
  };
  return parserBind(levelTerm, levelTail);
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> composedExpressionParser(const OperatorTable<S, U, M, A>& table, const TesselT<S, U, M, A>& term) {
  TesselT<S, U, M, A> p = term;
  // Each level becomes the term of the next, so the first row binds tightest and the last loosest.
  // An empty table returns the term itself.
  for (const auto& row : table) p = composedLevel(row, p);
  return p;
}

using Bin = std::function<std::string(std::string, std::string)>;
using Op = Operator<In, Unit, Identity, std::string>;
using Table = OperatorTable<In, Unit, Identity, std::string>;

Op labelledInfix(char32_t c, Assoc a) {
  // The cast to char keeps the operator intact for the ASCII characters used in these tables.
  const std::string s(1, static_cast<char>(c));
  return Infix<In, Unit, Identity, std::string>{
      label(replaceWith(Bin([s](std::string x, std::string y) { return "(" + x + s + y + ")"; }), char_(c)),
            U"op " + std::u32string(1, c)),
      a};
}
// An operator that may consume and then fail: "<" needs "<<".
Op shift(Assoc a) {
  return Infix<In, Unit, Identity, std::string>{
      replaceWith(Bin([](std::string x, std::string y) { return "(" + x + "<<" + y + ")"; }), string(U"<<")), a};
}

TEST(ExpressionLevels, SameOutcomesAsTheComposedDefinition) {
  // Terms are letters or a parenthesised expression, so levels nest inside one another.
  const std::vector<Table> tables = {
      {{prefix(U'-'), postfix(U'!')},
       {labelledInfix(U'^', AssocRight)},
       {labelledInfix(U'*', AssocLeft), labelledInfix(U'/', AssocLeft)},
       {labelledInfix(U'+', AssocLeft), labelledInfix(U'=', AssocNone), labelledInfix(U':', AssocRight)}},
      {{labelledInfix(U'=', AssocNone)}, {shift(AssocLeft), labelledInfix(U'+', AssocRight)}},
      {{prefix(U'-'), prefix(U'+'), postfix(U'!')}, {shift(AssocRight), labelledInfix(U'*', AssocNone)}},
      {},
  };
  const std::u32string alphabet = U"a-!^*/+=:<(";
  // Grows every string over the 11 characters up to length 3: 1 + 11 + 121 + 1331 = 1464 inputs.
  std::vector<std::u32string> inputs = {U""};
  for (std::size_t len = 1, from = 0; len <= 3; ++len) {
    // The end is fixed before appending, so that a pass extends just the strings of the previous
    // length. Indexing also stays valid when push_back reallocates.
    const std::size_t to = inputs.size();
    for (std::size_t i = from; i < to; ++i)
      for (char32_t c : alphabet) inputs.push_back(inputs[i] + c);
    from = to;
  }
  // The alphabet has no closing parenthesis, so balanced groups and longer chains are added by
  // hand.
  for (const char32_t* in : {U"(a+a)*(a=a)", U"a<<a<<a+a", U"a<a", U"-a!^a^-a*a/a+a=a", U"a:a:a+a", U"a=a+a",
                             U"a*a*a=a*a", U"(a:a)=(a:a)!", U"a<<(a+a)<a", U"a^a+", U"((((a))))", U"((((a)))",
                             U"a^a*a+a^a*a/a", U"(a^(a*(a+a)))=", U"a*(a^a", U"a+a+a+a+a+a*a^a^a^a"})
    inputs.push_back(in);
  // The other kinds of term may also succeed without consuming: in place, so its errors merge
  // with the operators' at one position, or moving the position back, so the errors of a
  // level's steps around it are merged by their positions.
  enum Kind { Consuming, EmptyInPlace, EmptyMoving };
  auto termOf = [](const Parser<std::string>& self, Kind kind) {
    auto term = parserPlus(fmap([](char32_t c) { return std::string(1, static_cast<char>(c)); }, letter()),
                           between(char_(U'('), char_(U')'), self));
    if (kind == Consuming) return term;
    if (kind == EmptyInPlace) return parserPlus(term, parserReturn(std::string("e")));
    // Position 0:0 lies before every real one, so errors raised after this step compare as earlier
    // than those raised before it.
    return parserPlus(term, apRight(setPosition(newPos(U"", 0, 0)), parserReturn(std::string("e"))));
  };
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (const Kind kind : {Consuming, EmptyInPlace, EmptyMoving}) {
      // self leads back to the whole expression parser, so a parenthesised term passes through all
      // levels again. Both sides get the same terms and differ just in how the levels are built.
      const auto built = fix<std::string>(
          [&](const Parser<std::string>& self) { return buildExpressionParser(tables[t], termOf(self, kind)); });
      const auto composed = fix<std::string>(
          [&](const Parser<std::string>& self) { return composedExpressionParser(tables[t], termOf(self, kind)); });
      for (const auto& in : inputs) {
        EXPECT_EQ(describe(runOn(built, in)), describe(runOn(composed, in)))
            << "table " << t << " term kind " << kind << " input " << u8(in);
        // Requiring the end of input turns a partial success into a failure, which brings out the
        // errors the expression parser left behind with its value.
        EXPECT_EQ(describe(runOn(apLeft(built, eof()), in)), describe(runOn(apLeft(composed, eof()), in)))
            << "table " << t << " term kind " << kind << " input " << u8(in);
      }
    }
  }
}

}  // namespace
