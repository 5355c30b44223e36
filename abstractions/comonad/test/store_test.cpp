// StoreT: a function of positions with a current position; moving never demands the old value.
#include "comonad/trans/store.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "comonad/trans/env.hpp"
#include "comonad/trans/traced.hpp"

namespace {

using comonad::StoreT;
using S = StoreT<int, base::IdentityF, int>;

// The value at position p is p * p, so a result tells which position was read, up to its sign.
S storeSquares(int at) {
  return comonad::store([](int i) { return i * i; }, at);
}
// Builds a cell that throws when forced; it serves for the accessor as well as for the position.
template <class T>
base::Lazy<T> failingPart() {
  return base::Lazy<T>([]() -> T { throw std::runtime_error("demanded"); });
}

namespace st = comonad::trans::store;

TEST(StoreTPlain, ReadAndMove) {
  S x = storeSquares(3);
  EXPECT_EQ(comonad::extract(x), 9);
  EXPECT_EQ(st::peek(4, x), 16);
  EXPECT_EQ(st::pos(st::seek(7, x)), 7);
  // The position moves from 3 to 3 + 2 = 5, and 5 * 5 = 25.
  EXPECT_EQ(comonad::extract(st::seeks([](int s) { return s + 2; }, x)), 25);
  EXPECT_EQ(st::peeks([](int s) { return -s; }, x), 9);
  // The function offers several positions in a vector, and each is replaced by the value there: 4,
  // 5, 6 become 16, 25, 36.
  EXPECT_EQ(st::experiment(
                [](int s) {
                  return std::vector<int>{s - 1, s, s + 1};
                },
                storeSquares(5)),
            (std::vector<int>{16, 25, 36}));
  // The function comes out separate from the position, so it can be asked about 6 while the
  // position is still 3.
  auto [f, p] = comonad::runStore(x);
  EXPECT_EQ(f(6), 36);
  EXPECT_EQ(p, 3);
}

TEST(StoreTLaziness, SeekDemandsNothingOfItsArgument) {
  // With both fields throwing, anything that succeeds below has read neither of the original ones.
  S broken(failingPart<S::Accessor>(), failingPart<int>());
  S moved = st::seek(4, broken);
  EXPECT_EQ(st::pos(moved), 4);
  EXPECT_THROW(comonad::extract(moved), std::runtime_error);
  // The new position depends on the old one, so it cannot be known without reading it; building
  // shifted must still succeed, and the error appears when pos asks.
  S shifted = st::seeks([](int s) { return s + 1; }, broken);
  EXPECT_THROW(st::pos(shifted), std::runtime_error);
  // fmap and extend build their results without demanding the fields.
  auto mapped = base::fmap([](int v) { return v + 1; }, broken);
  // The callback reads the store, yet must not run here: both results are built outside
  // EXPECT_THROW and fail when extracted.
  auto extended = comonad::extend([](const S& w) { return comonad::extract(w); }, broken);
  EXPECT_THROW(comonad::extract(mapped), std::runtime_error);
  EXPECT_THROW(comonad::extract(extended), std::runtime_error);
}

TEST(StoreTComonad, DuplicateAndExtendKeepPositions) {
  S x = storeSquares(3);
  S back = comonad::extract(comonad::duplicate(x));
  EXPECT_EQ(st::pos(back), 3);
  // Reads away from position 3 too: a store that had kept just its current value, 9, would pass a
  // check with extract alone.
  for (int i : {-2, 0, 5}) EXPECT_EQ(st::peek(i, back), i * i);
  // Extending with extract must give back an equivalent store, here compared at -1 and 4.
  auto same = comonad::extend([](const S& w) { return comonad::extract(w); }, x);
  for (int i : {-1, 4}) EXPECT_EQ(st::peek(i, same), i * i);
  // A neighbourhood rule: every position sees its left and right neighbours.
  auto sums = comonad::extend([](const S& w) { return st::peek(st::pos(w) - 1, w) + st::peek(st::pos(w) + 1, w); }, x);
  // At position 3 the neighbours are 2 and 4, giving 4 + 16; at 0 below they are -1 and 1, giving
  // 1 + 1.
  EXPECT_EQ(comonad::extract(sums), 4 + 16);
  EXPECT_EQ(st::peek(0, sums), 2);
  // <$ never calls the old accessor functions.
  S throwing = comonad::store([](int) -> int { throw std::runtime_error("read"); }, 1);
  // The accessor throws on each call, so obtaining 'k' shows that the old value was not computed
  // on the way.
  EXPECT_EQ(comonad::extract(base::replaceWith('k', throwing)), 'k');
  auto mapped = base::fmap([](int v) { return std::to_string(v); }, x);
  EXPECT_EQ(st::pos(mapped), 3);
  EXPECT_EQ(comonad::extract(mapped), "9");
}

// Game of Life on a small torus through extend: the neighbourhood rule reads eight peeks.
using Pos = std::pair<int, int>;
using Board = StoreT<Pos, base::IdentityF, bool>;
constexpr int kSide = 5;

// Expects kSide rows of kSide characters, '#' for a live cell. The lambda holds its own copy of
// the rows because the store outlives this call.
Board boardOf(std::vector<std::string> rows) {
  return comonad::store(
      [rows](const Pos& p) {
        // In C++ the remainder keeps the sign of the dividend: -1 % 5 is -1, and adding 5 before
        // the second remainder gives 4, the opposite edge. Without it, a neighbour above or left
        // of the board would index out of range.
        return rows[((p.first % kSide) + kSide) % kSide][((p.second % kSide) + kSide) % kSide] == '#';
      },
      Pos(0, 0));
}
// Reads the cells by absolute position, so the store's current position does not matter.
std::vector<std::string> rowsOf(const Board& b) {
  std::vector<std::string> rows(kSide, std::string(kSide, '.'));
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      if (st::peek(Pos(r, c), b)) rows[r][c] = '#';
  return rows;
}
// Computes one cell of the next generation, the one at the store's current position. Neighbours
// are peeked at unwrapped coordinates, such as -1; the accessor of boardOf folds them back.
bool lifeRule(const Board& b) {
  Pos here = st::pos(b);
  int n = 0;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc)
      if (dr != 0 || dc != 0) n += st::peek(Pos(here.first + dr, here.second + dc), b) ? 1 : 0;
  // Three live neighbours give a live cell in any case; with two, the cell keeps its present
  // state, read by extract.
  return n == 3 || (n == 2 && comonad::extract(b));
}

TEST(StoreTLife, OneGenerationPerExtend) {
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
  };
  // In the last case the live cells are three of the four corners, which touch across the edges.
  // The fourth corner sees all three and comes alive; each of the others sees two and survives.
  const std::vector<Case> cases = {
      {"blinker turns", {".....", "..#..", "..#..", "..#..", "....."}, {".....", ".....", ".###.", ".....", "....."}},
      {"block stays", {".....", ".##..", ".##..", ".....", "....."}, {".....", ".##..", ".##..", ".....", "....."}},
      {"wraps round the edges",
       {"#...#", ".....", ".....", ".....", "#...."},
       {"#...#", ".....", ".....", ".....", "#...#"}},
  };
  // The rule runs on demand as rowsOf peeks at the extended store. The name is streamed so that a
  // failure tells which board it was.
  for (const Case& c : cases) EXPECT_EQ(rowsOf(comonad::extend(lifeRule, boardOf(c.before))), c.after) << c.name;
}

TEST(StoreTApplicativeAndApply, PositionsCombineLeftFirst) {
  using SS = StoreT<std::string, base::IdentityF, std::size_t>;
  using SF = StoreT<std::string, base::IdentityF, std::function<std::size_t(std::size_t)>>;
  SF gf = comonad::store(
      [](const std::string& s) {
        // The length is copied into the returned function, which therefore does not depend on s
        // after this call ends.
        return std::function<std::size_t(std::size_t)>([n = s.size()](std::size_t v) { return v * 100 + n; });
      },
      std::string("p"));
  SS ga = comonad::store([](const std::string& s) { return s.size(); }, std::string("q"));
  auto r = base::ap(gf, ga);
  EXPECT_EQ(st::pos(r), "pq");
  // At "pq" the argument is 2 and n is 2, so 2 * 100 + 2 = 202. Reading each side at its own
  // position would give 1 * 100 + 1 = 101.
  EXPECT_EQ(comonad::extract(r), 202u);  // both read at "pq"
  auto w = comonad::apW(gf, ga);
  EXPECT_EQ(st::pos(w), "pq");
  // The combined store can be read elsewhere too: at "abc" both lengths are 3, giving 303.
  EXPECT_EQ(st::peek(std::string("abc"), w), 303u);
  auto p = base::pure<comonad::StoreTF<std::string, base::IdentityF>>(7);
  EXPECT_EQ(st::pos(p), "");
  // The store made by pure holds 7 at any position; its own position is the empty string.
  EXPECT_EQ(st::peek(std::string("zz"), p), 7);
  EXPECT_EQ(st::pos(comonad::apWRight(ga, gf)), "qp");
}

TEST(StoreTTransAndHoist, LowerReadsAtTheCurrentPosition) {
  EXPECT_EQ(comonad::lower(storeSquares(6)).runIdentity, 36);
  using SN = StoreT<int, base::NonEmptyF, int>;
  // Two accessor functions share the one position 2, so lowering applies both and gives 2 and -2.
  SN x(base::NonEmpty<std::function<int(int)>>([](int i) { return i; }, {[](int i) { return -i; }}), 2);
  EXPECT_EQ(comonad::lower(x), base::NonEmpty<int>(2, {-2}));
  // Keeps the head function and drops the other; decay_t strips the reference so that Identity
  // holds a value type.
  auto h =
      comonad::cohoist([](const auto& ne) { return base::Identity<std::decay_t<decltype(ne.head())>>{ne.head()}; }, x);
  EXPECT_EQ(comonad::extract(h), 2);
}

TEST(StoreTCompanions, OwnStoreAndPassedThroughEnvironmentAndTrace) {
  S x = storeSquares(3);
  EXPECT_EQ(comonad::pos(x), st::pos(x));
  EXPECT_EQ(comonad::peek(8, x), st::peek(8, x));
  EXPECT_EQ(comonad::extract(comonad::seek(5, x)), 25);
  // The function turns position 3 into 6, and the store is read there: 36.
  EXPECT_EQ(comonad::experiment([](int s) { return std::optional<int>(s * 2); }, x), std::optional<int>(36));

  // Over an environment comonad: ask is the environment wherever the store looks.
  using E = comonad::EnvT<std::string, base::IdentityF, std::function<int(int)>>;
  using SE = StoreT<int, comonad::EnvTF<std::string, base::IdentityF>, int>;
  // The accessor is itself an EnvT holding the function, so the store can answer ask by passing it
  // inward, and seeking does not alter the answer.
  SE y(E(std::string("env"), base::Identity<std::function<int(int)>>{[](int i) { return i + 1; }}), 1);
  EXPECT_EQ(comonad::ask(y), "env");
  EXPECT_EQ(comonad::ask(comonad::seek(40, y)), "env");
  EXPECT_EQ(comonad::extract(comonad::seek(40, y)), 41);

  using T = comonad::TracedT<std::string, base::IdentityF, std::function<std::size_t(int)>>;
  using ST = StoreT<int, comonad::TracedTF<std::string, base::IdentityF>, std::size_t>;
  // The tens of the result come from the trace length and the units from the position: "ab" read
  // at 3 gives 23.
  ST z(comonad::traced<std::string>([](const std::string& m) {
         return std::function<std::size_t(int)>([n = m.size()](int i) { return n * 10 + std::size_t(i); });
       }),
       3);
  // Pins the type of the stored accessor to exactly T, handed out by const reference.
  static_assert(std::is_same_v<decltype(z.accessor.force()), const T&>);
  EXPECT_EQ(comonad::trace(std::string("ab"), z), 23u);
}

}  // namespace
