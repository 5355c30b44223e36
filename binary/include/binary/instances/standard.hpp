#pragma once
// The standard instances: fixed-width and arbitrary-precision integers, unit, truth values,
// orderings, characters and strings, lists, optional and alternative values, tuples, byte
// strings, floating point, ordered maps and sets.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "base/integer.hpp"
#include "base/non_empty.hpp"
#include "base/prelude.hpp"
#include "binary/class.hpp"

namespace binary {

// ---- fixed-width integers ------------------------------------------------------------------------
template <class T>
concept FixedWidthInt =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
    !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

namespace detail {
template <FixedWidthInt T>
struct FixedReaderOf<T> : std::true_type {
  using type = FixedReader<T, true>;
};
}  // namespace detail

template <FixedWidthInt T>
struct Binary<T> : BinaryDefaults<T> {
  static constexpr std::size_t kWidth = sizeof(T);
  static Put put(T x) noexcept { return Put(detail::fixedBE(x)); }
  static std::size_t directSize(T) noexcept { return sizeof(T); }
  static std::uint8_t* writeDirect(std::uint8_t* p, T x) noexcept {
    detail::storeBE(p, x);
    return p + sizeof(T);
  }
  static Get<T> get() { return detail::getFixed<T, true>(); }
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, T& out) noexcept {
    if (static_cast<std::size_t>(end - p) < sizeof(T)) return false;
    out = detail::loadBE<T>(p);
    p += sizeof(T);
    return true;
  }
  static Put putList(const std::vector<T>& xs) { return Put(detail::putFixedList(xs.data(), xs.size(), sizeof(T))); }
};

namespace detail {
// n values of T stored big-endian at p, as a vector. The common widths are the library's: their
// vector is filled as it is made, where this one is zeroed and then written over.
template <FixedWidthInt T>
std::vector<T> vectorFromBE(const std::uint8_t* p, std::size_t n) {
  std::vector<T> xs(n);
  copyBE(reinterpret_cast<std::uint8_t*>(xs.data()), p, n, sizeof(T));
  return xs;
}
template <>
FAMILY_EXPORT std::vector<std::int8_t> vectorFromBE<std::int8_t>(const std::uint8_t* p, std::size_t n);
template <>
FAMILY_EXPORT std::vector<std::int16_t> vectorFromBE<std::int16_t>(const std::uint8_t* p, std::size_t n);
template <>
FAMILY_EXPORT std::vector<std::int32_t> vectorFromBE<std::int32_t>(const std::uint8_t* p, std::size_t n);
template <>
FAMILY_EXPORT std::vector<std::int64_t> vectorFromBE<std::int64_t>(const std::uint8_t* p, std::size_t n);
template <>
FAMILY_EXPORT std::vector<std::uint8_t> vectorFromBE<std::uint8_t>(const std::uint8_t* p, std::size_t n);
template <>
FAMILY_EXPORT std::vector<std::uint16_t> vectorFromBE<std::uint16_t>(const std::uint8_t* p, std::size_t n);
template <>
FAMILY_EXPORT std::vector<std::uint32_t> vectorFromBE<std::uint32_t>(const std::uint8_t* p, std::size_t n);
template <>
FAMILY_EXPORT std::vector<std::uint64_t> vectorFromBE<std::uint64_t>(const std::uint8_t* p, std::size_t n);
}  // namespace detail

// ---- unit, truth values, orderings -----------------------------------------------------------------
template <>
struct Binary<Unit> : BinaryDefaults<Unit> {
  static Put put(Unit) noexcept { return Put(); }
  static std::size_t directSize(Unit) noexcept { return 0; }
  static std::uint8_t* writeDirect(std::uint8_t* p, Unit) noexcept { return p; }
  static Get<Unit> get() { return Get<Unit>::pure(Unit{}); }
  static bool readDirect(const std::uint8_t*&, const std::uint8_t*, Unit&) noexcept { return true; }
};

template <>
struct FAMILY_EXPORT Binary<bool> : BinaryDefaults<bool> {
  static constexpr std::size_t kWidth = 1;
  static Put put(bool b) noexcept { return putWord8(b ? 1 : 0); }
  static std::size_t directSize(bool) noexcept { return 1; }
  static std::uint8_t* writeDirect(std::uint8_t* p, bool b) noexcept {
    *p = b ? 1 : 0;
    return p + 1;
  }
  static Get<bool> get();
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, bool& out) noexcept {
    if (p == end || *p > 1) return false;
    out = *p++ == 1;
    return true;
  }
  static Put putList(const std::vector<bool>& xs);
};

template <>
struct FAMILY_EXPORT Binary<base::Ordering> : BinaryDefaults<base::Ordering> {
  static constexpr std::size_t kWidth = 1;
  static Put put(base::Ordering o) noexcept { return putWord8(static_cast<std::uint8_t>(static_cast<int>(o) + 1)); }
  static Get<base::Ordering> get();
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, base::Ordering& out) noexcept {
    if (p == end || *p > 2) return false;
    out = static_cast<base::Ordering>(static_cast<int>(*p++) - 1);
    return true;
  }
};

// ---- characters and strings -------------------------------------------------------------------------
template <>
struct FAMILY_EXPORT Binary<char32_t> : BinaryDefaults<char32_t> {
  static Put put(char32_t c) { return putCharUtf8(c); }
  // Room for 4 bytes is asked for whatever the character.
  static std::size_t directSize(char32_t) noexcept { return 4; }
  static std::uint8_t* writeDirect(std::uint8_t* p, char32_t c) noexcept { return detail::encodeUtf8(p, c); }
  static Get<char32_t> get();
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, char32_t& out) noexcept {
    if (p == end) return false;
    const std::uint32_t b0 = *p;
    std::size_t extra = b0 < 0x80 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : 3;
    if (static_cast<std::size_t>(end - p) < extra + 1) return false;
    std::uint32_t v;
    switch (extra) {
      case 0:
        v = b0;
        break;
      case 1:
        v = ((b0 ^ 0xC0u) << 6) | (p[1] ^ 0x80u);
        break;
      case 2:
        v = ((((b0 ^ 0xE0u) << 6) | (p[1] ^ 0x80u)) << 6) | (p[2] ^ 0x80u);
        break;
      default:
        v = ((((((b0 ^ 0xF0u) << 6) | (p[1] ^ 0x80u)) << 6) | (p[2] ^ 0x80u)) << 6) | (p[3] ^ 0x80u);
        break;
    }
    if (v > 0x10FFFF) return false;
    out = static_cast<char32_t>(v);
    p += extra + 1;
    return true;
  }
  static Put putList(const std::vector<char32_t>& s) { return putString(std::u32string(s.begin(), s.end())); }
  // The count of characters, then their UTF-8 forms.
  static Put putString(const std::u32string& s) {
    return Put(append(builder::putInt64be(static_cast<std::int64_t>(s.size())), builder::putStringUtf8(s)));
  }
};

// A character string has the wire form of a list of characters.
template <>
struct FAMILY_EXPORT Binary<std::u32string> : BinaryDefaults<std::u32string> {
  static Put put(const std::u32string& s) { return Binary<char32_t>::putString(s); }
  // A bound: the count and 4 bytes a character, the room each character's check asks for.
  static std::size_t directSize(const std::u32string& s) noexcept { return 8 + 4 * s.size(); }
  static std::uint8_t* writeDirect(std::uint8_t* p, const std::u32string& s) noexcept {
    detail::storeBE(p, static_cast<std::int64_t>(s.size()));
    return detail::encodeUtf8Run(p + 8, s.data(), s.size());
  }
  static Get<std::u32string> get();
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, std::u32string& out);
};

inline bool Binary<std::u32string>::readDirect(const std::uint8_t*& p, const std::uint8_t* end, std::u32string& out) {
  const std::uint8_t* q = p;
  std::int64_t n;
  if (!Binary<std::int64_t>::readDirect(q, end, n) || n < 0) return false;
  // Never trust the count for the allocation: at most one character per byte at hand.
  if (n > end - q) return false;
  // Written in place: a caller that is answered false drops `out`.
  out.assign(static_cast<std::size_t>(n), U'\0');
  char32_t* d = out.data();
  std::int64_t k = 0;
  while (k < n) {
    if (n - k >= 8 && end - q >= 8) {
      // Eight characters of one byte each at once.
      std::uint64_t w;
      std::memcpy(&w, q, 8);
      if ((w & 0x8080808080808080ULL) == 0) {
        for (int j = 0; j < 8; ++j) d[k + j] = static_cast<char32_t>((w >> (8 * j)) & 0xFF);
        k += 8;
        q += 8;
        continue;
      }
    }
    if (end - q >= 4) {
      // Every form's value is made and one is chosen by the lead byte without a jump: in mixed
      // text the form's length changes every few characters, and a branch on it mispredicts.
      const std::uint32_t b0 = q[0], x1 = q[1] ^ 0x80u, x2 = q[2] ^ 0x80u, x3 = q[3] ^ 0x80u;
      const std::uint32_t two = ((b0 ^ 0xC0u) << 6) | x1;
      const std::uint32_t three = ((((b0 ^ 0xE0u) << 6) | x1) << 6) | x2;
      const std::uint32_t four = ((((((b0 ^ 0xF0u) << 6) | x1) << 6) | x2) << 6) | x3;
      const std::uint32_t forms[4] = {b0, two, three, four};
      const unsigned extra = unsigned{b0 >= 0x80} + unsigned{b0 >= 0xE0} + unsigned{b0 >= 0xF0};
      const std::uint32_t v = forms[extra];
      if (v > 0x10FFFF) return false;
      d[k++] = static_cast<char32_t>(v);
      q += 1 + extra;
      continue;
    }
    if (q != end && *q < 0x80) {
      d[k++] = static_cast<char32_t>(*q++);
      continue;
    }
    if (!Binary<char32_t>::readDirect(q, end, d[k])) return false;
    ++k;
  }
  p = q;
  return true;
}

// ---- lists ------------------------------------------------------------------------------------------
template <class T>
struct Binary<std::vector<T>> : BinaryDefaults<std::vector<T>> {
  static Put put(const std::vector<T>& xs) { return binary::putList<T>(xs); }
  static Get<std::vector<T>> get();
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end,
                         std::vector<T>& out) requires std::default_initializable<T> {
    if constexpr (HasReadDirect<T>) {
      const std::uint8_t* q = p;
      std::int64_t n;
      if (!Binary<std::int64_t>::readDirect(q, end, n) || n < 0) return false;
      const auto have = static_cast<std::size_t>(end - q);
      if constexpr (FixedWidthInt<T>) {
        // All elements at once, or none: the bytes at hand bound the count before anything is made.
        if (static_cast<std::uint64_t>(n) > have / sizeof(T)) return false;
        const auto bytes = static_cast<std::size_t>(n) * sizeof(T);
        out = detail::vectorFromBE<T>(q, static_cast<std::size_t>(n));
        p = q + bytes;
        return true;
      } else {
        std::vector<T> xs;
        if constexpr (detail::kMinEncoded < T >> 0)
          xs.reserve(std::min(static_cast<std::size_t>(n), have / detail::kMinEncoded<T>));
        for (std::int64_t k = 0; k < n; ++k) {
          T x;
          if (!Binary<T>::readDirect(q, end, x)) return false;
          xs.push_back(std::move(x));
        }
        out = std::move(xs);
        p = q;
        return true;
      }
    } else {
      (void)p, (void)end, (void)out;
      return false;
    }
  }
};

// Out of the class, so that the common instances compiled in the library are not made again.
namespace detail {
// The count, then the elements: read in one step where the chunk holds the count, so that a run
// builds no decoder for the elements.
template <class T>
struct ListReader {
  internal::Decoder operator()(ByteString i, const internal::Success<std::vector<T>>& ks) const {
    if (i.size() >= 8) {
      const auto n = loadBE<std::int64_t>(i.data());
      return runElements<T, HasReadDirect<T>>(n, Binary<T>::get(), i.drop(8), ks);
    }
    return internal::bind(getInt(), [](std::int64_t n) { return getElements<T>(n); }).runCont(std::move(i), ks);
  }
};
// Made once per type, here and not in the exported member, which would export the value too.
template <class T>
const Get<std::vector<T>>& listDecoder() {
  static const Get<std::vector<T>> g{ListReader<T>{}};
  return g;
}
}  // namespace detail

template <class T>
Get<std::vector<T>> Binary<std::vector<T>>::get() {
  return detail::listDecoder<T>();
}

// A non-empty list has the wire form of the list of its elements.
template <class T>
struct Binary<base::NonEmpty<T>> : BinaryDefaults<base::NonEmpty<T>> {
  static Put put(const base::NonEmpty<T>& xs) { return binary::putList<T>(xs.toList()); }
  static Get<base::NonEmpty<T>> get() {
    return internal::bind(Binary<std::vector<T>>::get(), [](std::vector<T> xs) -> Get<base::NonEmpty<T>> {
      auto ne = base::NonEmpty<T>::fromList(std::move(xs));
      if (!ne) return internal::fail<base::NonEmpty<T>>("NonEmpty is empty!");
      return Get<base::NonEmpty<T>>::pure(std::move(*ne));
    });
  }
};

// ---- optional and alternative values ----------------------------------------------------------------
template <class A>
struct Binary<std::optional<A>> : BinaryDefaults<std::optional<A>> {
  static Put put(const std::optional<A>& m) {
    if (!m) return putWord8(0);
    return Put(append(builder::singleton(1), Binary<A>::put(*m).builder()));
  }
  static std::size_t directSize(const std::optional<A>& m) requires HasWriteDirect<A> {
    return m ? 1 + Binary<A>::directSize(*m) : 1;
  }
  static std::uint8_t* writeDirect(std::uint8_t* p, const std::optional<A>& m) requires HasWriteDirect<A> {
    *p = m ? 1 : 0;
    return m ? Binary<A>::writeDirect(p + 1, *m) : p + 1;
  }
  static Get<std::optional<A>> get();
  // Direct reads fill a value in place, so they need a default to start from.
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end,
                         std::optional<A>& out) requires std::default_initializable<A> {
    if (p == end) return false;
    if (*p == 0) {
      out = std::nullopt;
      ++p;
      return true;
    }
    const std::uint8_t* q = p + 1;
    A a;
    if (!detail::readDirect(q, end, a)) return false;
    out = std::move(a);
    p = q;
    return true;
  }
};

template <class A>
Get<std::optional<A>> Binary<std::optional<A>>::get() {
  return internal::bind(getWord8(), [](std::uint8_t tag) -> Get<std::optional<A>> {
    if (tag == 0) return Get<std::optional<A>>::pure(std::nullopt);
    return internal::fmap([](A a) { return std::optional<A>(std::move(a)); }, Binary<A>::get());
  });
}

template <class L, class R>
struct Binary<base::Either<L, R>> : BinaryDefaults<base::Either<L, R>> {
  using E = base::Either<L, R>;
  static Put put(const E& e) {
    if (e.isLeft()) return Put(append(builder::singleton(0), Binary<L>::put(e.left()).builder()));
    return Put(append(builder::singleton(1), Binary<R>::put(e.right()).builder()));
  }
  static Get<E> get() {
    return internal::bind(getWord8(), [](std::uint8_t tag) -> Get<E> {
      if (tag == 0) return internal::fmap([](L l) { return E(base::Left(std::move(l))); }, Binary<L>::get());
      return internal::fmap([](R r) { return E(base::Right(std::move(r))); }, Binary<R>::get());
    });
  }
};

// ---- tuples (pairs to 10-tuples from one template) --------------------------------------------------
namespace detail {
// The components read so far are the tuple's first ones: no component is made before it is read.
template <class Tuple, class... Read>
Get<Tuple> tupleFrom(std::tuple<Read...> read) {
  constexpr std::size_t K = sizeof...(Read);
  if constexpr (K == std::tuple_size_v<Tuple>) {
    return Get<Tuple>::pure(Tuple(std::move(read)));
  } else {
    using F = std::tuple_element_t<K, Tuple>;
    return internal::bind(Binary<F>::get(), [read = std::move(read)](F f) {
      return tupleFrom<Tuple>(std::tuple_cat(read, std::tuple<F>(std::move(f))));
    });
  }
}
template <class Tuple, std::size_t... K>
Put putTuple(const Tuple& t, std::index_sequence<K...>) {
  Builder b;
  ((b = append(b, Binary<std::tuple_element_t<K, Tuple>>::put(std::get<K>(t)).builder())), ...);
  return Put(b);
}
template <class Tuple, std::size_t... K>
bool readTupleDirect(const std::uint8_t*& p, const std::uint8_t* end, Tuple& out, std::index_sequence<K...>) {
  const std::uint8_t* q = p;
  Tuple t;
  const bool ok = (detail::readDirect(q, end, std::get<K>(t)) && ...);
  if (!ok) return false;
  out = std::move(t);
  p = q;
  return true;
}
}  // namespace detail

template <class... Ts>
requires(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 10) struct Binary<std::tuple<Ts...>>
    : BinaryDefaults<std::tuple<Ts...>> {
  using T = std::tuple<Ts...>;
  static Put put(const T& t) { return detail::putTuple(t, std::index_sequence_for<Ts...>{}); }
  static Get<T> get() { return detail::tupleFrom<T>(std::tuple<>()); }
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end,
                         T& out) requires(std::default_initializable<Ts>&&...) {
    return detail::readTupleDirect(p, end, out, std::index_sequence_for<Ts...>{});
  }
};
template <class A, class B>
struct Binary<std::pair<A, B>> : BinaryDefaults<std::pair<A, B>> {
  using T = std::pair<A, B>;
  static Put put(const T& t) {
    return Put(append(Binary<A>::put(t.first).builder(), Binary<B>::put(t.second).builder()));
  }
  static std::size_t directSize(const T& t) requires HasWriteDirect<A> && HasWriteDirect<B> {
    return Binary<A>::directSize(t.first) + Binary<B>::directSize(t.second);
  }
  static std::uint8_t* writeDirect(std::uint8_t* p, const T& t) requires HasWriteDirect<A> && HasWriteDirect<B> {
    return Binary<B>::writeDirect(Binary<A>::writeDirect(p, t.first), t.second);
  }
  static Get<T> get();
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end,
                         T& out) requires std::default_initializable<A> && std::default_initializable<B> {
    const std::uint8_t* q = p;
    T t;
    if (!detail::readDirect(q, end, t.first) || !detail::readDirect(q, end, t.second)) return false;
    out = std::move(t);
    p = q;
    return true;
  }
};

template <class A, class B>
Get<std::pair<A, B>> Binary<std::pair<A, B>>::get() {
  return internal::liftA2([](A a, B b) { return T(std::move(a), std::move(b)); }, Binary<A>::get(), Binary<B>::get());
}

// ---- byte strings -----------------------------------------------------------------------------------
template <>
struct FAMILY_EXPORT Binary<ByteString> : BinaryDefaults<ByteString> {
  static Put put(const ByteString& s);
  static Get<ByteString> get();
};
template <>
struct FAMILY_EXPORT Binary<LazyByteString> : BinaryDefaults<LazyByteString> {
  static Put put(const LazyByteString& s);
  static Get<LazyByteString> get();
};
template <>
struct FAMILY_EXPORT Binary<ShortByteString> : BinaryDefaults<ShortByteString> {
  static Put put(const ShortByteString& s);
  static Get<ShortByteString> get();
};

// ---- arbitrary-precision integers ----------------------------------------------------------------
namespace detail {
// The n magnitude bytes of a big number's long form, read as the input gives them. A count the
// input cannot meet (a negative one never is) reads on to the end of the input and fails there,
// having consumed all of it.
FAMILY_EXPORT Get<ByteString> getMagnitude(std::int64_t n);
}  // namespace detail

// Short form (tag 00, 4 bytes) within the 32-bit range, otherwise tag 01, a sign byte and the
// magnitude bytes (least significant first) in the counted list form.
template <>
struct FAMILY_EXPORT Binary<base::Integer> : BinaryDefaults<base::Integer> {
  static Put put(const base::Integer& n);
  // Exact: the short form's 5 bytes, or tag, sign, count and magnitude.
  static std::size_t directSize(const base::Integer& n) noexcept {
    if (mpz_fits_sint_p(n.get_mpz_t())) return 5;
    return 10 + (mpz_sizeinbase(n.get_mpz_t(), 2) + 7) / 8;
  }
  static std::uint8_t* writeDirect(std::uint8_t* p, const base::Integer& n) noexcept {
    if (mpz_fits_sint_p(n.get_mpz_t())) {
      p[0] = 0;
      detail::storeBE(p + 1, static_cast<std::int32_t>(mpz_get_si(n.get_mpz_t())));
      return p + 5;
    }
    p[0] = 1;
    p[1] = n.signum() > 0 ? 1 : 0xFF;
    std::size_t count = 0;
    mpz_export(p + 10, &count, -1, 1, 0, 0, n.get_mpz_t());
    detail::storeBE(p + 2, static_cast<std::int64_t>(count));
    return p + 10 + count;
  }
  static Get<base::Integer> get();
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, base::Integer& out) noexcept {
    const auto have = static_cast<std::size_t>(end - p);
    if (have < 5) return false;
    if (p[0] == 0) {
      mpz_set_si(out.get_mpz_t(), detail::loadBE<std::int32_t>(p + 1));
      p += 5;
      return true;
    }
    if (have < 10) return false;
    const auto n = detail::loadBE<std::int64_t>(p + 2);
    // A negative count is left to the decoder, which fails on it.
    if (n < 0 || static_cast<std::uint64_t>(n) > have - 10) return false;
    mpz_import(out.get_mpz_t(), static_cast<std::size_t>(n), -1, 1, 0, 0, p + 10);
    if (p[1] != 1) mpz_neg(out.get_mpz_t(), out.get_mpz_t());
    p += 10 + static_cast<std::size_t>(n);
    return true;
  }
};

// ---- floating point ---------------------------------------------------------------------------------
// The exact pair (mantissa as an Integer, exponent as an Int64) the value decomposes into.
template <>
struct FAMILY_EXPORT Binary<double> : BinaryDefaults<double> {
  // Tag, sign, count, 8 magnitude bytes and the exponent.
  static constexpr std::size_t kMaxDirectSize = 26;
  static Put put(double d);
  static Get<double> get();
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, double& out) noexcept;
  static std::size_t directSize(double d) noexcept;
  static std::uint8_t* writeDirect(std::uint8_t* p, double d) noexcept;
};
template <>
struct FAMILY_EXPORT Binary<float> : BinaryDefaults<float> {
  // Every mantissa of a float takes the short form.
  static constexpr std::size_t kMaxDirectSize = 13;
  static Put put(float f);
  static Get<float> get();
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, float& out) noexcept;
  static std::size_t directSize(float f) noexcept;
  static std::uint8_t* writeDirect(std::uint8_t* p, float f) noexcept;
};

// ---- ordered maps and sets ------------------------------------------------------------------------
// Entries are written straight from the container when both sides have direct writers, and
// read back with insertion at the end while keys arrive ascending.
namespace detail {
template <class M, class X>
void insertAtEnd(M& m, X&& x) {
  bool after;
  if constexpr (requires { typename M::mapped_type; }) {
    after = m.empty() || m.key_comp()(m.rbegin()->first, x.first);
  } else {
    after = m.empty() || m.key_comp()(*m.rbegin(), x);
  }
  if (after) {
    m.emplace_hint(m.end(), std::forward<X>(x));
  } else {
    // Out of order or a repeated key: the first of equal keys stays.
    m.insert(std::forward<X>(x));
  }
}
}  // namespace detail

template <class K, class V>
struct Binary<std::map<K, V>> : BinaryDefaults<std::map<K, V>> {
  using M = std::map<K, V>;
  static Put put(const M& m) {
    if constexpr (requires {
                    Binary<K>::kWidth;
                    Binary<V>::kWidth;
                  } &&
                  HasWriteDirect<K> && HasWriteDirect<V>) {
      // Entries of one width: all of them in one buffer, copied out in runs.
      constexpr std::size_t kW = Binary<K>::kWidth + Binary<V>::kWidth;
      auto bytes = std::make_shared<std::vector<std::uint8_t>>(m.size() * kW);
      std::uint8_t* p = bytes->data();
      for (const auto& kv : m) p = Binary<V>::writeDirect(Binary<K>::writeDirect(p, kv.first), kv.second);
      return Put(append(builder::putInt64be(static_cast<std::int64_t>(m.size())),
                        builder::bulk(m.size(), kW, [bytes](std::uint8_t* q, std::uint8_t* end, std::size_t from) {
                          const std::size_t n = bytes->size() / kW;
                          const std::size_t stop = std::min(n, from + static_cast<std::size_t>(end - q) / kW);
                          std::memcpy(q, bytes->data() + from * kW, (stop - from) * kW);
                          return std::pair<std::uint8_t*, std::size_t>{q + (stop - from) * kW, stop};
                        })));
    } else if constexpr (HasWriteDirect<K> && HasWriteDirect<V>) {
      return Put(detail::putEncoded(detail::encodeRange(
          m.begin(), m.end(), m.size(),
          [](const typename M::value_type& kv) {
            return Binary<K>::directSize(kv.first) + Binary<V>::directSize(kv.second);
          },
          [](std::uint8_t* p, const typename M::value_type& kv) {
            return Binary<V>::writeDirect(Binary<K>::writeDirect(p, kv.first), kv.second);
          })));
    } else {
      using E = typename M::value_type;
      auto held = detail::holdOrCopy(m);
      auto order = std::make_shared<std::vector<const E*>>();
      order->reserve(held->size());
      for (const E& kv : *held) order->push_back(&kv);
      return Put(detail::putHeldElements(
          std::move(held), order->size(), [order](std::size_t i) -> const E& { return *(*order)[i]; },
          [](const E& kv) { return append(Binary<K>::put(kv.first).builder(), Binary<V>::put(kv.second).builder()); }));
    }
  }
  static Get<M> get() {
    return internal::bind(getInt(), [](std::int64_t n) {
      return internal::fmap(
          [](std::vector<std::pair<K, V>> kvs) {
            M m;
            for (auto&& kv : kvs) detail::insertAtEnd(m, std::move(kv));
            return m;
          },
          getElements<std::pair<K, V>>(n));
    });
  }
};
template <class K>
struct Binary<std::set<K>> : BinaryDefaults<std::set<K>> {
  using S = std::set<K>;
  static Put put(const S& s) {
    if constexpr (HasWriteDirect<K>) {
      return Put(detail::putEncoded(detail::encodeRange(
          s.begin(), s.end(), s.size(), [](const K& k) { return Binary<K>::directSize(k); },
          [](std::uint8_t* p, const K& k) { return Binary<K>::writeDirect(p, k); })));
    } else {
      auto held = detail::holdOrCopy(s);
      auto order = std::make_shared<std::vector<const K*>>();
      order->reserve(held->size());
      for (const K& k : *held) order->push_back(&k);
      return Put(detail::putHeldElements(
          std::move(held), order->size(), [order](std::size_t i) -> const K& { return *(*order)[i]; },
          detail::putOne<K>));
    }
  }
  static Get<S> get() {
    return internal::bind(getInt(), [](std::int64_t n) {
      return internal::fmap(
          [](std::vector<K> ks) {
            S s;
            for (auto&& k : ks) detail::insertAtEnd(s, static_cast<K>(std::move(k)));
            return s;
          },
          getElements<K>(n));
    });
  }
};

}  // namespace binary
