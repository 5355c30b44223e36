#pragma once
// Immutable arrays over an index range, boxed (Array) and unboxed (UArray), and their Binary
// instances: the two bounds, the range size as an Int, then the elements in index order.
//
// A decoded array is built on first use, from the bounds and the elements read: a negative
// range size is not a decoding failure but raises "Negative range size" when the array is
// first used. Elements beyond the range size were consumed and are dropped; positions beyond
// the elements read are unfilled and raise "(Array.!): undefined array element" when used, in
// both kinds: bounds of 2^40 positions over a few bytes then fail at once when compared or
// written out, instead of walking zeros for ever. Only the elements read are stored, so the
// bounds from the input never size an allocation.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/int128.hpp"
#include "base/lazy.hpp"
#include "binary/instances/standard.hpp"

namespace binary {

// ---- index types ---------------------------------------------------------------------------------
// Ix<I>: the positions of a range (l, u). rangeSize may be negative for an index type whose
// ranges allow it; index answers the position of i, or -1 when i lies outside (l, u).
template <class I, class Enable = void>
struct Ix;

template <class I>
requires(std::integral<I> || std::same_as<I, char32_t>) struct Ix<I> {
  // A range wider than a signed 64-bit count saturates: no array of it can be stored anyway.
  static std::int64_t rangeSize(I l, I u) noexcept {
    if (u < l) return 0;
    const base::Int128 n = static_cast<base::Int128>(u) - static_cast<base::Int128>(l) + 1;
    return n > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                        : static_cast<std::int64_t>(n);
  }
  static std::int64_t index(I l, I u, I i) noexcept {
    if (i < l || u < i) return -1;
    const base::Int128 p = static_cast<base::Int128>(i) - static_cast<base::Int128>(l);
    return p > std::numeric_limits<std::int64_t>::max() ? -1 : static_cast<std::int64_t>(p);
  }
};

// Pairs of indices: the rows of the first component, each holding the second's range.
template <class A, class B>
struct Ix<std::pair<A, B>> {
  static std::int64_t rangeSize(const std::pair<A, B>& l, const std::pair<A, B>& u) noexcept {
    const std::int64_t ra = Ix<A>::rangeSize(l.first, u.first), rb = Ix<B>::rangeSize(l.second, u.second);
    if (ra <= 0 || rb <= 0) return ra < 0 || rb < 0 ? std::min(ra, rb) : 0;
    const base::Int128 n = static_cast<base::Int128>(ra) * rb;
    return n > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                        : static_cast<std::int64_t>(n);
  }
  static std::int64_t index(const std::pair<A, B>& l, const std::pair<A, B>& u, const std::pair<A, B>& i) noexcept {
    const std::int64_t pa = Ix<A>::index(l.first, u.first, i.first), pb = Ix<B>::index(l.second, u.second, i.second);
    if (pa < 0 || pb < 0) return -1;
    const base::Int128 p = static_cast<base::Int128>(pa) * Ix<B>::rangeSize(l.second, u.second) + pb;
    return p > std::numeric_limits<std::int64_t>::max() ? -1 : static_cast<std::int64_t>(p);
  }
};

namespace detail {
[[noreturn]] FAMILY_EXPORT void negativeRangeSize();
[[noreturn]] FAMILY_EXPORT void undefinedArrayElement();
[[noreturn]] FAMILY_EXPORT void arrayIndexOutOfRange();

// The element types an unboxed array stores unboxed.
template <class E>
concept Unboxable = std::is_arithmetic_v<E> || std::same_as<E, char32_t>;

template <class I, class E, bool Boxed>
class ArrayOf {
 public:
  using index_type = I;
  using element_type = E;

  // The array of the range (l, u) holding elems in position order; as with a stored array,
  // extra elements are dropped and missing ones leave positions unfilled.
  static ArrayOf listArray(I l, I u, std::vector<E> elems) {
    return ArrayOf(base::Lazy<Body>([l = std::move(l), u = std::move(u), elems = std::move(elems)]() mutable {
      return build(l, u, std::move(elems));
    }));
  }
  // Bounds (I{}, I{}) with nothing stored: for integral indices one unfilled position.
  ArrayOf() : ArrayOf(listArray(I{}, I{}, {})) {}

  std::pair<I, I> bounds() const { return {body().l, body().u}; }
  // The number of positions of the range.
  std::int64_t numElements() const { return body().size; }
  // The element at position p (0-based), p < numElements().
  E unsafeAt(std::int64_t p) const {
    const Body& b = body();
    if (p < static_cast<std::int64_t>(b.elems.size())) return b.elems[static_cast<std::size_t>(p)];
    undefinedArrayElement();
  }
  // The element at index i.
  E operator[](const I& i) const {
    const Body& b = body();
    const std::int64_t p = Ix<I>::index(b.l, b.u, i);
    if (p < 0 || p >= b.size) arrayIndexOutOfRange();
    return unsafeAt(p);
  }
  std::vector<E> elems() const {
    std::vector<E> out;
    const std::int64_t n = numElements();
    for (std::int64_t p = 0; p < n; ++p) out.push_back(unsafeAt(p));
    return out;
  }

  friend bool operator==(const ArrayOf& a, const ArrayOf& b) {
    const Body &x = a.body(), &y = b.body();
    if (!(x.l == y.l) || !(x.u == y.u) || x.size != y.size) return false;
    for (std::int64_t p = 0; p < x.size; ++p)
      if (!(a.unsafeAt(p) == b.unsafeAt(p))) return false;
    return true;
  }

 private:
  struct Body {
    I l, u;
    std::int64_t size;
    std::vector<E> elems;  // the first min(size, read) positions
  };
  explicit ArrayOf(base::Lazy<Body> b) : body_(std::move(b)) {}
  static Body build(I l, I u, std::vector<E> elems) {
    const std::int64_t s = Ix<I>::rangeSize(l, u);
    if (s < 0) negativeRangeSize();
    if (static_cast<std::uint64_t>(s) < elems.size()) elems.resize(static_cast<std::size_t>(s));
    return Body{std::move(l), std::move(u), s, std::move(elems)};
  }
  const Body& body() const { return body_.force(); }

  base::Lazy<Body> body_;
};

template <class Arr>
struct ArrayBinary {
  using I = typename Arr::index_type;
  using E = typename Arr::element_type;
  static Put put(const Arr& a) {
    auto [l, u] = a.bounds();
    const std::int64_t n = a.numElements();
    Builder head = append(append(Binary<I>::put(l).builder(), Binary<I>::put(u).builder()),
                          builder::putInt64be(Ix<I>::rangeSize(l, u)));
    return Put(append(head, builder::sequence(static_cast<std::size_t>(n), [a](std::size_t p) {
                        return Binary<E>::put(a.unsafeAt(static_cast<std::int64_t>(p))).builder();
                      })));
  }
  static Get<Arr> get() {
    return internal::bind(Binary<I>::get(), [](I l) {
      return internal::bind(Binary<I>::get(), [l](I u) {
        return internal::bind(getInt(), [l, u](std::int64_t n) {
          return internal::fmap([l, u](std::vector<E> xs) { return Arr::listArray(l, u, std::move(xs)); },
                                getElements<E>(n, Binary<E>::get()));
        });
      });
    });
  }
};
}  // namespace detail

// The boxed array: any element type.
template <class I, class E>
using Array = detail::ArrayOf<I, E, true>;
// The unboxed array: numbers, truth values and characters.
template <class I, detail::Unboxable E>
using UArray = detail::ArrayOf<I, E, false>;

template <class I, class E>
struct Binary<detail::ArrayOf<I, E, true>> : detail::ArrayBinary<detail::ArrayOf<I, E, true>> {};
template <class I, detail::Unboxable E>
struct Binary<detail::ArrayOf<I, E, false>> : detail::ArrayBinary<detail::ArrayOf<I, E, false>> {};

}  // namespace binary
