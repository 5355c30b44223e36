#pragma once
// A pipe for the handle tests: handles over its ends, and plain system calls on the far end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "rt/handle.hpp"

struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    r = fds[0];
    w = fds[1];
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    if (r >= 0) ::close(r);
    if (w >= 0) ::close(w);
  }
  static rt::FdHandleOptions utf8(bool finaliser = true) {
    rt::FdHandleOptions o;
    o.encoding = rt::utf8;
    o.finaliser = finaliser;
    return o;
  }
  /// A handle that owns the end from now on.
  rt::Handle writer(rt::FdHandleOptions o = utf8()) {
    return rt::mkFdHandle(std::exchange(w, -1), "fd:w", rt::IOMode::WriteMode, o);
  }
  rt::Handle reader(rt::FdHandleOptions o = utf8()) {
    return rt::mkFdHandle(std::exchange(r, -1), "fd:r", rt::IOMode::ReadMode, o);
  }
  /// A handle over an end that the pipe keeps (several may exist at once).
  rt::Handle writerView() const { return rt::mkFdHandle(w, "fd:w", rt::IOMode::WriteMode, utf8(false)); }
  rt::Handle readerView() const { return rt::mkFdHandle(r, "fd:r", rt::IOMode::ReadMode, utf8(false)); }

  /// Everything the pipe holds now, without waiting.
  std::string drain() const {
    const int fl = ::fcntl(r, F_GETFL);
    ::fcntl(r, F_SETFL, fl | O_NONBLOCK);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(r, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::fcntl(r, F_SETFL, fl);
    return out;
  }
  void put(std::string_view bytes) const { ASSERT_EQ(::write(w, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  /// Fills the pipe so that the next write waits.
  void fill() const {
    const int fl = ::fcntl(w, F_GETFL);
    ::fcntl(w, F_SETFL, fl | O_NONBLOCK);
    char buf[4096] = {};
    while (::write(w, buf, sizeof buf) > 0) {
    }
    ::fcntl(w, F_SETFL, fl);
  }
  void closeWriteEnd() { ::close(std::exchange(w, -1)); }
  void closeReadEnd() { ::close(std::exchange(r, -1)); }
};
