#pragma once
// The vocabulary of process control: what to run, what the child's standard streams become, the
// creation record, the handle on a started child and its state, and the small helpers every
// other part of the library shares.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"
#include "base/utf8.hpp"
#include "rt/exception.hpp"
#include "rt/handle.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"

namespace process {

/// Run by "/bin/sh" "-c" with the command.
struct ShellCommand {
  std::u32string command;
  bool operator==(const ShellCommand&) const = default;
};
/// Run the program (looked up along the search path when it has no slash) with the arguments,
/// untouched: no shell sees them.
struct RawCommand {
  std::u32string program;
  std::vector<std::u32string> args;
  bool operator==(const RawCommand&) const = default;
};
/// What the child runs.
using CmdSpec = std::variant<ShellCommand, RawCommand>;
/// The string-literal conversion: always a shell command, whatever the string holds.
FAMILY_EXPORT CmdSpec fromString(std::u32string command);

/// The parent's own descriptor of that stream.
struct Inherit {
  bool operator==(const Inherit&) const = default;
};
/// The handle's descriptor.
struct UseHandle {
  rt::Handle handle;
  bool operator==(const UseHandle&) const = default;
};
/// A new pipe; the parent's end comes back as a handle.
struct CreatePipe {
  bool operator==(const CreatePipe&) const = default;
};
/// The stream is closed in the child.
struct NoStream {
  bool operator==(const NoStream&) const = default;
};
/// What one standard stream of the child becomes.
using StdStream = std::variant<Inherit, UseHandle, CreatePipe, NoStream>;

/// An environment: (name, value) pairs in order.
using Environment = std::vector<std::pair<std::u32string, std::u32string>>;

// The UTF-8 forms: every text in UTF-8 is decoded as base::fromUtf8 does (an ill-formed part
// becomes U+FFFD) and then goes where the code points would.

/// An environment in UTF-8: (name, value) pairs in order.
using Utf8Environment = std::vector<std::pair<std::string, std::string>>;
/// The strings decoded from UTF-8.
inline std::vector<std::u32string> fromUtf8Strings(const std::vector<std::string>& xs) {
  std::vector<std::u32string> out;
  out.reserve(xs.size());
  for (const auto& x : xs) out.push_back(base::fromUtf8(x));
  return out;
}
/// The environment decoded from UTF-8.
inline Environment fromUtf8Environment(const Utf8Environment& env) {
  Environment out;
  out.reserve(env.size());
  for (const auto& [name, value] : env) out.emplace_back(base::fromUtf8(name), base::fromUtf8(value));
  return out;
}
/// fromString of a UTF-8 command.
inline CmdSpec fromString(std::string_view command) { return fromString(base::fromUtf8(command)); }

/// The process-creation record. `proc` and `shell` make the usual starting records.
struct CreateProcess {
  /// Every other field at its default: no directory or environment of its own, the three streams
  /// inherited, every flag false, no identity switch.
  explicit CreateProcess(CmdSpec command) : cmdspec(std::move(command)) {}

  CmdSpec cmdspec;
  std::optional<std::u32string> cwd;
  std::optional<Environment> env;
  StdStream std_in = Inherit{};
  StdStream std_out = Inherit{};
  StdStream std_err = Inherit{};
  bool close_fds = false;
  bool create_group = false;
  bool delegate_ctlc = false;
  bool detach_console = false;
  bool create_new_console = false;
  bool new_session = false;
  std::optional<std::uint32_t> child_group;
  std::optional<std::uint32_t> child_user;
  bool use_process_jobs = false;
  bool operator==(const CreateProcess&) const = default;
};

/// Started and not yet reaped.
struct OpenHandle {
  pid_t phdlProcessHandle;
};
/// Never produced on POSIX; kept so that every operation says what it does with one.
struct OpenExtHandle {
  pid_t phdlProcessHandle;
  pid_t phdlJobHandle;
};
/// Reaped; the exit code stays available.
struct ClosedHandle {
  rt::ExitCode code;
};
/// The state of a child (`ProcessHandle__`).
using ProcessHandleState = std::variant<OpenHandle, OpenExtHandle, ClosedHandle>;
/// The process id of an open state; raises the missing-field error for a closed one.
FAMILY_EXPORT pid_t phdlProcessHandle(const ProcessHandleState& s);
/// The job id of an `OpenExtHandle`; raises the missing-field error otherwise.
FAMILY_EXPORT pid_t phdlJobHandle(const ProcessHandleState& s);

/// The caller's handle on one child. Copies share the cells.
struct ProcessHandle {
  /// The child's state; taking it serialises every operation on the child.
  rt::MVar<ProcessHandleState> phandle;
  /// Started with Ctrl-C delegation.
  bool mb_delegate_ctlc = false;
  /// Held (empty) while a thread waits for the child.
  rt::MVar<base::Unit> waitpidLock;
};

/// What the creation step gives back.
struct ProcRetHandles {
  std::optional<rt::Handle> hStdInput;
  std::optional<rt::Handle> hStdOutput;
  std::optional<rt::Handle> hStdError;
  ProcessHandle procHandle;
};

/// Descriptor codes of the parent's own standard streams.
inline constexpr int fd_stdin = 0;
inline constexpr int fd_stdout = 1;
inline constexpr int fd_stderr = 2;

namespace detail {
using StateFn = std::function<std::pair<ProcessHandleState, void*>(ProcessHandleState&)>;
FAMILY_EXPORT void* modifyProcessHandle(const ProcessHandle& h, const StateFn& f);
}  // namespace detail

/// Runs f on the child's state, which yields (new state, result); the cell is full again however
/// f ends (on an exception the old state goes back). Asynchronous exceptions are held off
/// outside f.
template <class F>
auto modifyProcessHandle(const ProcessHandle& h, F&& f) ->
    typename std::invoke_result_t<F&, ProcessHandleState&>::second_type {
  using R = typename std::invoke_result_t<F&, ProcessHandleState&>::second_type;
  std::optional<R> out;
  detail::modifyProcessHandle(h, [&](ProcessHandleState& s) -> std::pair<ProcessHandleState, void*> {
    auto [ns, r] = f(s);
    out.emplace(std::move(r));
    return {std::move(ns), nullptr};
  });
  return std::move(*out);
}
/// Runs f on the child's state and puts the state back unchanged.
template <class F>
auto withProcessHandle(const ProcessHandle& h, F&& f) -> std::invoke_result_t<F&, const ProcessHandleState&> {
  using R = std::invoke_result_t<F&, const ProcessHandleState&>;
  if constexpr (std::is_void_v<R>) {
    detail::modifyProcessHandle(h, [&](ProcessHandleState& s) -> std::pair<ProcessHandleState, void*> {
      f(static_cast<const ProcessHandleState&>(s));
      return {s, nullptr};
    });
  } else {
    std::optional<R> out;
    detail::modifyProcessHandle(h, [&](ProcessHandleState& s) -> std::pair<ProcessHandleState, void*> {
      out.emplace(f(static_cast<const ProcessHandleState&>(s)));
      return {s, nullptr};
    });
    return std::move(*out);
  }
}

/// A file name as an error message shows it: as it is, or as a quoted, escaped literal when it
/// holds a NUL, which would otherwise end the message there.
inline std::string pathForMessage(const std::u32string& path) {
  if (path.find(U'\0') == std::u32string::npos) return base::toUtf8(path);
  std::string out;
  base::showStringLiteral(path, out);
  return out;
}

/// Runs action; an IOError it raises gets `path` (pathForMessage) as its file name, everything
/// else passes.
template <class F>
auto withFilePathException(const std::u32string& path, F&& action) -> std::invoke_result_t<F&> {
  try {
    return action();
  } catch (const base::IOError& e) {
    throw e.withPath(pathForMessage(path));
  }
}

/// The spawner's descriptor code for a stream: -1 for a pipe, -2 for none, `std` for Inherit,
/// the handle's descriptor (made blocking) for UseHandle. A handle without a descriptor raises
/// "handle is not a file descriptor"; a closed one its own error under `fun`.
FAMILY_EXPORT std::int32_t mbFd(const std::string& fun, std::int32_t std, const StdStream& stream);
/// Wraps the descriptor found in `slot` as a handle when the stream was a pipe; absent otherwise.
FAMILY_EXPORT std::optional<rt::Handle> mbPipe(const StdStream& stream, const std::int32_t* slot, rt::IOMode mode);
/// `rawFdToHandle(*slot, mode)`.
FAMILY_EXPORT rt::Handle pfdToHandle(const std::int32_t* slot, rt::IOMode mode);
/// A non-blocking text handle named "fd:N" in the locale's encoding, closed by a finaliser.
FAMILY_EXPORT rt::Handle rawFdToHandle(int fd, rt::IOMode mode);

}  // namespace process

template <>
struct FAMILY_EXPORT base::Show<process::CmdSpec> {
  static void showsPrec(int d, const process::CmdSpec& c, std::string& out);
};
template <>
struct FAMILY_EXPORT base::Show<process::StdStream> {
  static void showsPrec(int d, const process::StdStream& s, std::string& out);
};
template <>
struct FAMILY_EXPORT base::Show<process::CreateProcess> {
  static void showsPrec(int d, const process::CreateProcess& c, std::string& out);
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace process {
using base::operator<<;
}
