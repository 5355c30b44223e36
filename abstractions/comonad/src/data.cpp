// The constant descriptions shared by every EnvT.
#include "comonad/data.hpp"

#include "base/exception.hpp"
#include "comonad/trans/env.hpp"

namespace comonad {

namespace {
const data::AlgebraicType& envTType() {
  static const data::AlgebraicType t("Control.Comonad.Trans.Env.EnvT", {{"EnvT"}});
  return t;
}
}  // namespace

const data::Constr& envTConstr() { return envTType().constr(); }
const data::DataType& envTDataType() { return envTType().type(); }

}  // namespace comonad
