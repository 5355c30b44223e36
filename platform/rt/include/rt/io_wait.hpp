#pragma once
// Waiting for a file descriptor.
#include <poll.h>

#include "base/export.hpp"

namespace rt {

/// Waits until `fd` has one of the poll `events` (POLLIN, POLLOUT), or `timeoutMs` passed
/// (negative: no limit), and gives the events that arrived (0 on timeout; POLLHUP, POLLERR and
/// POLLNVAL count as arrived). An interruption point: an asynchronous exception thrown to the
/// waiting thread ends the wait. Raises IOError (operation "waitFd") when poll fails.
FAMILY_EXPORT short waitFd(int fd, short events, int timeoutMs = -1);
/// Waits until `fd` can be read.
inline void threadWaitRead(int fd) { waitFd(fd, POLLIN); }
/// Waits until `fd` can be written.
inline void threadWaitWrite(int fd) { waitFd(fd, POLLOUT); }

}  // namespace rt
