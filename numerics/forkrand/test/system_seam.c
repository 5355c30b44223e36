/* Link-time seam: these definitions in the test executable take the place of the C
 * library's for every caller, including libforkrand. They pass through to the real
 * functions unless a test selects a failure. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "system_seam.h"

int seam_mode = SEAM_PASS_THROUGH;
int seam_urandom_opens = 0;
static FILE* urandom_handle = NULL;

/* ISO C has no conversion from an object pointer to a function pointer; POSIX promises that the
 * bits dlsym gives are the function's. */
#define NEXT_DEFINITION(fn, name)          \
  do {                                     \
    void* found_ = dlsym(RTLD_NEXT, name); \
    memcpy(&(fn), &found_, sizeof found_); \
  } while (0)

FILE* fopen(const char* path, const char* mode) {
  FILE* (*real)(const char*, const char*);
  NEXT_DEFINITION(real, "fopen");
  if (path != NULL && strcmp(path, "/dev/urandom") == 0) {
    ++seam_urandom_opens;
    if (seam_mode == SEAM_NO_DEVICE) {
      errno = ENOENT;
      return NULL;
    }
    urandom_handle = real(path, mode);
    return urandom_handle;
  }
  return real(path, mode);
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  size_t (*real)(void*, size_t, size_t, FILE*);
  NEXT_DEFINITION(real, "fread");
  if (seam_mode == SEAM_SHORT_READ && stream != NULL && stream == urandom_handle)
    return real(buffer, 1, size > 1 ? size - 1 : 0, stream) == size ? 1 : 0;
  return real(buffer, size, count, stream);
}

int gettimeofday(struct timeval* restrict tv, void* restrict tz) {
  if (seam_mode == SEAM_NO_DEVICE) {
    tv->tv_sec = SEAM_SECONDS;
    tv->tv_usec = SEAM_MICROSECONDS;
    return 0;
  }
  int (*real)(struct timeval*, void*);
  NEXT_DEFINITION(real, "gettimeofday");
  return real(tv, tz);
}

clock_t clock(void) {
  if (seam_mode == SEAM_NO_DEVICE) return SEAM_CLOCK;
  clock_t (*real)(void);
  NEXT_DEFINITION(real, "clock");
  return real();
}

pid_t getpid(void) {
  if (seam_mode == SEAM_NO_DEVICE) return SEAM_PID;
  pid_t (*real)(void);
  NEXT_DEFINITION(real, "getpid");
  return real();
}
