#pragma once
// The compiled builder: rows of erased operators over an erased term parser.

#include <vector>

#include "attotessel/detail/machine.hpp"
#include "base/export.hpp"

namespace attotessel_expr::detail {

using attotessel::detail::NodeP;
using attotessel::detail::Value;

/// How the typed face applies an operator's function to operand values.
struct Apply {
  Value (*apply1)(const Value& f, const Value& x);
  Value (*apply2)(const Value& f, const Value& x, const Value& y);
};

/// One table entry: kind 0 infix, 1 prefix, 2 postfix; assoc as `Assoc`; the operator's parser.
struct Op {
  int kind;
  int assoc;
  NodeP parser;
};

/// The expression parser over term, rows tightest first; the term itself for no rows.
FAMILY_EXPORT NodeP buildExpressionParser(std::vector<std::vector<Op>> table, NodeP term, const Apply* ap);

}  // namespace attotessel_expr::detail
