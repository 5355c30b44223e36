#pragma once
// Storable: a fixed-size memory layout of a value, read and written at a caller's address.
//
//   template <> struct base::Storable<MyT> : base::StorableDefaults<MyT> {
//     static constexpr std::size_t sizeOf = 16, alignment = 4;
//     static MyT peekByteOff(const void* p, std::ptrdiff_t off);
//     static void pokeByteOff(void* p, std::ptrdiff_t off, const MyT& x);
//   };
//
// The defaults give the element and plain forms: element i lives at byte i * sizeOf. Nothing
// checks the address's alignment; the caller owns the memory.
#include <concepts>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace base {

/// The layout table of T, specialised per type.
template <class T, class Enable = void>
struct Storable;

/// Element and plain forms from the byte-offset ones.
template <class T, class Self = Storable<T>>
struct StorableDefaults {
  static T peekElemOff(const void* p, std::ptrdiff_t i) {
    return Self::peekByteOff(p, i * static_cast<std::ptrdiff_t>(Self::sizeOf));
  }
  static void pokeElemOff(void* p, std::ptrdiff_t i, const T& x) {
    Self::pokeByteOff(p, i * static_cast<std::ptrdiff_t>(Self::sizeOf), x);
  }
  static T peek(const void* p) { return Self::peekByteOff(p, 0); }
  static void poke(void* p, const T& x) { Self::pokeByteOff(p, 0, x); }
};

/// T has a layout.
template <class T>
concept IsStorable = requires(const void* cp, void* p, const T& x) {
  { Storable<T>::sizeOf } -> std::convertible_to<std::size_t>;
  { Storable<T>::alignment } -> std::convertible_to<std::size_t>;
  { Storable<T>::peekByteOff(cp, std::ptrdiff_t{0}) } -> std::same_as<T>;
  Storable<T>::pokeByteOff(p, std::ptrdiff_t{0}, x);
};

/// Arithmetic values in host order, at their natural size and alignment.
template <class T>
struct Storable<T, std::enable_if_t<std::is_arithmetic_v<T>>> : StorableDefaults<T> {
  static constexpr std::size_t sizeOf = sizeof(T), alignment = alignof(T);
  static T peekByteOff(const void* p, std::ptrdiff_t off) {
    T x;
    std::memcpy(&x, static_cast<const unsigned char*>(p) + off, sizeof(T));
    return x;
  }
  static void pokeByteOff(void* p, std::ptrdiff_t off, T x) {
    std::memcpy(static_cast<unsigned char*>(p) + off, &x, sizeof(T));
  }
};

template <IsStorable T>
constexpr std::size_t sizeOf() noexcept {
  return Storable<T>::sizeOf;
}
template <IsStorable T>
constexpr std::size_t alignment() noexcept {
  return Storable<T>::alignment;
}
template <IsStorable T>
T peek(const void* p) {
  return Storable<T>::peek(p);
}
template <IsStorable T>
void poke(void* p, const T& x) {
  Storable<T>::poke(p, x);
}
template <IsStorable T>
T peekElemOff(const void* p, std::ptrdiff_t i) {
  return Storable<T>::peekElemOff(p, i);
}
template <IsStorable T>
void pokeElemOff(void* p, std::ptrdiff_t i, const T& x) {
  Storable<T>::pokeElemOff(p, i, x);
}
template <IsStorable T>
T peekByteOff(const void* p, std::ptrdiff_t off) {
  return Storable<T>::peekByteOff(p, off);
}
template <IsStorable T>
void pokeByteOff(void* p, std::ptrdiff_t off, const T& x) {
  Storable<T>::pokeByteOff(p, off, x);
}

}  // namespace base
