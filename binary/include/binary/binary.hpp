#pragma once
// The binary serialization library: encode and decode values and files in one call.
//
// Example:
//   base::LazyByteString bytes = binary::encode(std::vector<std::int64_t>{1, 2, 3});
//   auto xs = binary::decode<std::vector<std::int64_t>>(bytes);
//   binary::encodeFile("out.bin", xs);
//   auto ys = binary::decodeFile<std::vector<std::int64_t>>("out.bin");
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "base/export.hpp"
#include "base/prelude.hpp"
#include "binary/builder.hpp"
#include "binary/float_cast.hpp"
#include "binary/generic.hpp"
#include "binary/get.hpp"
#include "binary/instances/more.hpp"
#include "binary/instances/standard.hpp"
#include "binary/instances/string.hpp"
#include "binary/put.hpp"

namespace binary {

template <class T>
LazyByteString encode(const T& x) {
  return runPut(Binary<T>::put(x));
}

namespace detail {
// A value whose bytes all lie in the first chunk is read there by the instance's direct reader,
// which reads them as its decoder would; anything else (a value across chunks, a fault) goes the
// decoder's way, from the start. Gives the bytes read, or false.
template <class T>
bool decodeFirstChunk(const LazyByteString& input, T& out, std::size_t& used) {
  if constexpr (HasReadDirect<T> && std::default_initializable<T>) {
    const auto& cs = input.toChunks();
    const std::uint8_t* const b = cs.isNil() ? nullptr : cs.head().data();
    const std::uint8_t* p = b;
    if (!Binary<T>::readDirect(p, cs.isNil() ? b : b + cs.head().size(), out)) return false;
    used = static_cast<std::size_t>(p - b);
    return true;
  } else {
    (void)input, (void)out, (void)used;
    return false;
  }
}
}  // namespace detail

template <class T>
T decode(const LazyByteString& input) {
  if constexpr (HasReadDirect<T> && std::default_initializable<T>) {
    T x;
    std::size_t used = 0;
    if (detail::decodeFirstChunk(input, x, used)) return x;
  }
  return runGet(Binary<T>::get(), input);
}

template <class T>
RunResult<T> decodeOrFail(const LazyByteString& input) {
  if constexpr (HasReadDirect<T> && std::default_initializable<T>) {
    T x;
    std::size_t used = 0;
    if (detail::decodeFirstChunk(input, x, used)) {
      const auto& cs = input.toChunks();
      LazyByteString rest = cs.isNil() ? LazyByteString() : LazyByteString::unsafeFromChunks(cs.tail());
      return base::Right(std::tuple<LazyByteString, std::int64_t, T>{
          cs.isNil() ? rest : lazyCons(cs.head().drop(used), rest), static_cast<std::int64_t>(used), std::move(x)});
    }
  }
  return runGetOrFail(Binary<T>::get(), input);
}

namespace detail {
// Writes the chunks to a new or truncated file; IOError on any failure.
FAMILY_EXPORT void writeFileChunks(const std::string& path, const LazyByteString& bytes);
// A file opened for reading in binary mode, read one chunk at a time.
class FAMILY_EXPORT ChunkReader {
 public:
  explicit ChunkReader(const std::string& path);
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;
  // The next chunk; empty at the end of the file.
  ByteString next();
  // The chunks to the end of the file, for a decoder's run.
  ChunkSource source();

 private:
  std::string path_;
  int fd_;
};
}  // namespace detail

template <class T>
void encodeFile(const std::string& path, const T& x) {
  detail::writeFileChunks(path, encode(x));
}

// The value, or the failure's offset and message.
template <class T>
base::Either<std::pair<std::int64_t, std::string>, T> decodeFileOrFail(const std::string& path) {
  detail::ChunkReader reader(path);
  const Get<T> g = Binary<T>::get();
  Decoder<T> d = detail::typed<T>(detail::oneShotRun(detail::starter(g), reader.source()));
  if (auto* x = std::get_if<Done<T>>(&d.v)) return base::Right(std::move(x->value));
  const Fail& f = std::get<Fail>(d.v);
  return base::Left(std::pair<std::int64_t, std::string>{f.offset, f.message});
}

// Raises the failure's message alone.
template <class T>
T decodeFile(const std::string& path) {
  auto r = decodeFileOrFail<T>(path);
  if (r.isLeft()) base::error(r.left().second);
  return std::move(r).right();
}

}  // namespace binary

#include "binary/detail/common_instances.hpp"
