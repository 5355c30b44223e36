// Compiled on its own (not batched with the other files): the light header first, the kernel's
// reading and hashing frameworks after it, as a program that adds them later sees them. The
// instances the light header only declares must be the ones those frameworks then use.
#include "idmint/uuid.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/hashable.hpp"
#include "base/read.hpp"

namespace idmint_uuid_header {

const idmint::UUID kSample{0x6ba7b8109dad11d1ULL, 0x80b400c04fd430c8ULL};
const std::string kSampleText = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

TEST(LightHeader, ShowsAndPrintsTheTextForm) {
  EXPECT_EQ(base::show(kSample), kSampleText);
  EXPECT_EQ(base::showPrec(11, kSample), kSampleText);
  std::ostringstream os;
  os << kSample;
  EXPECT_EQ(os.str(), kSampleText);
}

// The generic reader would take parentheses; the declared specialisation reads the value bare.
TEST(LightHeader, TheKernelReaderUsesTheBareReading) {
  struct Case {
    std::string text;
    std::optional<idmint::UUID> want;
  };
  const std::vector<Case> cases = {
      {kSampleText, kSample},
      {"  " + kSampleText + " ", kSample},
      {"(" + kSampleText + ")", std::nullopt},
      {"[" + kSampleText + "]", std::nullopt},
      {kSampleText.substr(1), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(base::readMaybe<idmint::UUID>(c.text), c.want) << c.text;
  EXPECT_EQ(base::readMaybe<std::vector<idmint::UUID>>("[" + kSampleText + "]"), std::vector<idmint::UUID>{kSample});
  EXPECT_EQ(base::readMaybe<std::vector<idmint::UUID>>("[(" + kSampleText + ")]"), std::nullopt);
  const std::string shown = base::show(idmint::unpack(kSample));
  EXPECT_EQ(base::readMaybe<idmint::UnpackedUUID>("(" + shown + ")"), idmint::unpack(kSample));
}

TEST(LightHeader, HashesAsTheFullHeaderDoes) {
  // The salt combined with the four 32-bit words in order, whichever header declared it.
  const auto [w0, w1, w2, w3] = idmint::toWords(kSample);
  const std::uint64_t salt = 12345;
  EXPECT_EQ(base::hashWithSalt(salt, kSample),
            base::hashWordStep(base::hashWordStep(base::hashWordStep(base::hashWordStep(salt, w0), w1), w2), w3));
  std::unordered_set<idmint::UUID> seen{kSample, idmint::nil, kSample};
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace idmint_uuid_header
