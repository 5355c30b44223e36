#include "binary/get.hpp"

#include <string>

namespace binary {

namespace detail {
void raiseRunError(const char* who, std::int64_t offset, const std::string& message) {
  base::error(std::string(who) + " at position " + std::to_string(offset) + ": " + message);
}
}  // namespace detail

internal::ConsumeAnswer<std::int64_t> consumeBytes(std::int64_t wanted, const ByteString& c) {
  const auto l = static_cast<std::int64_t>(c.size());
  if (wanted <= 0) return base::Right(std::pair<ByteString, ByteString>{ByteString(), c});
  if (l >= wanted) {
    const auto w = static_cast<std::size_t>(wanted);
    return base::Right(std::pair<ByteString, ByteString>{c.take(w), c.drop(w)});
  }
  return base::Left(wanted - l);
}

internal::ConsumeAnswer<Unit> consumeUntilNul(Unit, const ByteString& c) {
  auto k = c.elemIndex(0);
  if (!k) return base::Left(Unit{});
  return base::Right(std::pair<ByteString, ByteString>{c.take(*k), c.drop(*k + 1)});
}

internal::ConsumeAnswer<Unit> consumeAll(Unit, const ByteString&) { return base::Left(Unit{}); }

Get<ByteString> getByteString(std::int64_t n) {
  if (n <= 0) return Get<ByteString>::pure(ByteString());
  return readN(n, [n](const ByteString& s) { return s.take(static_cast<std::size_t>(n)); });
}

namespace {
LazyByteString fromGathered(std::vector<ByteString> chunks) { return lazyFromChunks(std::move(chunks)); }
}  // namespace

Get<Unit> skip(std::int64_t n) {
  if (n <= 0) return Get<Unit>::pure(Unit{});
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

}  // namespace binary
