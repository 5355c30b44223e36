/* The child's side of the spawner.
 *
 * This code may run in a clone that shares the parent's memory, while the parent's other threads
 * go on: libc's state (errno, its locks, the lazily bound symbols) is then the parent's, and so
 * is the sanitizers' bookkeeping. So it calls no function outside this file, not even libc's
 * system-call wrappers: it makes the system calls itself, reads the plan the parent prepared,
 * writes only its own stack, the plan's shell slot and the error pipe. The build compiles this
 * file without sanitizer instrumentation or stack protector, for the same reason. */
#define _GNU_SOURCE
#include "spawn_child.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>

#if !defined(__x86_64__)
#error "the spawner's child makes x86-64 system calls"
#endif

/* The failed-step texts of the child's side; the parent reads them at the address the child
 * sends, which is the same text in both. */
static const char step_setgid[] = "setgid";
static const char step_getpwuid[] = "getpwuid";
static const char step_initgroups[] = "initgroups";
static const char step_setuid[] = "setuid";
static const char step_chdir[] = "chdir";
static const char step_close[] = "close";
static const char step_dup2[] = "dup2";
static const char step_dup2_child[] = "dup2(child_end)";
static const char step_close_child[] = "close(child_end)";
static const char step_close_parent[] = "close(parent_end)";
static const char step_invalid[] = "setup_std_handle_fork(invalid behavior)";

/* A system call: its result, or minus the error number. */
static long sys4(long n, long a, long b, long c, long d) {
  long r;
  register long r10 __asm__("r10") = d;
  __asm__ volatile("syscall" : "=a"(r) : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10) : "rcx", "r11", "memory");
  return r;
}
static long sys3(long n, long a, long b, long c) { return sys4(n, a, b, c, 0); }

/* The kernel's form of a signal action. */
struct kernel_sigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)(void);
  uint64_t mask;
};

static void set_default(int sig) {
  struct kernel_sigaction dfl;
  dfl.handler = SIG_DFL;
  dfl.flags = 0;
  dfl.restorer = 0;
  dfl.mask = 0;
  sys4(SYS_rt_sigaction, sig, (long)&dfl, 0, sizeof dfl.mask);
}

/* The failure report: the step's address, then the error number; then the child ends at once,
 * with no exit handler run. */
__attribute__((noreturn)) static void report_child_failure(int pipe_fd, const char* step, int32_t err) {
  sys3(SYS_write, pipe_fd, (long)&step, sizeof step);
  sys3(SYS_write, pipe_fd, (long)&err, sizeof err);
  for (;;) sys3(SYS_exit_group, 127, 0, 0);
}

static void check(long r, int pipe_fd, const char* step) {
  if (r < 0) report_child_failure(pipe_fd, step, (int32_t)-r);
}

static void setup_std_handle_fork(int fd, const std_handle* h, int pipe_fd) {
  switch (h->behavior) {
    case STD_HANDLE_CLOSE: {
      const long r = sys3(SYS_close, fd, 0, 0);
      if (r < 0 && r != -EBADF) report_child_failure(pipe_fd, step_close, (int32_t)-r);
      return;
    }
    case STD_HANDLE_USE_FD:
      if (h->parent_end != fd) check(sys3(SYS_dup2, h->parent_end, fd, 0), pipe_fd, step_dup2);
      return;
    case STD_HANDLE_USE_PIPE:
      if (h->child_end != fd) {
        check(sys3(SYS_dup2, h->child_end, fd, 0), pipe_fd, step_dup2_child);
        check(sys3(SYS_close, h->child_end, 0, 0), pipe_fd, step_close_child);
      } else {
        /* The pipe was made close-on-exec; the end that is already in place must survive exec. */
        sys3(SYS_fcntl, fd, F_SETFD, 0);
      }
      check(sys3(SYS_close, h->parent_end, 0, 0), pipe_fd, step_close_parent);
      return;
    default:
      report_child_failure(pipe_fd, step_invalid, EINVAL);
  }
}

static void close_from(unsigned lo, unsigned hi, int max_fd) {
  if (lo > hi) return;
  if (sys3(SYS_close_range, lo, hi, 0) == 0) return;
  for (unsigned fd = lo; fd <= hi && fd < (unsigned)max_fd; ++fd) sys3(SYS_close, fd, 0, 0);
}

/* execvp's search, over the candidates the parent listed: a path that does not lead to a program
 * is passed over, one refused for permission is remembered, one that is no binary runs through
 * the shell. */
__attribute__((noreturn)) static void exec_program(const struct child_plan* p) {
  int err = p->exec_errno != 0 ? p->exec_errno : ENOENT, refused = 0;
  const char* path = p->candidates;
  for (size_t i = 0; i < p->ncandidates; ++i) {
    long r = sys3(SYS_execve, (long)path, (long)p->argv, (long)p->envp);
    if (r == -ENOEXEC) {
      p->script_argv[1] = (char*)path;
      r = sys3(SYS_execve, (long)p->script_argv[0], (long)p->script_argv, (long)p->envp);
    }
    err = (int)-r;
    switch (err) {
      case EACCES:
        refused = 1;
        break;
      case ENOENT:
      case ESTALE:
      case ENOTDIR:
      case ENODEV:
      case ETIMEDOUT:
        break;
      default:
        report_child_failure(p->err_write, p->exec_step, err);
    }
    while (*path) ++path;
    ++path;
  }
  report_child_failure(p->err_write, p->exec_step, refused ? EACCES : err);
}

void spawn_child_run(struct child_plan* p) {
  const int wfd = p->err_write;
  sys3(SYS_close, p->err_read, 0, 0);
  sys3(SYS_fcntl, wfd, F_SETFD, FD_CLOEXEC);
  /* Every signal is blocked (the parent blocked them before the start): each one with a handler
   * goes back to its default before any is let in, so no handler of the parent runs here. */
  for (int sig = 1; sig <= 64; ++sig) {
    struct kernel_sigaction sa;
    if (sys4(SYS_rt_sigaction, sig, 0, (long)&sa, sizeof sa.mask) < 0) continue;
    if (sa.handler != SIG_DFL && sa.handler != SIG_IGN) set_default(sig);
  }
  if (p->flags & SPAWN_NEW_SESSION) sys3(SYS_setsid, 0, 0, 0);
  if (p->flags & SPAWN_NEW_GROUP) sys3(SYS_setpgid, 0, 0, 0);
  if (p->gid_ptr) check(sys3(SYS_setgid, *p->gid_ptr, 0, 0), wfd, step_setgid);
  if (p->uid_ptr) {
    if (p->lookup_errno) report_child_failure(wfd, step_getpwuid, p->lookup_errno);
    if (p->groups_errno) report_child_failure(wfd, step_initgroups, p->groups_errno);
    check(sys3(SYS_setgroups, (long)p->ngroups, (long)p->groups, 0), wfd, step_initgroups);
    check(sys3(SYS_setuid, *p->uid_ptr, 0, 0), wfd, step_setuid);
  }
  sys4(SYS_rt_sigprocmask, SIG_SETMASK, (long)&p->old_mask, 0, sizeof p->old_mask);
  if (p->cwd) check(sys3(SYS_chdir, (long)p->cwd, 0, 0), wfd, step_chdir);
  for (int fd = 0; fd < 3; ++fd) setup_std_handle_fork(fd, p->std_handles[fd], wfd);
  if (p->flags & SPAWN_CLOSE_FDS) {
    close_from(3, (unsigned)wfd - 1, p->max_fd);
    close_from((unsigned)wfd + 1, ~0U, p->max_fd);
  }
  if (p->flags & SPAWN_RESET_INT_QUIT) {
    set_default(SIGINT);
    set_default(SIGQUIT);
  }
  exec_program(p);
}

int spawn_child_entry(void* plan) { spawn_child_run((struct child_plan*)plan); }
