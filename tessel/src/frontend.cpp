/*
 * Reads a whole file into memory, as raw bytes or as text decoded from UTF-8. The text reader
 * builds on the byte reader, and both report failure through base::throwErrno with the path.
 */
#include "tessel/frontend.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/standard_fds.hpp"

namespace tessel::detail {

namespace {
// Closes the descriptor on every way out, throws included; a negative fd means the open failed.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

base::ByteString readFileBytes(const std::string& path) {
  Fd f{base::ownFd([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); })};
  if (f.fd < 0) base::throwErrno("openBinaryFile", path);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) base::throwErrno("hGetContents", path);
  // A directory opens read-only without error, and the successful fstat sets no errno, so EISDIR
  // is passed explicitly.
  if (S_ISDIR(st.st_mode)) base::throwErrno("openBinaryFile", path, EISDIR);
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      base::throwErrno("hGetContents", path);
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return base::ByteString::adopt(std::move(data));
}

base::Text readFileText(const std::string& path) {
  const base::ByteString bytes = readFileBytes(path);
  auto t = base::Text::decodeUtf8(bytes);
  // A failed decode is no system call, hence the explicit EILSEQ.
  if (!t) base::throwErrno("hGetContents", path, EILSEQ);
  return *t;
}

}  // namespace tessel::detail
