#pragma once
// The Binary interface: a type's encoder (put), decoder (get) and list encoder (putList).
//
// An instance is a specialisation of the table Binary<T>, usually on the defaults:
//   template <> struct Binary<MyT> : BinaryDefaults<MyT> {
//     static Put put(const MyT&);
//     static Get<MyT> get();
//   };
// Optional slots (concepts HasPutList, HasReadDirect, HasWriteDirect, HasMaxDirectSize):
//   static Put putList(const std::vector<T>&);            // default: defaultPutList
//   static bool readDirect(const uint8_t*& p, const uint8_t* end, T& out);
//   static std::size_t directSize(const T&);  static uint8_t* writeDirect(uint8_t* p, const T&);
//   static constexpr std::size_t kMaxDirectSize;          // the most directSize answers
// readDirect is a fast path used by list and record readers: it decodes one value from bytes
// that are all at hand, or answers false (not all there, or not valid) without consuming (what
// it left in `out` is then of no use), and the ordinary decoder then runs and gives the exact
// result or failure. IsBinary<T> holds when T has an instance. The standard instances are in
// binary/instances/standard.hpp.
#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "base/integer.hpp"
#include "base/non_empty.hpp"
#include "base/prelude.hpp"
#include "binary/detail/binary_fwd.hpp"
#include "binary/detail/lists.hpp"
#include "binary/get.hpp"
#include "binary/put.hpp"

namespace binary {

// Binary<T> itself is declared in binary/detail/binary_fwd.hpp (the list machinery needs it).

/// T has an instance: a put of T and a get of T.
template <class T>
concept IsBinary = requires(const T& x) {
  { Binary<T>::put(x) } -> std::same_as<Put>;
  { Binary<T>::get() } -> std::same_as<Get<T>>;
};
/// The optional slots: an own list encoder, a direct reader, a direct writer.
template <class T>
concept HasPutList = requires(const std::vector<T>& xs) {
  { Binary<T>::putList(xs) } -> std::same_as<Put>;
};
template <class T>
concept HasReadDirect = requires(const std::uint8_t*& p, const std::uint8_t* e, T& out) {
  { Binary<T>::readDirect(p, e, out) } -> std::same_as<bool>;
};

// Optional fast path for writers: the room a value needs (at least its encoded size) and a
// store of its bytes that returns the position after them.
template <class T>
concept HasWriteDirect = requires(const T& x, std::uint8_t* p) {
  { Binary<T>::directSize(x) } -> std::same_as<std::size_t>;
  { Binary<T>::writeDirect(p, x) } -> std::same_as<std::uint8_t*>;
};
// Optional with the direct writer: the most room directSize ever asks for. Where that much is
// at hand, a list writer stores a value without asking its size first (for a value whose size
// costs as much as its bytes, floating point, that halves the work).
template <class T>
concept HasMaxDirectSize = HasWriteDirect<T> && requires {
  { Binary<T>::kMaxDirectSize } -> std::convertible_to<std::size_t>;
};

template <class T>
Put put(const T& x) {
  return Binary<T>::put(x);
}
template <class T>
Get<T> get() {
  return Binary<T>::get();
}
namespace detail {
// The element whose writer is being made for the output, and the pointer that keeps it alive.
// A container inside that element is shared with it rather than copied: a copy at every level
// of a deep nesting (a rose tree, a record holding a list of itself) costs the square of the
// depth.
struct HeldElement {
  const unsigned char* begin;
  const unsigned char* end;
  const void* owner;
  std::shared_ptr<const void> (*share)(const void* owner);
};
FAMILY_EXPORT const HeldElement*& heldElement() noexcept;
class HeldScope {
 public:
  explicit HeldScope(const HeldElement* h) noexcept : saved_(heldElement()) { heldElement() = h; }
  ~HeldScope() { heldElement() = saved_; }
  HeldScope(const HeldScope&) = delete;
  HeldScope& operator=(const HeldScope&) = delete;

 private:
  const HeldElement* saved_;
};

// c kept for the output: shared with the held element that contains it, otherwise a copy.
template <class C>
std::shared_ptr<const C> holdOrCopy(const C& c) {
  const HeldElement* h = heldElement();
  const auto* p = reinterpret_cast<const unsigned char*>(&c);
  if (h && std::less_equal<>()(h->begin, p) && std::less_equal<>()(p + sizeof(C), h->end)) {
    return std::shared_ptr<const C>(h->share(h->owner), &c);
  }
  return std::make_shared<const C>(c);
}
// write(x) for x, an element that `owner` keeps alive.
template <class X, class P, class Write>
Builder putHeld(const std::shared_ptr<P>& owner, const X& x, const Write& write) {
  const HeldElement h{
      reinterpret_cast<const unsigned char*>(&x), reinterpret_cast<const unsigned char*>(&x + 1), &owner,
      [](const void* o) -> std::shared_ptr<const void> { return *static_cast<const std::shared_ptr<P>*>(o); }};
  HeldScope scope(&h);
  return write(x);
}
// The count, then the n elements of the held container (at(i) is element i), each written by
// write when the output reaches it.
template <class P, class At, class Write>
Builder putHeldElements(std::shared_ptr<P> held, std::size_t n, At at, Write write) {
  return append(
      builder::putInt64be(static_cast<std::int64_t>(n)),
      builder::sequence(n, [held = std::move(held), at, write](std::size_t i) { return putHeld(held, at(i), write); }));
}
template <class T>
Builder putOne(const T& x) {
  return Binary<T>::put(x).builder();
}

template <class T>
std::shared_ptr<const EncodedList> encodeList(const std::vector<T>& xs) {
  return encodeRange(
      xs.begin(), xs.end(), xs.size(), [](const T& x) { return Binary<T>::directSize(x); },
      [](std::uint8_t* p, const T& x) { return Binary<T>::writeDirect(p, x); });
}

// The count, then the n elements at(i) (whose owner `at` keeps alive), in one loop: each element
// stored whole where it fits.
template <class T, class At>
Builder putDirectElements(std::size_t n, At at) {
  return append(builder::putInt64be(static_cast<std::int64_t>(n)),
                builder::bulkSized(
                    n, [at](std::size_t i) { return Binary<T>::directSize(at(i)); },
                    [at, n](std::uint8_t* p, std::uint8_t* end, std::size_t from) {
                      std::size_t i = from;
                      for (; i < n; ++i) {
                        const T& x = at(i);
                        const auto room = static_cast<std::size_t>(end - p);
                        if constexpr (HasMaxDirectSize<T>) {
                          if (room >= Binary<T>::kMaxDirectSize) {
                            p = Binary<T>::writeDirect(p, x);
                            continue;
                          }
                        }
                        if (room < Binary<T>::directSize(x)) break;
                        p = Binary<T>::writeDirect(p, x);
                      }
                      return std::pair<std::uint8_t*, std::size_t>{p, i};
                    }));
}
}  // namespace detail

// The counted list form: the number of elements as 8 bytes big-endian, then each element as
// put writes it. Elements that own memory and have a direct writer are written when the list
// is put (their bytes are smaller than a copy of them); the others when the output reaches them.
template <class T>
Put defaultPutList(const std::vector<T>& xs) {
  if constexpr (HasWriteDirect<T> && !std::is_trivially_copyable_v<T>) {
    // Same bytes and the same room asked for each element as writeDirect below.
    return Put(detail::putEncoded(detail::encodeList(xs)));
  }
  auto shared = detail::holdOrCopy(xs);
  if constexpr (HasWriteDirect<T>) {
    return Put(detail::putDirectElements<T>(shared->size(),
                                            [shared](std::size_t i) -> decltype(auto) { return (*shared)[i]; }));
  } else {
    const std::vector<T>* v = shared.get();
    return Put(detail::putHeldElements(
        std::move(shared), v->size(), [v](std::size_t i) -> const T& { return (*v)[i]; }, detail::putOne<T>));
  }
}

template <class T>
Put putList(const std::vector<T>& xs) {
  if constexpr (HasPutList<T>) {
    return Binary<T>::putList(xs);
  } else {
    return defaultPutList(xs);
  }
}

/// Defaults for a Binary instance `Self` of type `T`, inherited as a CRTP base.
template <class T, class Self = Binary<T>>
struct BinaryDefaults {
  /// The counted list form.
  static Put putList(const std::vector<T>& xs) { return defaultPutList(xs); }
};

namespace detail {
// T's direct reader, or false where T has none.
template <class T>
bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, T& out) {
  if constexpr (HasReadDirect<T>) {
    return Binary<T>::readDirect(p, end, out);
  } else {
    (void)p, (void)end, (void)out;
    return false;
  }
}
}  // namespace detail

// Exactly n elements read with g, in the order read. A negative n fails.
template <class T>
Get<std::vector<T>> getElements(std::int64_t n, const Get<T>& g) {
  if constexpr (HasReadDirect<T>) {
    if (detail::isInstanceReader(g)) return detail::elements<T, true>(n, g);
  }
  return detail::elements<T, false>(n, g);
}
// The same with T's own decoder (its direct reader on whole runs of elements).
template <class T>
Get<std::vector<T>> getElements(std::int64_t n) {
  if constexpr (HasReadDirect<T>) {
    return detail::elements<T, true>(n, Binary<T>::get());
  } else {
    return detail::elements<T, false>(n, Binary<T>::get());
  }
}

// The Int form of every count and length: 8 bytes, big-endian, signed.
FAMILY_EXPORT Put putInt(std::int64_t n);
FAMILY_EXPORT Get<std::int64_t> getInt();

}  // namespace binary
