/*
 * Runs decoders and defines the basic readers. publicRun turns an internal decoder into one that
 * the caller feeds chunk by chunk, while oneShotRun pulls chunks from a source until the decoder
 * ends. Both keep a total of the bytes supplied and get a position by subtracting what is unread:
 * 10 supplied and 3 left means position 7. The consume functions decide whether a chunk completes
 * a read, and the fixed-size readers differ only in type and byte order.
 */
#include "binary/get.hpp"

#include <bit>
#include <memory>
#include <string>

#include "base/lazy.hpp"

namespace binary {

namespace detail {
ErasedDecoder publicRun(internal::Decoder d, std::int64_t total) {
  for (;;) {
    if (auto* f = std::get_if<internal::Fail>(&d.v)) {
      const std::int64_t off = total - static_cast<std::int64_t>(f->input.size());
      return ErasedDecoder{Fail{std::move(f->input), off, std::move(f->message)}};
    }
    if (auto* x = std::get_if<internal::Done>(&d.v)) {
      const std::int64_t off = total - static_cast<std::int64_t>(x->input.size());
      return ErasedDecoder{ErasedDone{std::move(x->input), off, std::move(x->value)}};
    }
    if (auto* b = std::get_if<internal::BytesRead>(&d.v)) {
      // The position question never reaches the caller: we know the answer.
      auto k = std::move(b->resume);
      // count is the number of bytes still unread, so the difference is the current position.
      d = k(total - b->count);
      continue;
    }
    if (auto* p = std::get_if<internal::Partial>(&d.v)) {
      internal::Resume k = std::move(p->resume);
      // The end-of-input branch is computed only when asked for and then kept, so feeding the end
      // again returns the stored result.
      auto eof =
          std::make_shared<const base::Lazy<ErasedDecoder>>([k, total] { return publicRun(k(std::nullopt), total); });
      return ErasedDecoder{ErasedResume([k, total, eof](std::optional<ByteString>&& c) -> ErasedDecoder {
        if (!c) return eof->force();
        // The size has to be read before the chunk is moved into k.
        const auto t = total + static_cast<std::int64_t>(c->size());
        return publicRun(k(std::move(c)), t);
      })};
    }
    // Only a Continue is left at this point; drive runs it until another state appears.
    d = internal::detail::drive(std::move(d));
  }
}

namespace {
std::optional<ByteString> nextOfLazy(void* s) {
  auto& rest = *static_cast<LazyByteString*>(s);
  const auto& cs = rest.toChunks();
  if (cs.isNil()) return std::nullopt;
  ByteString c = cs.head();
  rest = LazyByteString::unsafeFromChunks(cs.tail());
  return c;
}
}  // namespace

// The source keeps a pointer to s and shortens it with each chunk, so s must outlive the source
// and ends up holding only what was not handed out.
ChunkSource chunksOf(LazyByteString& s) { return ChunkSource{&nextOfLazy, &s}; }

ErasedDecoder oneShotRun(Starter start, ChunkSource source) {
  const auto next = [&source] { return source.next(source.ctx); };
  // The first chunk is taken before the decoder starts: a decoder meets the input the same
  // whichever way it arrives, and a start on no bytes would only ask for it at once.
  std::optional<ByteString> first = next();
  // Once set, this keeps the source from being asked again after it has reported its end.
  bool ended = !first;
  std::int64_t total = first ? static_cast<std::int64_t>(first->size()) : 0;
  // The lambda ignores its argument and passes the first chunk, which total already includes. It
  // moves that chunk out, so it must run only once.
  internal::Decoder d = internal::detail::startOneShot(
      [&start, &first](ByteString) { return start.run(start.g, first ? std::move(*first) : ByteString()); });
  for (;;) {
    if (auto* f = std::get_if<internal::Fail>(&d.v)) {
      const std::int64_t off = total - static_cast<std::int64_t>(f->input.size());
      return ErasedDecoder{Fail{std::move(f->input), off, std::move(f->message)}};
    }
    if (auto* x = std::get_if<internal::Done>(&d.v)) {
      const std::int64_t off = total - static_cast<std::int64_t>(x->input.size());
      return ErasedDecoder{ErasedDone{std::move(x->input), off, std::move(x->value)}};
    }
    if (auto* p = std::get_if<internal::Partial>(&d.v)) {
      // Can be moved out, since each resume function is called just once in this loop.
      internal::Resume k = std::move(p->resume);
      std::optional<ByteString> c;
      // After the end of input every later request is answered at once.
      if (!ended) {
        c = next();
        if (c) {
          total += static_cast<std::int64_t>(c->size());
        } else {
          ended = true;
        }
      }
      d = internal::detail::resumeOneShot(k, std::move(c));
      continue;
    }
    if (auto* b = std::get_if<internal::BytesRead>(&d.v)) {
      auto k = std::move(b->resume);
      const std::int64_t consumed = total - b->count;
      d = internal::detail::answerOneShot(k, consumed);
      continue;
    }
    d = internal::detail::drive(std::move(d));
  }
}

void raiseRunError(const char* who, std::int64_t offset, const std::string& message) {
  base::error(std::string(who) + " at position " + std::to_string(offset) + ": " + message);
}
}  // namespace detail

// Left carries the number of bytes still missing, Right the part taken and the rest. With 5
// wanted, a chunk of 3 gives Left 2, and a following chunk of 4 is split into 2 and 2.
internal::ConsumeAnswer<std::int64_t> consumeBytes(std::int64_t wanted, const ByteString& c) {
  const auto l = static_cast<std::int64_t>(c.size());
  if (wanted <= 0) return base::Right(std::pair<ByteString, ByteString>{ByteString(), c});
  if (l >= wanted) {
    const auto w = static_cast<std::size_t>(wanted);
    return base::Right(std::pair<ByteString, ByteString>{c.take(w), c.drop(w)});
  }
  return base::Left(wanted - l);
}

// The zero byte is consumed but goes into neither part: a, b, 0, c, d gives ab and cd.
internal::ConsumeAnswer<Unit> consumeUntilNul(Unit, const ByteString& c) {
  auto k = c.elemIndex(0);
  if (!k) return base::Left(Unit{});
  return base::Right(std::pair<ByteString, ByteString>{c.take(*k), c.drop(*k + 1)});
}

// Never satisfied, so gathering goes on to the end of input, where getRemainingLazyByteString
// takes the chunks as its result instead of failing.
internal::ConsumeAnswer<Unit> consumeAll(Unit, const ByteString&) { return base::Left(Unit{}); }

Get<ByteString> getByteString(std::int64_t n) {
  if (n <= 0) return Get<ByteString>::pure(ByteString());
  // The string passed in may be longer than n, as readNSlow joins whole chunks.
  return readN(n, [n](const ByteString& s) { return s.take(static_cast<std::size_t>(n)); });
}

namespace {
LazyByteString fromGathered(std::vector<ByteString> chunks) { return lazyFromChunks(std::move(chunks)); }
}  // namespace

Get<Unit> skip(std::int64_t n) {
  if (n <= 0) return Get<Unit>::pure(Unit{});
  // The skipped chunks are gathered all the same, and go to failOnEOF if the input ends before n
  // bytes.
  return internal::withInputChunks(
      n, consumeBytes, [](std::vector<ByteString>) { return Unit{}; },
      [](std::vector<ByteString> cs) { return internal::failOnEOF<Unit>(std::move(cs)); });
}

Get<LazyByteString> getLazyByteString(std::int64_t n) {
  if (n <= 0) return Get<LazyByteString>::pure(LazyByteString());
  return internal::withInputChunks(n, consumeBytes, fromGathered, [](std::vector<ByteString> cs) {
    return internal::failOnEOF<LazyByteString>(std::move(cs));
  });
}

Get<LazyByteString> getLazyByteStringNul() {
  return internal::withInputChunks(Unit{}, consumeUntilNul, fromGathered, [](std::vector<ByteString> cs) {
    return internal::failOnEOF<LazyByteString>(std::move(cs));
  });
}

Get<LazyByteString> getRemainingLazyByteString() {
  return internal::withInputChunks(Unit{}, consumeAll, fromGathered, [](std::vector<ByteString> cs) {
    return Get<LazyByteString>::pure(lazyFromChunks(std::move(cs)));
  });
}

Get<std::uint8_t> getWord8() { return detail::getFixed<std::uint8_t, true>(); }
Get<std::int8_t> getInt8() { return detail::getFixed<std::int8_t, true>(); }
Get<std::uint16_t> getWord16be() { return detail::getFixed<std::uint16_t, true>(); }
Get<std::uint16_t> getWord16le() { return detail::getFixed<std::uint16_t, false>(); }
// The host readers, here and below, use the same byte order as the little-endian ones.
Get<std::uint16_t> getWord16host() { return detail::getFixed<std::uint16_t, false>(); }
Get<std::int16_t> getInt16be() { return detail::getFixed<std::int16_t, true>(); }
Get<std::int16_t> getInt16le() { return detail::getFixed<std::int16_t, false>(); }
Get<std::int16_t> getInt16host() { return detail::getFixed<std::int16_t, false>(); }
Get<std::uint32_t> getWord32be() { return detail::getFixed<std::uint32_t, true>(); }
Get<std::uint32_t> getWord32le() { return detail::getFixed<std::uint32_t, false>(); }
Get<std::uint32_t> getWord32host() { return detail::getFixed<std::uint32_t, false>(); }
Get<std::int32_t> getInt32be() { return detail::getFixed<std::int32_t, true>(); }
Get<std::int32_t> getInt32le() { return detail::getFixed<std::int32_t, false>(); }
Get<std::int32_t> getInt32host() { return detail::getFixed<std::int32_t, false>(); }
Get<std::uint64_t> getWord64be() { return detail::getFixed<std::uint64_t, true>(); }
Get<std::uint64_t> getWord64le() { return detail::getFixed<std::uint64_t, false>(); }
Get<std::uint64_t> getWord64host() { return detail::getFixed<std::uint64_t, false>(); }
Get<std::int64_t> getInt64be() { return detail::getFixed<std::int64_t, true>(); }
Get<std::int64_t> getInt64le() { return detail::getFixed<std::int64_t, false>(); }
Get<std::int64_t> getInt64host() { return detail::getFixed<std::int64_t, false>(); }
// The unsized word and int are read as 64 bits.
Get<std::uint64_t> getWordhost() { return detail::getFixed<std::uint64_t, false>(); }
Get<std::int64_t> getInthost() { return detail::getFixed<std::int64_t, false>(); }
// Reinterprets the 32 bits as they are, with no numeric conversion, so this is not the format of
// Binary<float>, which stores a mantissa and an exponent.
Get<float> getFloatbe() {
  return internal::fmap([](std::uint32_t w) { return std::bit_cast<float>(w); }, getWord32be());
}
Get<float> getFloatle() {
  return internal::fmap([](std::uint32_t w) { return std::bit_cast<float>(w); }, getWord32le());
}
Get<float> getFloathost() { return getFloatle(); }
Get<double> getDoublebe() {
  return internal::fmap([](std::uint64_t w) { return std::bit_cast<double>(w); }, getWord64be());
}
Get<double> getDoublele() {
  return internal::fmap([](std::uint64_t w) { return std::bit_cast<double>(w); }, getWord64le());
}
Get<double> getDoublehost() { return getDoublele(); }

}  // namespace binary
