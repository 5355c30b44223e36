// The generators in the standard library's algorithms, and written to streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <sstream>
#include <vector>

#include "forkrand/splitmix.hpp"
#include "forkrand/splitmix32.hpp"

namespace {

namespace sm64 = forkrand::splitmix;
namespace sm32 = forkrand::splitmix32;

// Checked at compile time: the concept demands an unsigned result and constant min() and max(),
// which std::shuffle relies on.
static_assert(std::uniform_random_bit_generator<sm64::SMGen>);
static_assert(std::uniform_random_bit_generator<sm32::SMGen>);

// The module's own draw, held by a plain generator of the standard interface.
template <class G, auto Next>
struct ThroughNext {
  using result_type = typename G::result_type;
  static constexpr result_type min() { return G::min(); }
  static constexpr result_type max() { return G::max(); }
  result_type operator()() {
    const auto [w, next] = Next(g);
    g = next;
    return w;
  }
  G g;
};

// Compares the call operator with Next, first for one word and then through a whole shuffle.
template <class G, auto Next>
void callAdvancesAsTheNextWordDraw(G start) {
  G g = start;
  // Copied before the call below, to show that advancing g leaves other copies alone.
  const G kept = g;
  const auto [w, next] = Next(start);
  EXPECT_EQ(g(), w);
  EXPECT_EQ(g, next);
  EXPECT_EQ(kept, start) << "a copy keeps its own stream";

  std::vector<int> v(50), viaDraws;
  std::iota(v.begin(), v.end(), 0);
  viaDraws = v;
  ThroughNext<G, Next> reference{start};
  g = start;
  // The shuffle takes its generator by reference, so g holds the state after the last word used.
  std::shuffle(v.begin(), v.end(), g);
  std::shuffle(viaDraws.begin(), viaDraws.end(), reference);
  EXPECT_EQ(v, viaDraws) << "the same words as the module's draws";
  EXPECT_EQ(g, reference.g) << "and the same generator after them";
  EXPECT_NE(g, start);
  std::vector<int> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> ids(50);
  std::iota(ids.begin(), ids.end(), 0);
  // The shuffled values are still 0 to 49, each once.
  EXPECT_EQ(sorted, ids);
  // The starts are fixed, so this outcome is the same on every run with one library.
  EXPECT_NE(v, ids);
}

TEST(StandardGenerator, ShufflesWithTheModulesWords) {
  callAdvancesAsTheNextWordDraw<sm64::SMGen, &sm64::nextWord64>(sm64::mkSMGen(42));
  callAdvancesAsTheNextWordDraw<sm32::SMGen, &sm32::nextWord32>(sm32::mkSMGen(42));
}

TEST(StandardGenerator, WritesItsTextForm) {
  std::ostringstream os;
  // Both widths write the same form, seed first and then gamma.
  os << sm64::SMGen(1, 3) << ' ' << sm32::SMGen(4, 5);
  EXPECT_EQ(os.str(), "SMGen 1 3 SMGen 4 5");
}

}  // namespace
