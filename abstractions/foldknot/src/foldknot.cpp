/*
 * Builds one function-local static description of the Fix type on first use and hands out
 * references into it, so repeated calls give the same constructor and data type objects.
 */
#include "foldknot/data.hpp"
#include "foldknot/fix.hpp"

#include "base/exception.hpp"

namespace foldknot {

namespace detail {
void raiseShapeMismatch() {
  base::error("foldknot: the functor's fmap visited a layer's elements differently on two passes");
}
}  // namespace detail

namespace {
const base::data::AlgebraicType& fixType() {
  static const base::data::AlgebraicType t("Data.Fix.Fix", {{"Fix", {"unFix"}}});
  return t;
}
}  // namespace

const Constr& fixConstr() { return fixType().constr(); }
const DataType& fixDataType() { return fixType().type(); }

}  // namespace foldknot
