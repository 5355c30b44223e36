#pragma once
// The bit-level routines of libfloatwise, exported with C linkage.
//
// copysign and copysignf are exported too, but they share their names (and their bit
// results) with the C library's sign-copy functions, whose declarations come from <cmath>;
// declaring them again here would clash with those.
#include <cmath>
#include <cstdint>

#include "base/export.hpp"

extern "C" {
FAMILY_EXPORT std::int32_t feqrel(double x, double y);
FAMILY_EXPORT std::int32_t identical(double x, double y);
FAMILY_EXPORT double ieeesucc(double x);
FAMILY_EXPORT double ieeepred(double x);
FAMILY_EXPORT double ieeemean(double x, double y);
FAMILY_EXPORT double mknan(std::uint64_t payload);
FAMILY_EXPORT std::uint64_t getnan(double x);

FAMILY_EXPORT std::int32_t feqrelf(float x, float y);
FAMILY_EXPORT std::int32_t identicalf(float x, float y);
FAMILY_EXPORT float ieeesuccf(float x);
FAMILY_EXPORT float ieeepredf(float x);
FAMILY_EXPORT float ieeemeanf(float x, float y);
FAMILY_EXPORT float mknanf(std::uint32_t payload);
FAMILY_EXPORT std::uint32_t getnanf(float x);
}
