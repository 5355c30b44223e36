/* Keeping the standard descriptor numbers free of the descriptors a library makes for itself.
 *
 * With standard input closed, 0 is the lowest free number, so the next descriptor made anywhere
 * in the process lands there: a library's wake-up pipe, a file it reads, one that a dependency
 * opens on its behalf. For as long as it stays there, a read of standard input in another thread
 * reads the library's descriptor (and may wait on it for ever), a write of standard output may
 * land in its pipe, and a child started meanwhile with the streams it inherits gets it as a
 * stream. Moving it above 2 afterwards leaves that window open.
 *
 * So a library makes such descriptors in a reservation. It is a turn: reservations of different
 * threads take turns, and a fork waits for the one in progress, so no child starts inside one. At
 * its start every closed standard number gets a stand-in, a path-only descriptor on which reads
 * and writes fail with EBADF and poll reports POLLNVAL, exactly as on a closed one, and which no
 * exec passes on; what is made meanwhile takes a number above 2. Code that does not reserve can
 * still free a number during the turn (a file the program opened there, closed again), so a
 * descriptor that is kept goes through base_above_standard_fd before the turn ends. At the end the
 * stand-ins are closed, each only if it still is one. So outside a reservation no descriptor of a
 * library's stands on 0, 1 or 2, and what a reader finds there in a turn of its own is the
 * program's (base/standard_fds.hpp's copyStandardFd).
 *
 * The program's own close, dup2, dup3 and close_range on 0, 1 or 2 (libbase defines those
 * symbols, ahead of libc for a program linked to it) take the turn as well, without stand-ins:
 * they wait for a reservation in progress, so a file the program puts on a standard number is
 * never closed as a stand-in, and a number it frees is never filled by a library's descriptor
 * that its next dup2 there would destroy. Calls on other numbers go straight to libc. What libc
 * does inside (freopen, fclose of a standard stream, closefrom) and raw system calls do not come
 * here, and during a turn a thread that does not reserve still finds a stand-in on a closed number
 * with fstat, fcntl or dup.
 *
 * Only what a library makes for its own use goes through here, what the C library opens on its
 * behalf included (a thread it starts takes its first steps here: base/own_thread.hpp): a file the
 * program opens itself takes the lowest free number, as POSIX says. A thread that reserves while
 * it holds a reservation only counts it. The release leaves errno as the calls inside set it.
 * Callable from C and C++. */
#ifndef BASE_STANDARD_FDS_H
#define BASE_STANDARD_FDS_H

#include "base/export.hpp"

#ifdef __cplusplus
extern "C" {
#endif

FAMILY_EXPORT void base_reserve_standard_fds(void);
FAMILY_EXPORT void base_release_standard_fds(void);
/* In a reservation: fd when it is above 2 (or -1), else a copy above 2 with fd's close-on-exec
 * flag, with fd closed; -1 and errno when no copy can be made (fd closed all the same). */
FAMILY_EXPORT int base_above_standard_fd(int fd);
/* pipe2(2) for a library's own use: in a reservation, both ends above 2; 0, or -1 and errno. */
FAMILY_EXPORT int base_own_pipe2(int fds[2], int flags);

#ifdef __cplusplus
}
#endif

#endif
