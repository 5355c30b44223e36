#pragma once
// The type-reflection records of the two interfaces: their names and modules.
#include <string_view>

#include "base/export.hpp"

namespace assoc {

/// An interface's name and the module that defines it.
struct InterfaceInfo {
  std::string_view name;
  std::string_view module;
};
/// "Assoc" of "Data.Bifunctor.Assoc".
FAMILY_EXPORT const InterfaceInfo& assocInfo();
/// "Swap" of "Data.Bifunctor.Swap".
FAMILY_EXPORT const InterfaceInfo& swapInfo();

}  // namespace assoc
