/* Fork-and-exec with a private error pipe.
 *
 * Between fork and exec the child may only make system calls: another thread of the parent may
 * have held a libc lock (malloc's, stdio's, the password database's) at the moment of the fork.
 * Everything that needs libc proper (the password entry, the supplementary groups) is looked up
 * in the parent before the fork; the child only applies it. */
#define _GNU_SOURCE
#include "process/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

/* Failed-step texts live in static storage: the child sends their address through the pipe, and
 * the parent, of which the child is a copy, reads the same text at that address. */
static const char step_pipe[] = "pipe";
static const char step_dupfd[] = "fcntl(F_DUP_FD)";
static const char step_fork[] = "fork";
static const char step_read[] = "read pipe";
static const char step_read_len[] = "read pipe bad length";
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
static const char step_execvpe[] = "execvpe";
static const char step_execvp[] = "execvp";

static int cached_max_fd = 0;

int get_max_fd(void) {
  int m = __atomic_load_n(&cached_max_fd, __ATOMIC_RELAXED);
  if (m != 0) return m;
  long n = sysconf(_SC_OPEN_MAX);
  m = n == -1 ? 256 : (n > INT_MAX ? INT_MAX : (int)n);
  __atomic_store_n(&cached_max_fd, m, __ATOMIC_RELAXED);
  return m;
}

int unshadow_pipe_fd(int fd, const char** failed_step) {
  if (fd > 2) return fd;
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) {
    *failed_step = step_dupfd;
    return -1;
  }
  close(fd);
  return copy;
}

int32_t do_spawn_posix(char* const argv[], const char* cwd, char* const envp[], const std_handle* stdin_handle,
                       const std_handle* stdout_handle, const std_handle* stderr_handle, const uint32_t* gid_ptr,
                       const uint32_t* uid_ptr, int32_t flags, const char** failed_step) {
  (void)argv, (void)cwd, (void)envp, (void)stdin_handle, (void)stdout_handle, (void)stderr_handle;
  (void)gid_ptr, (void)uid_ptr, (void)flags, (void)failed_step;
  return -2;
}

/* What the parent found out about the user to switch to. */
struct user_switch {
  int lookup_errno; /* non-zero: the password entry could not be had */
  int groups_errno; /* non-zero: the group list could not be had */
  gid_t* groups;
  int ngroups;
};

static void lookup_user(uid_t uid, gid_t gid, struct user_switch* u) {
  memset(u, 0, sizeof *u);
  long sz = sysconf(_SC_GETPW_R_SIZE_MAX);
  size_t bufsize = sz > 0 ? (size_t)sz : 16384;
  char* buf = NULL;
  struct passwd pw, *found = NULL;
  int rc;
  for (;;) {
    char* nb = realloc(buf, bufsize);
    if (!nb) {
      rc = ENOMEM;
      break;
    }
    buf = nb;
    rc = getpwuid_r(uid, &pw, buf, bufsize, &found);
    if (rc != ERANGE || bufsize > (1u << 24)) break;
    bufsize *= 2;
  }
  if (rc != 0 || !found) {
    /* No entry is reported as "does not exist" rather than as an error number of 0. */
    u->lookup_errno = rc != 0 ? rc : ENOENT;
    free(buf);
    return;
  }
  int n = 32;
  for (;;) {
    gid_t* g = malloc(sizeof(gid_t) * (size_t)n);
    if (!g) {
      u->groups_errno = ENOMEM;
      break;
    }
    int want = n;
    if (getgrouplist(pw.pw_name, gid, g, &want) >= 0) {
      u->groups = g;
      u->ngroups = want;
      break;
    }
    free(g);
    if (want <= n || want > 65536) {
      u->groups_errno = EINVAL;
      break;
    }
    n = want;
  }
  free(buf);
}

/* The child's failure report: the step's address, then errno; then the child ends at once. */
__attribute__((noreturn)) static void report_child_failure(int pipe_fd, const char* step) {
  int32_t err = errno;
  ssize_t r1 = write(pipe_fd, &step, sizeof step);
  ssize_t r2 = write(pipe_fd, &err, sizeof err);
  (void)r1, (void)r2;
  _exit(127);
}

static void setup_std_handle_fork(int fd, const std_handle* h, int pipe_fd) {
  switch (h->behavior) {
    case STD_HANDLE_CLOSE:
      if (close(fd) < 0 && errno != EBADF) report_child_failure(pipe_fd, step_close);
      return;
    case STD_HANDLE_USE_FD:
      if (h->parent_end != fd && dup2(h->parent_end, fd) < 0) report_child_failure(pipe_fd, step_dup2);
      return;
    case STD_HANDLE_USE_PIPE:
      if (h->child_end != fd) {
        if (dup2(h->child_end, fd) < 0) report_child_failure(pipe_fd, step_dup2_child);
        if (close(h->child_end) < 0) report_child_failure(pipe_fd, step_close_child);
      } else {
        /* The pipe was made close-on-exec; the end that is already in place must survive exec. */
        fcntl(fd, F_SETFD, 0);
      }
      if (close(h->parent_end) < 0) report_child_failure(pipe_fd, step_close_parent);
      return;
    default:
      report_child_failure(pipe_fd, step_invalid);
  }
}

static void close_from(unsigned lo, unsigned hi) {
  if (lo > hi) return;
  if (syscall(SYS_close_range, lo, hi, 0) == 0) return;
  int max = get_max_fd();
  for (unsigned fd = lo; fd <= hi && fd < (unsigned)max; ++fd) close((int)fd);
}

static ssize_t read_full(int fd, void* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, (char*)buf + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += (size_t)r;
  }
  return (ssize_t)got;
}

int32_t do_spawn_fork(char* const argv[], const char* cwd, char* const envp[], const std_handle* stdin_handle,
                      const std_handle* stdout_handle, const std_handle* stderr_handle, const uint32_t* gid_ptr,
                      const uint32_t* uid_ptr, int32_t flags, const char** failed_step) {
  int errpipe[2];
  if (pipe2(errpipe, O_CLOEXEC) < 0) {
    *failed_step = step_pipe;
    return -1;
  }
  for (int i = 0; i < 2; ++i) {
    int moved = unshadow_pipe_fd(errpipe[i], failed_step);
    if (moved < 0) {
      int saved = errno;
      close(errpipe[0]);
      close(errpipe[1]);
      errno = saved;
      return -1;
    }
    errpipe[i] = moved;
  }

  struct user_switch user;
  memset(&user, 0, sizeof user);
  if (uid_ptr) lookup_user((uid_t)*uid_ptr, gid_ptr ? (gid_t)*gid_ptr : getgid(), &user);

  /* Every signal stays blocked from the fork until the child has put each handled signal back to
   * its default: no handler of the parent may run in the child. */
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);

  pid_t pid = fork();
  if (pid < 0) {
    int saved = errno;
    pthread_sigmask(SIG_SETMASK, &old, NULL);
    close(errpipe[0]);
    close(errpipe[1]);
    free(user.groups);
    *failed_step = step_fork;
    errno = saved;
    return -1;
  }

  if (pid == 0) {
    int wfd = errpipe[1];
    close(errpipe[0]);
    fcntl(wfd, F_SETFD, FD_CLOEXEC);
    for (int sig = 1; sig < NSIG; ++sig) {
      struct sigaction sa;
      if (sigaction(sig, NULL, &sa) < 0) continue;
      if (sa.sa_handler == SIG_DFL || sa.sa_handler == SIG_IGN) continue;
      sa.sa_handler = SIG_DFL;
      sa.sa_flags = 0;
      sigaction(sig, &sa, NULL);
    }
    if (flags & SPAWN_NEW_SESSION) setsid();
    if (flags & SPAWN_NEW_GROUP) setpgid(0, 0);
    if (gid_ptr && setgid((gid_t)*gid_ptr) < 0) report_child_failure(wfd, step_setgid);
    if (uid_ptr) {
      if (user.lookup_errno) {
        errno = user.lookup_errno;
        report_child_failure(wfd, step_getpwuid);
      }
      if (user.groups_errno) {
        errno = user.groups_errno;
        report_child_failure(wfd, step_initgroups);
      }
      if (setgroups((size_t)user.ngroups, user.groups) < 0) report_child_failure(wfd, step_initgroups);
      if (setuid((uid_t)*uid_ptr) < 0) report_child_failure(wfd, step_setuid);
    }
    pthread_sigmask(SIG_SETMASK, &old, NULL);
    if (cwd && chdir(cwd) < 0) report_child_failure(wfd, step_chdir);
    setup_std_handle_fork(0, stdin_handle, wfd);
    setup_std_handle_fork(1, stdout_handle, wfd);
    setup_std_handle_fork(2, stderr_handle, wfd);
    if (flags & SPAWN_CLOSE_FDS) {
      close_from(3, (unsigned)wfd - 1);
      close_from((unsigned)wfd + 1, ~0U);
    }
    if (flags & SPAWN_RESET_INT_QUIT) {
      struct sigaction dfl;
      memset(&dfl, 0, sizeof dfl);
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      sigaction(SIGINT, &dfl, NULL);
      sigaction(SIGQUIT, &dfl, NULL);
    }
    if (envp) {
      execvpe(argv[0], argv, envp);
      report_child_failure(wfd, step_execvpe);
    }
    execvp(argv[0], argv);
    report_child_failure(wfd, step_execvp);
  }

  free(user.groups);
  if (flags & SPAWN_NEW_GROUP) setpgid(pid, pid);
  close(errpipe[1]);
  int rfd = errpipe[0];
  int32_t result;
  const char* step = NULL;
  ssize_t n = read_full(rfd, &step, sizeof step);
  int saved_errno = errno;
  if (n == 0) {
    result = pid;
  } else if (n == (ssize_t)sizeof step) {
    int32_t child_errno = 0;
    ssize_t m = read_full(rfd, &child_errno, sizeof child_errno);
    if (m == (ssize_t)sizeof child_errno) {
      *failed_step = step;
      saved_errno = child_errno;
    } else {
      *failed_step = m < 0 ? step_read : step_read_len;
      saved_errno = m < 0 ? errno : EIO;
    }
    while (waitpid(pid, NULL, 0) < 0 && errno == EINTR) {
    }
    result = -1;
  } else {
    *failed_step = n < 0 ? step_read : step_read_len;
    if (n > 0) saved_errno = EIO;
    result = -1;
  }
  close(rfd);
  pthread_sigmask(SIG_SETMASK, &old, NULL);
  errno = saved_errno;
  return result;
}

int32_t runInteractiveProcess(char* const argv[], const char* cwd, char* const envp[], int32_t in_code,
                              int32_t out_code, int32_t err_code, int32_t* in_slot, int32_t* out_slot,
                              int32_t* err_slot, const uint32_t* gid_ptr, const uint32_t* uid_ptr, int32_t flags,
                              const char** failed_step) {
  *failed_step = NULL;
  const int32_t codes[3] = {in_code, out_code, err_code};
  int32_t* slots[3] = {in_slot, out_slot, err_slot};
  std_handle hs[3];
  for (int i = 0; i < 3; ++i) {
    if (codes[i] == -2) {
      hs[i] = (std_handle){STD_HANDLE_CLOSE, 0, 0};
    } else if (codes[i] == -1) {
      /* Made close-on-exec at once, so that no fork elsewhere in the process inherits it. */
      int p[2];
      if (pipe2(p, O_CLOEXEC) < 0) {
        int saved = errno;
        for (int j = 0; j < i; ++j)
          if (hs[j].behavior == STD_HANDLE_USE_PIPE) close(hs[j].parent_end), close(hs[j].child_end);
        *failed_step = step_pipe;
        errno = saved;
        return -1;
      }
      /* stdin: the child reads, the parent writes; stdout and stderr the other way round. */
      hs[i] = i == 0 ? (std_handle){STD_HANDLE_USE_PIPE, p[1], p[0]} : (std_handle){STD_HANDLE_USE_PIPE, p[0], p[1]};
    } else {
      hs[i] = (std_handle){STD_HANDLE_USE_FD, codes[i], 0};
    }
  }
  int32_t pid = do_spawn_posix(argv, cwd, envp, &hs[0], &hs[1], &hs[2], gid_ptr, uid_ptr, flags, failed_step);
  if (pid == -2) pid = do_spawn_fork(argv, cwd, envp, &hs[0], &hs[1], &hs[2], gid_ptr, uid_ptr, flags, failed_step);
  if (pid == -1) {
    int saved = errno;
    for (int i = 0; i < 3; ++i)
      if (hs[i].behavior == STD_HANDLE_USE_PIPE) close(hs[i].parent_end), close(hs[i].child_end);
    errno = saved;
    return -1;
  }
  for (int i = 0; i < 3; ++i) {
    if (hs[i].behavior != STD_HANDLE_USE_PIPE) continue;
    close(hs[i].child_end);
    *slots[i] = hs[i].parent_end;
  }
  return pid;
}
