#pragma once
// A generator that returns chosen words, so that a test reaches exactly the branch it means
// to, and counts what was drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "rollwell/zez.hpp"

namespace rollwell_test {

struct ScriptGen {
  std::vector<std::uint64_t> words64;
  std::vector<std::uint32_t> words32;
  std::size_t used64 = 0;
  std::size_t used32 = 0;

  std::uint64_t next64() {
    if (used64 >= words64.size()) throw std::logic_error("script: no 64-bit word left");
    return words64[used64++];
  }
  std::uint32_t next32() {
    if (used32 >= words32.size()) throw std::logic_error("script: no 32-bit word left");
    return words32[used32++];
  }
  bool exhausted() const { return used64 == words64.size() && used32 == words32.size(); }
};

/// The 64-bit word whose unitDoublePositive01 is `u`, for u = k / 2^s with small s.
inline std::uint64_t wordFor(double u) {
  if (u >= 1.0) return ~std::uint64_t{0};
  return static_cast<std::uint64_t>(u * 18446744073709551616.0);
}

/// The words of a generator's state, in its own order.
inline std::vector<std::uint32_t> wordsOf(const rollwell::Gen& g) { return {g.words(), g.words() + g.size()}; }

/// Runs f, expecting it to raise ErrorCall with exactly `text`.
template <class F>
void expectError(F&& f, const std::string& text) {
  try {
    f();
    ADD_FAILURE() << "no error, expected " << text;
  } catch (const base::ErrorCall& e) {
    EXPECT_EQ(std::string(e.what()), text);
  }
}

}  // namespace rollwell_test

template <>
struct rollwell::StatefulGen<rollwell_test::ScriptGen> : rollwell::StatefulGenDefaults<rollwell_test::ScriptGen> {
  static std::uint32_t uniformWord32(rollwell_test::ScriptGen& g) { return g.next32(); }
  static std::uint64_t uniformWord64(rollwell_test::ScriptGen& g) { return g.next64(); }
};

static_assert(rollwell::IsStatefulGen<rollwell::Gen>);
static_assert(rollwell::IsStatefulGen<rollwell_test::ScriptGen>);

namespace rollwell_test {
/// The library's generator seen as another type, so that draws from it take the path every
/// other generator takes.
struct OtherGen {
  rollwell::Gen* g;
};
}  // namespace rollwell_test

template <>
struct rollwell::StatefulGen<rollwell_test::OtherGen> : rollwell::StatefulGenDefaults<rollwell_test::OtherGen> {
  static std::uint32_t uniformWord32(rollwell_test::OtherGen& g) { return rollwell::uniformWord32(*g.g); }
  static std::uint64_t uniformWord64(rollwell_test::OtherGen& g) { return rollwell::uniformWord64(*g.g); }
};
