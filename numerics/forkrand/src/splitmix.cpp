/*
 * Carries the out-of-line parts of both generators: unbounded integer draws, text forms, and the
 * process-wide generators. The templates in detail hold the drawing algorithm once, and each width
 * supplies its word type and a step function. The shared generator of a width is created from the
 * system seed on first use, and newSMGen then splits it atomically.
 */
#include "forkrand/splitmix.hpp"

#include <gmp.h>

#include <vector>

#include "base/exception.hpp"
#include "forkrand/splitmix/init.hpp"
#include "forkrand/splitmix32.hpp"
#include "generator_text.hpp"

namespace forkrand {
namespace detail {

// Draws uniformly from [0, range], range > 0, in digits of the generator's word size: the
// leading digit masked to its bit length, each further digit whole, rejecting candidates
// above the range.
template <class Word, class Gen, class Step>
std::pair<base::Integer, Gen> drawUpTo(const base::Integer& range, Gen g, Step step) {
  constexpr std::size_t bits = sizeof(Word) * 8;
  // With 64-bit words a range of 1000 has 10 bits and needs no further digit; 2^64 has 65 bits and
  // needs one, under a leading digit of 1.
  const std::size_t further = (range.bitLength() - 1) / bits;
  const base::Integer leadValue = range >> (further * bits);
  const Word lead = static_cast<Word>(mpz_getlimbn(leadValue.get_mpz_t(), 0));
  // The leading digit is never zero for a positive range, which keeps the shift below the word
  // width. A lead of 1000 gives the mask 1023.
  const Word mask = static_cast<Word>(~Word(0) >> std::countl_zero(lead));
  std::vector<Word> digits(further + 1);
  base::Integer acc;
  for (;;) {
    digits[0] = static_cast<Word>(step(g) & mask);
    for (std::size_t i = 1; i <= further; ++i) digits[i] = step(g);
    // Order 1 means most significant digit first, matching digits[0] as the lead.
    mpz_import(acc.get_mpz_t(), digits.size(), 1, sizeof(Word), 0, 0, digits.data());
    // More than half of the candidates under the mask lie within the range, so few rounds are
    // expected. Rejected words stay consumed in the returned generator.
    if (acc <= range) return {std::move(acc), g};
  }
}

template <class Word, class Gen, class Step>
std::pair<base::Integer, Gen> nextIntegerIn(const base::Integer& lo, const base::Integer& hi, Gen g, Step step) {
  // drawUpTo needs a positive range, so equal bounds return here without a step.
  if (lo == hi) return {lo, g};
  const bool ascending = lo < hi;
  auto [i, g2] = drawUpTo<Word>(ascending ? hi - lo : lo - hi, g, step);
  return {(ascending ? lo : hi) + i, g2};
}

}  // namespace detail

namespace splitmix {

void bitmaskWithRejectionZero(const char* message) { base::error(message); }

std::pair<base::Integer, SMGen> nextInteger(const base::Integer& lo, const base::Integer& hi, SMGen g) {
  // Turns the draw that returns a new generator into a step that advances gen in place.
  return detail::nextIntegerIn<std::uint64_t>(lo, hi, g, [](SMGen& gen) {
    const auto [w, next] = nextWord64(gen);
    gen = next;
    return w;
  });
}

void showsPrec(int d, SMGen g, std::string& out) { detail::showGenerator(d, g.seed(), g.gamma(), out); }

std::optional<SMGen> readPrec(base::ReadInput& in, int d) {
  auto fields = detail::readGenerator<std::uint64_t>(in, d);
  if (!fields) return std::nullopt;
  return SMGen(fields->first, fields->second);
}

std::optional<SMGen> read(std::string_view text) { return base::readMaybe<SMGen>(text); }

SMGen initSMGen() { return mkSMGen(::splitmix_init()); }

SMGenRef& theSMGen() {
  // Initialisation of a function-local static runs once, even when several threads arrive
  // together.
  static SMGenRef ref(initSMGen());
  return ref;
}

SMGen newSMGen() {
  return theSMGen().atomicModify([](SMGen g) { return splitSMGen(g); });
}

}  // namespace splitmix

namespace splitmix32 {

std::pair<base::Integer, SMGen> nextInteger(const base::Integer& lo, const base::Integer& hi, SMGen g) {
  return detail::nextIntegerIn<std::uint32_t>(lo, hi, g, [](SMGen& gen) {
    const auto [w, next] = nextWord32(gen);
    gen = next;
    return w;
  });
}

void showsPrec(int d, SMGen g, std::string& out) { detail::showGenerator(d, g.seed(), g.gamma(), out); }

std::optional<SMGen> readPrec(base::ReadInput& in, int d) {
  auto fields = detail::readGenerator<std::uint32_t>(in, d);
  if (!fields) return std::nullopt;
  return SMGen(fields->first, fields->second);
}

std::optional<SMGen> read(std::string_view text) { return base::readMaybe<SMGen>(text); }

SMGen initSMGen() {
  const std::uint64_t s = ::splitmix_init();
  // Folds both halves together, so the upper 32 bits of the system seed also count.
  return mkSMGen(static_cast<std::uint32_t>(s) ^ static_cast<std::uint32_t>(s >> 32));
}

SMGenRef& theSMGen() {
  static SMGenRef ref(initSMGen());
  return ref;
}

SMGen newSMGen() {
  return theSMGen().atomicModify([](SMGen g) { return splitSMGen(g); });
}

}  // namespace splitmix32
}  // namespace forkrand
