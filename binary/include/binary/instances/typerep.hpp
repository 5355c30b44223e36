#pragma once
// Instances for fingerprints and the runtime's descriptions of types: type constructors, kinds,
// type representations of any kind and typed ones, runtime representations and their parts.
//
// A stored application is checked to be well-kinded before it is formed; a typed read also
// checks that the type read is the type expected. Both fail with multi-line messages whose
// type names start in one column.
#include <cstdint>
#include <string>

#include "base/export.hpp"
#include "base/typerep.hpp"
#include "binary/instances/standard.hpp"

namespace binary {

using base::Fingerprint;
using base::KindRep;
using base::RuntimeRep;
using base::SomeTypeRep;
using base::TyCon;
using base::TypeLitSort;
using base::TypeRep;
using base::VecCount;
using base::VecElem;

// Two 64-bit words, big-endian, in one 16-byte step.
template <>
struct FAMILY_EXPORT Binary<Fingerprint> {
  static constexpr std::size_t kWidth = 16;
  static Put put(const Fingerprint& f);
  static Get<Fingerprint> get();
};

// One byte, the position; a decoded position past the last raises when the value is used.
template <>
struct FAMILY_EXPORT Binary<VecCount> {
  static Put put(const VecCount& c);
  static Get<VecCount> get();
};
template <>
struct FAMILY_EXPORT Binary<VecElem> {
  static Put put(const VecElem& e);
  static Get<VecElem> get();
};
template <>
struct FAMILY_EXPORT Binary<TypeLitSort> {
  static Put put(TypeLitSort s);
  static Get<TypeLitSort> get();
};
template <>
struct FAMILY_EXPORT Binary<RuntimeRep> {
  static Put put(const RuntimeRep& r);
  static Get<RuntimeRep> get();
};
template <>
struct FAMILY_EXPORT Binary<KindRep> {
  static Put put(const KindRep& k);
  static Get<KindRep> get();
};
// Package, module and name as strings, the kind-argument count as an Int, then the kind.
template <>
struct FAMILY_EXPORT Binary<TyCon> {
  static Put put(const TyCon& c);
  static Get<TyCon> get();
};

// Tag 0 for Type, 1 for a constructor with its kind arguments, 2 for an application.
FAMILY_EXPORT Put putTypeRep(const SomeTypeRep& r);
// Reads a representation of any kind, checking each application's kinds.
FAMILY_EXPORT Get<SomeTypeRep> getSomeTypeRep();

template <>
struct Binary<SomeTypeRep> {
  static Put put(const SomeTypeRep& r) { return putTypeRep(r); }
  static Get<SomeTypeRep> get() { return getSomeTypeRep(); }
};

namespace detail {
// "Vexil.MQ.Binary: Type mismatch" with the type read and the type expected.
FAMILY_EXPORT std::string typeMismatch(const SomeTypeRep& got, const SomeTypeRep& expected);
}  // namespace detail

// The representation of T: read back only when it is T's.
template <class T>
struct Binary<TypeRep<T>> {
  static Put put(const TypeRep<T>& r) { return putTypeRep(r.some()); }
  static Get<TypeRep<T>> get() {
    return internal::bind(getSomeTypeRep(), [](SomeTypeRep got) -> Get<TypeRep<T>> {
      auto typed = TypeRep<T>::fromSome(got);
      if (!typed) return internal::fail<TypeRep<T>>(detail::typeMismatch(got, base::someTypeRep<T>()));
      return Get<TypeRep<T>>::pure(std::move(*typed));
    });
  }
};

}  // namespace binary
