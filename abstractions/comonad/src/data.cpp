// The constant descriptions shared by every EnvT, and the small description model they use.
#include "comonad/data.hpp"

#include "base/exception.hpp"
#include "comonad/trans/env.hpp"

namespace comonad {
namespace data {

std::string showConstr(const Constr& c) { return c.name; }

int constrIndex(const Constr& c) {
  if (!c.index) {
    std::string type = c.dataType ? c.dataType->name : std::string("<unknown>");
    throw base::ErrorCall("constrIndex is not supported for " + type + ", as it is not an algebraic data type.");
  }
  return *c.index;
}

std::string dataTypeName(const DataType& t) { return t.name; }

std::vector<const Constr*> dataTypeConstrs(const DataType& t) { return t.constructors; }

}  // namespace data

namespace {
// Built together, once, on first use: the data type lists its constructor and the constructor
// points back to its data type.
struct EnvTDescriptions {
  data::DataType type;
  data::Constr constr;
  EnvTDescriptions() {
    type.name = "Control.Comonad.Trans.Env.EnvT";
    type.rep = data::DataRep::AlgRep;
    constr.name = "EnvT";
    constr.fixity = data::Fixity::Prefix;
    constr.index = 1;
    constr.dataType = &type;
    type.constructors.push_back(&constr);
  }
};
const EnvTDescriptions& envTDescriptions() {
  static const EnvTDescriptions d;
  return d;
}
}  // namespace

const data::Constr& envTConstr() { return envTDescriptions().constr; }
const data::DataType& envTDataType() { return envTDescriptions().type; }

}  // namespace comonad
