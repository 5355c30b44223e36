// Runs a fuzz target without libFuzzer, as part of the sanitized test suite: every seed file
// given, then mutations of the seeds and random inputs from a fixed generator, within a time
// budget. A crash or a sanitizer report fails the test; longer fuzzing uses the libFuzzer build.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
using Bytes = std::vector<std::uint8_t>;

// With FUZZ_REPLAY_LAST set, each input is written to that file before it runs, so the one
// that crashed or hung is left there.
void run(const Bytes& b) {
  static const char* const last = std::getenv("FUZZ_REPLAY_LAST");
  if (last)
    std::ofstream(last, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  LLVMFuzzerTestOneInput(b.data(), b.size());
}

std::vector<Bytes> seeds(int argc, char** argv) {
  std::vector<Bytes> out;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path root(argv[i]);
    if (!std::filesystem::exists(root)) continue;
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(root)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.push_back(root);
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return out;
}

Bytes mutate(Bytes b, std::mt19937_64& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits; ++k) {
    const std::size_t at = b.empty() ? 0 : rng() % (b.size() + 1);
    switch (rng() % 5) {
      case 0:  // flip a bit
        if (!b.empty()) b[at % b.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
      case 1:  // cut the tail
        b.resize(at);
        break;
      case 2:  // insert a byte
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng()));
        break;
      case 3: {  // repeat a slice, which deepens nesting and lengthens lists
        const std::size_t from = b.empty() ? 0 : rng() % b.size();
        const std::size_t len = std::min<std::size_t>(b.size() - from, 1 + rng() % 16);
        const Bytes slice(b.begin() + static_cast<std::ptrdiff_t>(from),
                          b.begin() + static_cast<std::ptrdiff_t>(from + len));
        for (std::size_t r = rng() % 64; r > 0; --r)
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), slice.begin(), slice.end());
        break;
      }
      default:  // overwrite with an interesting byte
        if (!b.empty()) {
          static const std::uint8_t interesting[] = {0, 0x7F, 0x80, 0xFF, '(', ')', '[', ']', ',', '"', '\\', ' '};
          b[at % b.size()] = interesting[rng() % sizeof interesting];
        }
    }
  }
  return b;
}
}  // namespace

int main(int argc, char** argv) {
  const auto budget = std::chrono::seconds(3);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Bytes> given = seeds(argc, argv);
  for (const Bytes& b : given) run(b);
  std::mt19937_64 rng(0x5eed);
  std::size_t runs = given.size();
  while (std::chrono::steady_clock::now() - start < budget) {
    Bytes b;
    if (!given.empty() && rng() % 4 != 0) {
      b = mutate(given[rng() % given.size()], rng);
    } else {
      b.resize(rng() % 512);
      for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    }
    run(b);
    ++runs;
  }
  std::printf("%zu inputs (%zu seeds)\n", runs, given.size());
  return 0;
}
