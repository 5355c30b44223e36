#pragma once
// Condensed lookup tables: a discrete distribution whose probabilities are multiples of
// 2^-32, served by four tables indexed by successive base-256 digits of one 32-bit word.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "rollwell/zez.hpp"

namespace rollwell::condensed_table {

/// Raises base::ErrorCall "Rerizo.Ruvaze.ZEZ.CondensedTable.<function>: <message>".
[[noreturn]] FAMILY_EXPORT void pkgError(std::string_view function, std::string_view message);

template <class A>
struct CondensedTable {
  std::uint64_t threshold1;
  std::vector<A> table1;
  std::uint64_t threshold2;
  std::vector<A> table2;
  std::uint64_t threshold3;
  std::vector<A> table3;
  std::vector<A> table4;
};

/// Looks one 32-bit word up in the table.
template <class A>
const A& lookupTable(const CondensedTable<A>& t, std::uint32_t word) noexcept {
  const std::uint64_t w = word;
  if (w < t.threshold1) return t.table1[w >> 24];
  if (w < t.threshold2) return t.table2[(w - t.threshold1) >> 16];
  if (w < t.threshold3) return t.table3[(w - t.threshold2) >> 8];
  return t.table4[w - t.threshold3];
}

/// One outcome for one 32-bit word drawn from g.
template <class A, IsStatefulGen G>
A genFromTable(const CondensedTable<A>& t, G& g) {
  const std::uint32_t w = uniformWord32(g);
  return lookupTable(t, w);
}

/// Digit d (0 = most significant) of w in base 256.
FAMILY_EXPORT std::uint32_t digit(int d, std::uint32_t w);

/// Moves the weights (at least two) by single units until they add up to 2^32.
FAMILY_EXPORT std::vector<std::uint32_t> weightCorrection(std::vector<std::uint32_t> weights);

namespace detail {
/// The correction towards an arbitrary total, computed in batches of whole passes.
FAMILY_EXPORT void correctWeightsTo(std::vector<std::uint32_t>& w, std::uint64_t total);
/// The same, one unit per step, as the correction is defined (for checking the batches).
FAMILY_EXPORT void correctWeightsLiteral(std::vector<std::uint32_t>& w, std::uint64_t total);
}  // namespace detail

/// Weight 0..2^32-1 of a probability: scaled by 2^32, rounded half to even, saturated.
FAMILY_EXPORT std::uint32_t probabilityToWeight(double p) noexcept;

/// digit(d, weight i) copies of outcome i, for i in order.
template <class A>
std::vector<A> digitTable(int d, const std::vector<A>& outcomes, const std::vector<std::uint32_t>& weights) {
  std::vector<A> out;
  for (std::size_t i = 0; i < outcomes.size(); ++i) out.insert(out.end(), digit(d, weights[i]), outcomes[i]);
  return out;
}

/// A table from (outcome, integer weight) pairs; zero weights are dropped.
template <class A>
CondensedTable<A> tableFromIntWeights(const std::vector<std::pair<A, std::uint32_t>>& pairs) {
  std::vector<A> outcomes;
  std::vector<std::uint32_t> weights;
  for (const auto& [a, w] : pairs) {
    if (w == 0) continue;
    outcomes.push_back(a);
    weights.push_back(w);
  }
  if (outcomes.empty()) pkgError("tableFromIntWeights", "empty table");
  if (outcomes.size() == 1) {
    constexpr std::uint64_t all = std::uint64_t{1} << 32;
    return CondensedTable<A>{all, std::vector<A>(256, outcomes[0]), all, {}, all, {}, {}};
  }
  weights = weightCorrection(std::move(weights));
  CondensedTable<A> t{0,
                      digitTable(0, outcomes, weights),
                      0,
                      digitTable(1, outcomes, weights),
                      0,
                      digitTable(2, outcomes, weights),
                      digitTable(3, outcomes, weights)};
  t.threshold1 = static_cast<std::uint64_t>(t.table1.size()) << 24;
  t.threshold2 = t.threshold1 + (static_cast<std::uint64_t>(t.table2.size()) << 16);
  t.threshold3 = t.threshold2 + (static_cast<std::uint64_t>(t.table3.size()) << 8);
  return t;
}

/// A table from (outcome, probability) pairs; probabilities not above 0 (or NaN) are dropped.
template <class A>
CondensedTable<A> tableFromProbabilities(const std::vector<std::pair<A, double>>& pairs) {
  std::vector<std::pair<A, std::uint32_t>> weighted;
  for (const auto& [a, p] : pairs)
    if (p > 0.0) weighted.emplace_back(a, probabilityToWeight(p));
  if (weighted.empty()) pkgError("tableFromProbabilities", "empty vector of outcomes");
  return tableFromIntWeights(weighted);
}

/// A table from (outcome, weight) pairs of any positive scale.
template <class A>
CondensedTable<A> tableFromWeights(const std::vector<std::pair<A, double>>& pairs) {
  std::vector<std::pair<A, double>> kept;
  for (const auto& pr : pairs)
    if (pr.second > 0.0) kept.push_back(pr);
  if (kept.empty()) pkgError("tableFromWeights", "no positive weights");
  double s = 0.0;
  for (const auto& pr : kept) s = s + pr.second;
  for (auto& pr : kept) pr.second = pr.second / s;
  return tableFromProbabilities(kept);
}

/// The Poisson distribution with mean lambda >= 0.
FAMILY_EXPORT CondensedTable<std::int64_t> tablePoisson(double lambda);

/// The binomial distribution of n > 0 tries with success probability p in [0, 1].
FAMILY_EXPORT CondensedTable<std::int64_t> tableBinomial(std::int64_t n, double p);

extern template FAMILY_EXPORT CondensedTable<std::int64_t> tableFromIntWeights(
    const std::vector<std::pair<std::int64_t, std::uint32_t>>&);
extern template FAMILY_EXPORT CondensedTable<std::int64_t> tableFromProbabilities(
    const std::vector<std::pair<std::int64_t, double>>&);

}  // namespace rollwell::condensed_table
