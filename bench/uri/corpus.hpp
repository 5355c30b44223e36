#pragma once
// A reproducible corpus of varied URI references for the benchmarks.
#include <cstddef>
#include <string>
#include <vector>

namespace uribench {

struct Corpus {
  std::vector<std::string> absolute;  // full URIs: scheme, often an authority, path, query, fragment
  std::vector<std::string> relative;  // references to resolve against a base
};

Corpus makeCorpus(std::size_t n, unsigned seed);

}  // namespace uribench
