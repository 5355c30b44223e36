/* The system seed: /dev/urandom, with fixed fallbacks. */
#define _DEFAULT_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "base/standard_fds.h"

uint64_t splitmix_init(void) {
  /* Read whole in a reservation (the device never makes a reader wait), so that the stream's
   * descriptor never stands on a closed standard number. */
  base_reserve_standard_fds();
  FILE* f = fopen("/dev/urandom", "r");
  if (f != NULL) {
    uint64_t buffer = 0;
    size_t n = fread(&buffer, sizeof buffer, 1, f);
    fclose(f);
    base_release_standard_fds();
    return n == 1 ? buffer : 0xfeed1000ULL;
  }
  base_release_standard_fds();
  struct timeval tv = {0, 0};
  gettimeofday(&tv, NULL);
  uint64_t c = (uint64_t)clock();
  uint64_t p = (uint64_t)(uint32_t)getpid();
  return (uint64_t)tv.tv_sec ^ (uint64_t)tv.tv_usec ^ (c << 16) ^ (p << 32);
}
