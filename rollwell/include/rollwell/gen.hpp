#pragma once
// The lag-256 multiply-with-carry generator: its state, the step, and building and copying
// states.
//
// A Gen is a mutable object used by one thread at a time; operations take their parameters
// first and the generator last, by reference. Every draw ends in mwcStep or mwcStepPair.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ranges>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/show.hpp"

namespace rollwell {

/// The positions of the index word and the carry word, after the 256 lag words.
inline constexpr std::size_t ioff = 256;
inline constexpr std::size_t coff = 257;

class Seed;
class Gen;
FAMILY_EXPORT Gen restore(const Seed& s);

namespace detail {
inline constexpr std::uint32_t mwcMultiplier = 1540315826u;  // 0x5BCF5AB2
inline constexpr std::uint32_t defaultIndex = 255u;
inline constexpr std::uint32_t defaultCarry = 362436u;
inline constexpr std::size_t genWords = 258;
/// The generator holding a copy of exactly 258 `words`.
FAMILY_EXPORT Gen makeGen(std::span<const std::uint32_t> words);
/// The seed holding `words` as they are: the common constructor of toSeed, save and the
/// system seeding.
inline Seed makeSeed(std::vector<std::uint32_t> words);
}  // namespace detail

/// The generator: 256 lag words, the index word and the carry word, in one heap array.
/// Move-only: two owners of one mutable state would draw overlapping streams.
class Gen {
 public:
  Gen(Gen&&) noexcept = default;
  Gen& operator=(Gen&&) noexcept = default;
  Gen(const Gen&) = delete;
  Gen& operator=(const Gen&) = delete;

  std::uint32_t* words() noexcept { return w_.get(); }
  const std::uint32_t* words() const noexcept { return w_.get(); }
  std::size_t size() const noexcept { return n_; }
  std::uint32_t indexWord() const noexcept { return w_[ioff]; }
  std::uint32_t carryWord() const noexcept { return w_[coff]; }

  // A standard uniform random bit generator too (std::shuffle(v.begin(), v.end(), g)).
  using result_type = std::uint32_t;
  static constexpr result_type min() noexcept { return 0; }
  static constexpr result_type max() noexcept { return 0xFFFFFFFFu; }
  /// One step, as uniformWord32 draws: the same word and the same state after it.
  result_type operator()() noexcept;

 private:
  friend Gen restore(const Seed& s);
  friend Gen detail::makeGen(std::span<const std::uint32_t> words);
  explicit Gen(std::size_t n) : n_(n), w_(new std::uint32_t[n]) {}
  std::size_t n_;
  std::unique_ptr<std::uint32_t[]> w_;
};

/// An immutable copy of a generator state (258 words).
class Seed {
 public:
  const std::vector<std::uint32_t>& words() const noexcept { return w_; }
  std::size_t size() const noexcept { return w_.size(); }

  friend bool operator==(const Seed& a, const Seed& b) noexcept { return a.w_ == b.w_; }

 private:
  friend Seed detail::makeSeed(std::vector<std::uint32_t> words);
  explicit Seed(std::vector<std::uint32_t> w) : w_(std::move(w)) {}
  std::vector<std::uint32_t> w_;
};

inline Seed detail::makeSeed(std::vector<std::uint32_t> words) { return Seed(std::move(words)); }

// ---------------------------------------------------------------------------------------------
// The step

/// One multiply-with-carry step; returns its 32-bit output.
inline std::uint32_t mwcStep(Gen& g) noexcept {
  std::uint32_t* q = g.words();
  const std::uint32_t i = (q[ioff] + 1u) & 255u;
  const std::uint64_t t = std::uint64_t{detail::mwcMultiplier} * q[i] + q[coff];
  std::uint32_t c = static_cast<std::uint32_t>(t >> 32);
  std::uint32_t x = static_cast<std::uint32_t>(t) + c;
  // The wrap is taken often enough to mispredict, so it is added rather than branched on.
  const std::uint32_t wrap = x < c;
  x += wrap;
  c += wrap;
  q[i] = x;
  q[ioff] = i;
  q[coff] = c;
  return x;
}

inline Gen::result_type Gen::operator()() noexcept { return mwcStep(*this); }

/// Two chained steps; the first output is the high half.
inline std::uint64_t mwcStepPair(Gen& g) noexcept {
  std::uint32_t* q = g.words();
  const std::uint32_t i = (q[ioff] + 1u) & 255u;
  const std::uint32_t j = (i + 1u) & 255u;
  std::uint64_t t = std::uint64_t{detail::mwcMultiplier} * q[i] + q[coff];
  std::uint32_t c = static_cast<std::uint32_t>(t >> 32);
  std::uint32_t x = static_cast<std::uint32_t>(t) + c;
  const std::uint32_t wrap1 = x < c;
  x += wrap1;
  c += wrap1;
  t = std::uint64_t{detail::mwcMultiplier} * q[j] + c;
  c = static_cast<std::uint32_t>(t >> 32);
  std::uint32_t y = static_cast<std::uint32_t>(t) + c;
  const std::uint32_t wrap2 = y < c;
  y += wrap2;
  c += wrap2;
  q[i] = x;
  q[j] = y;
  q[ioff] = j;
  q[coff] = c;
  return (std::uint64_t{x} << 32) | y;
}

// ---------------------------------------------------------------------------------------------
// Building and copying states

/// The built-in lag table (256 words), built once.
FAMILY_EXPORT const std::vector<std::uint32_t>& defaultSeed();

/// A generator from the default seed: index 255, carry 362436.
FAMILY_EXPORT Gen create();

namespace detail {
FAMILY_EXPORT Gen initializeWords(std::span<const std::uint32_t> words);
FAMILY_EXPORT std::vector<std::uint32_t> initialWords(std::span<const std::uint32_t> words);
}  // namespace detail

/// A generator from any sequence of 32-bit words (see the mixing rules in gen.cpp).
template <class R>
requires std::ranges::input_range<R> && std::same_as<std::remove_cv_t<std::ranges::range_value_t<R>>, std::uint32_t> Gen
initialize(const R& words) {
  if constexpr (std::ranges::contiguous_range<R> && std::ranges::sized_range<R>) {
    return detail::initializeWords(std::span<const std::uint32_t>(std::ranges::data(words), std::ranges::size(words)));
  } else {
    std::vector<std::uint32_t> v(std::ranges::begin(words), std::ranges::end(words));
    return detail::initializeWords(v);
  }
}
inline Gen initialize(std::initializer_list<std::uint32_t> words) {
  return detail::initializeWords(std::span<const std::uint32_t>(words.begin(), words.size()));
}

/// The seed that initialize would build for the same words.
template <class R>
requires std::ranges::input_range<R> && std::same_as<std::remove_cv_t<std::ranges::range_value_t<R>>, std::uint32_t>
    Seed toSeed(const R& words) {
  std::vector<std::uint32_t> v(std::ranges::begin(words), std::ranges::end(words));
  return detail::makeSeed(detail::initialWords(v));
}
inline Seed toSeed(std::initializer_list<std::uint32_t> words) {
  return detail::makeSeed(detail::initialWords(std::span<const std::uint32_t>(words.begin(), words.size())));
}

/// A copy of all the generator's words.
FAMILY_EXPORT Seed save(const Gen& g);
/// A new generator holding a copy of the seed's words, taken as they are.
FAMILY_EXPORT Gen restore(const Seed& s);
/// The seed's words.
inline const std::vector<std::uint32_t>& fromSeed(const Seed& s) noexcept { return s.words(); }

/// Only state the context an action runs in; they return the action unchanged.
template <class F>
F asGenIO(F f) {
  return f;
}
template <class F>
F asGenST(F f) {
  return f;
}

}  // namespace rollwell

namespace base {
/// "Seed [w0,w1,...]", parenthesised from precedence 11 on.
template <>
struct Show<rollwell::Seed> {
  static void showsPrec(int d, const rollwell::Seed& s, std::string& out) {
    if (d >= 11) out.push_back('(');
    out.append("Seed ");
    Show<std::vector<std::uint32_t>>::showsPrec(0, s.words(), out);
    if (d >= 11) out.push_back(')');
  }
};
}  // namespace base

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace rollwell {
using base::operator<<;
}
