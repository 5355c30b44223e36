#pragma once
#include <memory>
#include <string>
#include <vector>

#include "promptloop/promptloop.hpp"

namespace promptloop_test {

using namespace promptloop;

/// A console whose handlers log what reaches them: "cmd:<line>" and "<option>:<argument>".
struct LoggingConsole {
  std::vector<std::string> log;
  ReplOpts opts;

  LoggingConsole() {
    opts.banner = [](Console&, MultiLine m) { return std::string(m == MultiLine::SingleLine ? "> " : "| "); };
    opts.command = [this](Console&, const std::string& s) { log.push_back("cmd:" + s); };
    for (std::string name : {"load", "quit", "query"})
      opts.options.emplace_back(name, [this, name](Console&, const std::string& a) { log.push_back(name + ":" + a); });
    opts.prefix = U':';
    opts.multilineCommand = "paste";
    opts.finaliser = [this](Console&) {
      log.push_back("fin");
      return ExitDecision::Exit;
    };
  }

  /// Runs the console over `steps` and gives what it wrote.
  std::shared_ptr<ledline::Transcript> run(std::vector<ledline::Step> steps) {
    auto t = std::make_shared<ledline::Transcript>();
    evalReplOpts(ledline::scripted(std::move(steps), t), opts);
    return t;
  }
};

}  // namespace promptloop_test
