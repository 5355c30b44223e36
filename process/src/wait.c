/* Waiting on, polling and signalling a child by process id. */
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>

#include "process/spawn.h"

static int decode_status(int status, int32_t* code_out) {
  if (WIFEXITED(status)) {
    *code_out = WEXITSTATUS(status);
    return 1;
  }
  if (WIFSIGNALED(status)) {
    *code_out = -WTERMSIG(status);
    return 1;
  }
  return 0;
}

int waitForProcess(pid_t pid, int32_t* code_out) {
  int status;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return decode_status(status, code_out) ? 0 : -1;
}

int getProcessExitCode(pid_t pid, int32_t* code_out) {
  int status;
  *code_out = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == 0) return 0;
  if (r < 0) return errno == ECHILD ? 1 : -1;
  return decode_status(status, code_out) ? 1 : -1;
}

int terminateProcess(pid_t pid) { return kill(pid, SIGTERM) == 0 ? 1 : 0; }
