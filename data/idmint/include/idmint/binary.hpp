#pragma once
// The wire form of a UUID: the high word, then the low word, 8 bytes each, big-endian.
#include <vector>

#include "binary/class.hpp"
#include "idmint/internal.hpp"

template <>
struct binary::Binary<idmint::UUID> : binary::BinaryDefaults<idmint::UUID> {
  /// 16 bytes, never split between buffers.
  static Put put(const idmint::UUID& u);
  /// Each word fails "not enough bytes" on its own when the input ends inside it.
  static Get<idmint::UUID> get();
  /// The element count, then 16 bytes per element.
  static Put putList(const std::vector<idmint::UUID>& us);
};
