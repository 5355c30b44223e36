/* The child the tests start. Its arguments are commands, run in order:
 *   args A B ...   prints each remaining argument on a line of its own (consumes the rest)
 *   fds            prints the open descriptors, space-separated
 *   env            prints the environment, one entry a line
 *   cwd            prints the working directory
 *   sig            prints the dispositions of SIGINT, SIGQUIT, SIGTERM, SIGUSR1 (dfl, ign, handler)
 *   mask           prints "mask" and the numbers of the blocked signals
 *   ids            prints "uid U gid G groups N pgid-is-pid B sid-is-pid B"
 *   echo TEXT      prints TEXT
 *   err TEXT       prints TEXT on standard error
 *   cat            copies standard input to standard output
 *   count          reads standard input to its end and prints the byte count
 *   flood N        writes N bytes to standard output
 *   write FD TEXT  writes TEXT to descriptor FD and closes it
 *   read FD        reads descriptor FD to its end and prints it
 *   sleep          waits until a signal ends it
 *   exit N         exits with status N
 *   kill SIG       kills itself with signal SIG */
#define _GNU_SOURCE
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern char** environ;

static const char* disposition(int sig) {
  struct sigaction sa;
  sigaction(sig, NULL, &sa);
  if (sa.sa_handler == SIG_DFL) return "dfl";
  if (sa.sa_handler == SIG_IGN) return "ign";
  return "handler";
}

static void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) exit(120);
    p += w;
    n -= (size_t)w;
  }
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* c = argv[i];
    if (!strcmp(c, "args")) {
      for (++i; i < argc; ++i) printf("%s\n", argv[i]);
    } else if (!strcmp(c, "fds")) {
      DIR* d = opendir("/proc/self/fd");
      int self = dirfd(d);
      struct dirent* e;
      int first = 1;
      while ((e = readdir(d))) {
        if (e->d_name[0] == '.' || atoi(e->d_name) == self) continue;
        printf(first ? "%s" : " %s", e->d_name);
        first = 0;
      }
      closedir(d);
      printf("\n");
    } else if (!strcmp(c, "env")) {
      for (char** e = environ; *e; ++e) printf("%s\n", *e);
    } else if (!strcmp(c, "cwd")) {
      char buf[4096];
      printf("%s\n", getcwd(buf, sizeof buf) ? buf : "?");
    } else if (!strcmp(c, "sig")) {
      printf("INT=%s QUIT=%s TERM=%s USR1=%s\n", disposition(SIGINT), disposition(SIGQUIT), disposition(SIGTERM),
             disposition(SIGUSR1));
    } else if (!strcmp(c, "mask")) {
      sigset_t m;
      sigprocmask(SIG_SETMASK, NULL, &m);
      printf("mask");
      for (int s = 1; s < NSIG; ++s)
        if (sigismember(&m, s) == 1) printf(" %d", s);
      printf("\n");
    } else if (!strcmp(c, "ids")) {
      printf("uid %d gid %d groups %d pgid-is-pid %d sid-is-pid %d\n", (int)getuid(), (int)getgid(), getgroups(0, NULL),
             getpgrp() == getpid(), getsid(0) == getpid());
    } else if (!strcmp(c, "echo") && i + 1 < argc) {
      printf("%s\n", argv[++i]);
    } else if (!strcmp(c, "err") && i + 1 < argc) {
      fflush(stdout);
      fprintf(stderr, "%s\n", argv[++i]);
    } else if (!strcmp(c, "cat") || !strcmp(c, "count")) {
      char buf[65536];
      ssize_t n;
      long total = 0;
      fflush(stdout);
      while ((n = read(0, buf, sizeof buf)) > 0) {
        total += n;
        if (!strcmp(c, "cat")) write_all(1, buf, (size_t)n);
      }
      if (!strcmp(c, "count")) printf("%ld\n", total);
    } else if (!strcmp(c, "flood") && i + 1 < argc) {
      long n = atol(argv[++i]);
      char buf[65536];
      memset(buf, 'x', sizeof buf);
      fflush(stdout);
      while (n > 0) {
        size_t k = n < (long)sizeof buf ? (size_t)n : sizeof buf;
        write_all(1, buf, k);
        n -= (long)k;
      }
    } else if (!strcmp(c, "write") && i + 2 < argc) {
      int fd = atoi(argv[++i]);
      const char* t = argv[++i];
      write_all(fd, t, strlen(t));
      close(fd);
    } else if (!strcmp(c, "read") && i + 1 < argc) {
      int fd = atoi(argv[++i]);
      char buf[4096];
      ssize_t n;
      fflush(stdout);
      while ((n = read(fd, buf, sizeof buf)) > 0) write_all(1, buf, (size_t)n);
    } else if (!strcmp(c, "sleep")) {
      fflush(stdout);
      for (;;) pause();
    } else if (!strcmp(c, "exit") && i + 1 < argc) {
      fflush(stdout);
      exit(atoi(argv[++i]));
    } else if (!strcmp(c, "kill") && i + 1 < argc) {
      fflush(stdout);
      int sig = atoi(argv[++i]);
      signal(sig, SIG_DFL);
      kill(getpid(), sig);
      pause();
    } else {
      fprintf(stderr, "proc_probe: bad command %s\n", c);
      return 125;
    }
    fflush(stdout);
  }
  return 0;
}
