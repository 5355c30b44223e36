// The console loop: reading, dispatch of lines and named commands, multi-line input.
#include "promptloop/repl.hpp"

#include <stdio.h>

#include "rt/exception.hpp"
#include "rt/thread.hpp"
#include "utf8.hpp"

namespace promptloop {

namespace {

// Runs a console session: it starts the line library, runs the initialiser, then alternates
// between reading and dispatching until end of input or a named command ends the loop. Each
// dispatch answers with the next state, and multi-line collection is one of these. The place where
// Interrupt is caught decides its meaning: during reading it gives an empty line, in an ordinary
// command it abandons that command, and in a named command it ends the console.
constexpr char kMultiLineNotice[] = "-- Entering multi-line mode. Press <Ctrl-D> to finish.\n";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string firstWord(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  std::size_t j = i;
  while (j < s.size() && !isBlank(s[j])) ++j;
  return s.substr(i, j - i);
}

enum class Next { Read, Collect, End };

class Loop {
 public:
  Loop(const ReplOpts& o, Console& c) : o_(o), c_(c) {}

  void run() {
    Next next = Next::Read;
    while (next != Next::End) {
      if (next == Next::Read) {
        next = dispatch(readLine(MultiLine::SingleLine));
      } else {
        // Iterative, so that a pasted text that starts multi-line mode again nests nothing.
        std::string joined;
        // Tests for presence, not content, so blank lines are collected too and only end of input
        // stops the loop. Lines a and b are dispatched together as a\nb\n.
        while (std::optional<std::string> l = readLine(MultiLine::MultiLine)) {
          joined += *l;
          joined += '\n';
        }
        next = dispatch(std::move(joined));
      }
    }
  }

 private:
  std::optional<std::string> readLine(MultiLine kind) {
    const std::string prompt = o_.banner ? o_.banner(c_, kind) : std::string();
    try {
      // A Ctrl-C that a handler computing without blocking never took is taken here.
      rt::interruptionPoint();
      return c_.getInputLine(prompt);
    } catch (const Interrupt&) {
      // An absent value would count as end of input. dispatch ignores the empty line; during
      // collection it adds a blank line and the earlier ones stay.
      return std::string();
    }
  }

  Next dispatch(const std::optional<std::string>& read) {
    if (!read) {
      // Without a finaliser, end of input ends the console: going on would read end of input again.
      if (o_.finaliser && o_.finaliser(c_) == ExitDecision::Continue) return Next::Read;
      return Next::End;
    }
    const std::string& line = *read;
    if (line.empty()) return Next::Read;
    // A line of one character goes to the command even when that character is the prefix.
    if (detail::charLength(line, 0) == line.size()) {
      runCommand(line);
      return Next::Read;
    }
    if (o_.prefix && detail::firstCodePoint(line) == *o_.prefix) {
      const std::string rest = line.substr(detail::charLength(line, 0));
      const std::string word = firstWord(rest);
      if (word.empty()) return Next::Read;
      // Needs the whole word, unlike the options, and is tested first, so it hides an option of
      // the same name.
      if (o_.multilineCommand && word == *o_.multilineCommand) {
        c_.outputStr(kMultiLineNotice);
        return Next::Collect;
      }
      // The extra one is the separator: load a.txt loses five characters and leaves a.txt.
      const std::string arg = detail::dropChars(rest, detail::countChars(word) + 1);
      try {
        runOption(word, arg);
      } catch (const Interrupt&) {
        return Next::End;
      }
      return Next::Read;
    }
    runCommand(line);
    return Next::Read;
  }

  void runCommand(const std::string& line) {
    try {
      if (o_.command) o_.command(c_, line);
    } catch (const Interrupt&) {
    }
  }

  void runOption(const std::string& word, const std::string& arg) {
    for (const auto& [name, handler] : o_.options) {
      // The word may be any beginning of a name: with help listed before halt, h runs help. A
      // match with an empty handler ends the search without a message.
      if (name.compare(0, word.size(), word) == 0 && name.size() >= word.size()) {
        if (handler) handler(c_, arg);
        return;
      }
    }
    c_.outputStrLn("No such command :" + word);
  }

  const ReplOpts& o_;
  Console& c_;
};

}  // namespace

ledline::Settings replSettings(const CompleterStyle& tabComplete) {
  return ledline::Settings{completerFor(tabComplete), std::string(".history"), true};
}

void evalReplOpts(const ledline::BackendFactory& factory, const ReplOpts& opts) {
  runLedlineT(factory, replSettings(opts.tabComplete), [&](Console& c) {
    if (opts.initialiser) opts.initialiser(c);
    Loop(opts, c).run();
  });
}

void evalReplOpts(const ReplOpts& opts) { evalReplOpts(ledline::defaultBehavior(), opts); }

void evalRepl(std::function<std::string(Console&, MultiLine)> banner,
              std::function<void(Console&, const std::string&)> command,
              std::vector<std::pair<std::string, OptionHandler>> options, std::optional<char32_t> prefix,
              std::optional<std::string> multilineCommand, CompleterStyle tabComplete,
              std::function<void(Console&)> initialiser, std::function<ExitDecision(Console&)> finaliser) {
  // The temporary lives until the call returns, which is the whole session, so the reference held
  // by Loop stays valid.
  evalReplOpts(ReplOpts{std::move(banner), std::move(command), std::move(options), prefix, std::move(multilineCommand),
                        std::move(tabComplete), std::move(initialiser), std::move(finaliser)});
}

namespace detail {

// Only a normal return ends the retries; other exceptions pass through. What an abandoned attempt
// already did is not undone.
void tryAction(Console& c, const std::function<void(Console&)>& action) {
  for (;;) {
    try {
      action(c);
      return;
    } catch (const Interrupt&) {
    }
  }
}

void dontCrash(const std::function<void()>& action) {
  rt::catchAll(action, [](const rt::SomeException& e) {
    std::string text;
    e.showsPrec(0, text);
    text += '\n';
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
  });
}

}  // namespace detail

// The nearest catch decides the effect: inside a tryAction within a named command, this restarts
// the action and the console goes on.
void abort() { throw Interrupt(); }

}  // namespace promptloop
