#pragma once
// Instances for non-negative big numbers, ratios, complex numbers, the newtype wrappers,
// versions, sequences and rose trees.
#include <complex>
#include <cstdint>
#include <deque>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/identity.hpp"
#include "base/integer.hpp"
#include "base/monoid.hpp"
#include "base/semigroup.hpp"
#include "base/tree.hpp"
#include "binary/instances/array.hpp"
#include "binary/instances/fixed.hpp"
#include "binary/instances/standard.hpp"
#include "binary/instances/typerep.hpp"

namespace binary {

// ---- non-negative arbitrary-precision integers -----------------------------------------------
using Natural = base::Natural;

// Small form (tag 00, 8 bytes) below 2^64, otherwise tag 01 and the counted bytes, least
// significant first; any tag but 00 reads the long form.
template <>
struct FAMILY_EXPORT Binary<Natural> {
  static Put put(const Natural& n);
  static Get<Natural> get();
};

// ---- ratios ------------------------------------------------------------------------------------
namespace detail {
template <class T>
T ratioGcd(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, base::Integer>) {
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), a.mpz().get_mpz_t(), b.mpz().get_mpz_t());
    return base::Integer(std::move(g));
  } else {
    return std::gcd(a, b);
  }
}
[[noreturn]] FAMILY_EXPORT void ratioZeroDenominator();
}  // namespace detail

// A ratio as read from the wire: numerator and denominator as stored. A decoded zero
// denominator is not a decoding failure; it raises "Ratio has zero denominator" when the
// value is first used (any accessor or comparison). Construction from two components reduces
// to lowest terms with a positive denominator, on first use.
template <class T>
class Ratio {
 public:
  Ratio() : n_(T(0)), d_(T(1)) {}
  Ratio(T n, T d) : n_(std::move(n)), d_(std::move(d)) {}
  T numerator() const { return reduced().first; }
  T denominator() const { return reduced().second; }
  friend bool operator==(const Ratio& a, const Ratio& b) { return a.reduced() == b.reduced(); }

 private:
  std::pair<T, T> reduced() const {
    if (d_ == T(0)) detail::ratioZeroDenominator();
    T n = n_, d = d_;
    if (d < T(0)) {
      n = T(0) - n;
      d = T(0) - d;
    }
    T g = detail::ratioGcd(n, d);
    if (g < T(0)) g = T(0) - g;
    if (!(g == T(0)) && !(g == T(1))) {
      n = n / g;
      d = d / g;
    }
    return {std::move(n), std::move(d)};
  }
  T n_, d_;
};

template <class T>
struct Binary<Ratio<T>> {
  // The reduced components are written, so a zero denominator raises here rather than on the wire.
  static Put put(const Ratio<T>& r) {
    return Put(append(Binary<T>::put(r.numerator()).builder(), Binary<T>::put(r.denominator()).builder()));
  }
  static Get<Ratio<T>> get() {
    return internal::liftA2([](T n, T d) { return Ratio<T>(std::move(n), std::move(d)); }, Binary<T>::get(),
                            Binary<T>::get());
  }
};

// ---- complex numbers ---------------------------------------------------------------------------
template <class T>
struct Binary<std::complex<T>> {
  static Put put(const std::complex<T>& z) {
    return Put(append(Binary<T>::put(z.real()).builder(), Binary<T>::put(z.imag()).builder()));
  }
  static Get<std::complex<T>> get() {
    return internal::liftA2([](T re, T im) { return std::complex<T>(re, im); }, Binary<T>::get(), Binary<T>::get());
  }
};

// ---- one-field wrappers: the wire form of the wrapped value, nothing added -----------------------
namespace detail {
template <class W, auto Field>
struct WrapperBinary {
  using Inner = std::remove_cvref_t<decltype(std::declval<const W&>().*Field)>;
  static Put put(const W& w) { return Binary<Inner>::put(w.*Field); }
  static Get<W> get() {
    return internal::fmap([](Inner x) { return W{std::move(x)}; }, Binary<Inner>::get());
  }
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end,
                         W& out) requires std::default_initializable<Inner> {
    Inner x;
    if (!detail::readDirect(p, end, x)) return false;
    out = W{std::move(x)};
    return true;
  }
};
}  // namespace detail

template <class T>
struct Binary<base::Sum<T>> : detail::WrapperBinary<base::Sum<T>, &base::Sum<T>::getSum> {};
template <class T>
struct Binary<base::Product<T>> : detail::WrapperBinary<base::Product<T>, &base::Product<T>::getProduct> {};
template <class T>
struct Binary<base::Min<T>> : detail::WrapperBinary<base::Min<T>, &base::Min<T>::getMin> {};
template <class T>
struct Binary<base::Max<T>> : detail::WrapperBinary<base::Max<T>, &base::Max<T>::getMax> {};
template <class T>
struct Binary<base::First<T>> : detail::WrapperBinary<base::First<T>, &base::First<T>::getFirst> {};
template <class T>
struct Binary<base::Last<T>> : detail::WrapperBinary<base::Last<T>, &base::Last<T>::getLast> {};
template <class T>
struct Binary<base::Dual<T>> : detail::WrapperBinary<base::Dual<T>, &base::Dual<T>::getDual> {};
template <class T>
struct Binary<base::monoid::First<T>>
    : detail::WrapperBinary<base::monoid::First<T>, &base::monoid::First<T>::getFirst> {};
template <class T>
struct Binary<base::monoid::Last<T>> : detail::WrapperBinary<base::monoid::Last<T>, &base::monoid::Last<T>::getLast> {};
template <class T>
struct Binary<base::Identity<T>> : detail::WrapperBinary<base::Identity<T>, &base::Identity<T>::runIdentity> {};
template <>
struct Binary<base::All> : detail::WrapperBinary<base::All, &base::All::getAll> {};
template <>
struct Binary<base::Any> : detail::WrapperBinary<base::Any, &base::Any::getAny> {};

// ---- versions ----------------------------------------------------------------------------------
// The kernel's version header only names the family's own build; this is the two-field value.
struct Version {
  std::vector<std::int64_t> branch;
  std::vector<std::u32string> tags;
  friend bool operator==(const Version&, const Version&) = default;
};
template <>
struct FAMILY_EXPORT Binary<Version> {
  static Put put(const Version& v);
  static Get<Version> get();
};

// ---- sequences ---------------------------------------------------------------------------------
template <class T>
struct Binary<std::deque<T>> {
  static Put put(const std::deque<T>& s) {
    if constexpr (HasWriteDirect<T>) {
      return binary::putList<T>(std::vector<T>(s.begin(), s.end()));
    } else {
      auto held = detail::holdOrCopy(s);
      const std::deque<T>* d = held.get();
      return Put(detail::putHeldElements(
          std::move(held), d->size(), [d](std::size_t i) -> const T& { return (*d)[i]; }, detail::putOne<T>));
    }
  }
  static Get<std::deque<T>> get() {
    return internal::fmap(
        [](std::vector<T> xs) {
          return std::deque<T>(std::make_move_iterator(xs.begin()), std::make_move_iterator(xs.end()));
        },
        Binary<std::vector<T>>::get());
  }
};

// ---- rose trees: the label, then the children in the counted list form ----------------------------
template <class T>
struct Binary<base::Tree<T>> {
  static Put put(const base::Tree<T>& t) {
    if constexpr (HasWriteDirect<T>) {
      // Every node's bytes now, in one walk in output order: nothing of the tree is kept.
      detail::EncodedAppender out(0);
      std::vector<const base::Tree<T>*> todo{&t};
      while (!todo.empty()) {
        const base::Tree<T>* n = todo.back();
        todo.pop_back();
        out.add(Binary<T>::directSize(n->rootLabel),
                [n](std::uint8_t* p) { return Binary<T>::writeDirect(p, n->rootLabel); });
        const auto kids = static_cast<std::int64_t>(n->subForest.size());
        out.add(8, [kids](std::uint8_t* p) {
          detail::storeBE(p, kids);
          return p + 8;
        });
        for (auto c = n->subForest.rbegin(); c != n->subForest.rend(); ++c) todo.push_back(&*c);
      }
      return Put(detail::putEncodedValues(out.finish()));
    } else {
      return Put(append(Binary<T>::put(t.rootLabel).builder(), binary::putList<base::Tree<T>>(t.subForest).builder()));
    }
  }
  static Get<base::Tree<T>> get() {
    // The children's decoder is made only once the label is read, so forming it does not recurse.
    return internal::bind(Binary<T>::get(), [](T label) {
      return internal::fmap([label](std::vector<base::Tree<T>> kids) { return base::Tree<T>(label, std::move(kids)); },
                            Binary<std::vector<base::Tree<T>>>::get());
    });
  }
};

}  // namespace binary
