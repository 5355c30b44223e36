// A console fed from a text instead of a terminal: a plain line, a named command, pasted lines.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "promptloop/promptloop.hpp"

int main() {
  using namespace promptloop;
  // The console keeps its ".history" in the working directory.
  char dir[] = "/tmp/promptloop-example-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return 1;
  char script[] = "hello\n:l notes.txt\n:paste\nfirst\nsecond\n";
  FILE* in = fmemopen(script, sizeof script - 1, "r");

  ReplOpts o;
  o.banner = [](Console&, MultiLine m) { return std::string(m == MultiLine::SingleLine ? "> " : "| "); };
  o.command = [](Console& c, const std::string& line) {
    std::string shown;
    for (char ch : line) shown += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    c.outputStrLn("command: " + shown);
  };
  o.options = {{"load", [](Console& c, const std::string& file) { c.outputStrLn("loading " + file); }}};
  o.prefix = U':';
  o.multilineCommand = "paste";
  o.tabComplete = Word([](const std::string& w) { return listWordCompleter({"hello", "help"}, w); });
  o.finaliser = [](Console& c) {
    c.outputStrLn("bye");
    return ExitDecision::Exit;
  };
  evalReplOpts(ledline::defaultBehavior(in, stdout), o);

  fclose(in);
  unlink(".history");
  rmdir(dir);
}
// Output:
// > command: hello
// > loading notes.txt
// > -- Entering multi-line mode. Press <Ctrl-D> to finish.
// | | | command: first\nsecond\n
// > bye
