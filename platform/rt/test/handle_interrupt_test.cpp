// Handles and asynchronous exceptions: every blocking handle call is an interruption point, an
// interrupted call gives up the handle and consumes nothing, and Ctrl-C can become a throwTo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "fixture.hpp"
#include "handle_pipe.hpp"
#include "rt/handle.hpp"
#include "rt/io_sigint.hpp"
#include "rt/io_wait.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"

// A program's own C function of a common name: the bridge's handler must not be bound to it
// (the bridge test below then never sees its Ctrl-C).
extern "C" void onSigint(int) {}

namespace {

using rt::Handle;
using rt::IOMode;
using namespace std::chrono_literals;

constexpr auto kBound = 20s;  // far beyond any wait here; reached only when a wake-up is lost

// What ended a call run in a thread of its own.
std::string outcome(const std::function<void()>& f) {
  try {
    f();
    return "returned";
  } catch (...) {
    rt::SomeException s = rt::SomeException::current();
    if (rt::fromException<rt::UserInterrupt>(s)) return "interrupted";
    return "other: " + s.displayException();
  }
}

// Runs op in a new thread, throws UserInterrupt to it and gives what ended the call.
std::string interruptIn(std::function<void()> op) {
  auto result = std::make_shared<std::promise<std::string>>();
  std::future<std::string> got = result->get_future();
  rt::ThreadId t = rt::forkIO([op, result] { result->set_value(outcome(op)); });
  rt::throwTo(t, rt::UserInterrupt());
  if (got.wait_for(kBound) != std::future_status::ready) return "still blocked";
  return got.get();
}

using HandleInterrupt = RtTest;

TEST_F(HandleInterrupt, EveryBlockingCallIsAnInterruptionPoint) {
  struct Case {
    const char* name;
    bool fillFirst;  // a writer waits for room in a full pipe
    std::function<void(const Pipe&)> op;
  } cases[] = {
      {"hGetLine", false, [](const Pipe& p) { rt::hGetLine(p.readerView()); }},
      {"hGetChar", false, [](const Pipe& p) { rt::hGetChar(p.readerView()); }},
      {"hIsEOF", false, [](const Pipe& p) { rt::hIsEOF(p.readerView()); }},
      {"hGetBufSome", false,
       [](const Pipe& p) {
         char c;
         rt::hGetBufSome(p.readerView(), &c, 1);
       }},
      {"hGetContents", false, [](const Pipe& p) { rt::hGetContents(p.readerView()).force().unpack(); }},
      {"waitFd", false, [](const Pipe& p) { rt::waitFd(p.r, POLLIN); }},
      {"hPutStr", true,
       [](const Pipe& p) {
         Handle h = p.writerView();
         rt::hSetBuffering(h, rt::NoBuffering{});
         rt::hPutStr(h, U"x");
       }},
      {"hPutBuf", true,
       [](const Pipe& p) {
         std::string big(1 << 20, 'x');
         rt::hPutBuf(p.writerView(), big.data(), big.size());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe p;
    if (c.fillFirst) p.fill();
    EXPECT_EQ(interruptIn([&] { c.op(p); }), "interrupted");
  }
}

// A device whose read holds the handle until the test opens the gate.
struct GateDevice : rt::Device {
  std::promise<void> entered;
  rt::MVar<base::Unit> gate;
  std::size_t read(char* buf, std::size_t) override {
    entered.set_value();
    gate.take();
    buf[0] = '\n';
    return 1;
  }
  void write(const char*, std::size_t) override {}
};

TEST_F(HandleInterrupt, WaitingForTheHandleIsAnInterruptionPoint) {
  auto dev = std::make_shared<GateDevice>();
  Handle h = rt::mkDeviceHandle("gate", IOMode::ReadMode, dev);
  auto holder = std::make_shared<std::promise<std::string>>();
  rt::forkIO([h, holder] { holder->set_value(outcome([&] { rt::hGetLine(h); })); });
  ASSERT_EQ(dev->entered.get_future().wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(interruptIn([&] { rt::hGetLine(h); }), "interrupted");  // queued behind the holder
  dev->gate.put(base::Unit{});
  auto f = holder->get_future();
  ASSERT_EQ(f.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(f.get(), "returned");
}

TEST_F(HandleInterrupt, InterruptedReadConsumesNothingAndFreesTheHandle) {
  Pipe p;
  Handle h = p.readerView();
  p.put("par");  // read into the handle's buffer by the call that is then interrupted
  EXPECT_EQ(interruptIn([&] { rt::hGetLine(h); }), "interrupted");
  p.put("tial\n");
  EXPECT_EQ(rt::hGetLine(h), U"partial");
}

TEST_F(HandleInterrupt, KilledReaderLetsAnotherThreadClose) {
  Pipe p;
  Handle h = p.readerView();
  auto started = std::make_shared<std::promise<void>>();
  auto ended = std::make_shared<std::promise<std::string>>();
  rt::ThreadId reader = rt::forkIO([h, started, ended] {
    started->set_value();
    ended->set_value(outcome([&] { rt::hGetContents(h).force().unpack(); }));
  });
  started->get_future().wait();
  rt::killThread(reader);
  auto f = ended->get_future();
  ASSERT_EQ(f.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(f.get(), "other: thread killed");
  rt::hClose(h);
  EXPECT_TRUE(rt::hIsClosed(h));
}

TEST_F(HandleInterrupt, WaitFdTimesOutAndReportsReadiness) {
  Pipe p;
  EXPECT_EQ(rt::waitFd(p.r, POLLIN, 1), 0);
  p.put("x");
  EXPECT_EQ(rt::waitFd(p.r, POLLIN, 0) & POLLIN, POLLIN);
  ::close(p.w);
  p.w = -1;
  EXPECT_NE(rt::waitFd(p.r, POLLIN) & (POLLIN | POLLHUP), 0);
}

// A SIGINT handler of the test's own, to see that a bridge puts it back.
std::atomic<int> ownHandlerRuns{0};
extern "C" void ownHandler(int) { ownHandlerRuns.fetch_add(1); }

struct OwnSigint {
  struct sigaction old {};
  OwnSigint() {
    struct sigaction sa {};
    sa.sa_handler = ownHandler;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, &old);
  }
  ~OwnSigint() { ::sigaction(SIGINT, &old, nullptr); }
  static void (*current())(int) {
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
  }
};

TEST_F(HandleInterrupt, SigintBridgeThrowsToTheTargetAndRestoresTheHandler) {
  OwnSigint own;
  Pipe p;
  Handle h = p.readerView();
  auto result = std::make_shared<std::promise<std::string>>();
  auto ready = std::make_shared<std::promise<rt::ThreadId>>();
  rt::ThreadId reader = rt::forkIO([h, result, ready] {
    result->set_value(outcome([&] {
      rt::SigintBridge bridge(rt::myThreadId());
      ready->set_value(rt::myThreadId());
      rt::hGetLine(h);  // blocks until Ctrl-C arrives
    }));
  });
  ASSERT_EQ(ready->get_future().get(), reader);
  EXPECT_NE(OwnSigint::current(), &ownHandler);
  ::kill(::getpid(), SIGINT);
  auto f = result->get_future();
  ASSERT_EQ(f.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(f.get(), "interrupted");
  // The bridge ended with the reader's scope: SIGINT reaches the old handler again.
  EXPECT_EQ(OwnSigint::current(), &ownHandler);
  const int before = ownHandlerRuns.load();
  ::raise(SIGINT);
  EXPECT_EQ(ownHandlerRuns.load(), before + 1);
}

TEST_F(HandleInterrupt, NestedBridgesRestoreInReverseOrder) {
  OwnSigint own;
  {
    rt::SigintBridge outer(rt::myThreadId());
    void (*bridgeHandler)(int) = OwnSigint::current();
    {
      rt::SigintBridge inner = rt::installSigintBridge(rt::myThreadId());
      inner.uninstall();
      EXPECT_EQ(OwnSigint::current(), bridgeHandler);
    }
    // The outer bridge works again: Ctrl-C reaches this thread at its next interruption point.
    ::raise(SIGINT);
    Pipe p;
    EXPECT_EQ(outcome([&] { rt::hGetLine(p.readerView()); }), "interrupted");
  }
  EXPECT_EQ(OwnSigint::current(), &ownHandler);
}

TEST_F(HandleInterrupt, BridgeUninstalledWhileAThrowIsOnItsWay) {
  // Uninstalling from the target thread itself, with Ctrl-C just sent, neither hangs nor lets the
  // interrupt cut the uninstall short.
  for (int i = 0; i < 20; ++i) {
    rt::SigintBridge bridge(rt::myThreadId());
    ::raise(SIGINT);
    std::string r = outcome([&] { bridge.uninstall(); });
    EXPECT_EQ(r, "returned");
  }
}

TEST_F(HandleInterrupt, ConcurrentWritersKeepTheirLinesWhole) {
  Pipe p;
  Handle h = p.writerView();
  rt::hSetBuffering(h, rt::LineBuffering{});
  constexpr int kThreads = 4, kLines = 200;
  auto done = std::make_shared<std::promise<void>>();
  auto left = std::make_shared<std::atomic<int>>(kThreads);
  for (int t = 0; t < kThreads; ++t)
    rt::forkIO([h, t, done, left] {
      std::u32string line(50, char32_t(U'a' + t));
      line.push_back(U'\n');
      for (int i = 0; i < kLines; ++i) rt::hPutStr(h, line);
      if (left->fetch_sub(1) == 1) done->set_value();
    });
  std::string all;
  char buf[4096];
  while (all.size() < std::size_t(kThreads * kLines * 51)) {
    rt::waitFd(p.r, POLLIN);
    const ssize_t n = ::read(p.r, buf, sizeof buf);
    ASSERT_GT(n, 0);
    all.append(buf, std::size_t(n));
  }
  ASSERT_EQ(done->get_future().wait_for(kBound), std::future_status::ready);
  for (std::size_t i = 0; i < all.size(); i += 51) EXPECT_EQ(all.find_first_not_of(all[i], i), i + 50);
}

}  // namespace
