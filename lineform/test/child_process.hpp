#pragma once
// Runs a piece of a test in a child process, on a thread with the default 8 MiB stack, so a
// fault that would crash is seen as the child's fate instead of ending the test program.
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace lftest {

/// "exit 0" when `body` returned, otherwise how the child ended. The child is stopped after
/// `seconds`.
inline std::string fateInChild(const std::function<void()>& body, unsigned seconds = 120) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(seconds);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{8} << 20);
    pthread_t t;
    auto run = [](void* p) -> void* {
      (*static_cast<const std::function<void()>*>(p))();
      return nullptr;
    };
    if (pthread_create(&t, &attr, run, const_cast<std::function<void()>*>(&body)) != 0) _exit(3);
    pthread_join(t, nullptr);
    _exit(0);
  }
  if (pid < 0) return "fork failed";
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return "wait failed";
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "unknown";
}

}  // namespace lftest
