/*
 * Out-of-line helpers that raise usage errors or write trace output to stderr.
 */
#include "tessel/combinator.hpp"
#include "tessel/perm.hpp"

#include <cstdio>
#include <mutex>

namespace tessel::detail {

void noProgress(const char* combinator) {
  base::error(std::string("Text.Tessel.Combinator.") + combinator +
              ": combinator is applied to parsers that accept an empty string.");
}

void traceLine(const std::string& line) {
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  // The newline joins a copy so that the line goes out in a single write under the lock, unmixed
  // with lines from other threads.
  std::string l = line;
  l.push_back('\n');
  std::fwrite(l.data(), 1, l.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tessel::detail

namespace tessel::detail {
void permTooLarge() { base::error("Text.Tessel.Perm.permute: more than 64 members"); }
}  // namespace tessel::detail
