#pragma once
// Helpers the public operations share: the broken-pipe filter, a forked reader to wait for, the
// display form of a command line, and the creation step's result as a tuple.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "process/common.hpp"
#include "process/posix.hpp"

namespace process {

/// What a creation gives: optional stdin, stdout and stderr handles, and the process handle.
using CreatedProcess =
    std::tuple<std::optional<rt::Handle>, std::optional<rt::Handle>, std::optional<rt::Handle>, ProcessHandle>;

/// Runs the action, swallowing only the broken-pipe error (ResourceVanished with errno EPIPE).
FAMILY_EXPORT void ignoreSigPipe(const std::function<void()>& action);

namespace detail {
FAMILY_EXPORT void withForkWait(std::function<void()> async,
                                const std::function<void(const std::function<void()>&)>& body);
}  // namespace detail

/// Runs `async` in a forked thread and `body(wait)` here; `wait()` waits once for the thread and
/// raises what it raised. When body raises, the thread is killed before the exception goes on.
template <class F>
auto withForkWait(std::function<void()> async, F&& body) -> std::invoke_result_t<F&, const std::function<void()>&> {
  using R = std::invoke_result_t<F&, const std::function<void()>&>;
  if constexpr (std::is_void_v<R>) {
    detail::withForkWait(std::move(async), body);
  } else {
    std::optional<R> out;
    detail::withForkWait(std::move(async), [&](const std::function<void()>& wait) { out.emplace(body(wait)); });
    return std::move(*out);
  }
}

/// The command line as a POSIX shell reads it back: each word quoted by `translate`, joined by
/// single spaces.
FAMILY_EXPORT std::u32string showCommandForUser(std::u32string_view program, const std::vector<std::u32string>& args);
/// showCommandForUser of UTF-8 words, in UTF-8.
inline std::string showCommandForUser(std::string_view program, const std::vector<std::string>& args) {
  return base::toUtf8(showCommandForUser(base::fromUtf8(program), fromUtf8Strings(args)));
}
/// The four fields of a creation result.
FAMILY_EXPORT CreatedProcess unwrapHandles(ProcRetHandles r);
/// The creation step under the name `fun`, as a tuple; passed handles stay open.
FAMILY_EXPORT CreatedProcess createProcess_(const std::string& fun, const CreateProcess& record);
/// The word quoted for "/bin/sh".
inline std::u32string translate(std::u32string_view word) { return translateInternal(word); }
/// translate of a UTF-8 word, in UTF-8.
inline std::string translate(std::string_view word) { return base::toUtf8(translateInternal(base::fromUtf8(word))); }
/// A pipe as (read handle, write handle).
inline std::pair<rt::Handle, rt::Handle> createPipe() { return createPipeInternal(); }
/// A pipe as (read descriptor, write descriptor).
inline std::pair<std::int32_t, std::int32_t> createPipeFd() { return createPipeInternalFd(); }
/// Sends SIGINT to the child's process group.
inline void interruptProcessGroupOf(const ProcessHandle& h) { interruptProcessGroupOfInternal(h); }
/// createProcess_ with Ctrl-C delegation when both given handler codes are the default (-1).
FAMILY_EXPORT CreatedProcess runGenProcess_(const std::string& fun, CreateProcess record,
                                            std::optional<std::int64_t> sigint, std::optional<std::int64_t> sigquit);

}  // namespace process
