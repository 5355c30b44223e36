#pragma once
// Reflection over source positions: one positional constructor "SourcePos" with the children
// source name, line and column.
//
// Example:
//   #include "base/show.hpp"
//   const tessel::SourcePos pos = tessel::newPos(U"input", 3, 7);
//   auto shown = tessel::SourcePosData::gmapQ([](const auto& c) { return base::show(c); }, pos);
//   // three results, in that order: "\"input\"", "3", "7"
#include <tuple>

#include "base/data.hpp"
#include "base/export.hpp"
#include "tessel/pos.hpp"

namespace tessel {

namespace detail {
struct FAMILY_EXPORT SourcePosDescription {
  using Value = SourcePos;
  static std::tuple<SourceName, Line, Column> children(const SourcePos& p) { return {p.name(), p.line(), p.column()}; }
  static SourcePos build(SourceName name, Line line, Column column) { return SourcePos(std::move(name), line, column); }
  static const base::data::Constr& constr();
};
}  // namespace detail

using SourcePosData = base::data::RecordData<detail::SourcePosDescription>;

}  // namespace tessel

BASE_TYPEABLE(tessel::SourcePos, "tessel", "Text.Tessel.Pos", "SourcePos")
