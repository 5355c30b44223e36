#pragma once
// Run-time descriptions of constructors and data types, for the generic traversals of EnvT
// (`toConstr`, `dataTypeOf`, `gfoldl`, `gunfold`, `gmapQ`, ...).
// The kernel's generic representation (base/generic.hpp) has no constructor or data-type
// descriptions yet; this small model stands in for them until it does.
#include <optional>
#include <string>
#include <vector>

namespace comonad::data {

enum class Fixity { Prefix, Infix };

struct DataType;

/// A constructor: name, field names, fixity, and its 1-based index when it belongs to an
/// algebraic data type (no index otherwise, e.g. a primitive literal).
struct Constr {
  std::string name;
  std::vector<std::string> fieldNames;
  Fixity fixity = Fixity::Prefix;
  std::optional<int> index;
  const DataType* dataType = nullptr;
};

enum class DataRep { AlgRep, NoRep };

struct DataType {
  std::string name;
  DataRep rep = DataRep::NoRep;
  std::vector<const Constr*> constructors;
};

/// The constructor's name, as shown.
std::string showConstr(const Constr& c);
/// The 1-based index of an algebraic constructor; raises ErrorCall for any other.
int constrIndex(const Constr& c);
std::string dataTypeName(const DataType& t);
std::vector<const Constr*> dataTypeConstrs(const DataType& t);

}  // namespace comonad::data
