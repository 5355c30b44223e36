/*
 * Describes data types and their constructors at run time. AlgebraicType builds the description
 * and owns the constructors, while the free functions answer queries and throw ErrorCall where no
 * answer exists.
 */
#include "base/data.hpp"

#include "base/exception.hpp"

namespace base::data {

std::string showConstr(const Constr& c) { return c.name; }

Fixity constrFixity(const Constr& c) {
  if (c.fixityUndefined) throw ErrorCall("fixity");
  return c.fixity;
}

int constrIndex(const Constr& c) {
  if (!c.index) {
    std::string type = c.dataType ? c.dataType->name : std::string("<unknown>");
    throw ErrorCall("constrIndex is not supported for " + type + ", as it is not an algebraic data type.");
  }
  return *c.index;
}

std::string dataTypeName(const DataType& t) { return t.name; }

std::vector<const Constr*> dataTypeConstrs(const DataType& t) { return t.constructors; }

void fromJustNothing() { throw ErrorCall("Maybe.fromJust: Nothing"); }

AlgebraicType::AlgebraicType(std::string typeName, std::initializer_list<ConstructorInfo> constrs) {
  type_.name = std::move(typeName);
  type_.rep = DataRep::AlgRep;
  int index = 1;
  for (const auto& info : constrs) {
    // Indices count from 1 in list order. Each Constr stores the address of type_, so that link
    // holds only while this object stays in place.
    auto c = std::make_unique<Constr>(Constr{info.name, info.fieldNames, info.fixity, index++, &type_});
    type_.constructors.push_back(c.get());
    constrs_.push_back(std::move(c));
  }
}

}  // namespace base::data
