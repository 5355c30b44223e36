// The task of examples/process.cpp with popen(3): arguments quoted for the shell by hand, the
// output read from the pipe, the standard error through a file, the status taken apart.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdexcept>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string command(const std::string& program, const std::vector<std::string>& args) {
  std::string cmd = shellQuote(program);
  for (const auto& a : args) cmd += ' ' + shellQuote(a);
  return cmd;
}

// Runs cmd through the shell; its output, and its exit status in *status.
std::string capture(const std::string& cmd, int* status) {
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) throw std::runtime_error("popen: " + cmd);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int st = pclose(p);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return out;
}

std::string forUser(const std::string& program, const std::vector<std::string>& args) {
  std::string out = program;
  for (const auto& a : args)
    out += ' ' + (a.find_first_of(" '\"$;|&<>()*?\\") == std::string::npos ? a : shellQuote(a));
  return out;
}
}  // namespace

int main() {
  int status = 0;
  std::cout << capture(command("printf", {"%s|", "a b", "; $(date)"}), &status) << '\n';
  char errFile[] = "/tmp/popen-peer-XXXXXX";
  const int fd = mkstemp(errFile);
  if (fd < 0) return 1;
  close(fd);
  const std::string out = capture("{ echo out; echo err >&2; exit 3; } 2>" + shellQuote(errFile), &status);
  std::ifstream errIn(errFile);
  const std::string err((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
  unlink(errFile);
  std::cout << "exit " << status << ", out " << out << "err " << err;
  std::cout << forUser("ls", {"-l", "a b"}) << '\n';
  capture(command("sh", {"-c", "exit 2"}), &status);
  if (status != 0) std::cout << "callProcess: sh \"-c\" \"exit 2\" (exit " << status << ")\n";
}
// Output:
// a b|; $(date)|
// exit 3, out out
// err err
// ls -l 'a b'
// callProcess: sh "-c" "exit 2" (exit 2)
