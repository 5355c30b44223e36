#pragma once
// Vectors of the four kinds through the Binary interface, in one wire form: the element count as
// 8 big-endian bytes, then the elements in index order, each as its own put writes it. Bytes of
// one kind read back as any other kind of the same element type.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/vector.hpp"
#include "binary/binary.hpp"

namespace arraywire {

namespace detail {
enum class Kind { Boxed, Unboxed, Storable, Primitive };

template <class K>
constexpr Kind kindOf() {
  if constexpr (std::is_same_v<K, base::BoxedKind>) return Kind::Boxed;
  if constexpr (std::is_same_v<K, base::UnboxedKind>) return Kind::Unboxed;
  if constexpr (std::is_same_v<K, base::StorableKind>) return Kind::Storable;
  return Kind::Primitive;
}

/// Raises the kind's allocation error for a count that cannot be allocated: negative, or (for
/// the storable and primitive kinds) more bytes than a signed 64-bit size holds.
FAMILY_EXPORT void checkCount(Kind kind, std::int64_t n, std::size_t elementSize);

template <class K>
constexpr bool countsBytes = std::is_same_v<K, base::StorableKind> || std::is_same_v<K, base::PrimitiveKind>;

template <class K, class T>
bool allocatable(std::int64_t n) {
  if (n < 0) return false;
  if constexpr (countsBytes<K>) return n <= INT64_MAX / static_cast<std::int64_t>(sizeof(T));
  return true;
}

// The elements after the count: an unallocatable count fails at the first store, as the
// allocation is made there; the others fill storage that grows as elements arrive (the count is
// never trusted to size it) and is frozen without a copy.
template <class K, class T>
binary::Get<base::VectorOf<K, T>> elementsAfter(std::int64_t n, binary::Get<std::vector<T>> elems, binary::Get<T> one) {
  using V = base::VectorOf<K, T>;
  if (n == 0) return binary::Get<V>::pure(V());
  if (!allocatable<K, T>(n))
    return binary::internal::bind(one, [n](T) -> binary::Get<V> {
      checkCount(kindOf<K>(), n, sizeof(T));
      return binary::Get<V>::pure(V());  // not reached
    });
  return binary::internal::fmap([](std::vector<T> xs) { return V::fromList(std::move(xs)); }, std::move(elems));
}
}  // namespace detail

/// The count written by putCount, then each element by putElem, in index order.
template <class K, class T, class PC, class PE>
binary::Put genericPutVectorWith(PC putCount, PE putElem, const base::VectorOf<K, T>& v) {
  binary::Builder count = putCount(static_cast<std::int64_t>(v.length())).builder();
  return binary::Put(binary::append(
      count, binary::builder::sequence(v.length(), [v, putElem](std::size_t i) { return putElem(v[i]).builder(); })));
}

/// The count as an Int, then the elements as T's Binary instance writes them.
template <class K, class T>
binary::Put genericPutVector(const base::VectorOf<K, T>& v) {
  if constexpr (binary::FixedWidthInt<T>) {
    // The elements lie side by side: the same one-pass swap as binary's own list of them.
    return binary::Put(binary::detail::putFixedList(v.data(), v.length(), sizeof(T)));
  } else if constexpr (binary::HasWriteDirect<T>) {
    // As binary's own list writes them; v keeps the elements alive.
    return binary::Put(binary::detail::putDirectElements<T>(
        v.length(), [v, xs = v.data()](std::size_t i) -> const T& { return xs[i]; }));
  } else {
    return genericPutVectorWith([](std::int64_t n) { return binary::putInt(n); },
                                [](const T& x) { return binary::Binary<T>::put(x); }, v);
  }
}

/// The count read by getCount, then that many elements read by getElem.
template <class K, class T>
binary::Get<base::VectorOf<K, T>> genericGetVectorWith(binary::Get<std::int64_t> getCount, binary::Get<T> getElem) {
  return binary::internal::bind(std::move(getCount), [getElem](std::int64_t n) {
    return detail::elementsAfter<K, T>(n, n > 0 ? binary::getElements<T>(n, getElem) : binary::Get<std::vector<T>>(),
                                       getElem);
  });
}

/// The count as an Int, then the elements as T's Binary instance reads them.
template <class K, class T>
binary::Get<base::VectorOf<K, T>> genericGetVector() {
  return binary::internal::bind(binary::getInt(), [](std::int64_t n) {
    return detail::elementsAfter<K, T>(n, n > 0 ? binary::getElements<T>(n) : binary::Get<std::vector<T>>(),
                                       binary::Binary<T>::get());
  });
}

}  // namespace arraywire

/// Every vector kind is Binary when its elements are.
template <class K, class T>
struct binary::Binary<base::VectorOf<K, T>, std::enable_if_t<binary::IsBinary<T>>>
    : binary::BinaryDefaults<base::VectorOf<K, T>> {
  static binary::Put put(const base::VectorOf<K, T>& v) { return arraywire::genericPutVector(v); }
  static binary::Get<base::VectorOf<K, T>> get() { return arraywire::genericGetVector<K, T>(); }
};
