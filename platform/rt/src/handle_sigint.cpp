#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>

#include "base/exception.hpp"
#include "base/standard_fds.hpp"
#include "rt/io_sigint.hpp"
#include "rt/io_wait.hpp"
#include "thread_state.hpp"

namespace rt {

namespace {

// The write end of the innermost bridge's pipe, read by the handler (constant-initialised).
std::atomic<int> currentPipe{-1};

void onSigint(int) {
  const int saved = errno;
  const int fd = currentPipe.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &b, 1);  // a full pipe already holds a wake-up
  }
  errno = saved;
}

}  // namespace

struct SigintBridge::State {
  int rd = -1, wr = -1;
  int previousPipe = -1;
  struct sigaction previous {};
  std::optional<ThreadId> watcher;
  // Set by the watcher as it ends. A plain promise: the wait for it is uninterruptible anyway.
  std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();

  ~State() {
    if (rd >= 0) ::close(rd);
    if (wr >= 0) ::close(wr);
  }
};

SigintBridge::SigintBridge(ThreadId target, SomeException e) : s_(std::make_unique<State>()) {
  int fds[2];
  if (base::ownPipe(fds, O_CLOEXEC | O_NONBLOCK) < 0) base::throwErrno("installSigintBridge");
  s_->rd = fds[0];
  s_->wr = fds[1];
  State* s = s_.get();
  // The watcher runs masked except in its loop, so that telling the bridge it ended cannot be
  // interrupted. Its waits (waitFd, throwTo) are interruption points: uninstall kills it there.
  // It holds its own reference to `done`: the bridge may be gone before set_value has returned.
  s->watcher = mask_([&] {
    return forkIO([rd = s->rd, done = s->done, target = std::move(target), e = std::move(e)]() mutable {
      try {
        unmask([&] {
          char buf[64];
          for (;;) {
            threadWaitRead(rd);
            bool signalled = false;
            while (::read(rd, buf, sizeof buf) > 0) signalled = true;
            if (signalled) throwTo(target, e);
          }
        });
      } catch (...) {
      }
      done->set_value();
    });
  });
  struct sigaction sa {};
  sa.sa_handler = onSigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  s->previousPipe = currentPipe.exchange(s->wr);
  if (::sigaction(SIGINT, &sa, &s->previous) < 0) {
    const int err = errno;
    currentPipe.store(s->previousPipe);
    uninterruptibleMask_([&] {
      killThread(*s->watcher);
      s->ended.wait();
    });
    base::throwErrno("installSigintBridge", std::nullopt, err);
  }
}

SigintBridge::SigintBridge(SigintBridge&&) noexcept = default;
SigintBridge& SigintBridge::operator=(SigintBridge&& o) noexcept {
  if (this != &o) {
    uninstall();
    s_ = std::move(o.s_);
  }
  return *this;
}

SigintBridge::~SigintBridge() { uninstall(); }

void SigintBridge::uninstall() noexcept {
  if (!s_) return;
  ::sigaction(SIGINT, &s_->previous, nullptr);
  currentPipe.store(s_->previousPipe);
  // Uninterruptibly: the target may be the calling thread, with a throw from the watcher on its
  // way; killing the watcher withdraws that throw instead of letting it cut this call short.
  uninterruptibleMask_([&] {
    killThread(*s_->watcher);
    s_->ended.wait();
  });
  s_.reset();
}

SigintBridge installSigintBridge(ThreadId target, SomeException e) {
  return SigintBridge(std::move(target), std::move(e));
}

}  // namespace rt
