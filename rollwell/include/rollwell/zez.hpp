#pragma once
// The lag-256 multiply-with-carry generator: its state, the uniform draws of integers,
// floating-point values, booleans and tuples, the stateful-generator interface that every
// sampler draws through, and seeding from the system.
//
// A Gen is a mutable object used by one thread at a time; operations take their parameters
// first and the generator last, by reference. Every draw ends in mwcStep or mwcStepPair.
#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ranges>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <base/bytestring.hpp>
#include <base/show.hpp>

namespace rollwell {

inline constexpr std::uint32_t mwcMultiplier = 1540315826u;  // 0x5BCF5AB2
inline constexpr std::uint32_t defaultIndex = 255u;
inline constexpr std::uint32_t defaultCarry = 362436u;
inline constexpr std::size_t ioff = 256;  // index word
inline constexpr std::size_t coff = 257;  // carry word
inline constexpr std::size_t genWords = 258;

class Seed;
class Gen;
Gen restore(const Seed& s);
/// Internal: the generator holding a copy of exactly 258 `words`.
Gen detail_makeGen(std::span<const std::uint32_t> words);

/// The generator: 256 lag words, the index word and the carry word, in one heap array.
/// Move-only: two owners of one mutable state would draw overlapping streams.
class Gen {
 public:
  Gen(Gen&&) noexcept = default;
  Gen& operator=(Gen&&) noexcept = default;
  Gen(const Gen&) = delete;
  Gen& operator=(const Gen&) = delete;

  std::uint32_t* words() noexcept { return w_.get(); }
  const std::uint32_t* words() const noexcept { return w_.get(); }
  std::size_t size() const noexcept { return n_; }
  std::uint32_t indexWord() const noexcept { return w_[ioff]; }
  std::uint32_t carryWord() const noexcept { return w_[coff]; }


 private:
  friend Gen restore(const Seed& s);
  friend Gen detail_makeGen(std::span<const std::uint32_t> words);
  explicit Gen(std::size_t n) : n_(n), w_(new std::uint32_t[n]) {}
  std::size_t n_;
  std::unique_ptr<std::uint32_t[]> w_;
};

/// An immutable copy of a generator state (258 words).
class Seed {
 public:
  const std::vector<std::uint32_t>& words() const noexcept { return w_; }
  std::size_t size() const noexcept { return w_.size(); }

  friend bool operator==(const Seed& a, const Seed& b) noexcept { return a.w_ == b.w_; }

  /// Internal: the seed holding exactly `words`. Seeds are made by toSeed, save and the
  /// system seeding; this is their common constructor.
  static Seed fromWordsUnchecked(std::vector<std::uint32_t> words) { return Seed(std::move(words)); }

 private:
  explicit Seed(std::vector<std::uint32_t> w) : w_(std::move(w)) {}
  std::vector<std::uint32_t> w_;
};

// ---------------------------------------------------------------------------------------------
// The step

/// One multiply-with-carry step; returns its 32-bit output.
inline std::uint32_t mwcStep(Gen& g) noexcept {
  std::uint32_t* q = g.words();
  const std::uint32_t i = (q[ioff] + 1u) & 255u;
  const std::uint64_t t = std::uint64_t{mwcMultiplier} * q[i] + q[coff];
  std::uint32_t c = static_cast<std::uint32_t>(t >> 32);
  std::uint32_t x = static_cast<std::uint32_t>(t) + c;
  // The wrap is taken often enough to mispredict, so it is added rather than branched on.
  const std::uint32_t wrap = x < c;
  x += wrap;
  c += wrap;
  q[i] = x;
  q[ioff] = i;
  q[coff] = c;
  return x;
}

/// Two chained steps; the first output is the high half.
inline std::uint64_t mwcStepPair(Gen& g) noexcept {
  std::uint32_t* q = g.words();
  const std::uint32_t i = (q[ioff] + 1u) & 255u;
  const std::uint32_t j = (i + 1u) & 255u;
  std::uint64_t t = std::uint64_t{mwcMultiplier} * q[i] + q[coff];
  std::uint32_t c = static_cast<std::uint32_t>(t >> 32);
  std::uint32_t x = static_cast<std::uint32_t>(t) + c;
  const std::uint32_t wrap1 = x < c;
  x += wrap1;
  c += wrap1;
  t = std::uint64_t{mwcMultiplier} * q[j] + c;
  c = static_cast<std::uint32_t>(t >> 32);
  std::uint32_t y = static_cast<std::uint32_t>(t) + c;
  const std::uint32_t wrap2 = y < c;
  y += wrap2;
  c += wrap2;
  q[i] = x;
  q[j] = y;
  q[ioff] = j;
  q[coff] = c;
  return (std::uint64_t{x} << 32) | y;
}

// ---------------------------------------------------------------------------------------------
// Building and copying states

/// The built-in lag table (256 words), built once.
const std::vector<std::uint32_t>& defaultSeed();

/// A generator from the default seed: index 255, carry 362436.
Gen create();

namespace detail {
Gen initializeWords(std::span<const std::uint32_t> words);
std::vector<std::uint32_t> initialWords(std::span<const std::uint32_t> words);
}  // namespace detail

/// A generator from any sequence of 32-bit words (see the mixing rules in gen.cpp).
template <class R>
  requires std::ranges::input_range<R> &&
           std::same_as<std::remove_cv_t<std::ranges::range_value_t<R>>, std::uint32_t>
Gen initialize(const R& words) {
  if constexpr (std::ranges::contiguous_range<R> && std::ranges::sized_range<R>) {
    return detail::initializeWords(std::span<const std::uint32_t>(std::ranges::data(words),
                                                                  std::ranges::size(words)));
  } else {
    std::vector<std::uint32_t> v(std::ranges::begin(words), std::ranges::end(words));
    return detail::initializeWords(v);
  }
}
inline Gen initialize(std::initializer_list<std::uint32_t> words) {
  return detail::initializeWords(std::span<const std::uint32_t>(words.begin(), words.size()));
}

/// The seed that initialize would build for the same words.
template <class R>
  requires std::ranges::input_range<R> &&
           std::same_as<std::remove_cv_t<std::ranges::range_value_t<R>>, std::uint32_t>
Seed toSeed(const R& words) {
  std::vector<std::uint32_t> v(std::ranges::begin(words), std::ranges::end(words));
  return Seed::fromWordsUnchecked(detail::initialWords(v));
}
inline Seed toSeed(std::initializer_list<std::uint32_t> words) {
  return Seed::fromWordsUnchecked(
      detail::initialWords(std::span<const std::uint32_t>(words.begin(), words.size())));
}

/// A copy of all the generator's words.
Seed save(const Gen& g);
/// A new generator holding a copy of the seed's words, taken as they are.
Gen restore(const Seed& s);
/// The seed's words.
inline const std::vector<std::uint32_t>& fromSeed(const Seed& s) noexcept { return s.words(); }

/// Only state the context an action runs in; they return the action unchanged.
template <class F>
F asGenIO(F f) {
  return f;
}
template <class F>
F asGenST(F f) {
  return f;
}

// ---------------------------------------------------------------------------------------------
// Variate: the types a Gen draws uniformly (integers, Bool, Float, Double, tuples).

template <class T, class = void>
struct Variate;

template <class T>
concept VariateType = requires(Gen& g, std::pair<T, T> r) {
  { Variate<T>::uniform(g) } -> std::same_as<T>;
  { Variate<T>::uniformR(r, g) } -> std::same_as<T>;
};

template <class T>
T uniform(Gen& g) {
  return Variate<T>::uniform(g);
}
template <class T>
T uniformR(const std::pair<T, T>& range, Gen& g) {
  return Variate<T>::uniformR(range, g);
}

namespace detail {
template <class T>
inline constexpr bool isDrawInteger =
    std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t> ||
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
    std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
    std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>;

/// The unbiased range draw: cut the unsigned values into n equal buckets, reject the draws
/// past the last whole bucket. `draw` yields one value of the unsigned type per try.
template <class T, class DrawU, class DrawT>
T bucketRange(T a, T b, DrawU&& drawU, DrawT&& drawWhole) {
  using U = std::make_unsigned_t<T>;
  const T i = a < b ? a : b;
  const T j = a < b ? b : a;
  const U n = static_cast<U>(static_cast<U>(j) - static_cast<U>(i) + 1u);
  if (n == 0) return drawWhole();
  const U buckets = static_cast<U>(std::numeric_limits<U>::max() / n);
  const U limit = static_cast<U>(buckets * n);
  for (;;) {
    const U x = drawU();
    if (x < limit) return static_cast<T>(static_cast<U>(static_cast<U>(i) + static_cast<U>(x / buckets)));
  }
}
}  // namespace detail

template <class T>
struct Variate<T, std::enable_if_t<detail::isDrawInteger<T>>> {
  static T uniform(Gen& g) noexcept {
    if constexpr (sizeof(T) == 8)
      return static_cast<T>(mwcStepPair(g));
    else
      return static_cast<T>(mwcStep(g));  // keeps the low bits
  }
  static T uniformR(const std::pair<T, T>& r, Gen& g) noexcept {
    using U = std::make_unsigned_t<T>;
    return detail::bucketRange<T>(
        r.first, r.second, [&g] { return Variate<U>::uniform(g); },
        [&g] { return uniform(g); });
  }
};

/// The two unit-interval conversions: exact odd multiples of 2^-53 for doubles; the
/// single-precision sum rounded at each operation for floats. Neither gives 0.
inline double wordsToUnitDouble(std::uint32_t x, std::uint32_t y) noexcept {
  const double a = static_cast<double>(static_cast<std::int32_t>(x));
  const double p = a * 0x1p-32;
  const double s = p + 0x1.0000000000001p-1;
  const double b = static_cast<double>(y & 0xFFFFFu);
  const double q = b * 0x1p-52;
  return s + q;
}
inline float wordToUnitFloat(std::uint32_t w) noexcept {
  const float f = static_cast<float>(static_cast<std::int32_t>(w));
  const float p = f * 0x1p-32f;
  const float t = p + 0.5f;
  return t + 0x1p-33f;
}

template <>
struct Variate<double> {
  static double uniform(Gen& g) noexcept {
    const std::uint64_t v = mwcStepPair(g);
    return wordsToUnitDouble(static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v));
  }
  static double uniformR(const std::pair<double, double>& r, Gen& g) noexcept {
    const double u = uniform(g);
    const double d = r.second - r.first;
    const double m = d * u;
    return r.first + m;
  }
};

template <>
struct Variate<float> {
  static float uniform(Gen& g) noexcept { return wordToUnitFloat(mwcStep(g)); }
  static float uniformR(const std::pair<float, float>& r, Gen& g) noexcept {
    const float u = uniform(g);
    const float d = r.second - r.first;
    const float m = d * u;
    return r.first + m;
  }
};

template <>
struct Variate<bool> {
  static bool uniform(Gen& g) noexcept { return (mwcStep(g) & 1u) != 0; }
  static bool uniformR(const std::pair<bool, bool>& r, Gen& g) noexcept {
    if (r.first == r.second) return r.first;
    return uniform(g);
  }
};

// Tuples draw their components in order; braced initialisation fixes that order.
template <class A, class B>
struct Variate<std::pair<A, B>> {
  static std::pair<A, B> uniform(Gen& g) { return std::pair<A, B>{Variate<A>::uniform(g), Variate<B>::uniform(g)}; }
  static std::pair<A, B> uniformR(const std::pair<std::pair<A, B>, std::pair<A, B>>& r, Gen& g) {
    return std::pair<A, B>{Variate<A>::uniformR({r.first.first, r.second.first}, g),
                           Variate<B>::uniformR({r.first.second, r.second.second}, g)};
  }
};

template <class... Ts>
  requires(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 4)
struct Variate<std::tuple<Ts...>> {
  using Tup = std::tuple<Ts...>;
  static Tup uniform(Gen& g) { return Tup{Variate<Ts>::uniform(g)...}; }
  static Tup uniformR(const std::pair<Tup, Tup>& r, Gen& g) {
    return drawR(r, g, std::index_sequence_for<Ts...>{});
  }

 private:
  template <std::size_t... I>
  static Tup drawR(const std::pair<Tup, Tup>& r, Gen& g, std::index_sequence<I...>) {
    return Tup{Variate<std::tuple_element_t<I, Tup>>::uniformR(
        {std::get<I>(r.first), std::get<I>(r.second)}, g)...};
  }
};

// ---------------------------------------------------------------------------------------------
// The stateful-generator interface.
//
// StatefulGenOps<G> is the record of operations of a generator type G, in slot order
// (the first slot, action sequencing, is plain C++ sequencing and has no entry):
//   uniformWord32R(r, g), uniformWord64R(r, g)     a word in 0..r, r included
//   uniformWord8(g), uniformWord16(g), uniformWord32(g), uniformWord64(g)
//   uniformByteArrayM(pinned, n, g)                max(n, 0) random bytes
//   uniformShortByteString(n, g)                   a short byte string of random bytes
// Every operation takes the generator last and advances it. A generator type specialises
// StatefulGenOps, usually deriving from StatefulGenDefaults to fill in what it does not
// define from its 32- and 64-bit word draws. StatefulGen<G> checks the record.

template <class G>
struct StatefulGenOps;

template <class G>
concept StatefulGen = requires(G& g, std::uint32_t r32, std::uint64_t r64, bool pinned, std::int64_t n) {
  { StatefulGenOps<G>::uniformWord32R(r32, g) } -> std::same_as<std::uint32_t>;
  { StatefulGenOps<G>::uniformWord64R(r64, g) } -> std::same_as<std::uint64_t>;
  { StatefulGenOps<G>::uniformWord8(g) } -> std::same_as<std::uint8_t>;
  { StatefulGenOps<G>::uniformWord16(g) } -> std::same_as<std::uint16_t>;
  { StatefulGenOps<G>::uniformWord32(g) } -> std::same_as<std::uint32_t>;
  { StatefulGenOps<G>::uniformWord64(g) } -> std::same_as<std::uint64_t>;
  { StatefulGenOps<G>::uniformByteArrayM(pinned, n, g) } -> std::same_as<base::ByteString>;
  { StatefulGenOps<G>::uniformShortByteString(n, g) } -> std::same_as<base::ShortByteString>;
};

/// The interface's byte-string routine: ceil(n / 8) 64-bit words through the record `Ops`,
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

/// Defaults for a record that defines uniformWord32 and uniformWord64 (Self is the record).
template <class Self, class G>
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

namespace detail {
base::ByteString genByteArray(std::int64_t n, Gen& g);
}

/// The generator's own record: every slot draws straight from the step.
template <>
struct StatefulGenOps<Gen> {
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
  static base::ByteString uniformByteArrayM(bool, std::int64_t n, Gen& g) {
    return detail::genByteArray(n, g);
  }
  static base::ShortByteString uniformShortByteString(std::int64_t n, Gen& g) {
    return uniformShortByteStringM<StatefulGenOps<Gen>>(n, g);
  }
};

// The interface's operations as free functions, for callers generic over the generator.
template <StatefulGen G>
std::uint32_t uniformWord32R(std::uint32_t r, G& g) {
  return StatefulGenOps<G>::uniformWord32R(r, g);
}
template <StatefulGen G>
std::uint64_t uniformWord64R(std::uint64_t r, G& g) {
  return StatefulGenOps<G>::uniformWord64R(r, g);
}
template <StatefulGen G>
std::uint8_t uniformWord8(G& g) {
  return StatefulGenOps<G>::uniformWord8(g);
}
template <StatefulGen G>
std::uint16_t uniformWord16(G& g) {
  return StatefulGenOps<G>::uniformWord16(g);
}
template <StatefulGen G>
std::uint32_t uniformWord32(G& g) {
  return StatefulGenOps<G>::uniformWord32(g);
}
template <StatefulGen G>
std::uint64_t uniformWord64(G& g) {
  return StatefulGenOps<G>::uniformWord64(g);
}
template <StatefulGen G>
base::ByteString uniformByteArrayM(bool pinned, std::int64_t n, G& g) {
  return StatefulGenOps<G>::uniformByteArrayM(pinned, n, g);
}
template <StatefulGen G>
base::ShortByteString uniformShortByteString(std::int64_t n, G& g) {
  return StatefulGenOps<G>::uniformShortByteString(n, g);
}

// Frozen and thawed forms: Seed is the frozen state of a Gen.

/// Freezing: a copy of the generator's words (save).
inline Seed freezeGen(const Gen& g) { return save(g); }
/// Copies the seed's words over the generator's; "length mismatch" when the lengths differ.
void overwriteGen(Gen& g, const Seed& s);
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
  template <StatefulGen G>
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
  template <StatefulGen G>
  static bool uniformM(G& g) {
    return (uniformWord8(g) & 1u) != 0;
  }
};

/// n values drawn in index order; a count of 0 or less gives an empty vector.
template <class T, StatefulGen G>
std::vector<T> uniformVector(G& g, std::int64_t n) {
  std::vector<T> v;
  if (n <= 0) return v;
  v.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) v.push_back(Uniform<T>::uniformM(g));
  return v;
}

// ---------------------------------------------------------------------------------------------
// Seeding from the system: 256 words of /dev/urandom, or the clocks when that cannot be read
// (with a warning on standard error, once per process).

Seed createSystemSeed();
Gen createSystemRandom();

template <class F>
decltype(auto) withSystemRandom(F&& action) {
  Gen g = restore(createSystemSeed());
  return std::forward<F>(action)(g);
}
template <class F>
decltype(auto) withSystemRandomST(F&& action) {
  Gen g = restore(createSystemSeed());
  return std::forward<F>(action)(g);
}

}  // namespace rollwell

namespace base {
/// "Seed [w0,w1,...]", parenthesised from precedence 11 on.
template <>
struct Show<rollwell::Seed> {
  static void showsPrec(int d, const rollwell::Seed& s, std::string& out) {
    if (d >= 11) out.push_back('(');
    out.append("Seed ");
    Show<std::vector<std::uint32_t>>::showsPrec(0, s.words(), out);
    if (d >= 11) out.push_back(')');
  }
};
}  // namespace base
