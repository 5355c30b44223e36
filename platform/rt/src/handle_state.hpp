#pragma once
// The inside of a handle, shared by the handle sources.
#include <mutex>

#include "base/exception.hpp"
#include "base/prelude.hpp"
#include "rt/handle.hpp"
#include "rt/mvar.hpp"

namespace rt::detail {

enum class HandleStatus { Open, SemiClosed, Closed };

struct HandleState {
  HandleState(std::string n, IOMode m) : name(std::move(n)), mode(m) {}
  HandleState(const HandleState&) = delete;
  HandleState& operator=(const HandleState&) = delete;
  ~HandleState();

  std::string name;
  IOMode mode;
  MVar<base::Unit> lock{base::Unit{}};  // full while nobody uses the handle
  HandleStatus status = HandleStatus::Open;

  int fd = -1;                     // -1: the device below
  std::shared_ptr<Device> device;  // null for a descriptor
  bool finaliser = false;
  bool nonBlocking = false;
  bool isTerminal = false;
  bool isRegular = false;  // a regular file never makes a reader or writer wait
  bool mayPipe = false;    // a pipe or socket: a write may meet EPIPE
  // A standard handle made while its number was closed: reached only through FdUse's copy.
  bool guarded = false;

  std::optional<TextEncoding> encoding;
  BufferMode buffering = BlockBuffering{};

  std::string rbuf;  // bytes read and not yet consumed, from rpos on
  std::size_t rpos = 0;
  std::string wbuf;  // bytes written and not yet sent
};

/// Holds a handle's lock for a scope. Waiting for it is an interruption point, like every wait of
/// the runtime: a thread queued behind a reader blocked on a pipe can still be killed.
class HandleLock {
 public:
  explicit HandleLock(HandleState& s) : s_(&s) { s.lock.take(); }
  HandleLock(HandleState& s, std::try_to_lock_t) : s_(s.lock.tryTake() ? &s : nullptr) {}
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;
  ~HandleLock() {
    if (s_) s_->lock.put(base::Unit{});  // the cell is empty: never waits
  }
  bool ownsLock() const noexcept { return s_ != nullptr; }

 private:
  HandleState* s_;
};

/// The descriptor an operation reaches: the handle's own, or for a guarded handle a copy of what
/// the program holds on its number now (base/standard_fds.hpp's copyStandardFd), so that it never
/// meets a descriptor a library made, which may stand on a closed standard number for a moment.
/// A closed number raises as an operation on it would.
class FdUse {
 public:
  FdUse(const HandleState& s, const char* op);
  FdUse(const FdUse&) = delete;
  FdUse& operator=(const FdUse&) = delete;
  ~FdUse();
  int fd() const noexcept { return fd_; }

 private:
  int fd_;
  bool copy_;
};

/// The error of an operation on the handle: path = its name, handle = its text form.
[[noreturn]] void handleError(const HandleState& s, base::IOErrorType t, std::string op, std::string desc);
/// The error for errno `err` from the handle's device.
[[noreturn]] void handleErrno(const HandleState& s, std::string op, int err);

/// Sends wbuf to the device (lock held).
void flushWrite(HandleState& s, const char* op);
/// Reads more bytes after the unread ones (lock held); the count read, 0 at the end. `cur`, the
/// caller's read position (at or after rpos), follows the bytes when the consumed ones are dropped.
/// Readers move rpos only once they return, so an operation that an exception ends consumes nothing.
std::size_t fillRead(HandleState& s, const char* op, std::size_t& cur);
/// Writes out wbuf straight to the descriptor, without the runtime and ignoring failures: for a
/// dropped handle (wait = false: only what the descriptor takes now, as a destructor that waited
/// for a reader might never return) and at exit (wait = true). What is not written is dropped.
void flushDirect(HandleState& s, bool wait);
/// Writes n raw bytes to the device (lock held), waiting as needed; `done` counts the bytes
/// written so far, also when an exception ends the write.
void writeDevice(HandleState& s, const char* op, const char* p, std::size_t n, std::size_t& done);

}  // namespace rt::detail
