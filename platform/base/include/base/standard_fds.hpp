#pragma once
// Descriptors a library makes for its own use, and reaching what the program holds on a standard
// number (base/standard_fds.h says why). A file read for the library's own use, whose descriptor
// is never 0, 1 or 2, not even for a moment while one of them is closed:
//
// Example:
//   #include <fcntl.h>
//   const char* path = "/etc/hostname";
//   const int fd = base::ownFd([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
#include <utility>

#include "base/export.hpp"
#include "base/standard_fds.h"

namespace base {

/// A reservation for as long as it lives.
class StandardFdsReserved {
 public:
  StandardFdsReserved() { base_reserve_standard_fds(); }
  ~StandardFdsReserved() { base_release_standard_fds(); }
  StandardFdsReserved(const StandardFdsReserved&) = delete;
  StandardFdsReserved& operator=(const StandardFdsReserved&) = delete;
};

/// make() in a reservation, and the descriptor it returns (or -1, with errno) kept above 2.
template <class F>
int ownFd(F&& make) {
  StandardFdsReserved reserved;
  return base_above_standard_fd(std::forward<F>(make)());
}

/// pipe2(2) for a library's own use: 0, or -1 with errno.
inline int ownPipe(int fds[2], int flags) { return base_own_pipe2(fds, flags); }

/// A close-on-exec copy above 2 of what the program holds on number `fd` now, taken in a turn of
/// its own, so never a library's descriptor; -1 with errno (EBADF: the number is closed).
FAMILY_EXPORT int copyStandardFd(int fd) noexcept;
/// close(2) of what the program holds on number `fd`, in a turn of its own (never a library's).
FAMILY_EXPORT int closeStandardFd(int fd) noexcept;

}  // namespace base
