#pragma once
// Run-time data reflection of `Fix` (Data.Data): its type identity, constructor and data-type
// descriptions, and the generic folds and maps over its one child, the layer.
//
//   DataFix<F>::toConstr(v).name      "Fix"
//   DataFix<F>::dataTypeOf(v).name    "Data.Fix.Fix"
//   DataFix<F>::typeRep()             `Fix` of module "Data.Fix" applied to TypeIdentity<F>
//   DataFix<F>::gmapQ(f, v)           {f(layer)}
//
// The type identity of a functor comes from `TypeIdentity<F>` (specialise it: a `TypeRep`).
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/data.hpp"
#include "base/export.hpp"
#include "foldknot/fix.hpp"

namespace foldknot {

/// A type identity: a type constructor of a module applied to arguments.
struct TypeRep {
  std::string tyCon;
  std::string module;
  std::vector<TypeRep> args;
  friend bool operator==(const TypeRep&, const TypeRep&) = default;
};
/// The type identity of a functor tag; specialise with `static TypeRep typeRep();`.
template <class F>
struct TypeIdentity;

using base::data::Constr;
using base::data::DataType;
using base::data::Fixity;

/// The constructor "Fix" (index 1, field "unFix", prefix) and the type "Data.Fix.Fix".
FAMILY_EXPORT const Constr& fixConstr();
FAMILY_EXPORT const DataType& fixDataType();

namespace detail {
template <class F>
struct FixDescription {
  using Value = Fix<F>;
  static std::tuple<base::App<F, Fix<F>>> children(const Value& v) { return {v.unFix()}; }
  static Value build(base::App<F, Fix<F>> layer) { return Value(std::move(layer)); }
  static const Constr& constr() { return fixConstr(); }
};
}  // namespace detail

/// The generic folds and maps over `Fix`'s one child, the layer, and its type identity.
template <class F>
struct DataFix : base::data::RecordData<detail::FixDescription<F>> {
  using V = Fix<F>;
  using Layer = base::App<F, V>;

  static TypeRep typeRep() { return TypeRep{"Fix", "Data.Fix", {TypeIdentity<F>::typeRep()}}; }
  /// The constructor as a function, as `gfoldl` and `gunfold` hand it to z.
  static std::function<V(Layer)> constructor() {
    return [](Layer l) { return V(std::move(l)); };
  }
};

}  // namespace foldknot
