#pragma once
// Shared by the process tests: the probe child, a watchdog that bounds every wait, and readers.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rt/handle.hpp"

namespace process_test {

inline const std::u32string probe = U"" PROC_PROBE;

inline std::u32string u32(const std::string& s) { return std::u32string(s.begin(), s.end()); }

/// Kills the given child with SIGKILL when the scope has not ended within the bound, so that a
/// wait on it (or a read of its pipes) ends and the test fails instead of hanging.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds bound = std::chrono::seconds(30)) : bound_(bound) {
    thread_ = std::thread([this] {
      std::unique_lock l(m_);
      if (!cv_.wait_for(l, bound_, [this] { return done_; })) {
        fired_ = true;
        for (pid_t p : pids_) ::kill(p, SIGKILL);
      }
    });
  }
  ~Watchdog() {
    {
      std::lock_guard l(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void watch(pid_t p) {
    std::lock_guard l(m_);
    pids_.push_back(p);
    if (fired_) ::kill(p, SIGKILL);
  }
  bool fired() {
    std::lock_guard l(m_);
    return fired_;
  }

 private:
  std::chrono::seconds bound_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false, fired_ = false;
  std::vector<pid_t> pids_;
  std::thread thread_;
};

/// Everything left to read on the handle, as bytes.
inline std::string readAll(const rt::Handle& h) {
  std::string out;
  char buf[65536];
  while (std::size_t n = rt::hGetBufSome(h, buf, sizeof buf)) out.append(buf, n);
  return out;
}

/// The descriptors open in this process.
inline std::vector<int> openFds() {
  std::vector<int> out;
  DIR* d = ::opendir("/proc/self/fd");
  const int self = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    if (fd != self) out.push_back(fd);
  }
  ::closedir(d);
  return out;
}

/// The descriptors in the probe's "fds" line, whatever their order or spacing.
inline std::vector<int> fdList(const std::string& line) {
  std::vector<int> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] < '0' || line[i] > '9') {
      ++i;
      continue;
    }
    int fd = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') fd = fd * 10 + (line[i++] - '0');
    out.push_back(fd);
  }
  return out;
}

inline bool listsFd(const std::string& line, int fd) {
  for (int x : fdList(line))
    if (x == fd) return true;
  return false;
}

/// True when this process has no child left to reap (running or zombie).
inline bool noChildren() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

}  // namespace process_test
