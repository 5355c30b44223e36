#pragma once
// The stateful-generator interface that every sampler draws through, the generator's own
// instance, the frozen and thawed forms, and the class of randomly drawable values.
//
//   template <> struct rollwell::StatefulGen<MyGen> : rollwell::StatefulGenDefaults<MyGen> {
//     static std::uint32_t uniformWord32(MyGen& g);                 // required
//     static std::uint64_t uniformWord64(MyGen& g);                 // required
//   };
//
// Slots, in order (the first, action sequencing, is plain C++ sequencing and has no entry):
//   uniformWord32R(r, g), uniformWord64R(r, g)     a word in 0..r, r included
//   uniformWord8(g), uniformWord16(g), uniformWord32(g), uniformWord64(g)
//   uniformByteArrayM(pinned, n, g)                max(n, 0) random bytes
//   uniformShortByteString(n, g)                   a short byte string of random bytes
// Every operation takes the generator last and advances it. StatefulGenDefaults fills in every
// slot but uniformWord32 and uniformWord64 from those two. IsStatefulGen<G> checks the table.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "rollwell/gen.hpp"
#include "rollwell/variate.hpp"

namespace rollwell {

/// The table of generator type `G`; specialise per type.
template <class G>
struct StatefulGen;

/// The interface's byte-string routine: ceil(n / 8) 64-bit words through the table `Ops`,
/// each least significant byte first, cut after n bytes. n <= 0 gives the empty string.
template <class Ops, class G>
base::ShortByteString uniformShortByteStringM(std::int64_t n, G& g) {
  if (n <= 0) return {};
  std::string buf(static_cast<std::size_t>(n), '\0');
  std::size_t pos = 0;
  const std::size_t len = buf.size();
  while (pos < len) {
    std::uint64_t v = Ops::uniformWord64(g);
    const std::size_t k = std::min<std::size_t>(8, len - pos);
    for (std::size_t b = 0; b < k; ++b, v >>= 8) buf[pos + b] = static_cast<char>(v & 0xFF);
    pos += k;
  }
  return base::ShortByteString(std::string_view(buf));
}

/// Defaults for a StatefulGen instance `Self` of `G` that defines uniformWord32 and
/// uniformWord64, inherited as a CRTP base.
template <class G, class Self = StatefulGen<G>>
struct StatefulGenDefaults {
  static std::uint8_t uniformWord8(G& g) { return static_cast<std::uint8_t>(Self::uniformWord32(g)); }
  static std::uint16_t uniformWord16(G& g) { return static_cast<std::uint16_t>(Self::uniformWord32(g)); }
  static std::uint32_t uniformWord32R(std::uint32_t r, G& g) {
    return detail::bucketRange<std::uint32_t>(
        0u, r, [&g] { return Self::uniformWord32(g); }, [&g] { return Self::uniformWord32(g); });
  }
  static std::uint64_t uniformWord64R(std::uint64_t r, G& g) {
    return detail::bucketRange<std::uint64_t>(
        0u, r, [&g] { return Self::uniformWord64(g); }, [&g] { return Self::uniformWord64(g); });
  }
  static base::ByteString uniformByteArrayM(bool, std::int64_t n, G& g) {
    const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 0;
    return base::ByteString::create(len, [&g, len](base::Word8* p) {
      for (std::size_t pos = 0; pos < len; pos += 8) {
        std::uint64_t v = Self::uniformWord64(g);
        const std::size_t k = std::min<std::size_t>(8, len - pos);
        for (std::size_t b = 0; b < k; ++b, v >>= 8) p[pos + b] = static_cast<base::Word8>(v);
      }
    });
  }
  static base::ShortByteString uniformShortByteString(std::int64_t n, G& g) {
    return uniformShortByteStringM<Self>(n, g);
  }
};

/// `G` has a StatefulGen instance with every slot.
template <class G>
concept IsStatefulGen = requires(G& g, std::uint32_t r32, std::uint64_t r64, bool pinned, std::int64_t n) {
  { StatefulGen<G>::uniformWord32R(r32, g) } -> std::same_as<std::uint32_t>;
  { StatefulGen<G>::uniformWord64R(r64, g) } -> std::same_as<std::uint64_t>;
  { StatefulGen<G>::uniformWord8(g) } -> std::same_as<std::uint8_t>;
  { StatefulGen<G>::uniformWord16(g) } -> std::same_as<std::uint16_t>;
  { StatefulGen<G>::uniformWord32(g) } -> std::same_as<std::uint32_t>;
  { StatefulGen<G>::uniformWord64(g) } -> std::same_as<std::uint64_t>;
  { StatefulGen<G>::uniformByteArrayM(pinned, n, g) } -> std::same_as<base::ByteString>;
  { StatefulGen<G>::uniformShortByteString(n, g) } -> std::same_as<base::ShortByteString>;
};

/// The former name of the table.
template <class G>
using StatefulGenOps [[deprecated("use rollwell::StatefulGen")]] = StatefulGen<G>;

namespace detail {
FAMILY_EXPORT base::ByteString genByteArray(std::int64_t n, Gen& g);
}

/// The generator's own record: every slot draws straight from the step.
template <>
struct StatefulGen<Gen> : StatefulGenDefaults<Gen> {
  static std::uint32_t uniformWord32R(std::uint32_t r, Gen& g) noexcept {
    return detail::bucketRange<std::uint32_t>(
        0u, r, [&g] { return mwcStep(g); }, [&g] { return mwcStep(g); });
  }
  static std::uint64_t uniformWord64R(std::uint64_t r, Gen& g) noexcept {
    return detail::bucketRange<std::uint64_t>(
        0u, r, [&g] { return mwcStepPair(g); }, [&g] { return mwcStepPair(g); });
  }
  static std::uint8_t uniformWord8(Gen& g) noexcept { return static_cast<std::uint8_t>(mwcStep(g)); }
  static std::uint16_t uniformWord16(Gen& g) noexcept { return static_cast<std::uint16_t>(mwcStep(g)); }
  static std::uint32_t uniformWord32(Gen& g) noexcept { return mwcStep(g); }
  static std::uint64_t uniformWord64(Gen& g) noexcept { return mwcStepPair(g); }
  /// The pinned flag makes no difference: storage never moves here.
  static base::ByteString uniformByteArrayM(bool, std::int64_t n, Gen& g) { return detail::genByteArray(n, g); }
  static base::ShortByteString uniformShortByteString(std::int64_t n, Gen& g) {
    return uniformShortByteStringM<StatefulGen<Gen>>(n, g);
  }
};

// The interface's operations as free functions, for callers generic over the generator.
template <IsStatefulGen G>
std::uint32_t uniformWord32R(std::uint32_t r, G& g) {
  return StatefulGen<G>::uniformWord32R(r, g);
}
template <IsStatefulGen G>
std::uint64_t uniformWord64R(std::uint64_t r, G& g) {
  return StatefulGen<G>::uniformWord64R(r, g);
}
template <IsStatefulGen G>
std::uint8_t uniformWord8(G& g) {
  return StatefulGen<G>::uniformWord8(g);
}
template <IsStatefulGen G>
std::uint16_t uniformWord16(G& g) {
  return StatefulGen<G>::uniformWord16(g);
}
template <IsStatefulGen G>
std::uint32_t uniformWord32(G& g) {
  return StatefulGen<G>::uniformWord32(g);
}
template <IsStatefulGen G>
std::uint64_t uniformWord64(G& g) {
  return StatefulGen<G>::uniformWord64(g);
}
template <IsStatefulGen G>
base::ByteString uniformByteArrayM(bool pinned, std::int64_t n, G& g) {
  return StatefulGen<G>::uniformByteArrayM(pinned, n, g);
}
template <IsStatefulGen G>
base::ShortByteString uniformShortByteString(std::int64_t n, G& g) {
  return StatefulGen<G>::uniformShortByteString(n, g);
}

// Frozen and thawed forms: Seed is the frozen state of a Gen.

/// Freezing: a copy of the generator's words (save).
inline Seed freezeGen(const Gen& g) { return save(g); }
/// Copies the seed's words over the generator's; "length mismatch" when the lengths differ.
FAMILY_EXPORT void overwriteGen(Gen& g, const Seed& s);
/// Freezes g, applies f to the seed giving (result, new seed), writes the new seed back
/// as overwriteGen does and returns the result.
template <class F>
auto modifyGen(Gen& g, F&& f) {
  auto [result, next] = std::forward<F>(f)(save(g));
  overwriteGen(g, next);
  return result;
}
/// Thawing: a new generator from the seed (restore).
inline Gen thawGen(const Seed& s) { return restore(s); }

/// The class of randomly drawable values: one value of T from any stateful generator.
template <class T, class = void>
struct Uniform;

template <class T>
struct Uniform<T, std::enable_if_t<detail::isDrawInteger<T>>> {
  template <IsStatefulGen G>
  static T uniformM(G& g) {
    if constexpr (sizeof(T) == 1)
      return static_cast<T>(uniformWord8(g));
    else if constexpr (sizeof(T) == 2)
      return static_cast<T>(uniformWord16(g));
    else if constexpr (sizeof(T) == 4)
      return static_cast<T>(uniformWord32(g));
    else
      return static_cast<T>(uniformWord64(g));
  }
};
template <>
struct Uniform<bool> {
  template <IsStatefulGen G>
  static bool uniformM(G& g) {
    return (uniformWord8(g) & 1u) != 0;
  }
};

/// n values drawn in index order; a count of 0 or less gives an empty vector.
template <class T, IsStatefulGen G>
std::vector<T> uniformVector(G& g, std::int64_t n) {
  std::vector<T> v;
  if (n <= 0) return v;
  v.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) v.push_back(Uniform<T>::uniformM(g));
  return v;
}

}  // namespace rollwell
