/*
 * Each accessor returns a reference to its own static constant, so it stays valid until the
 * program ends.
 */
#include "assoc/info.hpp"

namespace assoc {

const InterfaceInfo& assocInfo() {
  static constexpr InterfaceInfo info{"Assoc", "Data.Bifunctor.Assoc"};
  return info;
}
const InterfaceInfo& swapInfo() {
  static constexpr InterfaceInfo info{"Swap", "Data.Bifunctor.Swap"};
  return info;
}

}  // namespace assoc
