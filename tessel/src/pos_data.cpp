/*
 * Describes SourcePos as an algebraic type with one constructor, built once on first use.
 */
#include "tessel/pos_data.hpp"

namespace tessel::detail {

const base::data::Constr& SourcePosDescription::constr() {
  static const base::data::AlgebraicType type("Text.Tessel.Pos.SourcePos", {{"SourcePos"}});
  return type.constr();
}

}  // namespace tessel::detail
