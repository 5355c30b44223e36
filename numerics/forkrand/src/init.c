/* The system seed: /dev/urandom, with fixed fallbacks. */
#define _DEFAULT_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

uint64_t splitmix_init(void) {
  FILE* f = fopen("/dev/urandom", "r");
  if (f != NULL) {
    uint64_t buffer = 0;
    size_t n = fread(&buffer, sizeof buffer, 1, f);
    fclose(f);
    return n == 1 ? buffer : 0xfeed1000ULL;
  }
  struct timeval tv = {0, 0};
  gettimeofday(&tv, NULL);
  uint64_t c = (uint64_t)clock();
  uint64_t p = (uint64_t)(uint32_t)getpid();
  return (uint64_t)tv.tv_sec ^ (uint64_t)tv.tv_usec ^ (c << 16) ^ (p << 32);
}
