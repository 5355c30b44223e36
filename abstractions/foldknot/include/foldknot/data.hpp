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
// Kept here until the kernel has a reflection facility.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/alternative.hpp"
#include "base/applicative.hpp"
#include "base/data.hpp"
#include "base/monad.hpp"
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
const Constr& fixConstr();
const DataType& fixDataType();

template <class F>
struct DataFix {
  using V = Fix<F>;
  using Layer = base::App<F, V>;

  static TypeRep typeRep() { return TypeRep{"Fix", "Data.Fix", {TypeIdentity<F>::typeRep()}}; }
  static const DataType& dataTypeOf(const V&) { return fixDataType(); }
  static const Constr& toConstr(const V&) { return fixConstr(); }
  /// The constructor as a function, as `gfoldl` and `gunfold` hand it to z.
  static std::function<V(const Layer&)> constructor() {
    return [](const Layer& l) { return V(l); };
  }

  /// k (z Fix) layer
  template <class K, class Z>
  static auto gfoldl(K k, Z z, const V& v) {
    return k(z(constructor()), v.unFix());
  }
  /// k (z Fix); the constructor description is not inspected.
  template <class K, class Z>
  static auto gunfold(K k, Z z, const Constr&) {
    return k(z(constructor()));
  }
  /// The child transformation: the value rebuilt from f of the layer.
  template <class Fn>
  static V gmapT(Fn f, const V& v) {
    return V(f(v.unFix()));
  }
  template <class Op, class R, class Fn>
  static auto gmapQl(Op op, R r, Fn f, const V& v) {
    return op(std::move(r), f(v.unFix()));
  }
  template <class Op, class R, class Fn>
  static auto gmapQr(Op op, R r, Fn f, const V& v) {
    return op(f(v.unFix()), std::move(r));
  }
  template <class Fn>
  static auto gmapQ(Fn f, const V& v) {
    return std::vector<base::Result<Fn&, const Layer&>>{f(v.unFix())};
  }
  /// Index 0 is the layer; any other index fails.
  template <class Fn>
  static auto gmapQi(int i, Fn f, const V& v) {
    if (i != 0) base::data::fromJustNothing();
    return f(v.unFix());
  }
  /// f on the layer, then the rebuilt value returned, in f's computation type.
  template <class Fn>
  static auto gmapM(Fn f, const V& v) {
    using M = base::TagOf<base::Result<Fn&, const Layer&>>;
    return base::Monad<M>::bind(f(v.unFix()), [](const Layer& l) { return base::Monad<M>::return_(V(l)); });
  }
  /// f on the layer; on success the rebuilt value; otherwise the alternative that keeps the layer
  /// is tried and rejected, so the result fails.
  template <class Fn>
  static auto gmapMp(Fn f, const V& v) {
    using M = base::TagOf<base::Result<Fn&, const Layer&>>;
    using P = std::pair<V, bool>;
    auto changed = base::Monad<M>::bind(f(v.unFix()), [](const Layer& l) { return base::Monad<M>::return_(P{V(l), true}); });
    auto kept = base::Monad<M>::return_(P{v, false});
    return base::Monad<M>::bind(base::Alternative<M>::alt(changed, kept), [](const P& p) {
      return p.second ? base::Monad<M>::return_(p.first) : base::Alternative<M>::template empty<V>();
    });
  }
  template <class Fn>
  static auto gmapMo(Fn f, const V& v) {
    return gmapMp(std::move(f), v);
  }
  /// `Fix` is not a type constructor of kind * -> * or * -> * -> *: both casts are absent.
  template <class T = V>
  static std::optional<T> dataCast1() {
    return std::nullopt;
  }
  template <class T = V>
  static std::optional<T> dataCast2() {
    return std::nullopt;
  }
};

}  // namespace foldknot
