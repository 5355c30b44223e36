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
// that are all at hand, or answers false (not all there, or not valid) without consuming (what
// it left in `out` is then of no use), and the ordinary decoder then runs and gives the exact
// result or failure.
#include <concepts>
#include <cstdint>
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

namespace detail {
// The bytes of a list's elements, written when the list is put (so that no copy of elements
// that own memory is kept), with each element's place and the room its writer asks for.
struct EncodedList {
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
  std::vector<std::pair<const std::uint8_t*, std::size_t>> at;
  std::vector<std::size_t> need;
};
// Writes each element of [b, e) with its sizer and writer, into blocks made as they fill.
template <class It, class Size, class Write>
std::shared_ptr<const EncodedList> encodeRange(It b, It e, std::size_t n, Size size, Write write) {
  constexpr std::size_t kBlock = 64 * 1024;
  auto out = std::make_shared<EncodedList>();
  out->at.reserve(n);
  out->need.reserve(n);
  std::uint8_t* p = nullptr;
  std::uint8_t* end = nullptr;
  for (; b != e; ++b) {
    const std::size_t need = size(*b);
    if (static_cast<std::size_t>(end - p) < need) {
      const std::size_t room = std::max(kBlock, need);
      out->blocks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(room));
      p = out->blocks.back().get();
      end = p + room;
    }
    std::uint8_t* q = write(p, *b);
    out->at.emplace_back(p, static_cast<std::size_t>(q - p));
    out->need.push_back(need);
    p = q;
  }
  return out;
}
template <class T>
std::shared_ptr<const EncodedList> encodeList(const std::vector<T>& xs) {
  return encodeRange(
      xs.begin(), xs.end(), xs.size(), [](const T& x) { return Binary<T>::directSize(x); },
      [](std::uint8_t* p, const T& x) { return Binary<T>::writeDirect(p, x); });
}
// The count, then the bytes of an encoded list; each element asks for the room it was
// written with.
inline Builder putEncoded(std::shared_ptr<const EncodedList> e) {
  const std::size_t count = e->at.size();
  return append(builder::putInt64be(static_cast<std::int64_t>(count)),
                builder::bulkSized(
                    count, [e](std::size_t i) { return e->need[i]; },
                    [e](std::uint8_t* p, std::uint8_t* end, std::size_t from) {
                      const std::size_t n = e->at.size();
                      std::size_t i = from;
                      for (; i < n; ++i) {
                        if (static_cast<std::size_t>(end - p) < e->need[i]) break;
                        std::memcpy(p, e->at[i].first, e->at[i].second);
                        p += e->at[i].second;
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
  if constexpr (HasDirectWrite<T> && !std::is_trivially_copyable_v<T>) {
    // Same bytes and the same room asked for each element as writeDirect below.
    return Put(detail::putEncoded(detail::encodeList(xs)));
  }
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

// Elements gathered before a chunk boundary. A run holds its newest segment and how many of
// its items are the run's: a one-shot run appends in place and moves the items out at the end;
// any other run never changes a segment (its Partials may be resumed more than once).
template <class T>
struct Segment {
  std::vector<T> items;
  std::shared_ptr<Segment> prev;
  std::size_t prevLen = 0;  // items of prev that come before these
};
template <class T>
using SegmentPtr = std::shared_ptr<Segment<T>>;

template <class T>
std::vector<T> joinSegments(const SegmentPtr<T>& seg, std::size_t len, std::vector<T> last) {
  if (!seg) return last;
  const bool steal = internal::detail::oneShot();
  std::vector<std::pair<Segment<T>*, std::size_t>> order;
  std::size_t total = last.size();
  for (std::pair<Segment<T>*, std::size_t> at{seg.get(), len}; at.first;
       at = {at.first->prev.get(), at.first->prevLen}) {
    order.push_back(at);
    total += at.second;
  }
  std::vector<T> out;
  if (steal && order.size() == 1 && order[0].first->items.size() == len) {
    out = std::move(order[0].first->items);
    out.reserve(total);
  } else {
    out.reserve(total);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      auto b = it->first->items.begin();
      auto e = b + static_cast<std::ptrdiff_t>(it->second);
      if (steal) {
        out.insert(out.end(), std::make_move_iterator(b), std::make_move_iterator(e));
      } else {
        out.insert(out.end(), b, e);
      }
    }
  }
  out.insert(out.end(), std::make_move_iterator(last.begin()), std::make_move_iterator(last.end()));
  return out;
}

// The vector new elements go to: the run's own segment when it may grow in place.
template <class T>
std::vector<T>* sinkOf(const SegmentPtr<T>& seg, std::size_t len) {
  if (seg && internal::detail::oneShot() && seg->items.size() == len) return &seg->items;
  return nullptr;
}
// Keeps `batch` (read since the last boundary) as the newest segment.
template <class T>
void freeze(SegmentPtr<T>& seg, std::size_t& len, std::vector<T>& batch) {
  if (batch.empty() && seg) return;
  seg = std::make_shared<Segment<T>>(Segment<T>{std::move(batch), std::move(seg), len});
  len = seg->items.size();
}
template <class T>
void appendOne(SegmentPtr<T>& seg, std::size_t& len, T x) {
  if (std::vector<T>* sink = sinkOf(seg, len)) {
    sink->push_back(std::move(x));
    ++len;
    return;
  }
  std::vector<T> one;
  one.push_back(std::move(x));
  seg = std::make_shared<Segment<T>>(Segment<T>{std::move(one), std::move(seg), len});
  len = 1;
}

[[noreturn]] void negativeCount();
internal::Decoder failNegativeCount(ByteString i);

// The functor of T's own fixed-width decoder, where T has one.
template <class T, class Enable = void>
struct FixedReaderOf : std::false_type {};

// What every step of one list run shares: the element decoder and the run's continuation,
// made once, at the first chunk boundary.
template <class T>
struct ListCtx {
  Get<T> g;
  internal::Success<std::vector<T>> ks;
};
template <class T>
using CtxPtr = std::shared_ptr<const ListCtx<T>>;

template <class T, bool Direct>
internal::Decoder elementsFrom(std::int64_t left, SegmentPtr<T> seg, std::size_t len, const Get<T>& g, ByteString i,
                               const internal::Success<std::vector<T>>& ks, CtxPtr<T> cx);

// Room for a value that straddles a chunk boundary: what is left of the old chunk and the
// start of the new one, decoded in place without joining the chunks.
inline constexpr std::size_t kStraddle = 512;

// Tries the value made of `rest` and the start of `c` with readDirect; on success the list
// goes on in c after it.
template <class T>
std::optional<internal::Decoder> straddle(const ByteString& rest, const ByteString& c, std::int64_t left,
                                          SegmentPtr<T>& seg, std::size_t& len, const CtxPtr<T>& cx) {
  if (rest.size() >= kStraddle) return std::nullopt;
  std::uint8_t buf[kStraddle];
  const std::size_t fromC = std::min(c.size(), kStraddle - rest.size());
  if (!rest.null()) std::memcpy(buf, rest.data(), rest.size());
  if (fromC != 0) std::memcpy(buf + rest.size(), c.data(), fromC);
  const std::uint8_t* p = buf;
  T x;
  if (!Binary<T>::readDirect(p, buf + rest.size() + fromC, x)) return std::nullopt;
  const auto used = static_cast<std::size_t>(p - buf);
  if (used < rest.size()) return std::nullopt;
  appendOne(seg, len, std::move(x));
  return elementsFrom<T, true>(left - 1, std::move(seg), len, cx->g, c.drop(used - rest.size()), cx->ks, cx);
}

// Whether `rest` is the valid start of a value that only lacks bytes: readDirect succeeds once
// zero bytes stand for the missing ones. Then g too could only ask for more input.
template <class T>
bool onlyShort(const ByteString& rest) {
  if (rest.size() >= kStraddle) return false;
  std::uint8_t buf[2 * kStraddle] = {};
  if (!rest.null()) std::memcpy(buf, rest.data(), rest.size());
  const std::uint8_t* p = buf;
  T x;
  return Binary<T>::readDirect(p, buf + rest.size() + kStraddle, x) && static_cast<std::size_t>(p - buf) > rest.size();
}

// One element read by g at a chunk boundary, then the list goes on.
template <class T, bool Direct>
internal::Decoder elementByG(std::int64_t left, SegmentPtr<T> seg, std::size_t len, const CtxPtr<T>& cx, ByteString rest) {
  return cx->g.runCont(std::move(rest), [left, seg, len, cx](ByteString r, T x) {
    // This continuation may run more than once (a Partial resumed twice): it keeps its own.
    SegmentPtr<T> s = seg;
    std::size_t l = len;
    appendOne(s, l, std::move(x));
    return internal::detail::tailCall(
        [left, s, l, cx, r] { return elementsFrom<T, Direct>(left - 1, s, l, cx->g, r, cx->ks, cx); });
  });
}

// Reads `left` elements: whole runs straight from the chunk when Direct (g is the instance's
// decoder, so readDirect agrees with it), and at a boundary the straddling value from a small
// buffer, or through g when that cannot decide.
template <class T, bool Direct>
internal::Decoder elementsFrom(std::int64_t left, SegmentPtr<T> seg, std::size_t len, const Get<T>& g, ByteString i,
                               const internal::Success<std::vector<T>>& ks, CtxPtr<T> cx) {
  std::vector<T> batch;
  const std::uint8_t* p = i.data();
  const std::uint8_t* const end = p + i.size();
  if constexpr (Direct) {
    if (left > 0 && p != end) {
      std::vector<T>* sink = sinkOf(seg, len);
      if (!sink) sink = &batch;
      if constexpr (requires { Binary<T>::kWidth; }) {
        // Bounded by the bytes at hand, never by the count alone.
        const std::size_t fit = std::min<std::size_t>(static_cast<std::size_t>(end - p) / Binary<T>::kWidth,
                                                      static_cast<std::size_t>(left));
        if (sink->capacity() - sink->size() < fit) sink->reserve(std::max(sink->size() + fit, 2 * sink->capacity()));
      }
      const std::size_t before = sink->size();
      while (left > 0) {
        if constexpr (std::is_same_v<T, bool>) {
          bool x;
          if (!Binary<T>::readDirect(p, end, x)) break;
          sink->push_back(x);
        } else {
          // Read in place; a value that is not all there is taken back off.
          T& x = sink->emplace_back();
          if (!Binary<T>::readDirect(p, end, x)) {
            sink->pop_back();
            break;
          }
        }
        --left;
      }
      if (sink != &batch) len += sink->size() - before;
    }
  }
  ByteString rest = i.drop(static_cast<std::size_t>(p - i.data()));
  if (left == 0) return internal::callK<std::vector<T>>(ks, std::move(rest), joinSegments(seg, len, std::move(batch)));
  freeze(seg, len, batch);
  if (!cx) cx = std::make_shared<const ListCtx<T>>(ListCtx<T>{g, ks});
  if constexpr (Direct) {
    // A value that only lacks bytes waits for input; otherwise g runs first, since it may
    // decide (a fault) without more.
    const bool wait = onlyShort<T>(rest);
    internal::Resume byG;
    if (!wait) {
      internal::Decoder d = elementByG<T, true>(left, seg, len, cx, rest);
      if (!d.isPartial()) return d;
      byG = std::move(std::get<1>(d.v).resume);
    }
    return internal::detail::requestInput(
        [left, seg, len, cx, rest, byG](std::optional<ByteString> c) -> internal::Decoder {
          if (c) {
            SegmentPtr<T> s = seg;
            std::size_t l = len;
            if (auto r = straddle<T>(rest, *c, left, s, l, cx)) return std::move(*r);
          }
          if (byG) return byG(std::move(c));
          // g has not seen `rest` yet: it starts on rest and c as one chunk.
          ByteString joined = c ? rest + *c : rest;
          internal::Decoder e = internal::detail::drive(elementByG<T, true>(left, seg, len, cx, std::move(joined)));
          if (!c && e.isPartial()) return e.partial().resume(std::nullopt);
          return e;
        });
  } else {
    return elementByG<T, false>(left, std::move(seg), len, cx, std::move(rest));
  }
}

// Whether g is the instance's own fixed-width decoder, so that readDirect reads as g does.
template <class T>
bool isInstanceReader(const Get<T>& g) {
  if constexpr (FixedReaderOf<T>::value) {
    return g.runCont.template target<typename FixedReaderOf<T>::type>() != nullptr;
  } else {
    (void)g;
    return false;
  }
}

// Byte runs of a list of fixed-width integers, kept as they arrive (slices of the input, no
// copy); the values are made in one pass at the end, into a vector sized by bytes at hand.
struct Piece {
  ByteString bytes;
  std::shared_ptr<const Piece> prev;
};

// Big-endian values read straight from bytes, so that a vector is filled without zeroing it.
template <class T>
struct BigEndianIter {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;
  const std::uint8_t* p;
  T operator*() const noexcept { return loadBE<T>(p); }
  BigEndianIter& operator++() noexcept {
    p += sizeof(T);
    return *this;
  }
  BigEndianIter operator++(int) noexcept {
    BigEndianIter t = *this;
    p += sizeof(T);
    return t;
  }
  BigEndianIter& operator--() noexcept {
    p -= sizeof(T);
    return *this;
  }
  BigEndianIter operator--(int) noexcept {
    BigEndianIter t = *this;
    p -= sizeof(T);
    return t;
  }
  BigEndianIter& operator+=(difference_type n) noexcept {
    p += n * static_cast<difference_type>(sizeof(T));
    return *this;
  }
  BigEndianIter& operator-=(difference_type n) noexcept { return *this += -n; }
  BigEndianIter operator+(difference_type n) const noexcept { return BigEndianIter(*this) += n; }
  friend BigEndianIter operator+(difference_type n, BigEndianIter i) noexcept { return i += n; }
  BigEndianIter operator-(difference_type n) const noexcept { return BigEndianIter(*this) -= n; }
  difference_type operator-(const BigEndianIter& o) const noexcept {
    return (p - o.p) / static_cast<difference_type>(sizeof(T));
  }
  T operator[](difference_type n) const noexcept { return *(*this + n); }
  bool operator==(const BigEndianIter&) const = default;
  auto operator<=>(const BigEndianIter& o) const = default;
};

template <class T>
struct FixedList {
  static constexpr std::size_t kW = sizeof(T);
  using Ks = internal::Success<std::vector<T>>;
  using It = BigEndianIter<T>;

  static It endOf(const ByteString& b) { return It{b.data() + b.size() / kW * kW}; }
  static std::vector<T> build(const std::shared_ptr<const Piece>& pieces, std::size_t n) {
    std::vector<const ByteString*> order;
    for (const Piece* q = pieces.get(); q; q = q->prev.get()) order.push_back(&q->bytes);
    std::vector<T> out;
    out.reserve(n);
    for (auto it = order.rbegin(); it != order.rend(); ++it) out.insert(out.end(), It{(*it)->data()}, endOf(**it));
    return out;
  }
  // `left` elements still to come; `rest` holds the first bytes of the next one (< kW).
  static internal::Decoder from(std::int64_t left, std::int64_t n, std::shared_ptr<const Piece> pieces, ByteString rest,
                                ByteString i, const Ks& ks) {
    if (!rest.null()) {
      const std::size_t need = kW - rest.size();
      if (i.size() < need) return wait(left, n, std::move(pieces), rest + i, ks);
      pieces = std::make_shared<const Piece>(Piece{rest + i.take(need), std::move(pieces)});
      --left;
      i = i.drop(need);
    }
    const auto whole = static_cast<std::int64_t>(i.size() / kW);
    const std::int64_t k = std::min(left, whole);
    if (k == left && !pieces) {
      // All in this chunk.
      const std::size_t bytes = static_cast<std::size_t>(k) * kW;
      std::vector<T> out(It{i.data()}, It{i.data() + bytes});
      return internal::callK<std::vector<T>>(ks, i.drop(static_cast<std::size_t>(k) * kW), std::move(out));
    }
    if (k > 0) {
      const std::size_t bytes = static_cast<std::size_t>(k) * kW;
      pieces = std::make_shared<const Piece>(Piece{i.take(bytes), std::move(pieces)});
      left -= k;
      i = i.drop(bytes);
    }
    if (left == 0) return internal::callK<std::vector<T>>(ks, std::move(i), build(pieces, static_cast<std::size_t>(n)));
    return wait(left, n, std::move(pieces), std::move(i), ks);
  }
  static internal::Decoder wait(std::int64_t left, std::int64_t n, std::shared_ptr<const Piece> pieces, ByteString rest,
                                const Ks& ks) {
    return internal::Partial{[left, n, pieces = std::move(pieces), rest = std::move(rest), ks](std::optional<ByteString> c) {
      // The element's own reader would fail here just so, with the bytes it gathered.
      if (!c) return internal::Decoder(internal::Fail{rest, internal::notEnoughBytes()});
      return from(left, n, pieces, rest, std::move(*c), ks);
    }};
  }
};

template <class T, bool Direct>
Get<std::vector<T>> elements(std::int64_t n, const Get<T>& g) {
  return Get<std::vector<T>>([n, g](ByteString i, const internal::Success<std::vector<T>>& ks) -> internal::Decoder {
    if (n < 0) return detail::failNegativeCount(std::move(i));
    if (n == 0) return internal::callK<std::vector<T>>(ks, std::move(i), std::vector<T>{});
    if constexpr (Direct && FixedReaderOf<T>::value) {
      return FixedList<T>::from(n, n, nullptr, ByteString(), std::move(i), ks);
    } else {
      return detail::elementsFrom<T, Direct>(n, nullptr, 0, g, std::move(i), ks, nullptr);
    }
  });
}
}  // namespace detail

// Exactly n elements read with g, in the order read. A negative n fails.
template <class T>
Get<std::vector<T>> getElements(std::int64_t n, const Get<T>& g) {
  if constexpr (HasDirect<T>) {
    if (detail::isInstanceReader(g)) return detail::elements<T, true>(n, g);
  }
  return detail::elements<T, false>(n, g);
}
// The same with T's own decoder (its direct reader on whole runs of elements).
template <class T>
Get<std::vector<T>> getElements(std::int64_t n) {
  if constexpr (HasDirect<T>) {
    return detail::elements<T, true>(n, Binary<T>::get());
  } else {
    return detail::elements<T, false>(n, Binary<T>::get());
  }
}

// The Int form of every count and length: 8 bytes, big-endian, signed.
Put putInt(std::int64_t n);
Get<std::int64_t> getInt();

// ---- fixed-width integers ------------------------------------------------------------------------
template <class T>
concept FixedWidthInt = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                        !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
                        !std::same_as<T, wchar_t>;

namespace detail {
template <FixedWidthInt T>
struct FixedReaderOf<T> : std::true_type {
  using type = FixedReader<T, true>;
};
}  // namespace detail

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
struct Binary<std::vector<T>> {
  static Put put(const std::vector<T>& xs) { return binary::putList<T>(xs); }
  static Get<std::vector<T>> get() {
    return internal::bind(getInt(), [](std::int64_t n) { return getElements<T>(n); });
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
struct Binary<std::map<K, V>> {
  using M = std::map<K, V>;
  static Put put(const M& m) {
    if constexpr (requires { Binary<K>::kWidth; Binary<V>::kWidth; } && HasDirectWrite<K> && HasDirectWrite<V>) {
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
    } else if constexpr (HasDirectWrite<K> && HasDirectWrite<V>) {
      return Put(detail::putEncoded(detail::encodeRange(
          m.begin(), m.end(), m.size(),
          [](const typename M::value_type& kv) { return Binary<K>::directSize(kv.first) + Binary<V>::directSize(kv.second); },
          [](std::uint8_t* p, const typename M::value_type& kv) {
            return Binary<V>::writeDirect(Binary<K>::writeDirect(p, kv.first), kv.second);
          })));
    } else {
      auto items = std::make_shared<const std::vector<std::pair<K, V>>>(m.begin(), m.end());
      return Put(append(builder::putInt64be(static_cast<std::int64_t>(items->size())),
                        builder::sequence(items->size(), [items](std::size_t i) {
                          return Binary<std::pair<K, V>>::put((*items)[i]).builder();
                        })));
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
struct Binary<std::set<K>> {
  using S = std::set<K>;
  static Put put(const S& s) {
    if constexpr (HasDirectWrite<K>) {
      return Put(detail::putEncoded(detail::encodeRange(
          s.begin(), s.end(), s.size(), [](const K& k) { return Binary<K>::directSize(k); },
          [](std::uint8_t* p, const K& k) { return Binary<K>::writeDirect(p, k); })));
    } else {
      return binary::putList<K>(std::vector<K>(s.begin(), s.end()));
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
