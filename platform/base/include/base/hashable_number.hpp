#pragma once
// Hashable for Integer and Ratio: an integer that fits a machine word hashes as that word, so
// counts hash alike whichever type holds them; a fraction is its numerator, then its denominator.
#include <cstdint>

#include "base/hashable.hpp"
#include "base/integer.hpp"

namespace base {

template <>
struct Hashable<Integer> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const Integer& x) {
    const mpz_srcptr z = x.mpz().get_mpz_t();
    if (mpz_fits_slong_p(z)) return Hashable<std::int64_t>::hashWithSalt(salt, mpz_get_si(z));
    const std::size_t n = mpz_size(z);
    for (std::size_t i = 0; i < n; ++i) salt = hashCombine(salt, static_cast<std::uint64_t>(mpz_getlimbn(z, i)));
    return hashCombine(hashCombine(salt, n), static_cast<std::uint64_t>(mpz_sgn(z) < 0));
  }
};

template <class T>
struct Hashable<Ratio<T>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const Ratio<T>& r) {
    return Hashable<T>::hashWithSalt(Hashable<T>::hashWithSalt(salt, r.numerator()), r.denominator());
  }
};

}  // namespace base
