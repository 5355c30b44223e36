/*
 * Supplies UUIDData's out-of-line parts, which present a UUID as atomic: the constructor is built
 * per value from its 36-character text, and the type lists no constructors.
 */
#include "idmint/data.hpp"

#include "base/exception.hpp"

namespace idmint {

const base::data::DataType& UUIDData::uuidType() {
  // Static because each Constr carries its address.
  static const base::data::DataType t{"Data.UUID.Types.UUID", base::data::DataRep::NoRep, {}};
  return t;
}

base::data::Constr UUIDData::toConstr(const UUID& u) {
  char buf[36];
  toASCIIBuffer(u, buf);
  return base::data::Constr{std::string(buf, 36), {}, base::data::Fixity::Prefix, std::nullopt, &uuidType(), true};
}

void UUIDData::raiseGunfold() { throw base::ErrorCall("gunfold"); }

}  // namespace idmint
