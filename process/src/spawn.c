/* Fork-and-exec with a private error pipe.
 *
 * Everything that needs libc proper (the password entry, the supplementary groups, the search
 * along the path) is done in the parent before the child exists; the child (spawn_child.c) only
 * applies it with system calls. A child that keeps the parent's identity is started vfork-style:
 * a clone that shares the parent's memory and runs on a small stack inside the caller's frame,
 * the calling thread suspended until the program starts or the child ends, so a large parent
 * costs no page-table copy. A child that switches user or group is forked, so that no process of
 * another identity ever shares the parent's memory. */
#define _GNU_SOURCE
#include "process/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/standard_fds.h"
#include "spawn_child.h"

extern char** environ;
/* libc's clone under its other name: ThreadSanitizer takes calls of clone for forks and rebuilds
 * its state in the child, which in a child sharing our memory is the parent's state. */
extern int __clone(int (*fn)(void*), void* stack, int flags, void* arg, ...);

/* Failed-step texts of the parent's side, in static storage like the child's. */
static const char step_pipe[] = "pipe";
static const char step_dupfd[] = "fcntl(F_DUP_FD)";
static const char step_fork[] = "fork";
static const char step_read[] = "read pipe";
static const char step_read_len[] = "read pipe bad length";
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

/* Looks up the user to become and the groups to take; failures are left for the child to report
 * under its steps. The group list is the caller's to free. */
static void lookup_user(uid_t uid, gid_t gid, struct child_plan* p) {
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
    p->lookup_errno = rc != 0 ? rc : ENOENT;
    free(buf);
    return;
  }
  int n = 32;
  for (;;) {
    gid_t* g = malloc(sizeof(gid_t) * (size_t)n);
    if (!g) {
      p->groups_errno = ENOMEM;
      break;
    }
    int want = n;
    if (getgrouplist(pw.pw_name, gid, g, &want) >= 0) {
      p->groups = g;
      p->ngroups = (size_t)want;
      break;
    }
    free(g);
    if (want <= n || want > 65536) {
      p->groups_errno = EINVAL;
      break;
    }
    n = want;
  }
  free(buf);
}

/* execvp's search along the path, done ahead: the candidate paths in the order execvp tries them
 * (just the name when it holds a slash; an empty entry of the path is the working directory) and
 * the shell's argument vector for a candidate that is no binary. Returns the one block to free. */
static void* prepare_exec(struct child_plan* p, char* const argv[]) {
  const char* file = argv[0];
  size_t argc = 0;
  while (argv[argc]) ++argc;
  if (!file || !*file) {
    p->exec_errno = ENOENT;
    return NULL;
  }
  const size_t flen = strlen(file);
  const char* path = NULL;
  size_t entries = 1, bytes = flen + 1;
  if (!strchr(file, '/')) {
    if (flen >= NAME_MAX) {
      p->exec_errno = ENAMETOOLONG;
      return NULL;
    }
    path = getenv("PATH");
    if (!path) path = "/bin:/usr/bin";
    for (const char* c = path; *c; ++c) entries += *c == ':';
    bytes = strlen(path) + entries * (flen + 2);
  }
  char** script = malloc((argc + 2) * sizeof(char*) + bytes);
  if (!script) {
    p->exec_errno = ENOMEM;
    return NULL;
  }
  script[0] = (char*)"/bin/sh";
  script[1] = NULL;
  for (size_t i = 1; i <= argc; ++i) script[i + 1] = argv[i];
  char* out = (char*)(script + argc + 2);
  p->candidates = out;
  p->ncandidates = entries;
  p->script_argv = script;
  if (!path) {
    memcpy(out, file, flen + 1);
    return script;
  }
  for (const char* c = path;; ++c) {
    const char* end = strchrnul(c, ':');
    memcpy(out, c, (size_t)(end - c));
    out += end - c;
    if (end != c) *out++ = '/';
    memcpy(out, file, flen + 1);
    out += flen + 1;
    if (!*end) break;
    c = end;
  }
  return script;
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

/* The clone's stack: the child's few frames, and never a signal frame (every signal with a
 * handler is back to its default before any is let in). */
#define CHILD_STACK_SIZE 8192

int32_t do_spawn_fork(char* const argv[], const char* cwd, char* const envp[], const std_handle* stdin_handle,
                      const std_handle* stdout_handle, const std_handle* stderr_handle, const uint32_t* gid_ptr,
                      const uint32_t* uid_ptr, int32_t flags, const char** failed_step) {
  int errpipe[2];
  if (base_own_pipe2(errpipe, O_CLOEXEC) < 0) {
    *failed_step = step_pipe;
    return -1;
  }

  struct child_plan plan;
  memset(&plan, 0, sizeof plan);
  plan.argv = argv;
  plan.envp = envp ? envp : environ;
  plan.cwd = cwd;
  plan.std_handles[0] = stdin_handle;
  plan.std_handles[1] = stdout_handle;
  plan.std_handles[2] = stderr_handle;
  plan.gid_ptr = gid_ptr;
  plan.uid_ptr = uid_ptr;
  plan.flags = flags;
  plan.err_read = errpipe[0];
  plan.err_write = errpipe[1];
  plan.max_fd = get_max_fd();
  plan.exec_step = envp ? step_execvpe : step_execvp;
  void* exec_block = prepare_exec(&plan, argv);
  if (uid_ptr) {
    base_reserve_standard_fds(); /* the user database is files */
    lookup_user((uid_t)*uid_ptr, gid_ptr ? (gid_t)*gid_ptr : getgid(), &plan);
    base_release_standard_fds();
  }

  /* Every signal stays blocked from the start until the child has put each handled signal back
   * to its default: no handler of the parent may run in the child. */
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  memcpy(&plan.old_mask, &old, sizeof plan.old_mask);

  pid_t pid;
  if (gid_ptr || uid_ptr) {
    pid = fork();
    if (pid == 0) spawn_child_run(&plan);
  } else {
    _Alignas(16) char stack[CHILD_STACK_SIZE];
    pid = __clone(spawn_child_entry, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
  }
  const int start_errno = errno;
  free(exec_block);
  free((void*)plan.groups);
  if (pid < 0) {
    pthread_sigmask(SIG_SETMASK, &old, NULL);
    close(errpipe[0]);
    close(errpipe[1]);
    *failed_step = step_fork;
    errno = start_errno;
    return -1;
  }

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
      if (base_own_pipe2(p, O_CLOEXEC) < 0) {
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
