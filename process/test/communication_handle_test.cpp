// Pipes handed to a child by number.
#include "process/communication_handle.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "process/interface.hpp"
#include "support.hpp"

using namespace process;
using namespace process_test;

TEST(CommunicationHandle, TextFormReadsBack) {
  EXPECT_EQ(base::show(CommunicationHandle{5}), "5");
  EXPECT_EQ(base::show(std::vector<CommunicationHandle>{{3}, {4}}), "[3,4]");
  std::string neg;
  base::Show<CommunicationHandle>::showsPrec(11, CommunicationHandle{-1}, neg);
  EXPECT_EQ(neg, "(-1)");
  const std::pair<const char*, std::optional<CommunicationHandle>> cases[] = {
      {"5", CommunicationHandle{5}},
      {" (7) ", CommunicationHandle{7}},
      {"-2", CommunicationHandle{-2}},
      {"4294967301", CommunicationHandle{5}},
      {"x", std::nullopt},
      {"5 6", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(base::readMaybe<CommunicationHandle>(text), want) << text;
  EXPECT_LT(CommunicationHandle{3}, CommunicationHandle{4});
}

TEST(CommunicationHandle, ChildGetsTheirEndOnly) {
  Watchdog dog;
  auto [ours, theirs] = createWeReadTheyWritePipe();
  EXPECT_EQ(ours.name(), "<file descriptor: " + std::to_string(std::stoi(ours.name().substr(18))) + ">");
  const int ourFd = std::stoi(ours.name().substr(18));
  EXPECT_NE(::fcntl(ourFd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(::fcntl(theirs.fd, F_GETFD) & FD_CLOEXEC, 0);
  const auto n = base::fromUtf8(base::show(theirs));
  auto [in, out, err, ph] = createProcess([&] {
    auto r = proc(probe, {U"fds", U"write", n, U"hello"});
    r.std_out = CreatePipe{};
    return r;
  }());
  dog.watch(*getPid(ph));
  closeCommunicationHandle(theirs);
  EXPECT_EQ(readAll(ours), "hello");
  const std::string fds = readAll(*out);
  EXPECT_TRUE(listsFd(fds, theirs.fd)) << fds;
  EXPECT_FALSE(listsFd(fds, ourFd)) << fds;
  EXPECT_EQ(waitForProcess(ph), rt::ExitSuccess());
  rt::hClose(ours);
}

TEST(CommunicationHandle, HandlesAreBinaryWithoutFinaliser) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  {
    auto w = openCommunicationHandleWrite(CommunicationHandle{p[1]});
    EXPECT_EQ(rt::hGetMode(w), rt::IOMode::WriteMode);
    EXPECT_EQ(rt::hGetEncoding(w), std::nullopt);
    EXPECT_EQ(rt::hGetMode(openCommunicationHandleRead(CommunicationHandle{p[0]})), rt::IOMode::ReadMode);
  }
  EXPECT_GE(::fcntl(p[1], F_GETFD), 0);  // dropping the handle kept the descriptor
  closeCommunicationHandle(CommunicationHandle{p[1]});
  EXPECT_LT(::fcntl(p[1], F_GETFD), 0);
  ::close(p[0]);
}

TEST(ReadCreateProcessWithExitCodeCommunicationHandle, BothDirections) {
  const auto before = openFds();
  auto [code, value] = readCreateProcessWithExitCodeCommunicationHandle(
      [](CommunicationHandle theyRead, CommunicationHandle theyWrite) {
        // The child copies what it reads from our pipe to its other pipe.
        return shell(U"cat <&" + base::fromUtf8(base::show(theyRead)) + U" >&" + base::fromUtf8(base::show(theyWrite)) +
                     U"; exit 4");
      },
      [](const rt::Handle& h) { return readAll(h); }, [](const rt::Handle& h) { rt::hPutStr(h, U"ping"); });
  EXPECT_EQ(code, rt::ExitCode(4));
  EXPECT_EQ(value, "ping");
  // A writer facing a child that has gone returns normally.
  auto [code2, value2] = readCreateProcessWithExitCodeCommunicationHandle(
      [](CommunicationHandle, CommunicationHandle) {
        return proc(probe, {U"exit", U"0"});
      },
      [](const rt::Handle& h) { return readAll(h); },
      [](const rt::Handle& h) { rt::hPutBuf(h, std::string(1 << 20, 'z').data(), 1 << 20); });
  EXPECT_EQ(code2, rt::ExitSuccess());
  EXPECT_EQ(value2, "");
  EXPECT_EQ(openFds(), before);
}

TEST(CloseCommunicationHandle, LeavesTheSharedModeAlone) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const int copy = ::dup(p[0]);  // shares the open file description, as a child's copy does
  closeCommunicationHandle(CommunicationHandle{p[0]});
  EXPECT_EQ(::fcntl(copy, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_THROW(closeCommunicationHandle(CommunicationHandle{p[0]}), base::IOError);
  ::close(copy);
  ::close(p[1]);
}
