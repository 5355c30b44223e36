#pragma once
// Derived encodings for records and sums.
//
// A type with the kernel's generic representation (BASE_GENERIC_RECORD / BASE_GENERIC_PRODUCT)
// gets Binary<T>: its fields one after another in declaration order, no tag, nothing else.
// Example at file scope:
//   struct Point { std::int64_t x; std::int64_t y; };
//   BASE_GENERIC_RECORD(Point, "Point", x, y)
//   #include "binary/binary.hpp"
//   base::LazyByteString sixteenBytes(const Point& p) { return binary::encode(p); }
// A sum type is a std::variant of constructors; it is written as the constructor's tag, 1, 2,
// 4 or 8 bytes big-endian by the number of constructors, then the constructor's fields. A
// variant of one alternative writes no tag.
#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/export.hpp"
#include "base/generic.hpp"
#include "binary/instances/standard.hpp"

namespace binary {

template <class T>
concept GenericRecord = base::GenericProduct<T>;

// ---- sum tags -------------------------------------------------------------------------------------
// The tag width for n constructors (n >= 2): the smallest of 1, 2, 4, 8 bytes holding n - 1.
constexpr int sumTagWidth(std::uint64_t n) noexcept {
  const std::uint64_t top = n - 1;
  return top <= 0xFFu ? 1 : top <= 0xFFFFu ? 2 : top <= 0xFFFFFFFFu ? 4 : 8;
}
// The tag of the constructor at `index` among n, found by halving the constructor groups as
// the representation splits them (the left group holds the first floor(s/2)).
FAMILY_EXPORT std::uint64_t sumCode(std::uint64_t n, std::uint64_t index);
// The tag, written at its width.
FAMILY_EXPORT Put putSumTag(std::uint64_t n, std::uint64_t index);
// Reads a tag of n's width; fails "Unknown encoding for constructor" for a tag not below n;
// yields the constructor's position.
FAMILY_EXPORT Get<std::uint64_t> getSumTag(std::uint64_t n);

// ---- records ---------------------------------------------------------------------------------------
namespace detail {
template <class T>
using FieldsOf = std::remove_cvref_t<decltype(base::Generic<T>::members)>;
template <class M>
struct MemberType;
template <class C, class F>
struct MemberType<F C::*> {
  using type = F;
};

template <class T, std::size_t K>
Get<T> recordFrom(T t) {
  constexpr auto n = std::tuple_size_v<FieldsOf<T>>;
  if constexpr (K == n) {
    return Get<T>::pure(std::move(t));
  } else {
    constexpr auto member = std::get<K>(base::Generic<T>::members);
    using F = typename MemberType<std::remove_cv_t<decltype(member)>>::type;
    return internal::bind(Binary<F>::get(), [t = std::move(t)](F f) {
      T u = t;
      u.*member = std::move(f);
      return recordFrom<T, K + 1>(std::move(u));
    });
  }
}

template <class T, std::size_t... K>
Put putRecord(const T& x, std::index_sequence<K...>) {
  Builder b;
  ((b = append(b, binary::put(x.*(std::get<K>(base::Generic<T>::members))).builder())), ...);
  return Put(b);
}
template <class T, std::size_t... K>
bool readRecordDirect(const std::uint8_t*& p, const std::uint8_t* end, T& out, std::index_sequence<K...>) {
  const std::uint8_t* q = p;
  T t{};
  const bool ok = (detail::readDirect(q, end, t.*(std::get<K>(base::Generic<T>::members))) && ...);
  if (!ok) return false;
  out = std::move(t);
  p = q;
  return true;
}

}  // namespace detail

namespace detail {
template <class T, class Seq>
struct AllFieldsDirect;
template <class T, std::size_t... K>
struct AllFieldsDirect<T, std::index_sequence<K...>>
    : std::bool_constant<(
          HasWriteDirect<typename MemberType<std::remove_cv_t<std::tuple_element_t<K, FieldsOf<T>>>>::type> && ...)> {};
}  // namespace detail

// ---- the generic writer and reader ------------------------------------------------------------------
/// `gput`: x written through its generic representation: for a sum of two or more constructors
/// the constructor's tag, then the constructor's fields in declaration order, each by its own
/// `put`. A type (or constructor) with a Binary instance of its own is still written this way.
template <class T>
requires GenericRecord<T> || base::GenericSum<T> Put gput(const T& x);
/// `gget`: reads what `gput` writes; a tag not below the number of constructors fails with
/// "Unknown encoding for constructor" after the tag, reading no field.
template <class T>
requires GenericRecord<T> || base::GenericSum<T> Get<T> gget();

template <GenericRecord T>
struct Binary<T> {
  using Idx = std::make_index_sequence<std::tuple_size_v<detail::FieldsOf<T>>>;
  static Put put(const T& x) { return gput(x); }
  static std::size_t directSize(const T& x) requires detail::AllFieldsDirect<T, Idx>::value {
    return std::apply(
        [&x](auto... m) {
          return (std::size_t{0} + ... + Binary<std::remove_cvref_t<decltype(x.*m)>>::directSize(x.*m));
        },
        base::Generic<T>::members);
  }
  static std::uint8_t* writeDirect(std::uint8_t* p, const T& x) requires detail::AllFieldsDirect<T, Idx>::value {
    std::apply([&](auto... m) { ((p = Binary<std::remove_cvref_t<decltype(x.*m)>>::writeDirect(p, x.*m)), ...); },
               base::Generic<T>::members);
    return p;
  }
  static Get<T> get() { return gget<T>(); }
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, T& out) {
    return detail::readRecordDirect(p, end, out, Idx{});
  }
};

// ---- sums ------------------------------------------------------------------------------------------
namespace detail {
// A sum's tag and constructors; each constructor goes through its own instance, or through its
// generic representation when Generic.
template <bool Generic, class... Cs>
struct SumCodec {
  using V = std::variant<Cs...>;
  static constexpr std::uint64_t kCount = sizeof...(Cs);
  // Constructors without fields (an enumeration) need no per-constructor reader or writer.
  static constexpr bool kAllEmpty = (std::is_empty_v<Cs> && ...);

  static Put put(const V& v) {
    Put fields;
    if constexpr (!kAllEmpty) fields = std::visit([](const auto& c) { return putConstructor(c); }, v);
    if constexpr (kCount == 1) {
      return fields;
    } else {
      return mappend(putSumTag(kCount, v.index()), fields);
    }
  }
  static Get<V> get() {
    static const std::array<Get<V>, kCount> readers = makeReaders(std::index_sequence_for<Cs...>{});
    if constexpr (kCount == 1) {
      return readers[0];
    } else {
      return internal::bind(getSumTag(kCount), [](std::uint64_t i) { return readers[i]; });
    }
  }

 private:
  template <class C>
  static Put putConstructor(const C& c) {
    if constexpr (Generic)
      return gput(c);
    else
      return Binary<C>::put(c);
  }
  template <class C>
  static Get<C> getConstructor() {
    if constexpr (Generic)
      return gget<C>();
    else
      return Binary<C>::get();
  }
  template <std::size_t K>
  static Get<V> readerOf() {
    using C = std::variant_alternative_t<K, V>;
    if constexpr (kAllEmpty) {
      // libstdc++ builds alternative K from std::in_place_index through K nested constructors,
      // which for a long enumeration is most of its compile time; emplace reaches it in fewer.
      V v;
      v.template emplace<K>();
      return Get<V>::pure(v);
    } else if constexpr (std::is_empty_v<C>) {
      return Get<V>::pure(V(std::in_place_index<K>));
    } else {
      return internal::fmap([](C c) { return V(std::in_place_index<K>, std::move(c)); }, getConstructor<C>());
    }
  }
  template <std::size_t... K>
  static std::array<Get<V>, kCount> makeReaders(std::index_sequence<K...>) {
    return {readerOf<K>()...};
  }
};

template <class T>
struct GenericCodec;
template <class... Cs>
struct GenericCodec<std::variant<Cs...>> : SumCodec<true, Cs...> {};
}  // namespace detail

template <class... Cs>
requires(sizeof...(Cs) >= 1) struct Binary<std::variant<Cs...>> {
  static Put put(const std::variant<Cs...>& v) { return detail::SumCodec<false, Cs...>::put(v); }
  static Get<std::variant<Cs...>> get() { return detail::SumCodec<false, Cs...>::get(); }
};

template <class T>
requires GenericRecord<T> || base::GenericSum<T> Put gput(const T& x) {
  if constexpr (GenericRecord<T>)
    return detail::putRecord(x, std::make_index_sequence<std::tuple_size_v<detail::FieldsOf<T>>>{});
  else
    return detail::GenericCodec<T>::put(x);
}
template <class T>
requires GenericRecord<T> || base::GenericSum<T> Get<T> gget() {
  if constexpr (GenericRecord<T>)
    return detail::recordFrom<T, 0>(T{});
  else
    return detail::GenericCodec<T>::get();
}

}  // namespace binary
