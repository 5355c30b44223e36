#pragma once
// The older expression-builder interface: an operator type of its own over token-list
// parsers with a user state, converted to tessel/expr.hpp's table.
#include <memory>
#include <mutex>
#include <optional>

#include "tessel/expr.hpp"
#include "tessel/parsercombinators/namespace.hpp"

namespace tessel::parsercombinators {

// Declared here, these hide the newer interface's names of the same spelling inside this
// namespace; the associativity is the newer interface's own.
template <class Tok, class St, class A>
struct Infix {
  GenParser<Tok, St, std::function<A(A, A)>> op;
  Assoc assoc;
};
template <class Tok, class St, class A>
struct Prefix {
  GenParser<Tok, St, std::function<A(A)>> op;
};
template <class Tok, class St, class A>
struct Postfix {
  GenParser<Tok, St, std::function<A(A)>> op;
};
template <class Tok, class St, class A>
using Operator = std::variant<Infix<Tok, St, A>, Prefix<Tok, St, A>, Postfix<Tok, St, A>>;
template <class Tok, class St, class A>
using OperatorTable = std::vector<std::vector<Operator<Tok, St, A>>>;

// The newer operator of the same alternative, with the operator parser itself (not a copy of
// its behaviour).
template <class Tok, class St, class A>
tessel::Operator<std::span<const Tok>, St, Identity, A> convert(const Operator<Tok, St, A>& op) {
  using S = std::span<const Tok>;
  if (const auto* i = std::get_if<0>(&op)) return tessel::Infix<S, St, Identity, A>{i->op, i->assoc};
  if (const auto* p = std::get_if<1>(&op)) return tessel::Prefix<S, St, Identity, A>{p->op};
  return tessel::Postfix<S, St, Identity, A>{std::get<2>(op).op};
}

// Returns a function from the term parser to the expression parser. The table is converted
// on the first call of that function and the conversion is shared by every later call.
template <class Tok, class St, class A>
std::function<GenParser<Tok, St, A>(const GenParser<Tok, St, A>&)> buildExpressionParser(
    OperatorTable<Tok, St, A> table) {
  using NewTable = tessel::OperatorTable<std::span<const Tok>, St, Identity, A>;
  struct Shared {
    OperatorTable<Tok, St, A> old;
    std::once_flag once;
    std::optional<NewTable> converted;
  };
  auto shared = std::make_shared<Shared>();
  shared->old = std::move(table);
  return [shared](const GenParser<Tok, St, A>& term) {
    std::call_once(shared->once, [&] {
      NewTable t;
      t.reserve(shared->old.size());
      for (const auto& row : shared->old) {
        auto& out = t.emplace_back();
        out.reserve(row.size());
        for (const auto& op : row) out.push_back(convert(op));
      }
      shared->converted = std::move(t);
      shared->old = {};
    });
    return tessel::buildExpressionParser<std::span<const Tok>, St, Identity, A>(*shared->converted, term);
  };
}

}  // namespace tessel::parsercombinators
