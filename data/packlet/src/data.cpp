/*
 * Describes short text as an algebraic type with a single constructor.
 */
#include "packlet/data.hpp"

namespace packlet {

const base::data::Constr& ShortTextDescription::constr() {
  static const base::data::AlgebraicType type("Data.Text.Short", {{"fromString"}});
  return type.constr(1);
}

}  // namespace packlet
