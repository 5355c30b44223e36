#pragma once
// Fixed-point numbers and the empty type.
#include <compare>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/integer.hpp"
#include "binary/instances/standard.hpp"

namespace binary {

// ---- fixed-point numbers -------------------------------------------------------------------------
// A number with a fixed resolution, held as the number times Resolution (3.14 at resolution 100
// is 314).
template <std::uint64_t Resolution>
requires(Resolution > 0) class Fixed {
 public:
  static constexpr std::uint64_t resolution = Resolution;
  Fixed() = default;
  static Fixed fromScaled(base::Integer n) {
    Fixed f;
    f.scaled_ = std::move(n);
    return f;
  }
  const base::Integer& scaled() const noexcept { return scaled_; }
  friend bool operator==(const Fixed&, const Fixed&) = default;
  friend std::strong_ordering operator<=>(const Fixed& a, const Fixed& b) noexcept { return a.scaled_ <=> b.scaled_; }

 private:
  base::Integer scaled_{0};
};

// The scaled integer in the Integer form; the resolution is neither written nor checked, so a
// value read at another resolution keeps the integer and changes its value.
template <std::uint64_t Resolution>
struct Binary<Fixed<Resolution>> {
  using F = Fixed<Resolution>;
  static Put put(const F& x) { return Binary<base::Integer>::put(x.scaled()); }
  static Get<F> get() {
    return internal::fmap([](base::Integer n) { return F::fromScaled(std::move(n)); }, Binary<base::Integer>::get());
  }
};

// ---- the empty type --------------------------------------------------------------------------------
// No value exists; only the empty list of them does.
using base::Void;
template <>
struct Binary<Void> {
  // `absurd`: there is no Void to write.
  static Put put(const Void& v) { return base::absurd<Put>(v); }
  // Fails at once, consuming nothing.
  static Get<Void> get() { return internal::empty<Void>(); }
};

}  // namespace binary
