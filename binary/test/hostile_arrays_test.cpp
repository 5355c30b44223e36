// Stored bounds that claim far more positions than the input holds decode cheaply, and every
// walk over the array then fails at the first position no element filled.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "binary/binary.hpp"
#include "instance_support.hpp"

namespace {
template <class A>
void expectBoundedWork(const char* kind) {
  // 24 bytes: bounds (0, 2^40 - 1), then a count of 0.
  const Bytes stored = cat({count(0), count((1ULL << 40) - 1), count(0)});
  const A a = binary::decode<A>(lazyOf({stored}));
  EXPECT_EQ(a.numElements(), std::int64_t{1} << 40) << kind;
  const std::string undefined = "(Array.!): undefined array element";
  const std::vector<std::pair<const char*, std::function<void()>>> walks = {
      {"compared", [&] { (void)(a == a); }},
      {"listed", [&] { (void)a.elems(); }},
      {"written out", [&] { (void)bytesOf(binary::encode(a)); }},
      {"indexed", [&] { (void)a[5]; }},
  };
  for (const auto& [what, walk] : walks) EXPECT_EQ(errorOf(walk), undefined) << kind << ", " << what;
}

TEST(HostileArrays, HugeBoundsOverFewBytes) {
  expectBoundedWork<binary::Array<std::int64_t, std::int8_t>>("boxed");
  expectBoundedWork<binary::UArray<std::int64_t, std::int8_t>>("unboxed");
}

}  // namespace
