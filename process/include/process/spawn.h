/* The C spawner and wait primitives: fork-and-exec with a private error pipe, and waiting on,
 * polling and signalling a child by process id. Callable from C and C++ under these names. */
#ifndef PROCESS_SPAWN_H
#define PROCESS_SPAWN_H

#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of the flag word of runInteractiveProcess. */
#define SPAWN_CLOSE_FDS 0x1
#define SPAWN_NEW_GROUP 0x2
#define SPAWN_NEW_SESSION 0x8
#define SPAWN_RESET_INT_QUIT 0x20

/* Behaviours of one standard stream in the child. */
#define STD_HANDLE_CLOSE 0
#define STD_HANDLE_USE_FD 1
#define STD_HANDLE_USE_PIPE 2

/// How the child sets up one standard stream.
typedef struct std_handle {
  int32_t behavior;
  int32_t parent_end; /* the descriptor to use (behaviour 1) or the parent's pipe end (2) */
  int32_t child_end;  /* the child's pipe end (behaviour 2) */
} std_handle;

/// Starts argv[0] with argv; a descriptor code is -2 (closed), -1 (new pipe, the parent's end
/// stored in the slot) or a descriptor to use. The process id, or -1 with errno and *failed_step
/// naming the failed step (a static text). A child that failed before its program is reaped.
int32_t runInteractiveProcess(char* const argv[], const char* cwd, char* const envp[], int32_t in_code,
                              int32_t out_code, int32_t err_code, int32_t* in_slot, int32_t* out_slot,
                              int32_t* err_slot, const uint32_t* gid_ptr, const uint32_t* uid_ptr, int32_t flags,
                              const char** failed_step);
/// Starts the child with the three streams described; as runInteractiveProcess. A child that
/// keeps the caller's user and group shares its memory until its program starts (vfork-style, the
/// calling thread suspended meanwhile); one that switches them is forked.
int32_t do_spawn_fork(char* const argv[], const char* cwd, char* const envp[], const std_handle* stdin_handle,
                      const std_handle* stdout_handle, const std_handle* stderr_handle, const uint32_t* gid_ptr,
                      const uint32_t* uid_ptr, int32_t flags, const char** failed_step);
/// Always -2: no posix_spawn road; do_spawn_fork serves every call.
int32_t do_spawn_posix(char* const argv[], const char* cwd, char* const envp[], const std_handle* stdin_handle,
                       const std_handle* stdout_handle, const std_handle* stderr_handle, const uint32_t* gid_ptr,
                       const uint32_t* uid_ptr, int32_t flags, const char** failed_step);
/// fd when above 2, otherwise a close-on-exec copy at 3 or above (fd closed); -1 on failure.
int unshadow_pipe_fd(int fd, const char** failed_step);
/// The number of descriptors a child considers (the open-files limit, or 256 without one).
int get_max_fd(void);

/// Waits for the child; 0 with its code (exit status, or minus the signal) or -1 with errno.
int waitForProcess(pid_t pid, int32_t* code_out);
/// Asks without waiting: 0 still running, 1 ended (code stored; a child that is not ours counts
/// as ended with 0), -1 with errno.
int getProcessExitCode(pid_t pid, int32_t* code_out);
/// Sends SIGTERM: 1 when sent, 0 when not.
int terminateProcess(pid_t pid);

#ifdef __cplusplus
}
#endif

#endif
