#pragma once
// The Binary interface: a type's encoder (put), decoder (get) and list encoder (putList).
//
// An instance is a specialisation of Binary<T> with
//   static Put put(const T&);
//   static Get<T> get();
// and optionally
//   static Put putList(const std::vector<T>&);            // default: defaultPutList
//   static bool readDirect(const uint8_t*& p, const uint8_t* end, T& out);
// readDirect is a fast path used by list and record readers: it decodes one value from bytes
// that are all at hand, or answers false (not all there, or not valid) without consuming, and
// the ordinary decoder then runs and gives the exact result or failure.
#include <concepts>
#include <cstdint>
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
#include "base/integer.hpp"
#include "base/non_empty.hpp"
#include "base/prelude.hpp"
#include "binary/get.hpp"
#include "binary/put.hpp"

namespace binary {

template <class T, class Enable = void>
struct Binary;

template <class T>
concept HasBinary = requires(const T& x) {
  { Binary<T>::put(x) } -> std::same_as<Put>;
  { Binary<T>::get() } -> std::same_as<Get<T>>;
};
template <class T>
concept HasOwnPutList = requires(const std::vector<T>& xs) {
  { Binary<T>::putList(xs) } -> std::same_as<Put>;
};
template <class T>
concept HasDirect = requires(const std::uint8_t*& p, const std::uint8_t* e, T& out) {
  { Binary<T>::readDirect(p, e, out) } -> std::same_as<bool>;
};

// Optional fast path for writers: the room a value needs (at least its encoded size) and a
// store of its bytes that returns the position after them.
template <class T>
concept HasDirectWrite = requires(const T& x, std::uint8_t* p) {
  { Binary<T>::directSize(x) } -> std::same_as<std::size_t>;
  { Binary<T>::writeDirect(p, x) } -> std::same_as<std::uint8_t*>;
};

template <class T>
Put put(const T& x) {
  return Binary<T>::put(x);
}
template <class T>
Get<T> get() {
  return Binary<T>::get();
}

// The counted list form: the number of elements as 8 bytes big-endian, then each element as
// put writes it, each made only when the output reaches it.
template <class T>
Put defaultPutList(const std::vector<T>& xs) {
  auto shared = std::make_shared<const std::vector<T>>(xs);
  if constexpr (HasDirectWrite<T>) {
    // Same bytes, one loop: each element stored whole where it fits.
    return Put(append(builder::putInt64be(static_cast<std::int64_t>(shared->size())),
                      builder::bulkSized(
                          shared->size(), [shared](std::size_t i) { return Binary<T>::directSize((*shared)[i]); },
                          [shared](std::uint8_t* p, std::uint8_t* end, std::size_t from) {
                            const std::size_t n = shared->size();
                            std::size_t i = from;
                            for (; i < n; ++i) {
                              const T& x = (*shared)[i];
                              if (static_cast<std::size_t>(end - p) < Binary<T>::directSize(x)) break;
                              p = Binary<T>::writeDirect(p, x);
                            }
                            return std::pair<std::uint8_t*, std::size_t>{p, i};
                          })));
  }
  return Put(append(builder::putInt64be(static_cast<std::int64_t>(shared->size())),
                    builder::sequence(shared->size(), [shared](std::size_t i) { return Binary<T>::put((*shared)[i]).builder(); })));
}

template <class T>
Put putList(const std::vector<T>& xs) {
  if constexpr (HasOwnPutList<T>) {
    return Binary<T>::putList(xs);
  } else {
    return defaultPutList(xs);
  }
}

namespace detail {
template <class T>
bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, T& out) {
  if constexpr (HasDirect<T>) {
    return Binary<T>::readDirect(p, end, out);
  } else {
    (void)p, (void)end, (void)out;
    return false;
  }
}

// Elements frozen at chunk boundaries; shared by every run resumed from the same point.
template <class T>
struct Segment {
  std::vector<T> items;
  std::shared_ptr<const Segment> prev;
};
template <class T>
std::vector<T> joinSegments(const std::shared_ptr<const Segment<T>>& segs, std::vector<T> last) {
  if (!segs) return last;
  std::vector<const Segment<T>*> order;
  std::size_t total = last.size();
  for (const Segment<T>* s = segs.get(); s; s = s->prev.get()) {
    order.push_back(s);
    total += s->items.size();
  }
  std::vector<T> out;
  out.reserve(total);
  for (auto it = order.rbegin(); it != order.rend(); ++it) out.insert(out.end(), (*it)->items.begin(), (*it)->items.end());
  out.insert(out.end(), std::make_move_iterator(last.begin()), std::make_move_iterator(last.end()));
  return out;
}

[[noreturn]] void negativeCount();
internal::Decoder failNegativeCount(ByteString i);

// Reads `left` elements: whole runs straight from the chunk, one element through the
// ordinary decoder at each chunk boundary.
template <class T>
internal::Decoder elementsFrom(std::int64_t left, std::shared_ptr<const Segment<T>> segs, const Get<T>& g, ByteString i,
                               const internal::Success<std::vector<T>>& ks) {
  std::vector<T> batch;
  const std::uint8_t* p = i.data();
  const std::uint8_t* const end = p + i.size();
  if constexpr (HasDirect<T>) {
    if (left > 0 && p != end) {
      if constexpr (requires { Binary<T>::kWidth; }) {
        const std::size_t fit = static_cast<std::size_t>(end - p) / Binary<T>::kWidth;
        batch.reserve(std::min<std::size_t>(fit, static_cast<std::size_t>(left)));
      }
      while (left > 0) {
        T x;
        const std::uint8_t* q = p;
        if (!Binary<T>::readDirect(q, end, x)) break;
        batch.push_back(std::move(x));
        p = q;
        --left;
      }
    }
  }
  ByteString rest = i.drop(static_cast<std::size_t>(p - i.data()));
  if (left == 0) return internal::callK<std::vector<T>>(ks, std::move(rest), joinSegments(segs, std::move(batch)));
  if (!batch.empty() || !segs) segs = std::make_shared<const Segment<T>>(Segment<T>{std::move(batch), segs});
  return g.runCont(std::move(rest), [left, segs, g, ks](ByteString r, T x) {
    auto segs2 = std::make_shared<const Segment<T>>(Segment<T>{std::vector<T>{std::move(x)}, segs});
    return internal::detail::tailCall([left, segs2, g, ks, r] { return elementsFrom<T>(left - 1, segs2, g, r, ks); });
  });
}
}  // namespace detail

// Exactly n elements read with g, in the order read. A negative n fails.
template <class T>
Get<std::vector<T>> getElements(std::int64_t n, const Get<T>& g) {
  return Get<std::vector<T>>([n, g](ByteString i, const internal::Success<std::vector<T>>& ks) -> internal::Decoder {
    if (n < 0) return detail::failNegativeCount(std::move(i));
    if (n == 0) return internal::callK<std::vector<T>>(ks, std::move(i), std::vector<T>{});
    return detail::elementsFrom<T>(n, nullptr, g, std::move(i), ks);
  });
}

// The Int form of every count and length: 8 bytes, big-endian, signed.
Put putInt(std::int64_t n);
Get<std::int64_t> getInt();

// ---- fixed-width integers ------------------------------------------------------------------------
template <class T>
concept FixedWidthInt = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                        !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
                        !std::same_as<T, wchar_t>;

template <FixedWidthInt T>
struct Binary<T> {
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
  static Put putList(const std::vector<T>& xs) {
    auto shared = std::make_shared<const std::vector<T>>(xs);
    return Put(append(builder::putInt64be(static_cast<std::int64_t>(shared->size())),
                      builder::bulk(shared->size(), sizeof(T), [shared](std::uint8_t* p, std::uint8_t* end, std::size_t from) {
                        const T* d = shared->data();
                        const std::size_t n = shared->size();
                        std::size_t fit = static_cast<std::size_t>(end - p) / sizeof(T);
                        std::size_t stop = std::min(n, from + fit);
                        for (std::size_t i = from; i < stop; ++i, p += sizeof(T)) detail::storeBE(p, d[i]);
                        return std::pair<std::uint8_t*, std::size_t>{p, stop};
                      })));
  }
};

// ---- unit, truth values, orderings -----------------------------------------------------------------
template <>
struct Binary<Unit> {
  static Put put(Unit) noexcept { return Put(); }
  static std::size_t directSize(Unit) noexcept { return 0; }
  static std::uint8_t* writeDirect(std::uint8_t* p, Unit) noexcept { return p; }
  static Get<Unit> get() { return Get<Unit>::pure(Unit{}); }
  static bool readDirect(const std::uint8_t*&, const std::uint8_t*, Unit&) noexcept { return true; }
};

template <>
struct Binary<bool> {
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
struct Binary<base::Ordering> {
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
struct Binary<char32_t> {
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
      case 0: v = b0; break;
      case 1: v = ((b0 ^ 0xC0u) << 6) | (p[1] ^ 0x80u); break;
      case 2: v = ((((b0 ^ 0xE0u) << 6) | (p[1] ^ 0x80u)) << 6) | (p[2] ^ 0x80u); break;
      default: v = ((((((b0 ^ 0xF0u) << 6) | (p[1] ^ 0x80u)) << 6) | (p[2] ^ 0x80u)) << 6) | (p[3] ^ 0x80u); break;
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
struct Binary<std::u32string> {
  static Put put(const std::u32string& s) { return Binary<char32_t>::putString(s); }
  // A bound: the count and 4 bytes a character, the room each character's check asks for.
  static std::size_t directSize(const std::u32string& s) noexcept { return 8 + 4 * s.size(); }
  static std::uint8_t* writeDirect(std::uint8_t* p, const std::u32string& s) noexcept {
    detail::storeBE(p, static_cast<std::int64_t>(s.size()));
    p += 8;
    for (char32_t c : s) p = detail::encodeUtf8(p, c);
    return p;
  }
  static Get<std::u32string> get();
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, std::u32string& out);
};

// ---- lists ------------------------------------------------------------------------------------------
template <class T>
struct Binary<std::vector<T>> {
  static Put put(const std::vector<T>& xs) { return binary::putList<T>(xs); }
  static Get<std::vector<T>> get() {
    return internal::bind(getInt(), [](std::int64_t n) { return getElements<T>(n, Binary<T>::get()); });
  }
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, std::vector<T>& out) {
    if constexpr (HasDirect<T>) {
      const std::uint8_t* q = p;
      std::int64_t n;
      if (!Binary<std::int64_t>::readDirect(q, end, n) || n < 0) return false;
      std::vector<T> xs;
      for (std::int64_t k = 0; k < n; ++k) {
        T x;
        if (!Binary<T>::readDirect(q, end, x)) return false;
        xs.push_back(std::move(x));
      }
      out = std::move(xs);
      p = q;
      return true;
    } else {
      (void)p, (void)end, (void)out;
      return false;
    }
  }
};

// A non-empty list has the wire form of the list of its elements.
template <class T>
struct Binary<base::NonEmpty<T>> {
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
struct Binary<std::optional<A>> {
  static Put put(const std::optional<A>& m) {
    if (!m) return putWord8(0);
    return Put(append(builder::singleton(1), Binary<A>::put(*m).builder()));
  }
  static std::size_t directSize(const std::optional<A>& m)
    requires HasDirectWrite<A>
  {
    return m ? 1 + Binary<A>::directSize(*m) : 1;
  }
  static std::uint8_t* writeDirect(std::uint8_t* p, const std::optional<A>& m)
    requires HasDirectWrite<A>
  {
    *p = m ? 1 : 0;
    return m ? Binary<A>::writeDirect(p + 1, *m) : p + 1;
  }
  static Get<std::optional<A>> get() {
    return internal::bind(getWord8(), [](std::uint8_t tag) -> Get<std::optional<A>> {
      if (tag == 0) return Get<std::optional<A>>::pure(std::nullopt);
      return internal::fmap([](A a) { return std::optional<A>(std::move(a)); }, Binary<A>::get());
    });
  }
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, std::optional<A>& out) {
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

template <class L, class R>
struct Binary<base::Either<L, R>> {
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
template <class Tuple, std::size_t K>
Get<Tuple> tupleFrom(Tuple t) {
  if constexpr (K == std::tuple_size_v<Tuple>) {
    return Get<Tuple>::pure(std::move(t));
  } else {
    using F = std::tuple_element_t<K, Tuple>;
    return internal::bind(Binary<F>::get(), [t = std::move(t)](F f) {
      Tuple u = t;
      std::get<K>(u) = std::move(f);
      return tupleFrom<Tuple, K + 1>(std::move(u));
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
  requires(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 10)
struct Binary<std::tuple<Ts...>> {
  using T = std::tuple<Ts...>;
  static Put put(const T& t) { return detail::putTuple(t, std::index_sequence_for<Ts...>{}); }
  static Get<T> get() { return detail::tupleFrom<T, 0>(T{}); }
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, T& out) {
    return detail::readTupleDirect(p, end, out, std::index_sequence_for<Ts...>{});
  }
};
template <class A, class B>
struct Binary<std::pair<A, B>> {
  using T = std::pair<A, B>;
  static Put put(const T& t) { return Put(append(Binary<A>::put(t.first).builder(), Binary<B>::put(t.second).builder())); }
  static std::size_t directSize(const T& t)
    requires HasDirectWrite<A> && HasDirectWrite<B>
  {
    return Binary<A>::directSize(t.first) + Binary<B>::directSize(t.second);
  }
  static std::uint8_t* writeDirect(std::uint8_t* p, const T& t)
    requires HasDirectWrite<A> && HasDirectWrite<B>
  {
    return Binary<B>::writeDirect(Binary<A>::writeDirect(p, t.first), t.second);
  }
  static Get<T> get() {
    return internal::liftA2([](A a, B b) { return T(std::move(a), std::move(b)); }, Binary<A>::get(), Binary<B>::get());
  }
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, T& out) {
    const std::uint8_t* q = p;
    T t;
    if (!detail::readDirect(q, end, t.first) || !detail::readDirect(q, end, t.second)) return false;
    out = std::move(t);
    p = q;
    return true;
  }
};

// ---- byte strings -----------------------------------------------------------------------------------
template <>
struct Binary<ByteString> {
  static Put put(const ByteString& s);
  static Get<ByteString> get();
};
template <>
struct Binary<LazyByteString> {
  static Put put(const LazyByteString& s);
  static Get<LazyByteString> get();
};
template <>
struct Binary<ShortByteString> {
  static Put put(const ShortByteString& s);
  static Get<ShortByteString> get();
};

// ---- arbitrary-precision integers ----------------------------------------------------------------
// Short form (tag 00, 4 bytes) within the 32-bit range, otherwise tag 01, a sign byte and the
// magnitude bytes (least significant first) in the counted list form.
template <>
struct Binary<base::Integer> {
  static Put put(const base::Integer& n);
  static Get<base::Integer> get();
};

// ---- floating point ---------------------------------------------------------------------------------
template <>
struct Binary<double> {
  static Put put(double d);
  static Get<double> get();
};
template <>
struct Binary<float> {
  static Put put(float f);
  static Get<float> get();
};

// ---- ordered maps and sets ------------------------------------------------------------------------
template <class K, class V>
struct Binary<std::map<K, V>> {
  using M = std::map<K, V>;
  static Put put(const M& m) {
    auto items = std::make_shared<const std::vector<std::pair<K, V>>>(m.begin(), m.end());
    return Put(append(builder::putInt64be(static_cast<std::int64_t>(items->size())),
                      builder::sequence(items->size(), [items](std::size_t i) {
                        return Binary<std::pair<K, V>>::put((*items)[i]).builder();
                      })));
  }
  static Get<M> get() {
    return internal::bind(getInt(), [](std::int64_t n) {
      return internal::fmap([](std::vector<std::pair<K, V>> kvs) { return M(kvs.begin(), kvs.end()); },
                            getElements<std::pair<K, V>>(n, Binary<std::pair<K, V>>::get()));
    });
  }
};
template <class K>
struct Binary<std::set<K>> {
  using S = std::set<K>;
  static Put put(const S& s) { return binary::putList<K>(std::vector<K>(s.begin(), s.end())); }
  static Get<S> get() {
    return internal::bind(getInt(), [](std::int64_t n) {
      return internal::fmap([](std::vector<K> ks) { return S(ks.begin(), ks.end()); }, getElements<K>(n, Binary<K>::get()));
    });
  }
};

}  // namespace binary
