// Condensed tables: the weight correction and the Poisson and binomial tables.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/exception.hpp"
#include "base/int128.hpp"
#include "rollwell/zez/condensed_table.hpp"
#include "rollwell/zez/distributions.hpp"

namespace rollwell::condensed_table {

void pkgError(std::string_view function, std::string_view message) {
  std::string text = "Rerizo.Ruvaze.ZEZ.CondensedTable.";
  text.append(function);
  text.append(": ");
  text.append(message);
  base::error(std::move(text));
}

std::uint32_t digit(int d, std::uint32_t w) {
  switch (d) {
    case 0:
      return w >> 24;
    case 1:
      return (w >> 16) & 0xFFu;
    case 2:
      return (w >> 8) & 0xFFu;
    case 3:
      return w & 0xFFu;
    default:
      pkgError("digit", "the impossible happened!?");
  }
}

namespace detail {

namespace {
base::Int128 sumOf(const std::vector<std::uint32_t>& w) {
  base::Int128 s = 0;
  for (std::uint32_t x : w) s += x;
  return s;
}
}  // namespace

// The correction moves one weight by one unit per step: a first pass over the weights of at
// least 255, then passes over every weight of at least 1, each weight at most once per pass,
// until the total is reached. Far from the total that is billions of steps, so whole passes
// are applied at once; only the last, partial pass is walked weight by weight.
void correctWeightsTo(std::vector<std::uint32_t>& w, std::uint64_t total) {
  base::Int128 delta = sumOf(w) - static_cast<base::Int128>(total);
  for (std::uint32_t& x : w) {
    if (delta == 0) return;
    if (x < 255u) continue;
    if (delta < 0) {
      ++x;
      ++delta;
    } else {
      --x;
      --delta;
    }
  }
  if (delta == 0) return;
  std::vector<std::uint32_t> active;  // the values of the weights a later pass touches
  for (std::uint32_t x : w)
    if (x >= 1u) active.push_back(x);
  if (active.empty()) pkgError("weightCorrection", "no weight to correct");
  base::Int128 shift = 0;  // units taken from (or given to) every still-active weight
  if (delta < 0) {
    const auto m = static_cast<base::Int128>(active.size());
    shift = -((-delta) / m);
    delta -= shift * m;
  } else {
    std::sort(active.begin(), active.end());
    std::size_t next = 0;  // first active value not yet worn down to 0
    for (;;) {
      const auto m = static_cast<base::Int128>(active.size() - next);
      const base::Int128 room = static_cast<base::Int128>(active[next]) - shift;
      const base::Int128 k = std::min(room, delta / m);
      if (k <= 0) break;
      shift += k;
      delta -= k * m;
      while (next < active.size() && static_cast<base::Int128>(active[next]) <= shift) ++next;
      if (next == active.size() || delta == 0) break;
    }
  }
  for (std::uint32_t& x : w) {
    if (x == 0) continue;
    const base::Int128 v = static_cast<base::Int128>(x) - shift;
    x = static_cast<std::uint32_t>(v > 0 ? v : 0);
  }
  // The last pass: fewer units left than weights still touched.
  for (std::uint32_t& x : w) {
    if (delta == 0) break;
    if (x < 1u) continue;
    if (delta < 0) {
      ++x;
      ++delta;
    } else {
      --x;
      --delta;
    }
  }
}

void correctWeightsLiteral(std::vector<std::uint32_t>& w, std::uint64_t total) {
  base::Int128 delta = sumOf(w) - static_cast<base::Int128>(total);
  std::uint32_t limit = 255;
  std::size_t i = 0;
  const std::size_t n = w.size();
  for (;;) {
    if (delta == 0) return;
    if (i >= n) {
      limit = 1;
      i = 0;
      continue;
    }
    if (w[i] < limit) {
      ++i;
      continue;
    }
    if (delta < 0) {
      ++w[i];
      ++delta;
    } else {
      --w[i];
      --delta;
    }
    ++i;
  }
}

}  // namespace detail

std::vector<std::uint32_t> weightCorrection(std::vector<std::uint32_t> weights) {
  detail::correctWeightsTo(weights, std::uint64_t{1} << 32);
  return weights;
}

std::uint32_t probabilityToWeight(double p) noexcept {
  const double x = p * 4294967296.0;
  if (x > 4294967295.0) return 4294967295u;
  if (!(x > 0.5)) return 0;                              // also NaN and negative values, which have no weight
  return static_cast<std::uint32_t>(std::nearbyint(x));  // default rounding: half to even
}

namespace {
constexpr double poissonCutoff = 0x1p-33;
// Beyond this many counts a Poisson table is refused rather than built: the tables would
// take gigabytes, and lambda that large is past what 2^-32 steps describe usefully.
constexpr std::size_t poissonMaxCounts = std::size_t{1} << 22;

double powSquaring(double x, std::int64_t e) { return distributions::powImpl(x, e); }
}  // namespace

CondensedTable<std::int64_t> tablePoisson(double lambda) {
  if (lambda < 0.0) pkgError("tablePoisson", "negative lambda");
  std::vector<std::pair<std::int64_t, double>> pairs;
  if (lambda < 22.8) {
    double pk = std::exp(-lambda);
    for (std::int64_t k = 0; !(pk < poissonCutoff); ++k) {
      pairs.emplace_back(k, pk);
      pk = (pk * lambda) / static_cast<double>(k + 1);
    }
    return tableFromProbabilities(pairs);
  }
  // Past 2^62 the mode is no longer a count; NaN and infinity fail the same test.
  if (!(lambda < 4611686018427387904.0)) pkgError("tablePoisson", "lambda is out of range");
  const auto m = static_cast<std::int64_t>(lambda);
  const double pm = std::exp((static_cast<double>(m) * std::log(lambda) - lambda) - distributions::logFactorial(m));
  if (!std::isfinite(pm) || pm < poissonCutoff) pkgError("tablePoisson", "lambda is out of range");
  double pk = pm;
  for (std::int64_t k = m; !(pk < poissonCutoff); ++k) {
    if (pairs.size() >= poissonMaxCounts) pkgError("tablePoisson", "lambda is out of range");
    pairs.emplace_back(k, pk);
    pk = (pk * lambda) / static_cast<double>(k + 1);
  }
  pk = pm;
  for (std::int64_t k = m; k > 0;) {
    pk = (pk / lambda) * static_cast<double>(k);
    --k;
    if (pk < poissonCutoff) break;
    if (pairs.size() >= poissonMaxCounts) pkgError("tablePoisson", "lambda is out of range");
    pairs.emplace_back(k, pk);
  }
  return tableFromProbabilities(pairs);
}

CondensedTable<std::int64_t> tableBinomial(std::int64_t n, double p) {
  if (n <= 0) pkgError("tableBinomial", "non-positive number of tries");
  std::vector<std::pair<std::int64_t, double>> pairs;
  if (p == 0.0) {
    pairs.emplace_back(0, 1.0);
  } else if (p == 1.0) {
    pairs.emplace_back(n, 1.0);
  } else if (p > 0.0 && p < 1.0) {
    double t = powSquaring(1.0 - p, n);
    const double h = p / (1.0 - p);
    // Only pairs with a nonzero weight survive into the table, so the rest are never stored;
    // once a term has underflowed to 0 every later one is 0 as well.
    bool anyPositive = false;
    for (std::int64_t k = 0;; ++k) {
      if (t > 0.0) anyPositive = true;
      if (probabilityToWeight(t) != 0) pairs.emplace_back(k, t);
      if (k == n || t == 0.0) break;
      t = ((t * static_cast<double>(n - k)) * h) / static_cast<double>(k + 1);
    }
    if (pairs.empty() && anyPositive) pkgError("tableFromIntWeights", "empty table");
  } else {
    pkgError("tableBinomial", "probability is out of range");
  }
  return tableFromProbabilities(pairs);
}

template CondensedTable<std::int64_t> tableFromIntWeights(const std::vector<std::pair<std::int64_t, std::uint32_t>>&);
template CondensedTable<std::int64_t> tableFromProbabilities(const std::vector<std::pair<std::int64_t, double>>&);

}  // namespace rollwell::condensed_table
