#include "foldknot/data.hpp"
#include "foldknot/fix.hpp"

#include "base/exception.hpp"

namespace foldknot {

namespace detail {
void raiseShapeMismatch() {
  base::error("foldknot: the functor's fmap visited a layer's elements differently on two passes");
}
void raiseFromJustNothing() { base::error("Maybe.fromJust: Nothing"); }
}  // namespace detail

namespace {
struct FixDescriptions {
  Constr constr;
  DataType type;
  FixDescriptions() : constr{"Fix", 1, {"unFix"}, Fixity::Prefix, &type}, type{"Data.Fix.Fix", {&constr}} {}
};
const FixDescriptions& descriptions() {
  static const FixDescriptions d;
  return d;
}
}  // namespace

const Constr& fixConstr() { return descriptions().constr; }
const DataType& fixDataType() { return descriptions().type; }

}  // namespace foldknot
