/*
 * Feeds scripted key input to a console and checks what reaches its handlers and what the session
 * records. The session tests adjust a LoggingConsole's options before calling run, then compare
 * its log and the returned transcript, which holds prompts, output, settings and history. A script
 * that runs out counts as end of input, so a short script still reaches the finaliser and logs
 * "fin". The remaining tests exercise tryAction, dontCrash and show without a LoggingConsole.
 */
#include "promptloop/repl.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "base/show.hpp"
#include "support.hpp"

namespace {

using namespace promptloop_test;
using ledline::ctrlC;
using ledline::endOfInput;
using ledline::line;
using ledline::Step;

// One row of the dispatch table. The log must match exactly, whereas outputHas need only occur
// somewhere in the output, so an empty one accepts any output.
struct DispatchCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> log;
  std::string outputHas;
};

TEST(Repl, DispatchOfLines) {
  const std::string notice = "-- Entering multi-line mode. Press <Ctrl-D> to finish.\n";
  // Options are tried in the order load, quit, query, so ":q" picks quit while ":que" fits only
  // query. The argument is what remains after dropping the typed name's length plus one, counted
  // from just behind the prefix: ":load x" drops "load " and leaves "x", but ":  load x" drops "
  // loa" and leaves "d x". While collecting, lines are joined with a newline after each, and
  // Ctrl-C adds an empty line, hence "a\n\n".
  const std::vector<DispatchCase> cases = {
      {"plain line", {line("hello world")}, {"cmd:hello world", "fin"}, ""},
      {"empty line", {line("")}, {"fin"}, ""},
      {"prefix alone goes to the command", {line(":")}, {"cmd::", "fin"}, ""},
      {"one other character", {line("x")}, {"cmd:x", "fin"}, ""},
      {"one multi-byte character", {line("\xc3\xa9")}, {"cmd:\xc3\xa9", "fin"}, ""},
      {"prefix and blanks do nothing", {line(":  ")}, {"fin"}, ""},
      {"abbreviation picks the first", {line(":l x")}, {"load:x", "fin"}, ""},
      {"whole name, no argument", {line(":load")}, {"load:", "fin"}, ""},
      {"first of shared beginnings", {line(":q")}, {"quit:", "fin"}, ""},
      {"later option", {line(":que 1 2")}, {"query:1 2", "fin"}, ""},
      {"unknown command", {line(":loader")}, {"fin"}, "No such command :loader\n"},
      {"argument counted after the prefix", {line(":  load x")}, {"load:d x", "fin"}, ""},
      {"argument keeps inner blanks", {line(":load  a  b ")}, {"load: a  b ", "fin"}, ""},
      {"prefix later in the line", {line("a:load")}, {"cmd:a:load", "fin"}, ""},
      {"multi-line paste", {line(":paste"), line("a"), line("b"), endOfInput()}, {"cmd:a\nb\n", "fin"}, notice},
      {"multi-line nothing", {line(":paste"), endOfInput(), line("z")}, {"cmd:z", "fin"}, notice},
      {"multi-line one empty line", {line(":paste"), line(""), endOfInput()}, {"cmd:\n", "fin"}, ""},
      {"multi-line command compared whole", {line(":past")}, {"fin"}, "No such command :past\n"},
      {"multi-line named command",
       {line(":paste"), line(":load x"), line("y"), endOfInput()},
       {"load:x\ny\n", "fin"},
       ""},
      {"multi-line pasting the paste command",
       {line(":paste"), line(":paste"), endOfInput(), line("q"), endOfInput()},
       {"cmd:q\n", "fin"},
       ""},
      {"Ctrl-C at the prompt", {ctrlC(), line("after")}, {"cmd:after", "fin"}, ""},
      {"Ctrl-C while collecting", {line(":paste"), line("a"), ctrlC(), endOfInput()}, {"cmd:a\n\n", "fin"}, ""},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The log accumulates across runs, so each row needs its own console.
    LoggingConsole k;
    auto t = k.run(c.steps);
    EXPECT_EQ(k.log, c.log);
    EXPECT_NE(t->output.find(c.outputHas), std::string::npos) << t->output;
  }
}

TEST(Repl, NoPrefixMeansNoNamedCommands) {
  LoggingConsole k;
  // The multi-line command is still set to "paste", but without a prefix it too reaches the
  // command handler as plain text.
  k.opts.prefix.reset();
  k.run({line(":load x"), line(":paste")});
  EXPECT_EQ(k.log, (std::vector<std::string>{"cmd::load x", "cmd::paste", "fin"}));
}

TEST(Repl, InterruptRules) {
  // Interrupt in the command handler: abandoned, the loop goes on.
  {
    LoggingConsole k;
    // Logging before the abort shows that the handler was entered for both lines.
    k.opts.command = [&](Console&, const std::string& s) {
      k.log.push_back("cmd:" + s);
      promptloop::abort();
    };
    k.run({line("a"), line("b")});
    EXPECT_EQ(k.log, (std::vector<std::string>{"cmd:a", "cmd:b", "fin"}));
  }
  // Interrupt in an option: the console ends, nothing more is read.
  {
    LoggingConsole k;
    // Index 0 is "load", the first option LoggingConsole adds.
    k.opts.options[0].second = [&](Console&, const std::string&) { throw Interrupt(); };
    auto t = k.run({line(":load"), line("never")});
    // An empty log also shows that the finaliser was skipped, as it would have added "fin".
    EXPECT_TRUE(k.log.empty());
    EXPECT_EQ(t->prompts.size(), 1u);
    EXPECT_EQ(t->runsEnded, 1);
  }
  // Interrupt in the initialiser, banner or finaliser leaves evalRepl.
  for (int where = 0; where < 3; ++where) {
    SCOPED_TRACE(where);
    LoggingConsole k;
    if (where == 0) k.opts.initialiser = [](Console&) { promptloop::abort(); };
    // The return type is spelled out because a body that only aborts would be deduced as void.
    if (where == 1) k.opts.banner = [](Console&, MultiLine) -> std::string { promptloop::abort(); };
    if (where == 2) k.opts.finaliser = [](Console&) -> ExitDecision { promptloop::abort(); };
    EXPECT_THROW(k.run({}), Interrupt);
  }
  // Other exceptions are not caught.
  {
    LoggingConsole k;
    k.opts.command = [](Console&, const std::string&) { throw std::runtime_error("boom"); };
    EXPECT_THROW(k.run({line("a")}), std::runtime_error);
  }
}

TEST(Repl, FinaliserAndBanner) {
  LoggingConsole k;
  int ends = 0;
  // Continues after the first two ends of input and exits on the third.
  k.opts.finaliser = [&](Console&) { return ++ends < 3 ? ExitDecision::Continue : ExitDecision::Exit; };
  int n = 0;
  k.opts.banner = [&](Console&, MultiLine m) { return base::show(m) + std::to_string(n++) + "> "; };
  k.opts.initialiser = [&](Console& c) { c.outputStrLn("hello"); };
  // The first two ends at the single-line prompt call the finaliser. The one after ":paste" only
  // closes the collection, and the exhausted script supplies the third call, at prompt 5.
  auto t = k.run({endOfInput(), line("x"), endOfInput(), line(":paste"), endOfInput()});
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(k.log, (std::vector<std::string>{"cmd:x"}));
  EXPECT_EQ(t->prompts, (std::vector<std::string>{"SingleLine0> ", "SingleLine1> ", "SingleLine2> ", "SingleLine3> ",
                                                  "MultiLine4> ", "SingleLine5> "}));
  EXPECT_EQ(t->output.rfind("hello\n", 0), 0u);
}

TEST(Repl, SettingsAndHistory) {
  LoggingConsole k;
  k.opts.tabComplete = Word([](const std::string&) { return std::vector<std::string>{"zzz"}; });
  auto t = k.run({line("a"), line(""), line(":load b")});
  ASSERT_TRUE(t->settings.has_value());
  // LoggingConsole sets no history file, so this name comes from the library.
  EXPECT_EQ(t->settings->historyFile, std::optional<std::string>(".history"));
  EXPECT_TRUE(t->settings->autoAddHistory);
  ASSERT_TRUE(t->settings->complete);
  EXPECT_EQ(t->settings->complete("", "").second, (std::vector<Completion>{{"zzz", "zzz", true}}));
  // The empty line is not recorded, and a named command is kept as typed, prefix included.
  EXPECT_EQ(t->history, (std::vector<std::string>{"a", ":load b"}));
  EXPECT_EQ(t->runsStarted, 1);
  EXPECT_EQ(t->runsEnded, 1);
}

TEST(Repl, TryActionRestartsOnInterrupt) {
  int runs = 0;
  // Runs 1 to 3 abort and restart the action; run 4 returns 4 * 10 = 40. The counter lives outside
  // the lambda so that it survives restarts.
  auto action = tryAction([&](Console&) {
    if (++runs < 4) promptloop::abort();
    return runs * 10;
  });
  auto t = std::make_shared<ledline::Transcript>();
  const int r = runLedlineT(ledline::scripted({}, t), ledline::Settings{}, action);
  EXPECT_EQ(r, 40);
  EXPECT_EQ(runs, 4);
  // Other exceptions pass.
  auto failing = tryAction([](Console&) -> int { throw std::runtime_error("x"); });
  EXPECT_THROW(runLedlineT(ledline::scripted({}, t), ledline::Settings{}, failing), std::runtime_error);
}

// dontCrash writes to standard output itself, so the test points that descriptor at a file.
TEST(Repl, DontCrashWritesToStandardOutput) {
  // Must be a writable array, since mkstemp replaces the X characters in place.
  char path[] = "/tmp/promptloop-dontcrash-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Empties the stdio buffer first, or earlier test output would land in the file.
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(fd, STDOUT_FILENO);
  bool ranAfter = false;
  dontCrash([] { throw base::ErrorCall("broken"); })();
  dontCrash([] { throw Interrupt(); })();
  dontCrash([&] { ranAfter = true; })();
  // Flushes while the descriptor still points at the file; after the restore the text would go to
  // the real output.
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string text(256, '\0');
  // Reads from offset 0 explicitly because fd shares its file position with the redirected
  // descriptor, which the writes have moved to the end.
  text.resize(static_cast<std::size_t>(pread(fd, text.data(), text.size(), 0)));
  close(fd);
  unlink(path);
  EXPECT_EQ(text, "broken\nInterrupt\n");
  EXPECT_TRUE(ranAfter);
}

TEST(Repl, MultiLineShow) {
  EXPECT_EQ(base::show(MultiLine::MultiLine), "MultiLine");
  EXPECT_EQ(base::show(std::vector<MultiLine>{MultiLine::MultiLine, MultiLine::SingleLine}), "[MultiLine,SingleLine]");
  EXPECT_NE(MultiLine::MultiLine, MultiLine::SingleLine);
}

}  // namespace
