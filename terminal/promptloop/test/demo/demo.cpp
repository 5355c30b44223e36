// A small console driven by the end-to-end test through a pseudo-terminal.
#include <clocale>
#include <string>

#include "promptloop/promptloop.hpp"
#include "rt/thread.hpp"

using namespace promptloop;

// The terminal test searches for these texts literally, such as "demo> ", "got [", "waiting" and
// "bye", so they must change together.
int main() {
  // The environment's character encoding, as an application would: the terminal test picks UTF-8.
  std::setlocale(LC_ALL, "");
  ReplOpts o;
  o.banner = [](Console&, MultiLine m) { return std::string(m == MultiLine::SingleLine ? "demo> " : "demo| "); };
  o.command = [](Console& c, const std::string& line) { c.outputStrLn("got [" + line + "]"); };
  o.options = {{"sleep",
                [](Console& c, const std::string&) {
                  c.outputStrLn("sleeping");
                  rt::threadDelay(60'000'000);
                }},
               {"nap", [](Console& c, const std::string&) {
                  c.outputStrLn("napping");
                  rt::threadDelay(60'000'000);
                }}};
  o.prefix = U':';
  o.multilineCommand = "paste";
  // "be" completes to "beta", the prefix both share; another Tab there lists the two.
  o.tabComplete = Prefix(listCompleter({"alpha", "beta", "betamax"}), {{":", listCompleter({":sleep", ":nap"})}});
  o.command = [](Console& c, const std::string& line) {
    if (line == "wait") {
      c.outputStrLn("waiting");
      // Keeps the command busy while the test sends Ctrl-C, after which "got [wait]" must not
      // appear.
      rt::threadDelay(60'000'000);
    }
    c.outputStrLn("got [" + line + "]");
  };
  // Runs at end of input; Ctrl-C during a named command ends the console without it.
  o.finaliser = [](Console& c) {
    c.outputStrLn("bye");
    return ExitDecision::Exit;
  };
  evalReplOpts(o);
  return 0;
}
