/*
 * Tests the console operations and the ways a run can end. The earlier tests feed scripted events
 * to runLedlineT and then inspect the Transcript, which records prompts, output and ended runs;
 * the last two use real streams, namely pipes and a directory opened as a file. Reads return an
 * empty optional at end of input, throw Interrupt on Ctrl-C and throw base::IOError when the input
 * fails.
 */
#include "promptloop/console.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "promptloop/repl.hpp"

namespace {

using namespace promptloop;

TEST(Console, OperationsReachTheLineLibrary) {
  auto t = std::make_shared<ledline::Transcript>();
  // Three events serve four reads: the read for "e> " finds the script used up and gets end of
  // input.
  auto r =
      runLedlineT(ledline::scripted({ledline::line("one"), ledline::line("\xc3\xa9t\xc3\xa9"), ledline::ctrlC()}, t),
                  ledline::Settings{}, [](Console& c) {
                    c.outputStrLn("");
                    c.outputStr("a");
                    c.outputStrLn("b");
                    auto l = c.getInputLine("p> ");
                    auto ch = c.getInputChar("c> ");
                    bool interrupted = false;
                    try {
                      c.getInputLine("i> ");
                    } catch (const Interrupt&) {
                      interrupted = true;
                    }
                    // This read comes after the caught Interrupt, which shows that the run can go
                    // on.
                    return std::make_tuple(l, ch, interrupted, c.getInputLine("e> "));
                  });
  EXPECT_EQ(std::get<0>(r), std::optional<std::string>("one"));
  EXPECT_EQ(std::get<1>(r), std::optional<char32_t>(U'\u00e9'));
  EXPECT_TRUE(std::get<2>(r));
  EXPECT_EQ(std::get<3>(r), std::nullopt);
  // Covers only the explicit writes: "\n" for the empty line, then "a", "b" and "\n". Output from
  // the reads may follow.
  EXPECT_EQ(t->output.substr(0, 4), "\nab\n");
  EXPECT_EQ(t->prompts, (std::vector<std::string>{"p> ", "c> ", "i> ", "e> "}));
}

// A character read is a code point: an ill-formed first character gives U+FFFD, never the value
// its bytes would spell.
TEST(Console, CharacterReadsGiveCodePointsOnly) {
  // F4 8F BF BF is the highest code point, and F4 90 80 80 would already spell U+110000. The
  // overlong E0 80 AF would spell a slash if its bits were simply joined.
  const struct {
    const char* form;
    std::string line;
    char32_t ch;
  } cases[] = {
      {"two bytes", "\xc3\xa9x", U'\u00e9'},
      {"highest code point", "\xf4\x8f\xbf\xbf", U'\U0010ffff'},
      {"above U+10FFFF", "\xf4\x90\x80\x80", U'\ufffd'},
      {"lead byte F5", "\xf5\x80\x80\x80", U'\ufffd'},
      {"five-byte form", "\xf8\x88\x80\x80\x80", U'\ufffd'},
      {"overlong three-byte slash", "\xe0\x80\xaf", U'\ufffd'},
      {"overlong four-byte form", "\xf0\x80\x80\xaf", U'\ufffd'},
      {"surrogate", "\xed\xa0\x80", U'\ufffd'},
      {"stray continuation byte", "\x80", U'\ufffd'},
      {"cut short", "\xe2\x82", U'\ufffd'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    auto t = std::make_shared<ledline::Transcript>();
    const auto ch = runLedlineT(ledline::scripted({ledline::line(c.line)}, t), ledline::Settings{},
                                [](Console& con) { return con.getInputChar(""); });
    EXPECT_EQ(ch, std::optional<char32_t>(c.ch));
  }
}

TEST(Console, LiftedAndWrappedActions) {
  int effects = 0;
  // The result also counts the runs: one gives 7, two would give 14.
  const LedlineT<int> lifted = lift([&] { return ++effects * 7; });
  const LedlineT<std::string> wrapped = [](Console& c) { return c.getInputLine("").value_or("none"); };
  auto t = std::make_shared<ledline::Transcript>();
  const int r = runLedlineT(ledline::scripted({ledline::line("x")}, t), ledline::Settings{}, lifted);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(effects, 1);
  // Checked before the next run, which shares t and records a prompt of its own.
  EXPECT_TRUE(t->prompts.empty());
  EXPECT_TRUE(t->output.empty());
  EXPECT_EQ(runLedlineT(ledline::scripted({ledline::line("x")}, t), ledline::Settings{}, unLedline(wrapped)), "x");
}

TEST(Console, InterruptLeavesTheRunAndRestoresSigint) {
  struct sigaction before;
  // With a null new action sigaction only reports the current handler.
  sigaction(SIGINT, nullptr, &before);
  auto t = std::make_shared<ledline::Transcript>();
  // Qualified because the C library has an abort too.
  EXPECT_THROW(runLedlineT(ledline::scripted({}, t), ledline::Settings{}, [](Console&) { promptloop::abort(); }),
               Interrupt);
  // The run is closed even when an exception leaves it.
  EXPECT_EQ(t->runsEnded, 1);
  struct sigaction after;
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
}

// The default behaviour on a pipe: lines of any length and bytes, end of input, history kept.
TEST(Console, PipeInput) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const std::string big(1 << 20, 'x');
  const std::string invalid = "\xff\xfe\xc3(";
  std::string feed = big + "\n" + invalid + "\nlast without newline";
  // The first line is 1 MiB, more than a Linux pipe holds by default, so the write blocks until
  // the console reads. It needs a thread of its own.
  std::thread writer([&] {
    std::size_t off = 0;
    while (off < feed.size()) {
      const ssize_t n = write(in[1], feed.data() + off, feed.size() - off);
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
    // Gives the fourth read its end of input.
    close(in[1]);
  });
  std::string written;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) written.append(buf, static_cast<std::size_t>(n));
  });
  FILE* fin = fdopen(in[0], "r");
  FILE* fout = fdopen(out[1], "w");
  std::vector<std::optional<std::string>> lines;
  runLedlineT(ledline::defaultBehavior(fin, fout), ledline::Settings{}, [&](Console& c) {
    for (int i = 0; i < 4; ++i) lines.push_back(c.getInputLine("> "));
    c.outputStr("done");
  });
  fclose(fin);
  // Flushes the output and closes the write end, which ends the reader's loop; joining the reader
  // before this would wait forever.
  fclose(fout);
  writer.join();
  reader.join();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], big);
  EXPECT_EQ(lines[1], invalid);
  EXPECT_EQ(lines[2], "last without newline");
  EXPECT_EQ(lines[3], std::nullopt);
  // Four prompts, including the one for the read that meets the end; the input is not echoed.
  EXPECT_EQ(written, "> > > > done");
}

// Input that cannot be read (here a directory) fails the read; it is no end of input.
TEST(Console, UnreadableInputIsAnIOError) {
  struct Case {
    const char* name;
    std::function<void(Console&)> read;
  };
  const Case cases[] = {
      {"line", [](Console& c) { (void)c.getInputLine("> "); }},
      {"character", [](Console& c) { (void)c.getInputChar("> "); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // On Linux a directory opens for reading without complaint, and the error, EISDIR, comes only
    // with the first read.
    FILE* fin = fopen("/", "r");
    ASSERT_NE(fin, nullptr);
    FILE* fout = fopen("/dev/null", "w");
    ASSERT_NE(fout, nullptr);
    try {
      runLedlineT(ledline::defaultBehavior(fin, fout), ledline::Settings{}, c.read);
      ADD_FAILURE() << "read without an error";
    } catch (const base::IOError& e) {
      // The character read reports this same operation name.
      EXPECT_EQ(e.operation(), "getInputLine");
      EXPECT_EQ(e.errnoValue(), EISDIR);
      EXPECT_EQ(e.type(), base::IOErrorType::InappropriateType) << e.what();
    }
    fclose(fin);
    fclose(fout);
  }
}

}  // namespace
