#pragma once
// The public decoder: a Decoder driven chunk by chunk with byte offsets, the one-call run
// functions and the reading primitives.
#include <any>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/prelude.hpp"
#include "binary/get/internal.hpp"
#include "binary/lazy_chunks.hpp"

namespace binary {

using internal::alt;
using internal::bytesRead;
using internal::fail;
using internal::Get;
using internal::isEmpty;
using internal::isolate;
using internal::label;
using internal::lookAhead;
using internal::lookAheadE;
using internal::lookAheadM;
using internal::many;
using internal::readN;
using internal::remaining;
using internal::some;

// ---- the public Decoder ------------------------------------------------------------------------
// Exported as a template, so that every instance's type keeps default visibility wherever it is
// instantiated.
template <class A>
struct FAMILY_EXPORT Decoder;

struct Fail {
  ByteString input;     // unconsumed input
  std::int64_t offset;  // bytes consumed before the failure
  std::string message;
};
template <class A>
struct Partial {
  std::function<Decoder<A>(std::optional<ByteString>)> resume;
};
template <class A>
struct Done {
  ByteString input;
  std::int64_t offset;
  A value;
};

template <class A>
struct FAMILY_EXPORT Decoder {
  std::variant<Fail, Partial<A>, Done<A>> v;

  Decoder(Fail f) : v(std::in_place_type<Fail>, std::move(f)) {}
  Decoder(Partial<A> p) : v(std::in_place_type<Partial<A>>, std::move(p)) {}
  Decoder(Done<A> d) : v(std::in_place_type<Done<A>>, std::move(d)) {}

  bool isFail() const noexcept { return std::holds_alternative<Fail>(v); }
  bool isPartial() const noexcept { return std::holds_alternative<Partial<A>>(v); }
  bool isDone() const noexcept { return std::holds_alternative<Done<A>>(v); }
  const Fail& fail() const { return std::get<Fail>(v); }
  const Partial<A>& partial() const { return std::get<Partial<A>>(v); }
  const Done<A>& done() const { return std::get<Done<A>>(v); }
};

namespace detail {
// A run's outcome with its value still erased: what the compiled drivers hand to the typed face.
struct ErasedDone {
  ByteString input;
  std::int64_t offset;
  std::any value;
};
struct ErasedDecoder;
using ErasedResume = std::function<ErasedDecoder(std::optional<ByteString>)>;
struct ErasedDecoder {
  std::variant<Fail, ErasedResume, ErasedDone> v;
};
// The run d, `total` bytes having been pushed so far, as the caller sees it.
FAMILY_EXPORT ErasedDecoder publicRun(internal::Decoder d, std::int64_t total);

// The code here that the common instances compile into the library uses named functions and
// types, not lambdas: a closure inside an exported function would be exported with it.

// How a run starts: its decoder, given its final continuation by a function of its type.
struct Starter {
  internal::Decoder (*run)(const void* g, ByteString i);
  const void* g;
};
template <class A>
internal::Decoder startTyped(const void* g, ByteString i) {
  return static_cast<const Get<A>*>(g)->runCont(std::move(i), internal::doneK<A>());
}
/// g's start; g must outlive the run.
template <class A>
Starter starter(const Get<A>& g) {
  return Starter{&startTyped<A>, &g};
}
// Where a one-shot run takes its chunks from: next(ctx), nullopt at the end.
struct ChunkSource {
  std::optional<ByteString> (*next)(void* ctx);
  void* ctx;
};
// The chunks of a chunked string, which is left holding those not taken.
FAMILY_EXPORT ChunkSource chunksOf(LazyByteString& s);
// A run of start over the chunks of `source` until it finishes. No Partial of it ever reaches
// a caller, so each is resumed once: the run is one-shot.
FAMILY_EXPORT ErasedDecoder oneShotRun(Starter start, ChunkSource source);

template <class A>
Decoder<A> typed(ErasedDecoder e);
template <class A>
struct TypedResume {
  ErasedResume k;
  Decoder<A> operator()(std::optional<ByteString> c) const { return typed<A>(k(std::move(c))); }
};
// The one place where a run's value gets its type back.
template <class A>
Decoder<A> typed(ErasedDecoder e) {
  if (auto* d = std::get_if<ErasedDone>(&e.v)) {
    return Done<A>{std::move(d->input), d->offset, internal::takeValue<A>(d->value)};
  }
  if (auto* f = std::get_if<Fail>(&e.v)) return std::move(*f);
  return Partial<A>{TypedResume<A>{std::move(std::get<ErasedResume>(e.v))}};
}
}  // namespace detail

template <class A>
Decoder<A> runGetIncremental(const Get<A>& g) {
  return detail::typed<A>(detail::publicRun(internal::runGetIncremental(g), 0));
}

template <class A>
Decoder<A> pushChunk(const Decoder<A>& d, const ByteString& c) {
  if (const auto* p = std::get_if<Partial<A>>(&d.v)) return p->resume(c);
  if (const auto* x = std::get_if<Done<A>>(&d.v)) return Done<A>{x->input + c, x->offset, x->value};
  const Fail& f = std::get<Fail>(d.v);
  return Fail{f.input + c, f.offset, f.message};
}

template <class A>
Decoder<A> pushChunks(Decoder<A> d, const LazyByteString& s) {
  std::vector<ByteString> chunks = lazyChunks(s);
  std::size_t i = 0;
  while (i < chunks.size() && d.isPartial()) {
    Decoder<A> next = d.partial().resume(chunks[i++]);
    d = std::move(next);
  }
  if (i == chunks.size()) return d;
  std::vector<ByteString> rest(chunks.begin() + static_cast<std::ptrdiff_t>(i), chunks.end());
  if (d.isDone()) {
    const Done<A>& x = d.done();
    rest.insert(rest.begin(), x.input);
    return Done<A>{ByteString::concat(rest), x.offset, x.value};
  }
  const Fail& f = d.fail();
  rest.insert(rest.begin(), f.input);
  return Fail{ByteString::concat(rest), f.offset, f.message};
}

template <class A>
Decoder<A> pushEndOfInput(const Decoder<A>& d) {
  if (d.isPartial()) return d.partial().resume(std::nullopt);
  return d;
}

inline std::optional<ByteString> takeHeadChunk(const LazyByteString& s) {
  auto u = lazyUncons(s);
  if (!u) return std::nullopt;
  return u->first;
}

template <class A>
using RunResult =
    base::Either<std::tuple<LazyByteString, std::int64_t, std::string>, std::tuple<LazyByteString, std::int64_t, A>>;

namespace detail {
// Feeds s to the decoder until it finishes; returns it with the input it did not get.
template <class A>
std::pair<Decoder<A>, LazyByteString> feed(const Get<A>& g, LazyByteString s) {
  Decoder<A> d = typed<A>(oneShotRun(starter(g), chunksOf(s)));
  return {std::move(d), std::move(s)};
}
[[noreturn]] FAMILY_EXPORT void raiseRunError(const char* who, std::int64_t offset, const std::string& message);
}  // namespace detail

template <class A>
RunResult<A> runGetOrFail(const Get<A>& g, const LazyByteString& input) {
  auto [d, rest] = detail::feed(g, input);
  if (d.isDone()) {
    Done<A>& x = std::get<Done<A>>(d.v);
    return base::Right(
        std::tuple<LazyByteString, std::int64_t, A>{lazyCons(x.input, rest), x.offset, std::move(x.value)});
  }
  const Fail& f = d.fail();
  return base::Left(
      std::tuple<LazyByteString, std::int64_t, std::string>{lazyCons(f.input, rest), f.offset, f.message});
}

template <class A>
A runGet(const Get<A>& g, const LazyByteString& input) {
  auto [d, rest] = detail::feed(g, input);
  if (d.isDone()) return std::move(std::get<Done<A>>(d.v).value);
  detail::raiseRunError("Data.Binary.Get.runGet", d.fail().offset, d.fail().message);
}

template <class A>
std::tuple<A, LazyByteString, std::int64_t> runGetState(const Get<A>& g, const LazyByteString& input,
                                                        std::int64_t start) {
  auto [d, rest] = detail::feed(g, input);
  if (d.isDone()) {
    Done<A>& x = std::get<Done<A>>(d.v);
    return {std::move(x.value), lazyCons(x.input, rest), x.offset + start};
  }
  detail::raiseRunError("Data.Binary.Get.runGetState", d.fail().offset, d.fail().message);
}

// ---- reading primitives --------------------------------------------------------------------------
namespace detail {
template <class W>
inline W loadBE(const std::uint8_t* p) noexcept {
  if constexpr (sizeof(W) == 1) {
    return static_cast<W>(p[0]);
  } else if constexpr (sizeof(W) == 2) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return static_cast<W>(__builtin_bswap16(v));
  } else if constexpr (sizeof(W) == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<W>(__builtin_bswap32(v));
  } else {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return static_cast<W>(__builtin_bswap64(v));
  }
}
template <class W>
inline W loadLE(const std::uint8_t* p) noexcept {
  W v;
  std::memcpy(&v, p, sizeof(W));
  return v;
}
// A named type, so that list readers can tell a fixed-width decoder from any other.
template <class W, bool BigEndian>
struct FixedReader {
  internal::Decoder operator()(ByteString i, const internal::Success<W>& ks) const {
    if (i.size() >= sizeof(W)) {
      const W v = BigEndian ? loadBE<W>(i.data()) : loadLE<W>(i.data());
      return internal::callK<W>(ks, i.drop(sizeof(W)), v);
    }
    return internal::detail::readNSlow(sizeof(W), std::move(i), [ks](ByteString j) {
      const W v = BigEndian ? loadBE<W>(j.data()) : loadLE<W>(j.data());
      return internal::callK<W>(ks, j.drop(sizeof(W)), v);
    });
  }
};
template <class W, bool BigEndian>
Get<W> getFixed() {
  static const Get<W> g{FixedReader<W, BigEndian>{}};
  return g;
}
}  // namespace detail

// The fixed-width readers are compiled in the library: inline, each file that includes this
// header would instantiate every width's reader whether it reads them or not.
FAMILY_EXPORT Get<std::uint8_t> getWord8();
FAMILY_EXPORT Get<std::int8_t> getInt8();
FAMILY_EXPORT Get<std::uint16_t> getWord16be();
FAMILY_EXPORT Get<std::uint16_t> getWord16le();
FAMILY_EXPORT Get<std::uint16_t> getWord16host();
FAMILY_EXPORT Get<std::int16_t> getInt16be();
FAMILY_EXPORT Get<std::int16_t> getInt16le();
FAMILY_EXPORT Get<std::int16_t> getInt16host();
FAMILY_EXPORT Get<std::uint32_t> getWord32be();
FAMILY_EXPORT Get<std::uint32_t> getWord32le();
FAMILY_EXPORT Get<std::uint32_t> getWord32host();
FAMILY_EXPORT Get<std::int32_t> getInt32be();
FAMILY_EXPORT Get<std::int32_t> getInt32le();
FAMILY_EXPORT Get<std::int32_t> getInt32host();
FAMILY_EXPORT Get<std::uint64_t> getWord64be();
FAMILY_EXPORT Get<std::uint64_t> getWord64le();
FAMILY_EXPORT Get<std::uint64_t> getWord64host();
FAMILY_EXPORT Get<std::int64_t> getInt64be();
FAMILY_EXPORT Get<std::int64_t> getInt64le();
FAMILY_EXPORT Get<std::int64_t> getInt64host();
FAMILY_EXPORT Get<std::uint64_t> getWordhost();
FAMILY_EXPORT Get<std::int64_t> getInthost();
FAMILY_EXPORT Get<float> getFloatbe();
FAMILY_EXPORT Get<float> getFloatle();
FAMILY_EXPORT Get<float> getFloathost();
FAMILY_EXPORT Get<double> getDoublebe();
FAMILY_EXPORT Get<double> getDoublele();
FAMILY_EXPORT Get<double> getDoublehost();

// n <= 0: the empty string, nothing asked for.
FAMILY_EXPORT Get<ByteString> getByteString(std::int64_t n);
inline Get<ByteString> getBytes(std::int64_t n) { return getByteString(n); }
FAMILY_EXPORT Get<Unit> skip(std::int64_t n);
FAMILY_EXPORT Get<LazyByteString> getLazyByteString(std::int64_t n);
FAMILY_EXPORT Get<LazyByteString> getLazyByteStringNul();
FAMILY_EXPORT Get<LazyByteString> getRemainingLazyByteString();

// readN with a function of the address of the first of the n bytes.
template <class F>
auto readNWith(std::int64_t n, F f) {
  return readN(n, [f](const ByteString& s) { return f(s.data()); });
}

// Consume steps for withInputChunks.
FAMILY_EXPORT internal::ConsumeAnswer<std::int64_t> consumeBytes(std::int64_t wanted, const ByteString& c);
FAMILY_EXPORT internal::ConsumeAnswer<Unit> consumeUntilNul(Unit, const ByteString& c);
FAMILY_EXPORT internal::ConsumeAnswer<Unit> consumeAll(Unit, const ByteString& c);

}  // namespace binary
