#pragma once
// Handing one end of a pipe to a child by number, through its arguments or environment rather
// than its standard streams.
//
// Example:
//   auto [ours, theirs] = process::createWeReadTheyWritePipe();
//   auto ph = process::spawnProcess(U"child", {base::fromUtf8(base::show(theirs))});
//   process::closeCommunicationHandle(theirs);           // the parent keeps no copy
//   // the child: rt::Handle h = openCommunicationHandleWrite(*base::readMaybe<CommunicationHandle>(arg));
#include <compare>
#include <cstdint>
#include <functional>
#include <utility>

#include "base/export.hpp"
#include "base/read.hpp"
#include "base/show.hpp"
#include "process/common.hpp"

namespace process {

/// A descriptor open in the holding process; it owns nothing. Its text form is the number.
struct CommunicationHandle {
  std::int32_t fd;
  auto operator<=>(const CommunicationHandle&) const = default;
};

/// A binary, non-blocking handle on the descriptor named "<file descriptor: N>", without
/// finaliser (closing it closes the descriptor); its mode follows the descriptor's open flags.
FAMILY_EXPORT rt::Handle openCommunicationHandleRead(CommunicationHandle h);
/// The same as openCommunicationHandleRead.
FAMILY_EXPORT rt::Handle openCommunicationHandleWrite(CommunicationHandle h);
/// Closes the descriptor, leaving its mode alone (a child may share it).
FAMILY_EXPORT void closeCommunicationHandle(CommunicationHandle h);
/// The handle for the descriptor; `wantsRead` has no effect on POSIX.
FAMILY_EXPORT rt::Handle useCommunicationHandle(bool wantsRead, CommunicationHandle h);
/// A pipe: (our end as a handle, their end). `swap` false: we read; true: we write. Our end is
/// close-on-exec, theirs is inherited by children started afterwards. `async` has no effect.
FAMILY_EXPORT std::pair<rt::Handle, CommunicationHandle> createCommunicationPipe(bool swap, bool async);
/// (our read handle, their write end).
FAMILY_EXPORT std::pair<rt::Handle, CommunicationHandle> createWeReadTheyWritePipe();
/// (their read end, our write handle).
FAMILY_EXPORT std::pair<CommunicationHandle, rt::Handle> createTheyReadWeWritePipe();

namespace detail {
FAMILY_EXPORT rt::ExitCode runCommunicating(
    const std::function<CreateProcess(CommunicationHandle, CommunicationHandle)>& makeRecord,
    const std::function<void(const rt::Handle&)>& read, const std::function<void(const rt::Handle&)>& write);
}  // namespace detail

/// Starts makeRecord(their read end, their write end), runs `writer` on our write end while the
/// value `reader` gives for our read end is completed in a forked thread, and gives the exit
/// code and that value. The child is cleaned up if anything raises.
template <class Reader, class Writer>
auto readCreateProcessWithExitCodeCommunicationHandle(
    const std::function<CreateProcess(CommunicationHandle, CommunicationHandle)>& makeRecord, Reader&& reader,
    Writer&& writer) -> std::pair<rt::ExitCode, std::invoke_result_t<Reader&, const rt::Handle&>> {
  std::optional<std::invoke_result_t<Reader&, const rt::Handle&>> value;
  rt::ExitCode code = detail::runCommunicating(
      makeRecord, [&](const rt::Handle& h) { value.emplace(reader(h)); }, [&](const rt::Handle& h) { writer(h); });
  return {std::move(code), std::move(*value)};
}

}  // namespace process

/// The descriptor number.
template <>
struct base::Show<process::CommunicationHandle> {
  static void showsPrec(int d, const process::CommunicationHandle& h, std::string& out) {
    base::Show<std::int32_t>::showsPrec(d, h.fd, out);
  }
};
/// An integer literal, reduced to 32 bits.
template <>
struct base::Read<process::CommunicationHandle> {
  static std::optional<process::CommunicationHandle> readPrec(ReadInput& in, int d) {
    if (auto v = base::Read<std::int32_t>::readPrec(in, d)) return process::CommunicationHandle{*v};
    return std::nullopt;
  }
};
