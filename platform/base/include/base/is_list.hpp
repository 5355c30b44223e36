#pragma once
// IsList: values built from the list of their items and turned back into it (list literals).
//
//   template <> struct base::IsList<MyT> : base::IsListDefaults<MyT> {
//     using Item = char32_t;                         // the element type
//     using List = std::u32string;                   // the list form taken and given
//     static MyT fromList(const List& xs);           // required
//     static List toList(const MyT& x);              // required
//   };
//
// Slots, in order: `fromList` (required), `fromListN` (the same with the element count the
// caller claims; default: the count is ignored), `toList` (required). The count is only a hint:
// an instance that uses it must still give every item of the list when the count is wrong.
// Free functions: `base::fromList<T>(xs)` and `base::fromListN<T>(n, xs)`; the list of a value is
// `base::IsList<T>::toList(x)` (the free `base::toList` is Foldable's).
#include <concepts>
#include <cstdint>

namespace base {

/// The list table of type `T`; specialise per type.
template <class T>
struct IsList;

/// Defaults for an IsList instance `Self` of type `T`, inherited as a CRTP base.
template <class T, class Self = IsList<T>>
struct IsListDefaults {
  /// The value of the list; the count is not looked at.
  template <class List>
  static T fromListN(std::int64_t, const List& xs) {
    return Self::fromList(xs);
  }
};

/// `T` has an IsList instance: its item and list types and the three slots.
template <class T>
concept IsListInstance = requires {
  typename IsList<T>::Item;
  typename IsList<T>::List;
}
&&requires(const typename IsList<T>::List& xs, const T& x, std::int64_t n) {
  { IsList<T>::fromList(xs) } -> std::same_as<T>;
  { IsList<T>::fromListN(n, xs) } -> std::same_as<T>;
  { IsList<T>::toList(x) } -> std::same_as<typename IsList<T>::List>;
};

// The list parameter is not deduced, so these take part in overload resolution only for a type
// whose table is complete; a table that lacks a slot is named by the static_assert.

/// The value of type T whose items are xs.
template <class T>
T fromList(const typename IsList<T>::List& xs) {
  static_assert(IsListInstance<T>,
                "base::IsList<T> is incomplete: it needs Item, List, fromList and toList (fromListN has a default)");
  return IsList<T>::fromList(xs);
}
/// The same, with the caller's count of the items as a hint.
template <class T>
T fromListN(std::int64_t n, const typename IsList<T>::List& xs) {
  static_assert(IsListInstance<T>,
                "base::IsList<T> is incomplete: it needs Item, List, fromList and toList (fromListN has a default)");
  return IsList<T>::fromListN(n, xs);
}

}  // namespace base
