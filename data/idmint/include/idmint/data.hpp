#pragma once
// Reflection of a UUID: an atomic value with no children, which reflection cannot build.
#include <optional>
#include <vector>

#include "base/data.hpp"
#include "base/export.hpp"
#include "base/syntax.hpp"
#include "idmint/internal.hpp"

BASE_TYPEABLE(idmint::UUID, "idmint", "Data.UUID.Types.Internal", "UUID")

namespace idmint {

/// The reflection table of UUID.
struct FAMILY_EXPORT UUIDData {
  /// z(u): there is nothing to fold.
  template <class K, class Z>
  static auto gfoldl(K, Z z, const UUID& u) {
    return z(u);
  }
  /// Raises "gunfold".
  template <class K, class Z>
  [[noreturn]] static void gunfold(K, Z, const base::data::Constr&) {
    raiseGunfold();
  }
  /// A constructor named by the text form, with no fields and no fixity.
  static base::data::Constr toConstr(const UUID& u);
  /// "Data.UUID.Types.UUID", with no representation.
  static const base::data::DataType& dataTypeOf(const UUID&) { return uuidType(); }
  template <class T = UUID>
  static std::optional<T> dataCast1() {
    return std::nullopt;
  }
  template <class T = UUID>
  static std::optional<T> dataCast2() {
    return std::nullopt;
  }
  template <class F>
  static UUID gmapT(F, const UUID& u) {
    return u;
  }
  template <class Op, class R, class F>
  static R gmapQl(Op, R r, F, const UUID&) {
    return r;
  }
  template <class Op, class R, class F>
  static R gmapQr(Op, R r, F, const UUID&) {
    return r;
  }
  template <class R = int, class F>
  static std::vector<R> gmapQ(F, const UUID&) {
    return {};
  }
  /// No child at any index: raises the absent-value error.
  template <class F>
  [[noreturn]] static void gmapQi(int, F, const UUID&) {
    base::data::fromJustNothing();
  }

  /// The computation's `return` of u: there is nothing to transform.
  template <class M, class F>
  static base::App<M, UUID> gmapM(F, const UUID& u) {
    return base::Monad<M>::return_(u);
  }
  /// The computation's failure: no field could be transformed.
  template <class M, class F>
  static base::App<M, UUID> gmapMp(F, const UUID&) {
    return base::Alternative<M>::template empty<UUID>();
  }
  /// As gmapMp.
  template <class M, class F>
  static base::App<M, UUID> gmapMo(F, const UUID&) {
    return base::Alternative<M>::template empty<UUID>();
  }
  /// The type's identity.
  static base::SomeTypeRep typeRep() { return base::someTypeRep<UUID>(); }

  static const base::data::DataType& uuidType();
  [[noreturn]] static void raiseGunfold();
};

}  // namespace idmint

/// The constructor applied to the two words, high first.
template <>
struct base::syntax::Lift<idmint::UUID> {
  static Q<ExpP> lift(const idmint::UUID& u) {
    const Name con = mkNameG_d("idmint", "Data.UUID.Types.Internal", "UUID");
    return pureQ(appE(appE(conE(con), litE(IntegerL{base::Integer(u.hi)})), litE(IntegerL{base::Integer(u.lo)})));
  }
  static Code<QF, idmint::UUID> liftTyped(const idmint::UUID& u) { return unsafeCodeCoerce<idmint::UUID, QF>(lift(u)); }
};
