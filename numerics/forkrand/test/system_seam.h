#pragma once
#ifdef __cplusplus
extern "C" {
#endif

enum { SEAM_PASS_THROUGH = 0, SEAM_NO_DEVICE = 1, SEAM_SHORT_READ = 2 };
enum { SEAM_SECONDS = 1700000000, SEAM_MICROSECONDS = 654321, SEAM_CLOCK = 4242, SEAM_PID = 0x7abc };

/* Which failure the replaced C library functions simulate. */
extern int seam_mode;
/* How often "/dev/urandom" was opened. */
extern int seam_urandom_opens;

#ifdef __cplusplus
}
#endif
