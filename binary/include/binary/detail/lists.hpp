#pragma once
// The list machinery behind the Binary defaults: encoded element bytes for the counted list
// form, and the readers of n elements (whole runs straight from a chunk where the element type
// has a direct reader, a value across a chunk boundary from a small buffer).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "binary/builder.hpp"
#include "binary/detail/binary_fwd.hpp"
#include "binary/get.hpp"

namespace binary::detail {
// The bytes of a list's elements, written when the list is put (so that no copy of elements
// that own memory is kept), with each element's place and the room its writer asks for.
struct EncodedList {
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
  std::vector<std::pair<const std::uint8_t*, std::size_t>> at;
  std::vector<std::size_t> need;
};
// Appends values to an EncodedList, each stored by its writer into blocks made as they fill.
class EncodedAppender {
 public:
  explicit EncodedAppender(std::size_t n) : out_(std::make_shared<EncodedList>()) {
    out_->at.reserve(n);
    out_->need.reserve(n);
  }
  // A value that asks for `need` bytes of room; write stores it and returns its end.
  template <class Write>
  void add(std::size_t need, Write write) {
    if (static_cast<std::size_t>(end_ - p_) < need) {
      constexpr std::size_t kBlock = 64 * 1024;
      const std::size_t room = std::max(kBlock, need);
      out_->blocks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(room));
      p_ = out_->blocks.back().get();
      end_ = p_ + room;
    }
    std::uint8_t* q = write(p_);
    out_->at.emplace_back(p_, static_cast<std::size_t>(q - p_));
    out_->need.push_back(need);
    p_ = q;
  }
  std::shared_ptr<const EncodedList> finish() { return std::move(out_); }

 private:
  std::shared_ptr<EncodedList> out_;
  std::uint8_t* p_ = nullptr;
  std::uint8_t* end_ = nullptr;
};
// Writes each element of [b, e) with its sizer and writer.
template <class It, class Size, class Write>
std::shared_ptr<const EncodedList> encodeRange(It b, It e, std::size_t n, Size size, Write write) {
  EncodedAppender out(n);
  for (; b != e; ++b) out.add(size(*b), [&](std::uint8_t* p) { return write(p, *b); });
  return out.finish();
}
// The values of an encoded list, each asking for the room it was written with.
inline Builder putEncodedValues(std::shared_ptr<const EncodedList> e) {
  const std::size_t count = e->at.size();
  return builder::bulkSized(
      count, [e](std::size_t i) { return e->need[i]; },
      [e](std::uint8_t* p, std::uint8_t* end, std::size_t from) {
        const std::size_t n = e->at.size();
        std::size_t i = from;
        while (i < n && static_cast<std::size_t>(end - p) >= e->need[i]) {
          // One copy for the elements that lie one after another and each find their room.
          const std::uint8_t* src = e->at[i].first;
          const std::size_t room = static_cast<std::size_t>(end - p);
          std::size_t len = e->at[i].second;
          for (++i; i < n && e->at[i].first == src + len && e->need[i] <= room - len; ++i) len += e->at[i].second;
          if (len != 0) std::memcpy(p, src, len);
          p += len;
        }
        return std::pair<std::uint8_t*, std::size_t>{p, i};
      });
}
// The count, then the values of an encoded list.
inline Builder putEncoded(std::shared_ptr<const EncodedList> e) {
  const std::size_t count = e->at.size();
  return append(builder::putInt64be(static_cast<std::int64_t>(count)), putEncodedValues(std::move(e)));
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

[[noreturn]] FAMILY_EXPORT void negativeCount();
FAMILY_EXPORT internal::Decoder failNegativeCount(ByteString i);

// The fewest bytes a value of T takes on the wire where that is known, else 0: how many values
// the bytes at hand can hold at most, so that a vector is sized once without trusting a count.
template <class T>
struct IsVector : std::false_type {};
template <class U>
struct IsVector<std::vector<U>> : std::true_type {};
template <class T>
constexpr std::size_t minEncodedSize() {
  if constexpr (requires { Binary<T>::kWidth; }) {
    return Binary<T>::kWidth;
  } else if constexpr (std::is_same_v<T, std::u32string> || std::is_same_v<T, std::string> ||
                       std::is_same_v<T, ByteString>) {
    return 8;  // the count
  } else if constexpr (IsVector<T>::value) {
    return 8;
  } else {
    return 0;
  }
}
template <class T>
inline constexpr std::size_t kMinEncoded = minEncodedSize<T>();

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
internal::Decoder elementByG(std::int64_t left, SegmentPtr<T> seg, std::size_t len, const CtxPtr<T>& cx,
                             ByteString rest) {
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
      if constexpr (kMinEncoded < T >> 0) {
        // Bounded by the bytes at hand, never by the count alone.
        const std::size_t fit =
            std::min<std::size_t>(static_cast<std::size_t>(end - p) / kMinEncoded<T>, static_cast<std::size_t>(left));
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
      byG = std::move(std::get<internal::Partial>(d.v).resume);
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
  mutable std::shared_ptr<const Piece> prev;
  // Released by a loop, not a call per piece: a list may be met in a great many chunks.
  ~Piece() {
    std::shared_ptr<const Piece> p = std::move(prev);
    while (p && p.use_count() == 1) p = std::move(p->prev);
  }
};

template <class T>
struct FixedList {
  static constexpr std::size_t kW = sizeof(T);
  using Ks = internal::Success<std::vector<T>>;

  static std::vector<T> build(const std::shared_ptr<const Piece>& pieces, std::size_t n) {
    std::vector<const ByteString*> order;
    for (const Piece* q = pieces.get(); q; q = q->prev.get()) order.push_back(&q->bytes);
    std::vector<T> out(n);
    auto* to = reinterpret_cast<std::uint8_t*>(out.data());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const std::size_t k = (*it)->size() / kW;
      copyBE(to, (*it)->data(), k, kW);
      to += k * kW;
    }
    out.resize(static_cast<std::size_t>(to - reinterpret_cast<std::uint8_t*>(out.data())) / kW);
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
      std::vector<T> out(static_cast<std::size_t>(k));
      copyBE(reinterpret_cast<std::uint8_t*>(out.data()), i.data(), static_cast<std::size_t>(k), kW);
      return internal::callK<std::vector<T>>(ks, i.drop(bytes), std::move(out));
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
    return internal::Partial{
        [left, n, pieces = std::move(pieces), rest = std::move(rest), ks](std::optional<ByteString> c) {
          // The element's own reader would fail here just so, with the bytes it gathered.
          if (!c) return internal::Decoder(internal::Fail{rest, internal::notEnoughBytes()});
          return from(left, n, pieces, rest, std::move(*c), ks);
        }};
  }
};

// n elements read with g from i on.
template <class T, bool Direct>
internal::Decoder runElements(std::int64_t n, const Get<T>& g, ByteString i,
                              const internal::Success<std::vector<T>>& ks) {
  if (n < 0) return detail::failNegativeCount(std::move(i));
  if (n == 0) return internal::callK<std::vector<T>>(ks, std::move(i), std::vector<T>{});
  if constexpr (Direct && FixedReaderOf<T>::value) {
    return FixedList<T>::from(n, n, nullptr, ByteString(), std::move(i), ks);
  } else {
    return detail::elementsFrom<T, Direct>(n, nullptr, 0, g, std::move(i), ks, nullptr);
  }
}
template <class T, bool Direct>
Get<std::vector<T>> elements(std::int64_t n, const Get<T>& g) {
  return Get<std::vector<T>>([n, g](ByteString i, const internal::Success<std::vector<T>>& ks) {
    return runElements<T, Direct>(n, g, std::move(i), ks);
  });
}
}  // namespace binary::detail
