/*
 * Maps the policy enumerators to their names for printing, and expands the engine macro for
 * char32_t with an empty first argument.
 */
#include <string_view>

#include "split/internals.hpp"

namespace split {

std::string_view policyName(DelimPolicy p) {
  switch (p) {
    case DelimPolicy::Drop:
      return "Drop";
    case DelimPolicy::Keep:
      return "Keep";
    case DelimPolicy::KeepLeft:
      return "KeepLeft";
    case DelimPolicy::KeepRight:
      return "KeepRight";
  }
  // Reached when the value matches no case above, such as an integer cast to the enum.
  return "?";
}

std::string_view policyName(CondensePolicy p) {
  switch (p) {
    case CondensePolicy::Condense:
      return "Condense";
    case CondensePolicy::DropBlankFields:
      return "DropBlankFields";
    case CondensePolicy::KeepBlankFields:
      return "KeepBlankFields";
  }
  return "?";
}

std::string_view policyName(EndPolicy p) { return p == EndPolicy::DropBlank ? "DropBlank" : "KeepBlank"; }

SPLIT_DETAIL_ENGINE(, char32_t)

}  // namespace split
