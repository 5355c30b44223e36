/*
 * Takes lazy byte strings apart into strict chunks and builds them from given or generated ones, a
 * generated string pulling its chunks on demand.
 */
#include "binary/lazy_chunks.hpp"

namespace binary {

std::optional<std::pair<ByteString, LazyByteString>> lazyUncons(const LazyByteString& s) {
  const auto& cs = s.toChunks();
  if (cs.isNil()) return std::nullopt;
  return std::pair<ByteString, LazyByteString>{cs.head(), LazyByteString::unsafeFromChunks(cs.tail())};
}

LazyByteString lazyCons(const ByteString& c, const LazyByteString& s) {
  // Skipping an empty chunk keeps this function from putting one in the list.
  if (c.null()) return s;
  return LazyByteString::unsafeFromChunks(base::LazyList<ByteString>::cons(c, s.toChunks()));
}

LazyByteString lazyFromChunks(std::vector<ByteString> chunks) { return LazyByteString::fromChunks(chunks); }

std::vector<ByteString> lazyChunks(const LazyByteString& s) { return s.toChunks().toVector(); }

namespace {
// The first chunk is pulled at once, while lazyGenerate runs; a later one waits until its tail is
// forced. The captured pointer keeps next alive until then.
base::LazyList<ByteString> generateFrom(std::shared_ptr<std::function<bool(ByteString&)>> next) {
  ByteString c;
  if (!(*next)(c)) return base::LazyList<ByteString>();
  return base::LazyList<ByteString>::cons(
      std::move(c), base::Lazy<base::LazyList<ByteString>>([next] { return generateFrom(next); }));
}
}  // namespace

LazyByteString lazyGenerate(std::shared_ptr<std::function<bool(ByteString&)>> next) {
  return LazyByteString::unsafeFromChunks(generateFrom(std::move(next)));
}

}  // namespace binary
