// Child processes: arguments reach the program untouched, output is captured, a failure is named.
#include <iostream>

#include "base/exception.hpp"
#include "process/process.hpp"

int main() {
  // No shell sees the arguments: the `;` and the `$(...)` are printed, not run.
  std::cout << process::readProcess(U"printf", {U"%s|", U"a b", U"; $(date)"}, std::string()) << '\n';
  auto [code, out, err] =
      process::readCreateProcessWithExitCode(process::shell(U"echo out; echo err >&2; exit 3"), std::string());
  std::cout << "exit " << code.code() << ", out " << out << "err " << err;
  std::cout << base::toUtf8(process::showCommandForUser(U"ls", {U"-l", U"a b"})) << '\n';
  try {
    process::callProcess(U"sh", {U"-c", U"exit 2"});
  } catch (const base::IOError& e) {
    std::cout << e.operation() << '\n';
  }
}
// Output:
// a b|; $(date)|
// exit 3, out out
// err err
// ls -l 'a b'
// callProcess: sh "-c" "exit 2" (exit 2)
