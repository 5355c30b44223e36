#pragma once
// Clearing the screen and lines.
#include <cstdint>
#include <functional>

#include "base/export.hpp"
#include "termcraft/base.hpp"

namespace termcraft {

/// "clear"; the caller gives the lines affected, which reach the padding.
inline Capability<std::function<TermOutput(std::int64_t)>> clearScreen() {
  return termcraft::fmap(
      [](const auto& f) { return std::function<TermOutput(std::int64_t)>([f](std::int64_t n) { return f({}, n); }); },
      tiGetOutput(U"clear"));
}
/// "ed"; the caller gives the lines affected.
inline Capability<std::function<TermOutput(std::int64_t)>> clearEOS() {
  return termcraft::fmap(
      [](const auto& f) { return std::function<TermOutput(std::int64_t)>([f](std::int64_t n) { return f({}, n); }); },
      tiGetOutput(U"ed"));
}
template <TermStr S>
Capability<S> clearEOL() {
  return tiGetOutput1<S>(U"el");
}
template <TermStr S>
Capability<S> clearBOL() {
  return tiGetOutput1<S>(U"el1");
}

// Instantiated once in the library for the two output string types.
extern template FAMILY_EXPORT Capability<TermString> clearEOL<TermString>();
extern template FAMILY_EXPORT Capability<TermString> clearBOL<TermString>();
extern template FAMILY_EXPORT Capability<TermOutput> clearEOL<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> clearBOL<TermOutput>();

}  // namespace termcraft
