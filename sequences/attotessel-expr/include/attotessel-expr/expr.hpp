#pragma once
// Parsers for expressions with prefix, postfix and infix operators on precedence levels, built
// from a table of operators and a parser for the simplest expressions.

#include <functional>
#include <type_traits>
#include <variant>
#include <vector>

#include "attotessel-expr/detail/core.hpp"
#include "attotessel/parser.hpp"

namespace attotessel_expr {

/// The associativity of an infix operator.
enum class Assoc { AssocNone, AssocLeft, AssocRight };
inline constexpr Assoc AssocNone = Assoc::AssocNone;
inline constexpr Assoc AssocLeft = Assoc::AssocLeft;
inline constexpr Assoc AssocRight = Assoc::AssocRight;

/// What an infix operator's parser yields: the combination of a left and a right operand.
template <class B>
using Binary = std::function<B(const B&, const B&)>;
/// What a prefix or postfix operator's parser yields.
template <class B>
using Unary = std::function<B(const B&)>;

/// An operator between two operands.
template <class In, class B>
struct Infix {
  attotessel::Parser<In, Binary<B>> parser;
  Assoc assoc;
};
/// An operator before its operand.
template <class In, class B>
struct Prefix {
  attotessel::Parser<In, Unary<B>> parser;
};
/// An operator after its operand.
template <class In, class B>
struct Postfix {
  attotessel::Parser<In, Unary<B>> parser;
};

/// One entry of an operator table.
template <class In, class B>
using Operator = std::variant<Infix<In, B>, Prefix<In, B>, Postfix<In, B>>;
/// Rows of operators, the tightest-binding row first; within a row, operators of one kind are
/// tried in order.
template <class In, class B>
using OperatorTable = std::vector<std::vector<Operator<In, B>>>;

namespace detail {
template <class B>
Value fold(const Span* spans, std::size_t count) {
  using attotessel::detail::get;
  std::vector<B> st;
  st.reserve(64);
  for (const Span* s = spans; s != spans + count; ++s)
    for (const Item *it = s->items, *end = it + s->n; it != end; ++it) switch (it->op) {
        case Code::Push:
          // An operand an infix function takes at once (the common left chain) skips the stack.
          if (it + 1 != end && it[1].op == Code::Apply2) {
            st.back() = get<Binary<B>>(it[1].v)(st.back(), get<B>(it->v));
            ++it;
            break;
          }
          st.push_back(get<B>(it->v));
          break;
        case Code::Apply1:
          st.back() = get<Unary<B>>(it->v)(st.back());
          break;
        case Code::Apply2: {
          B y = std::move(st.back());
          st.pop_back();
          st.back() = get<Binary<B>>(it->v)(st.back(), y);
          break;
        }
      }
  return attotessel::detail::hold<B>(std::move(st.back()));
}
template <class B>
inline constexpr Apply applyOf{&fold<B>};
}  // namespace detail

/// The parser of whole expressions over term. It fails only where its first operand fails, with
/// that failure unchanged; an operator not followed by an operand is left unconsumed. Operator
/// functions run when the value is first forced, so one that raises lets the parse succeed.
template <class In, class B>
attotessel::Parser<In, B> buildExpressionParser(const OperatorTable<In, B>& table,
                                                const attotessel::Parser<In, B>& term) {
  std::vector<std::vector<detail::Op>> rows;
  rows.reserve(table.size());
  for (const auto& row : table) {
    auto& out = rows.emplace_back();
    out.reserve(row.size());
    for (const auto& op : row)
      std::visit(
          [&](const auto& o) {
            using O = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<O, Infix<In, B>>)
              out.push_back({0, static_cast<int>(o.assoc), o.parser.node()});
            else
              out.push_back({std::is_same_v<O, Prefix<In, B>> ? 1 : 2, 0, o.parser.node()});
          },
          op);
  }
  return attotessel::Parser<In, B>::fromNode(
      detail::buildExpressionParser(std::move(rows), term.node(), &detail::applyOf<B>));
}

}  // namespace attotessel_expr
