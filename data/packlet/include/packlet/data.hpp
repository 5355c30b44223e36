#pragma once
// Reflection of ShortText: one constructor, "fromString", applied to the text's characters.
#include <string>
#include <tuple>

#include "base/data.hpp"
#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/syntax.hpp"
#include "packlet/internal.hpp"

namespace packlet {

/// The description behind ShortTextData.
struct FAMILY_EXPORT ShortTextDescription {
  using Value = ShortText;
  static std::tuple<std::u32string> children(const ShortText& t) { return {toString(t)}; }
  static ShortText build(std::u32string s) { return fromString(s); }
  /// `packConstr`: "fromString" of the algebraic type "Data.Text.Short".
  static const base::data::Constr& constr();
};

/// The reflection table of ShortText.
struct ShortTextData : base::data::RecordData<ShortTextDescription> {
  /// k applied to z(fromString) for the one constructor; raises "gunfold" for any other index.
  template <class K, class Z>
  static auto gunfold(K k, Z z, const base::data::Constr& c) {
    if (base::data::constrIndex(c) != 1) throw base::ErrorCall("gunfold");
    return base::data::RecordData<ShortTextDescription>::gunfold(std::move(k), std::move(z), c);
  }
};

/// The constructor and the data type of every text.
inline const base::data::Constr& packConstr() { return ShortTextDescription::constr(); }
inline const base::data::DataType& shortTextDataType() { return *packConstr().dataType; }

}  // namespace packlet

/// fromString applied to the text's characters.
template <>
struct base::syntax::Lift<packlet::ShortText> {
  static Q<ExpP> lift(const packlet::ShortText& t) {
    return pureQ(appE(varE(mkNameG_v("packlet", "Data.Text.Short.Internal", "fromString")),
                      litE(StringL{packlet::toString(t)})));
  }
  static Code<QF, packlet::ShortText> liftTyped(const packlet::ShortText& t) {
    return unsafeCodeCoerce<packlet::ShortText, QF>(lift(t));
  }
};
