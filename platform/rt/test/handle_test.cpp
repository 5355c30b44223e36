/*
 * Exercises rt::Handle from outside: what text it accepts, when bytes leave it, how it fails and
 * who closes the descriptor. Tests drive a handle over a real pipe, where drain() shows what has
 * already gone out, or over an in-memory device whose record outlives the handle. Failures are
 * caught as values, so their type, text and errno can be compared. The last tests need standard
 * streams in a special state, so they fork a child or start a helper program, then judge it by its
 * output and exit status.
 */
#include "rt/handle.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixture.hpp"
#include "handle_pipe.hpp"
#include "rt/io_sigint.hpp"
#include "rt/io_wait.hpp"

namespace {

using base::IOError;
using base::IOErrorType;
using rt::Handle;
using rt::IOMode;

// A device that hands out its bytes `step` at a time, so characters arrive cut in pieces.
struct ScriptDevice : rt::Device {
  // The device is held by shared_ptr in the tests, so these records can still be read after the
  // handle is dropped.
  std::string in, out;
  std::size_t step = 1, pos = 0;
  bool closed = false;
  std::size_t read(char* buf, std::size_t n) override {
    // Takes the smallest of the caller's room, the step and what is left. With 8 bytes in `in` and
    // step 1, eight reads give 1 byte each and the ninth gives 0, which the handle takes as the
    // end of input.
    const std::size_t k = std::min({n, step, in.size() - pos});
    in.copy(buf, k, pos);
    pos += k;
    return k;
  }
  void write(const char* p, std::size_t n) override {
    out.append(p, n);
    ++writes;
  }
  // Only sets the flag: `out` stays readable, and a second handle can be made on the same device
  // afterwards.
  void close() override { closed = true; }
  int writes = 0;
};

// Runs f and hands back the IOError it raises, by value because the caught object ends with the
// handler. An exception of another type passes through and fails the calling test.
template <class F>
IOError ioErrorOf(F&& f) {
  try {
    f();
  } catch (const IOError& e) {
    return e;
  }
  // ADD_FAILURE records the failure and goes on, whereas FAIL() cannot be used in a function that
  // returns a value. The placeholder below lets callers chain .type() or .what() without a further
  // check.
  ADD_FAILURE() << "no IOError raised";
  return IOError(IOErrorType::OtherError, "", "");
}

TEST(HandleText, Forms) {
  EXPECT_EQ(base::show(IOMode::ReadWriteMode), "ReadWriteMode");
  EXPECT_EQ(base::show(rt::BufferMode(rt::NoBuffering{})), "NoBuffering");
  EXPECT_EQ(base::show(rt::BufferMode(rt::LineBuffering{})), "LineBuffering");
  EXPECT_EQ(base::show(rt::BufferMode(rt::BlockBuffering{})), "BlockBuffering Nothing");
  // Precedence 11 asks for the form used as a function argument, so the constructor and its
  // payload are wrapped in parentheses; plain show above adds none.
  EXPECT_EQ(base::showPrec(11, rt::BufferMode(rt::BlockBuffering{4096})), "(BlockBuffering (Just 4096))");
  EXPECT_EQ(base::show(rt::stdout_()), "{handle: <stdout>}");
  EXPECT_EQ(base::show(rt::utf8), "UTF-8");
}

TEST(HandleIdentity, StandardHandlesOnceAndEqualityByIdentity) {
  EXPECT_EQ(&rt::stdin_(), &rt::stdin_());
  EXPECT_EQ(rt::stdin_().name(), "<stdin>");
  EXPECT_EQ(rt::stderr_().name(), "<stderr>");
  EXPECT_EQ(rt::hGetBuffering(rt::stderr_()), rt::BufferMode(rt::NoBuffering{}));
  EXPECT_FALSE(rt::stdout_() == rt::stderr_());
  Pipe p;
  rt::FdHandleOptions o;
  // Both handles share one descriptor. With the finaliser on, dropping either would close it under
  // the other.
  o.finaliser = false;
  Handle a = rt::mkFdHandle(p.w, "fd:a", IOMode::WriteMode, o);
  Handle b = rt::mkFdHandle(p.w, "fd:a", IOMode::WriteMode, o);
  Handle a2 = a;
  EXPECT_TRUE(a == a2);
  EXPECT_FALSE(a == b);  // same descriptor, different handles
}

TEST(HandleWrite, BufferingDecidesWhatGoesOut) {
  // sentAtOnce is what must reach the pipe before any flush. A newline sends the whole text, also
  // what follows it, while a block of 4 sends only full blocks: "abcdef" gives "abcd" and keeps
  // "ef". Three two-byte characters make 6 bytes, so two characters go and one waits.
  struct Case {
    rt::BufferMode mode;
    std::u32string text;
    std::string sentAtOnce;
  } cases[] = {
      {rt::NoBuffering{}, U"abc", "abc"},
      {rt::LineBuffering{}, U"abc", ""},
      {rt::LineBuffering{}, U"ab\ncd", "ab\ncd"},
      {rt::BlockBuffering{}, U"ab\ncd", ""},
      {rt::BlockBuffering{4}, U"abcdef", "abcd"},
      {rt::BlockBuffering{4}, U"\u00e9\u00e9\u00e9", "\u00e9\u00e9"},  // counted in bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::show(c.mode) + " " + base::show(c.text));
    Pipe p;
    Handle h = p.writer();
    rt::hSetBuffering(h, c.mode);
    rt::hPutStr(h, c.text);
    EXPECT_EQ(p.drain(), c.sentAtOnce);
    rt::hFlush(h);
    // The two drains joined must equal the whole text, which catches bytes lost as well as bytes
    // sent twice.
    EXPECT_EQ(c.sentAtOnce + p.drain(), base::toUtf8(c.text));
  }
}

TEST(HandleWrite, SwitchingToNoBufferingSendsWhatWaits) {
  Pipe p;
  Handle h = p.writer();
  rt::hPutStr(h, U"x");
  // No hFlush is called: the change of mode has to send the waiting character by itself.
  rt::hSetBuffering(h, rt::NoBuffering{});
  EXPECT_EQ(p.drain(), "x");
  // Zero is refused like a negative size; only the negative number is shown in parentheses.
  EXPECT_EQ(ioErrorOf([&] { rt::hSetBuffering(h, rt::BlockBuffering{-1}); }).description(), "illegal buffer size (-1)");
  EXPECT_EQ(ioErrorOf([&] { rt::hSetBuffering(h, rt::BlockBuffering{0}); }).description(), "illegal buffer size 0");
}

TEST(HandleWrite, EncodingsOfCharacters) {
  struct Case {
    std::optional<rt::TextEncoding> enc;
    std::u32string text;
    std::string bytes;  // empty with error: raises invalid character
    bool error;
  } cases[] = {
      {rt::utf8, U"a\u00e9\u20ac\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", false},
      {rt::utf8, std::u32string(1, char32_t(0xD800)), "", true},
      {rt::latin1, U"a\u00e9", "a\xE9", false},
      {rt::latin1, U"\u0100", "", true},
      {std::nullopt, U"a\u00e9\u0141", "a\xE9\x41", false},  // binary: the low byte
  };
  for (const auto& c : cases) {
    Pipe p;
    rt::FdHandleOptions o;
    o.encoding = c.enc;
    Handle h = p.writer(o);
    if (c.error) {
      // No flush is needed to see the error: hPutStr itself raises it, and its name is in the
      // message.
      IOError e = ioErrorOf([&] { rt::hPutStr(h, c.text); });
      EXPECT_EQ(e.type(), IOErrorType::InvalidArgument);
      EXPECT_STREQ(e.what(), "fd:w: hPutStr: invalid argument (invalid character)");
    } else {
      rt::hPutStr(h, c.text);
      rt::hFlush(h);
      EXPECT_EQ(p.drain(), c.bytes);
    }
  }
}

TEST(HandleRead, LinesCharactersAndTheEnd) {
  Pipe p;
  Handle h = p.reader();
  p.put("one\n\ntw\xC3\xA9\nlast");
  // Without this the read of "last", which has no newline, would wait for more bytes instead of
  // meeting the end.
  p.closeWriteEnd();
  EXPECT_EQ(rt::hGetLine(h), U"one");
  EXPECT_EQ(rt::hGetLine(h), U"");
  // Characters and lines share one position: 't' is taken here, so the next line starts at 'w'.
  EXPECT_EQ(rt::hGetChar(h), U't');
  EXPECT_EQ(rt::hGetLine(h), U"w\u00e9");
  // Asking for the end consumes nothing; the line read next is still complete.
  EXPECT_FALSE(rt::hIsEOF(h));
  // Text before the end counts as a line even without its newline. Only a read that finds nothing
  // at all raises EndOfFile.
  EXPECT_EQ(rt::hGetLine(h), U"last");
  EXPECT_TRUE(rt::hIsEOF(h));
  IOError e = ioErrorOf([&] { rt::hGetLine(h); });
  EXPECT_EQ(e.type(), IOErrorType::EndOfFile);
  EXPECT_STREQ(e.what(), "fd:r: hGetLine: end of file");
  EXPECT_EQ(e.handle(), "{handle: fd:r}");
  EXPECT_EQ(ioErrorOf([&] { rt::hGetChar(h); }).type(), IOErrorType::EndOfFile);
}

TEST(HandleRead, CharactersCutBetweenReadsAndIllFormedBytes) {
  struct Case {
    std::string bytes;
    std::u32string line;  // empty: raises invalid byte sequence
  } cases[] = {
      {"\xF0\x9F\x98\x80\xC3\xA9x\n", U"\U0001F600\u00e9x"},
      {"a\xFF"
       "b\n",
       U""},
      {"a\xED\xA0\x80\n", U""},  // an encoded surrogate
      {"a\xC3", U""},            // cut by the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto dev = std::make_shared<ScriptDevice>();
    // step stays at 1, so the four bytes of U+1F600 arrive in four reads and the decoder has to
    // keep an unfinished character between them.
    dev->in = c.bytes;
    Handle h = rt::mkDeviceHandle("dev", IOMode::ReadMode, dev, rt::utf8);
    // An empty line serves as the mark for an expected error, so this table cannot hold a case
    // whose correct result is an empty line.
    if (c.line.empty()) {
      IOError e = ioErrorOf([&] { rt::hGetLine(h); });
      EXPECT_EQ(e.type(), IOErrorType::InvalidArgument);
      EXPECT_EQ(e.description(), "invalid byte sequence");
    } else {
      EXPECT_EQ(rt::hGetLine(h), c.line);
    }
  }
}

TEST(HandleRead, DroppingAReadHandleNeverWritesToItsDevice) {
  // "b" is still unread when the handle goes out of scope. Dropping it must close the device
  // without passing anything to write().
  auto dev = std::make_shared<ScriptDevice>();
  dev->in = "a\nb";
  {
    Handle h = rt::mkDeviceHandle("dev", IOMode::ReadMode, dev, rt::utf8);
    EXPECT_EQ(rt::hGetLine(h), U"a");
  }
  EXPECT_EQ(dev->writes, 0);
  EXPECT_TRUE(dev->closed);
}

TEST(HandleRead, RawBytesAndBinaryMode) {
  Pipe p;
  Handle h = p.reader();
  // The literal is split because a hex escape takes every hex digit that follows, and 'a' is one.
  p.put(
      "\xFF\xFE"
      "abcdef");
  char buf[4];
  EXPECT_EQ(rt::hGetBufSome(h, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4),
            "\xFF\xFE"
            "ab");
  // Four of the eight bytes are still to be read. The switch must not lose them: 'c' comes next.
  rt::hSetBinaryMode(h, true);
  EXPECT_EQ(rt::hGetEncoding(h), std::nullopt);
  EXPECT_EQ(rt::hGetChar(h), U'c');
  p.put("\xE9");
  p.closeWriteEnd();
  // The count is filled from both puts: "def" is left from the first, and the byte E9 comes from
  // the second.
  EXPECT_EQ(rt::hGetBuf(h, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "def\xE9");
  // At the end a raw read returns 0, where hGetChar and hGetLine raise EndOfFile.
  EXPECT_EQ(rt::hGetBuf(h, buf, 4), 0u);
}

TEST(HandleState, ClosedAndWrongDirectionRaiseTheirTexts) {
  Pipe p;
  Handle w = p.writer();
  Handle r = p.reader();
  EXPECT_STREQ(ioErrorOf([&] { rt::hGetLine(w); }).what(),
               "fd:w: hGetLine: illegal operation (handle is not open for reading)");
  EXPECT_STREQ(ioErrorOf([&] { rt::hPutStr(r, U"x"); }).what(),
               "fd:r: hPutStr: illegal operation (handle is not open for writing)");
  EXPECT_TRUE(rt::hIsOpen(w));
  rt::hClose(w);
  rt::hClose(w);  // a second close does nothing
  EXPECT_TRUE(rt::hIsClosed(w));
  EXPECT_FALSE(rt::hIsOpen(w));
  EXPECT_STREQ(ioErrorOf([&] { rt::hPutStr(w, U"x"); }).what(), "fd:w: hPutStr: illegal operation (handle is closed)");
  // The error carries the operation name passed in by the caller, not the name of the function
  // that found the handle closed.
  EXPECT_EQ(ioErrorOf([&] { rt::hGetFdBlocking(w, "createProcess"); }).operation(), "createProcess");
  // The reader sees the end once the writer is closed.
  EXPECT_TRUE(rt::hIsEOF(r));
}

TEST(HandleState, CloseSendsWhatIsBufferedAndClosesTheDevice) {
  auto dev = std::make_shared<ScriptDevice>();
  Handle h = rt::mkDeviceHandle("dev", IOMode::WriteMode, dev);
  rt::hPutStr(h, U"kept");
  // The text is still in the handle here, so its arrival below can only come from hClose.
  EXPECT_EQ(dev->out, "");
  rt::hClose(h);
  EXPECT_EQ(dev->out, "kept");
  EXPECT_TRUE(dev->closed);
  // A device without a descriptor gives nullopt, not an error, unlike the closed handle in the
  // test above. That `dev` is already closed does not matter, since its close() only sets a flag.
  EXPECT_EQ(rt::hGetFdBlocking(rt::mkDeviceHandle("d2", IOMode::WriteMode, dev), "createProcess"), std::nullopt);
}

TEST(HandleState, FinaliserClosesTheDescriptorAndDroppingFlushes) {
  for (bool finaliser : {true, false}) {
    Pipe p;
    const int fd = p.w;
    {
      rt::FdHandleOptions o;
      o.finaliser = finaliser;
      Handle h = rt::mkFdHandle(fd, "fd:w", IOMode::WriteMode, o);
      rt::hPutStr(h, U"pending");
    }
    EXPECT_EQ(p.drain(), "pending");
    // fcntl fails with -1 on a closed descriptor, so it must succeed exactly when the finaliser is
    // off. The text is flushed in both cases.
    EXPECT_EQ(::fcntl(fd, F_GETFD) >= 0, !finaliser);
    // The number is no longer ours and may be given to another file, so the pipe must forget it.
    if (finaliser) p.w = -1;
  }
}

TEST(HandleState, DescriptorForAChildIsSwitchedToBlocking) {
  Pipe p;
  rt::FdHandleOptions o;
  o.nonBlocking = true;
  const int fd = p.w;
  Handle h = p.writer(o);
  // Checks that the option took effect, so that the cleared flag below proves a change.
  EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(rt::hGetFdBlocking(h, "createProcess"), fd);
  // O_NONBLOCK belongs to the open file, which a child shares; a program expecting blocking writes
  // would otherwise meet EAGAIN.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
}

TEST(HandleWrite, VanishedReaderIsAnErrorNotASignal) {
  Pipe p;
  Handle h = p.writer();
  p.closeReadEnd();
  // Succeeds although the reader is gone, because the text only goes into the buffer; the failure
  // appears at the flush.
  rt::hPutStr(h, U"lost");
  IOError e = ioErrorOf([&] { rt::hFlush(h); });
  EXPECT_EQ(e.type(), IOErrorType::ResourceVanished);
  EXPECT_EQ(e.errnoValue(), EPIPE);
  EXPECT_TRUE(base::isResourceVanishedError(e));
  sigset_t pending;
  // A SIGPIPE at its default action would have ended the program. One that was blocked but not
  // consumed would show up here.
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  rt::hClose(h);  // the lost bytes are not tried again
  // Unbuffered writes and big raw writes take the same road.
  Pipe q;
  Handle u = q.writer();
  rt::hSetBuffering(u, rt::NoBuffering{});
  q.closeReadEnd();
  EXPECT_EQ(ioErrorOf([&] { rt::hPutStr(u, U"x"); }).errnoValue(), EPIPE);
  std::string big(100000, 'x');
  EXPECT_EQ(ioErrorOf([&] { rt::hPutBuf(u, big.data(), big.size()); }).errnoValue(), EPIPE);
}

TEST(HandleWrite, SigpipeAlreadyPendingStaysPending) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  // Blocked before it is raised, so the signal stays pending instead of ending the program.
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  // Sent to this thread, not to the process, since a SIGPIPE caused by a write is also directed at
  // the writing thread.
  pthread_kill(pthread_self(), SIGPIPE);
  Pipe p;
  Handle h = p.writer();
  rt::hSetBuffering(h, rt::NoBuffering{});
  p.closeReadEnd();
  EXPECT_EQ(ioErrorOf([&] { rt::hPutStr(h, U"x"); }).errnoValue(), EPIPE);
  sigset_t pending;
  sigpending(&pending);
  // Standard signals do not queue, so the write's SIGPIPE merges with the earlier one. The handle
  // must notice that one was pending before and leave it in place.
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 1);
  const struct timespec zero = {0, 0};
  // Consumes the signal while it is still blocked; restoring the mask first would deliver it. The
  // zero timeout makes this a poll.
  EXPECT_EQ(sigtimedwait(&pipeSet, nullptr, &zero), SIGPIPE);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST(HandleContents, ReadOnDemandSemiClosedThenClosed) {
  Pipe p;
  Handle h = p.reader();
  p.put("ab\ncd");
  p.closeWriteEnd();
  base::Lazy<base::LazyText> t = rt::hGetContents(h);
  // Semi-closed is a state of its own: both questions answer false until the text has been read to
  // its end.
  EXPECT_FALSE(rt::hIsOpen(h));
  EXPECT_FALSE(rt::hIsClosed(h));
  EXPECT_STREQ(ioErrorOf([&] { rt::hGetLine(h); }).what(), "fd:r: hGetLine: illegal operation (handle is semi-closed)");
  EXPECT_EQ(t.force().unpack(), U"ab\ncd");
  EXPECT_TRUE(rt::hIsClosed(h));
}

TEST(HandleContents, ClosedBeforeTheTextIsReadRaises) {
  Pipe p;
  Handle h = p.reader();
  base::Lazy<base::LazyText> t = rt::hGetContents(h);  // reads nothing: the writer is still open
  rt::hClose(h);
  // Raises instead of giving an empty text, which a caller could not tell from a stream that held
  // nothing.
  EXPECT_EQ(ioErrorOf([&] { t.force(); }).description(), "delayed read on closed handle");
}

TEST(HandleOStreamView, TextAcrossInsertionsAndErrors) {
  auto dev = std::make_shared<ScriptDevice>();
  Handle h = rt::mkDeviceHandle("dev", IOMode::WriteMode, dev, rt::latin1);
  rt::hSetBuffering(h, rt::LineBuffering{});
  rt::HandleOStream os(h);
  // The stream has to hold the byte C3 until A9 arrives; together they are é, which leaves as the
  // single Latin-1 byte E9.
  os << "caf\xC3";  // é cut between two insertions
  os << "\xA9 " << 42;
  EXPECT_EQ(dev->out, "");
  os << '\n';
  EXPECT_EQ(dev->out, "caf\xE9 42\n");
  os << "x" << std::flush;
  EXPECT_EQ(dev->out, "caf\xE9 42\nx");
  // FF cannot occur in UTF-8. The IOError reaches the caller, where a standard stream by default
  // would only set its badbit.
  EXPECT_THROW(os << "\xFF" << std::flush, IOError);
  rt::hClose(h);
  rt::HandleOStream closed(h);
  EXPECT_STREQ(ioErrorOf([&] { closed << "x"; }).what(), "dev: hPutStr: illegal operation (handle is closed)");
}

TEST(HandleOStreamView, BinaryHandleGetsTheBytes) {
  auto dev = std::make_shared<ScriptDevice>();
  Handle h = rt::mkDeviceHandle("dev", IOMode::WriteMode, dev, std::nullopt);
  rt::HandleOStream os(h);
  // write() takes a length, so the zero byte in the middle is sent; inserting the literal with <<
  // would stop there.
  os.write("\xFF\x00x", 3).flush();
  os << "\xC3";  // no UTF-8 here: the byte goes out as it is
  os.flush();
  EXPECT_EQ(dev->out, std::string("\xFF\x00x\xC3", 4));
}

}  // namespace

namespace {

TEST(HandleStandard, StdoutIsFlushedAtExit) {
  Pipe p;
  std::fflush(nullptr);  // the child's exit must not repeat what C's streams buffer
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(p.w, 1);
    // Makes "bye" wait in the buffer, so that only the flush at exit can deliver it.
    rt::hSetBuffering(rt::stdout_(), rt::BlockBuffering{});
    rt::hPutStr(rt::stdout_(), U"bye");
    // std::exit runs the exit handlers; ::_exit would skip them and the text would be lost.
    std::exit(0);
  }
  // The parent's own copy of the write end must go, or the read loop below would not see the end
  // after the child exits.
  p.closeWriteEnd();
  std::string got;
  char buf[64];
  ssize_t n;
  while ((n = ::read(p.r, buf, sizeof buf)) > 0) got.append(buf, std::size_t(n));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(got, "bye");
}

}  // namespace

namespace {

// What a program wrote to standard error and how it ended, or "hung" when it had not ended
// within the bound (it is killed then).
struct Ended {
  std::string err;
  int status = 0;
  bool hung = false;
};

// Starts program with the standard numbers `closed` closed from the start, as a shell's `<&- >&-`
// does, and standard error a pipe of ours.
Ended runWithStandardStreamsClosed(const char* program, std::vector<std::string> args, int seconds,
                                   std::vector<int> closed = {0, 1}) {
  Pipe err;
  // Built before the fork: if other threads exist, the child may only make async-signal-safe calls
  // until exec, and allocating memory is not one.
  std::vector<char*> argv{const_cast<char*>(program)};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return {"fork failed", 0, false};
  if (child == 0) {
    ::dup2(err.w, 2);
    for (int fd : closed) ::close(fd);
    ::execv(program, argv.data());
    ::_exit(127);
  }
  // As long as this copy is open, the end of the child's standard error cannot be seen.
  err.closeWriteEnd();
  Ended e;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buf[4096];
  for (;;) {
    // Worked out anew on each pass, so the bound covers the whole run and not each single wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd pf = {err.r, POLLIN, 0};
    // With no whole millisecond left this counts as a timeout without calling poll, because a
    // negative timeout would make poll wait without limit.
    const int ready = left.count() <= 0 ? 0 : ::poll(&pf, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      // The kill that follows lets the waitpid after the loop return.
      e.hung = true;
      ::kill(child, SIGKILL);
      break;
    }
    const ssize_t n = ::read(err.r, buf, sizeof buf);
    if (n <= 0) break;  // the end: the program has closed its standard error, by ending
    e.err.append(buf, std::size_t(n));
  }
  ::waitpid(child, &e.status, 0);
  return e;
}

TEST(HandleStandard, AClosedStandardStreamFailsAtOnceWhileRuntimeThreadsMakeDescriptors) {
  // 100 rounds of 4 new threads, a Ctrl-C bridge every 8th; the bound is for a read that waits.
  const Ended e = runWithStandardStreamsClosed(CLOSED_STREAMS_PROGRAM, {"100"}, 60);
  EXPECT_FALSE(e.hung) << "a read or write of a closed standard stream waited; it wrote: " << e.err;
  // A hung program was killed by us, so its status says nothing about its own result.
  if (!e.hung) {
    EXPECT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0) << "status " << e.status << ": " << e.err;
  }
}

TEST(HandleStandard, TheProgramsOwnFilesPutOnClosedStandardNumbersStayWhileRuntimeThreadsMakeDescriptors) {
  // Started with standard input closed, then standard output, then both; 100 rounds of dup2 onto
  // them, each followed by the program's own close, and at the end stdin_() and stdout_().
  for (const char* numbers : {"0", "1", "01"}) {
    SCOPED_TRACE(std::string("closed: ") + numbers);
    std::vector<int> closed;
    // Turns each digit into a descriptor number: "01" gives {0, 1}. The program gets the same
    // string and so knows which numbers are closed.
    for (const char* c = numbers; *c; ++c) closed.push_back(*c - '0');
    const Ended e = runWithStandardStreamsClosed(PROGRAM_FILES_PROGRAM, {numbers, "100"}, 60, closed);
    EXPECT_FALSE(e.hung) << "it wrote: " << e.err;
    if (!e.hung) {
      EXPECT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0) << "status " << e.status << ": " << e.err;
    }
  }
}

TEST(HandleStandard, TheProgramsDup2OntoAClosedStandardNumberHoldsWhileTheCLibraryOpensFilesOnRuntimeThreads) {
#ifndef LIBC_FILES_PROGRAM
  GTEST_SKIP() << "not built under ThreadSanitizer, whose allocator stands in for the C library's (its first "
                  "allocation on a new thread is what opens a file)";
#else
  // The C library opens each of its files once a process. Without the reservations a run catches
  // a thread start's on the closed number about nine times in ten, an error text's about three
  // times in ten; the runs below make a miss all but impossible.
  const struct {
    int number;
    const char* what;
    // At the rates above, ten runs all miss with a chance of 0.1^10, and thirty runs with 0.7^30,
    // about 2 in 100,000.
    int runs;
  } cases[] = {{0, "forkIO", 10},   {1, "forkIO", 10},   {0, "sparks", 10},    {1, "sparks", 10},
               {0, "detector", 10}, {1, "detector", 10}, {0, "errorText", 30}, {1, "errorText", 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " with " + std::to_string(c.number) + " closed");
    for (int run = 0; run < c.runs; ++run) {
      const Ended e =
          runWithStandardStreamsClosed(LIBC_FILES_PROGRAM, {std::to_string(c.number), c.what}, 30, {c.number});
      EXPECT_FALSE(e.hung) << "run " << run << " wrote: " << e.err;
      const bool passed = !e.hung && WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0;
      // A hang has already been reported by the line above and is not reported twice.
      EXPECT_TRUE(e.hung || passed) << "run " << run << ", status " << e.status << ": " << e.err;
      // One failed run settles the case; further ones could each cost the full 30 seconds.
      if (!passed) break;
    }
  }
#endif
}

}  // namespace
