// Records, their text forms and equality, and the handle helpers.
#include "process/common.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support.hpp"

using namespace process;

TEST(Records, TextForms) {
  CreateProcess c{RawCommand{U"ls", {U"-l", U"a b"}}};
  c.cwd = U"/tmp";
  c.close_fds = true;
  c.child_user = 7;
  c.std_out = CreatePipe{};
  const std::pair<std::string, std::string> cases[] = {
      {base::show(CmdSpec(ShellCommand{U"echo \"hi\""})), "ShellCommand \"echo \\\"hi\\\"\""},
      {base::show(CmdSpec(RawCommand{U"ls", {U"-l", U"a b"}})), "RawCommand \"ls\" [\"-l\",\"a b\"]"},
      {base::show(std::optional<CmdSpec>(RawCommand{U"ls", {}})), "Just (RawCommand \"ls\" [])"},
      {base::show(StdStream(NoStream{})), "NoStream"},
      {base::show(std::vector<StdStream>{Inherit{}, CreatePipe{}}), "[Inherit,CreatePipe]"},
      {base::show(c),
       "CreateProcess {cmdspec = RawCommand \"ls\" [\"-l\",\"a b\"], cwd = Just \"/tmp\", env = Nothing, "
       "std_in = Inherit, std_out = CreatePipe, std_err = Inherit, close_fds = True, create_group = False, "
       "delegate_ctlc = False, detach_console = False, create_new_console = False, new_session = False, "
       "child_group = Nothing, child_user = Just 7, use_process_jobs = False}"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  std::string paren;
  base::Show<CreateProcess>::showsPrec(11, c, paren);
  EXPECT_EQ(paren.front(), '(');
  std::string handle;
  base::Show<StdStream>::showsPrec(11, UseHandle{rt::stdout_()}, handle);
  EXPECT_EQ(handle, "(UseHandle " + base::show(rt::stdout_()) + ")");
}

TEST(Records, EqualityAndStringConversion) {
  EXPECT_EQ(fromString(U"ls -l a b"), CmdSpec(ShellCommand{U"ls -l a b"}));
  const int fd = ::open("/dev/null", O_RDONLY);
  rt::FdHandleOptions keep;
  keep.finaliser = false;
  auto h1 = rt::mkFdHandle(fd, "a", rt::IOMode::ReadMode, keep);
  auto h2 = rt::mkFdHandle(fd, "a", rt::IOMode::ReadMode, keep);
  EXPECT_EQ(StdStream(UseHandle{h1}), StdStream(UseHandle{h1}));
  EXPECT_NE(StdStream(UseHandle{h1}), StdStream(UseHandle{h2}));
  CreateProcess a{ShellCommand{U"x"}}, b = a;
  EXPECT_EQ(a, b);
  b.use_process_jobs = true;
  EXPECT_NE(a, b);
  ::close(fd);
}

TEST(MbFd, CodesForEachStream) {
  EXPECT_EQ(mbFd("f", 0, CreatePipe{}), -1);
  EXPECT_EQ(mbFd("f", 1, NoStream{}), -2);
  for (int s : {0, 1, 2}) EXPECT_EQ(mbFd("f", s, Inherit{}), s);
  const int fd = ::open("/dev/null", O_RDONLY | O_NONBLOCK);
  auto h = rt::mkFdHandle(fd, "n", rt::IOMode::ReadMode);
  EXPECT_EQ(mbFd("f", 0, UseHandle{h}), fd);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  rt::hClose(h);
  try {
    mbFd("myFun", 0, UseHandle{h});
    ADD_FAILURE();
  } catch (const base::IOError& e) {
    EXPECT_EQ(e.operation(), "myFun");
  }
}

TEST(MbPipe, OnlyPipesBecomeHandles) {
  std::int32_t slot = 5;
  EXPECT_FALSE(mbPipe(Inherit{}, &slot, rt::IOMode::ReadMode));
  EXPECT_FALSE(mbPipe(NoStream{}, &slot, rt::IOMode::ReadMode));
  EXPECT_FALSE(mbPipe(UseHandle{rt::stdout_()}, &slot, rt::IOMode::ReadMode));
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  slot = p[0];
  auto h = mbPipe(CreatePipe{}, &slot, rt::IOMode::ReadMode);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->name(), "fd:" + std::to_string(p[0]));
  EXPECT_NE(::fcntl(p[0], F_GETFL) & O_NONBLOCK, 0);
  ::close(p[1]);
}

TEST(ModifyProcessHandle, CellIsFullAfterAnException) {
  ProcessHandle h{rt::MVar<ProcessHandleState>(OpenHandle{42}), false, rt::MVar<base::Unit>(base::unit)};
  EXPECT_THROW(modifyProcessHandle(
                   h, [](ProcessHandleState&) -> std::pair<ProcessHandleState, int> { throw std::runtime_error("x"); }),
               std::runtime_error);
  auto s = h.phandle.tryRead();
  ASSERT_TRUE(s);
  EXPECT_EQ(phdlProcessHandle(*s), 42);
  int r = modifyProcessHandle(
      h, [](ProcessHandleState&) { return std::pair<ProcessHandleState, int>(ClosedHandle{rt::ExitFailure(3)}, 9); });
  EXPECT_EQ(r, 9);
  EXPECT_EQ(withProcessHandle(h, [](const ProcessHandleState& st) { return std::get<ClosedHandle>(st).code.code(); }),
            3);
  try {
    phdlProcessHandle(h.phandle.read());
    ADD_FAILURE();
  } catch (const base::ErrorCall& e) {
    EXPECT_EQ(std::string(e.what()), "No match in record selector phdlProcessHandle");
  }
  EXPECT_THROW(phdlJobHandle(OpenHandle{1}), base::ErrorCall);
}
