#pragma once
// The compiled builder: rows of erased operators over an erased term parser.

#include <cstddef>
#include <vector>

#include "attotessel/detail/machine.hpp"
#include "base/export.hpp"

namespace attotessel_expr::detail {

using attotessel::detail::NodeP;
using attotessel::detail::Value;

/// A step of a recorded expression, a program for a stack: push an operand, or apply a function
/// to the top one or two.
enum class Code : unsigned char { Push, Apply1, Apply2 };
struct Item {
  [[no_unique_address]] Value v;  // the code takes the value's tail padding: 24 bytes in all
  Code op;
};
/// Consecutive items of a program.
struct Span {
  const Item* items;
  std::size_t n;
};

/// How the typed face runs a program, given as spans in order, to its value: on a stack of the
/// operand type itself, with no erased value in between.
struct Apply {
  Value (*fold)(const Span* spans, std::size_t count);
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
