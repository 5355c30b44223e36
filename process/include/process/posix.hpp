#pragma once
// Starting a child from a creation record on POSIX, Ctrl-C delegation, and the POSIX group
// interrupt, pipe and quoting operations.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "base/export.hpp"
#include "process/common.hpp"

namespace process {

/// Starts the child the record describes; `fun` names the public operation in error locations.
/// A failed start raises the IOError for its error number, located "fun: step" with the program
/// as file name; nothing is left running.
FAMILY_EXPORT ProcRetHandles createProcess_Internal(const std::string& fun, const CreateProcess& record);

/// Passes the pairs as a null-terminated array of "name=value" C strings (locale encoding),
/// alive until act returns.
FAMILY_EXPORT void withCEnvironment(const Environment& pairs, const std::function<void(char* const*)>& act);

/// A handle in state OpenHandle with a free wait lock.
FAMILY_EXPORT ProcessHandle mkProcessHandle(pid_t pid, bool delegating);
/// Does nothing: a process id owns nothing to close on POSIX.
inline void closePHANDLE(pid_t) noexcept {}

/// One more child delegates Ctrl-C: the first one makes the process ignore SIGINT and SIGQUIT.
FAMILY_EXPORT void startDelegateControlC();
/// One delegating child fewer: the last one puts the previous handlers back.
FAMILY_EXPORT void stopDelegateControlC();
/// stopDelegateControlC, then raises UserInterrupt when the child died of SIGINT or SIGQUIT.
FAMILY_EXPORT void endDelegateControlC(const rt::ExitCode& code);

/// Sends SIGINT to the child's process group; nothing for a reaped child.
FAMILY_EXPORT void interruptProcessGroupOfInternal(const ProcessHandle& h);
/// True for the default-handler code -1.
constexpr bool isDefaultSignal(std::int64_t code) noexcept { return code == -1; }
/// A pipe as (read handle, write handle).
FAMILY_EXPORT std::pair<rt::Handle, rt::Handle> createPipeInternal();
/// A pipe as (read descriptor, write descriptor).
FAMILY_EXPORT std::pair<std::int32_t, std::int32_t> createPipeInternalFd();
/// The word quoted so that "/bin/sh" reads it back as exactly that word.
FAMILY_EXPORT std::u32string translateInternal(std::u32string_view word);

}  // namespace process
