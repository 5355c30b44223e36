/* What a spawned child does between its start and its program, prepared whole by the parent.
 * Private to the spawner. */
#ifndef PROCESS_SPAWN_CHILD_H
#define PROCESS_SPAWN_CHILD_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "process/spawn.h"

/* Everything the child needs, looked up, converted and allocated before it exists: the child
 * itself only reads this record and makes system calls. */
struct child_plan {
  char* const* argv;
  char* const* envp; /* the environment the program gets: the caller's, or the parent's own */
  const char* cwd;
  const std_handle* std_handles[3];
  const uint32_t* gid_ptr;
  const uint32_t* uid_ptr;
  int32_t flags;
  int err_read;        /* the error pipe's read end, which the child closes */
  int err_write;       /* the error pipe's write end, the child's only way to report */
  int max_fd;          /* how far to close one by one where close_range is refused */
  uint64_t old_mask;   /* the signal mask to restore before the program starts */
  int lookup_errno;    /* the password entry could not be had */
  int groups_errno;    /* the group list could not be had */
  const gid_t* groups; /* the supplementary groups of the user to become */
  size_t ngroups;
  /* The program's search along the path, done in the parent: the paths to try in order (each
   * ends in a zero byte), the arguments that run one of them through the shell when it is no
   * binary (slot 1 is the path, filled by the child), and the error to report at once instead
   * (a name that is empty or too long). */
  const char* candidates;
  size_t ncandidates;
  char** script_argv;
  int exec_errno;
  const char* exec_step; /* "execvp", or "execvpe" with a given environment */
};

/* Runs the child's steps; ends in the program or in the failure report. */
__attribute__((visibility("hidden"), noreturn)) void spawn_child_run(struct child_plan* plan);
/* The same, as the entry of a clone. */
__attribute__((visibility("hidden"))) int spawn_child_entry(void* plan);

#endif
