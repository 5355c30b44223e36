#pragma once
// The bit-level routines of libfloatwise, exported with C linkage.
//
// copysign and copysignf are exported too, but they share their names (and their bit
// results) with the C library's sign-copy functions, whose declarations come from <cmath>;
// declaring them again here would clash with those.
#include <cmath>
#include <cstdint>

extern "C" {
std::int32_t feqrel(double x, double y);
std::int32_t identical(double x, double y);
double ieeesucc(double x);
double ieeepred(double x);
double ieeemean(double x, double y);
double mknan(std::uint64_t payload);
std::uint64_t getnan(double x);

std::int32_t feqrelf(float x, float y);
std::int32_t identicalf(float x, float y);
float ieeesuccf(float x);
float ieeepredf(float x);
float ieeemeanf(float x, float y);
float mknanf(std::uint32_t payload);
std::uint32_t getnanf(float x);
}
