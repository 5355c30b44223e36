#pragma once
// The same draws, printed as bits, from wherever this is compiled: the test suite with the
// library's floating-point flags, and a consumer built with -march=native -ffp-contract=fast.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "rollwell/zez/distributions.hpp"

namespace rollwell_consumer {

inline std::string drawsAsBits() {
  using namespace rollwell;
  using namespace rollwell::distributions;
  Gen g = create();
  std::string out;
  auto put = [&out](double x) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx\n", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
    out += buf;
  };
  for (int k = 0; k < 300; ++k) {
    put(standard(g));
    put(normal(170.0, 10.0, g));
    put(gamma(0.5, 2.0, g));
    put(gamma(3.0, 1.5, g));
    put(beta(2.0, 5.0, g));
    put(chiSquare(5, g));
    put(exponential(1.5, g));
    put(truncatedExp(2.0, {0.25, 1.0}, g));
    put(static_cast<double>(geometric0(0.3, g)));
    put(static_cast<double>(binomial(1000, 0.3, g)));
    put(uniformR(std::pair{-3.0, 7.0}, g));
    put(static_cast<double>(uniformR(std::pair{-3.0f, 7.0f}, g)));
    for (double w : dirichlet(std::vector<double>{1.0, 2.0, 3.0}, g)) put(w);
  }
  return out;
}

}  // namespace rollwell_consumer
