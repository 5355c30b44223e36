// Compiled on its own (not batched with the other files): what the umbrella header alone gives.
#include "idmint/idmint.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace idmint_umbrella {

// A pure generator: each draw is the next count.
struct CountingGen {
  std::uint64_t n;
};
inline std::pair<std::uint64_t, CountingGen> nextWord64(const CountingGen& g) { return {g.n, CountingGen{g.n + 1}}; }

TEST(Umbrella, RandomTextAndBytesFromOneHeader) {
  const auto [u, g] = idmint::random(CountingGen{~0ULL});
  EXPECT_EQ(g.n, 1u);
  EXPECT_EQ(u, idmint::version4(~0ULL, 0));
  EXPECT_EQ(idmint::randomR({idmint::nil, idmint::nil}, CountingGen{7}).first, idmint::random(CountingGen{7}).first);
  EXPECT_EQ(idmint::fromString(idmint::toUtf8(u)), u);
  EXPECT_EQ(idmint::fromByteString(idmint::toByteString(u)), u);
}

}  // namespace idmint_umbrella
