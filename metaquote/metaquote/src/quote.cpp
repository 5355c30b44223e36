// Quasi-quoters over files: read, then register, then quote.
#include "metaquote/quote.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/exception.hpp"
#include "base/standard_fds.hpp"
#include "base/utf8.hpp"

namespace metaquote {
namespace {

using namespace base::syntax;

std::u32string readTextFile(const std::string& path) {
  // The whole file is gathered as raw bytes first and decoded only at the end, because a
  // multi-byte UTF-8 sequence may straddle two reads of the 64 KiB buffer.
  const int fd = base::ownFd([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) base::throwErrno("openFile", path);
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      // errno is saved here because close may overwrite it before the error is raised.
      const int err = errno;
      ::close(fd);
      base::throwErrno("hGetContents", path, err);
    }
    if (got == 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  auto text = base::decodeUtf8(bytes);
  if (!text)
    throw base::IOError(base::IOErrorType::InvalidArgument, "hGetContents", "invalid byte sequence", path, EILSEQ);
  return std::move(*text);
}

template <class T>
std::function<Q<T>(const std::u32string&)> fromFile(std::function<Q<T>(const std::u32string&)> quote) {
  return [quote = std::move(quote)](const std::u32string& file) {
    const std::string path = base::toUtf8(file);
    // The read runs inside runIO, so it happens when the computation is run; if it throws, the
    // continuation that registers the file and calls the quoter is never entered.
    return bindQ(runIO([path] { return readTextFile(path); }), [quote, path](const std::u32string& contents) {
      return bindQ(addDependentFile(path), [quote, contents](const base::Unit&) { return quote(contents); });
    });
  };
}

}  // namespace

QuasiQuoter quoteFile(QuasiQuoter q) {
  // Each slot is wrapped on its own with nothing cached between them, so using two slots on one
  // file reads and registers it twice.
  return QuasiQuoter{fromFile(std::move(q.quoteExp)), fromFile(std::move(q.quotePat)), fromFile(std::move(q.quoteType)),
                     fromFile(std::move(q.quoteDec))};
}

}  // namespace metaquote
