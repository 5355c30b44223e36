#pragma once
// Starting children, waiting for them, ending them, and running them to completion with their
// output captured.
//
// Example:
//   auto out = process::readProcess(U"tr", {U"a-z", U"A-Z"}, U"hello\n");   // U"HELLO\n"
//   std::u32string dir = U"/tmp/made-by-mkdir";
//   process::callProcess(U"mkdir", {U"-p", dir});   // raises the failed-process error on failure
//   std::string up = process::readProcess("tr", {"a-z", "A-Z"}, "héllo\n");   // UTF-8 in and out
//
// A program and its arguments go to the child untouched; only the shell forms (`shell`,
// `callCommand`, `system`, ...) run "/bin/sh" "-c". Capture takes and gives either character
// strings (converted in the locale's encoding) or UTF-8 std::string (passed through as bytes).
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/export.hpp"
#include "process/common.hpp"
#include "process/internals.hpp"

namespace process {

/// Runs the program with the arguments; every other field at its default.
FAMILY_EXPORT CreateProcess proc(std::u32string path, std::vector<std::u32string> args);
/// Runs the command by "/bin/sh" "-c"; every other field at its default.
FAMILY_EXPORT CreateProcess shell(std::u32string command);

/// Starts the child; passed handles other than the standard ones are closed once it started.
FAMILY_EXPORT CreatedProcess createProcess(const CreateProcess& record);
/// Starts the program with inherited streams.
FAMILY_EXPORT ProcessHandle spawnProcess(std::u32string path, std::vector<std::u32string> args);
/// Starts the shell command with inherited streams.
FAMILY_EXPORT ProcessHandle spawnCommand(std::u32string command);
/// Starts the shell command with inherited streams.
FAMILY_EXPORT ProcessHandle runCommand(std::u32string command);
/// Starts the program; an absent handle is inherited, a present one used and then closed (unless
/// it is a standard handle).
FAMILY_EXPORT ProcessHandle runProcess(std::u32string path, std::vector<std::u32string> args,
                                       std::optional<std::u32string> cwd, std::optional<Environment> env,
                                       std::optional<rt::Handle> in, std::optional<rt::Handle> out,
                                       std::optional<rt::Handle> err);
/// Starts the shell command with all three streams piped.
FAMILY_EXPORT std::tuple<rt::Handle, rt::Handle, rt::Handle, ProcessHandle> runInteractiveCommand(
    std::u32string command);
/// Starts the program with all three streams piped.
FAMILY_EXPORT std::tuple<rt::Handle, rt::Handle, rt::Handle, ProcessHandle> runInteractiveProcess(
    std::u32string path, std::vector<std::u32string> args, std::optional<std::u32string> cwd,
    std::optional<Environment> env);

/// Waits until the child ends (an interruption point) and gives its exit code: the status, or
/// minus the signal that killed it. Later calls give the same code at once.
FAMILY_EXPORT rt::ExitCode waitForProcess(const ProcessHandle& h);
/// The exit code when the child has ended, without waiting; absent while it runs or while another
/// thread waits for it.
FAMILY_EXPORT std::optional<rt::ExitCode> getProcessExitCode(const ProcessHandle& h);
/// Sends SIGTERM to a child not yet reaped; the child is still to be waited for.
FAMILY_EXPORT void terminateProcess(const ProcessHandle& h);
/// The process id while the child is not yet reaped.
FAMILY_EXPORT std::optional<pid_t> getPid(const ProcessHandle& h);
/// This process's own id.
FAMILY_EXPORT pid_t getCurrentPid();

/// Sends SIGTERM, closes the handles and reaps the child in a background thread.
FAMILY_EXPORT void cleanupProcess(const CreatedProcess& created);

/// createProcess, then f(stdin, stdout, stderr, process handle); cleanupProcess afterwards
/// however f ends.
template <class F>
auto withCreateProcess(const CreateProcess& record, F&& f)
    -> std::invoke_result_t<F&, const std::optional<rt::Handle>&, const std::optional<rt::Handle>&,
                            const std::optional<rt::Handle>&, const ProcessHandle&> {
  return rt::mask([&](rt::Restore restore) {
    const CreatedProcess created = createProcess(record);
    try {
      auto run = [&] {
        return f(std::get<0>(created), std::get<1>(created), std::get<2>(created), std::get<3>(created));
      };
      if constexpr (std::is_void_v<decltype(run())>) {
        restore(run);
        cleanupProcess(created);
      } else {
        auto r = restore(run);
        cleanupProcess(created);
        return r;
      }
    } catch (...) {
      cleanupProcess(created);
      throw;
    }
  });
}

/// Runs the program to its end with Ctrl-C delegated to it; a failure exit raises the
/// failed-process error.
FAMILY_EXPORT void callProcess(std::u32string path, std::vector<std::u32string> args);
/// Runs the shell command likewise.
FAMILY_EXPORT void callCommand(std::u32string command);
/// Runs the program to its end with Ctrl-C delegated to it and gives its exit code.
FAMILY_EXPORT rt::ExitCode rawSystem(std::u32string path, std::vector<std::u32string> args);
/// Runs the shell command likewise; the empty command raises "null command".
FAMILY_EXPORT rt::ExitCode system(std::u32string command);

/// Raises the IOError located "fun: command "arg" ... (exit code)".
[[noreturn]] FAMILY_EXPORT void failedProcessError(const std::string& fun, std::u32string_view command,
                                                   const std::vector<std::u32string>& args, int code);

/// Runs the child with `input` on its stdin and gives its stdout; a failure exit raises the
/// failed-process error. Stderr is as the record says.
FAMILY_EXPORT std::u32string readCreateProcess(const CreateProcess& record, std::u32string_view input);
/// The same over UTF-8 bytes, passed through unconverted.
FAMILY_EXPORT std::string readCreateProcess(const CreateProcess& record, std::string_view input);
/// readCreateProcess of `proc(path, args)`.
FAMILY_EXPORT std::u32string readProcess(std::u32string path, std::vector<std::u32string> args,
                                         std::u32string_view input);
FAMILY_EXPORT std::string readProcess(std::u32string path, std::vector<std::u32string> args, std::string_view input);
/// Runs the child with `input` and gives its exit code, stdout and stderr, whatever the code.
FAMILY_EXPORT std::tuple<rt::ExitCode, std::u32string, std::u32string> readCreateProcessWithExitCode(
    const CreateProcess& record, std::u32string_view input);
FAMILY_EXPORT std::tuple<rt::ExitCode, std::string, std::string> readCreateProcessWithExitCode(
    const CreateProcess& record, std::string_view input);
/// readCreateProcessWithExitCode of `proc(path, args)`.
FAMILY_EXPORT std::tuple<rt::ExitCode, std::u32string, std::u32string> readProcessWithExitCode(
    std::u32string path, std::vector<std::u32string> args, std::u32string_view input);
FAMILY_EXPORT std::tuple<rt::ExitCode, std::string, std::string> readProcessWithExitCode(
    std::u32string path, std::vector<std::u32string> args, std::string_view input);

// The UTF-8 forms of the operations above (common.hpp says how they decode). Output captured
// from a child is given back as the bytes it wrote, as the std::string_view forms above do.

inline CreateProcess proc(std::string_view path, const std::vector<std::string>& args) {
  return proc(base::fromUtf8(path), fromUtf8Strings(args));
}
inline CreateProcess shell(std::string_view command) { return shell(base::fromUtf8(command)); }
inline ProcessHandle spawnProcess(std::string_view path, const std::vector<std::string>& args) {
  return spawnProcess(base::fromUtf8(path), fromUtf8Strings(args));
}
inline ProcessHandle spawnCommand(std::string_view command) { return spawnCommand(base::fromUtf8(command)); }
inline ProcessHandle runCommand(std::string_view command) { return runCommand(base::fromUtf8(command)); }
inline ProcessHandle runProcess(std::string_view path, const std::vector<std::string>& args,
                                const std::optional<std::string>& cwd, const std::optional<Utf8Environment>& env,
                                std::optional<rt::Handle> in, std::optional<rt::Handle> out,
                                std::optional<rt::Handle> err) {
  return runProcess(base::fromUtf8(path), fromUtf8Strings(args),
                    cwd ? std::optional<std::u32string>(base::fromUtf8(*cwd)) : std::nullopt,
                    env ? std::optional<Environment>(fromUtf8Environment(*env)) : std::nullopt, std::move(in),
                    std::move(out), std::move(err));
}
inline std::tuple<rt::Handle, rt::Handle, rt::Handle, ProcessHandle> runInteractiveCommand(std::string_view command) {
  return runInteractiveCommand(base::fromUtf8(command));
}
inline std::tuple<rt::Handle, rt::Handle, rt::Handle, ProcessHandle> runInteractiveProcess(
    std::string_view path, const std::vector<std::string>& args, const std::optional<std::string>& cwd,
    const std::optional<Utf8Environment>& env) {
  return runInteractiveProcess(base::fromUtf8(path), fromUtf8Strings(args),
                               cwd ? std::optional<std::u32string>(base::fromUtf8(*cwd)) : std::nullopt,
                               env ? std::optional<Environment>(fromUtf8Environment(*env)) : std::nullopt);
}
inline void callProcess(std::string_view path, const std::vector<std::string>& args) {
  callProcess(base::fromUtf8(path), fromUtf8Strings(args));
}
inline void callCommand(std::string_view command) { callCommand(base::fromUtf8(command)); }
inline rt::ExitCode rawSystem(std::string_view path, const std::vector<std::string>& args) {
  return rawSystem(base::fromUtf8(path), fromUtf8Strings(args));
}
inline rt::ExitCode system(std::string_view command) { return system(base::fromUtf8(command)); }
[[noreturn]] inline void failedProcessError(const std::string& fun, std::string_view command,
                                            const std::vector<std::string>& args, int code) {
  failedProcessError(fun, base::fromUtf8(command), fromUtf8Strings(args), code);
}
inline std::string readProcess(std::string_view path, const std::vector<std::string>& args, std::string_view input) {
  return readProcess(base::fromUtf8(path), fromUtf8Strings(args), input);
}
inline std::tuple<rt::ExitCode, std::string, std::string> readProcessWithExitCode(std::string_view path,
                                                                                  const std::vector<std::string>& args,
                                                                                  std::string_view input) {
  return readProcessWithExitCode(base::fromUtf8(path), fromUtf8Strings(args), input);
}

}  // namespace process
