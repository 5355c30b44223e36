#pragma once
// The binary serialization library: encode and decode values and files in one call.
//
//   LazyByteString bytes = binary::encode(std::vector<std::int64_t>{1, 2, 3});
//   auto xs = binary::decode<std::vector<std::int64_t>>(bytes);
//   binary::encodeFile("out.bin", value);  auto v = binary::decodeFile<T>("out.bin");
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

template <class T>
T decode(const LazyByteString& input) {
  return runGet(Binary<T>::get(), input);
}

template <class T>
RunResult<T> decodeOrFail(const LazyByteString& input) {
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
  Decoder<T> d = detail::typed<T>(detail::oneShotRun(detail::starter(Binary<T>::get()), [&reader] {
    ByteString c = reader.next();
    return c.null() ? std::nullopt : std::optional<ByteString>(std::move(c));
  }));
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
