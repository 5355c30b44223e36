/*
 * Writes a lazy byte string to a file and reads a file back in chunks. Writing pulls one chunk at
 * a time, so encoding runs between writes, and if it raises, the file has already been truncated
 * and may be partly written. Reading goes through ChunkReader, which keeps its descriptor open for
 * its lifetime and can serve as a ChunkSource.
 */
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "base/standard_fds.hpp"
#include "binary/binary.hpp"

namespace binary::detail {

namespace {
constexpr std::size_t kChunk = 32 * 1024 - 64;

int openOrRaise(const std::string& path, int flags, const char* op) {
  for (;;) {
    const int fd = base::ownFd([&] { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); });
    if (fd >= 0) return fd;
    if (errno != EINTR) base::throwErrno(op, path);
  }
}
}  // namespace

void writeFileChunks(const std::string& path, const LazyByteString& bytes) {
  const int fd = openOrRaise(path, O_WRONLY | O_CREAT | O_TRUNC, "openBinaryFile");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  LazyByteString rest = bytes;
  for (;;) {
    auto u = lazyUncons(rest);  // encoding runs here, chunk by chunk
    if (!u) break;
    const ByteString& c = u->first;
    std::size_t off = 0;
    while (off < c.size()) {
      const ssize_t n = ::write(fd, c.data() + off, c.size() - off);
      if (n < 0) {
        if (errno == EINTR) continue;
        base::throwErrno("hPutBuf", path);
      }
      // write may take fewer bytes than asked, so the loop goes on from off until the chunk is
      // out.
      off += static_cast<std::size_t>(n);
    }
    rest = std::move(u->second);
  }
}

ChunkReader::ChunkReader(const std::string& path) : path_(path), fd_(openOrRaise(path, O_RDONLY, "openBinaryFile")) {}

ChunkReader::~ChunkReader() { ::close(fd_); }

ByteString ChunkReader::next() {
  return ByteString::createUpTo(kChunk, [this](std::uint8_t* out) -> std::size_t {
    for (;;) {
      const ssize_t n = ::read(fd_, out, kChunk);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) base::throwErrno("hGetSome", path_);
    }
  });
}

namespace {
std::optional<ByteString> nextOfFile(void* reader) {
  ByteString c = static_cast<ChunkReader*>(reader)->next();
  // read gives 0 bytes at the end of the file, so an empty chunk is reported as no chunk.
  if (c.null()) return std::nullopt;
  return c;
}
}  // namespace

// The source holds a plain pointer to this reader, so the reader must outlive it.
ChunkSource ChunkReader::source() { return ChunkSource{&nextOfFile, this}; }

}  // namespace binary::detail
