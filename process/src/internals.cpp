// The shared helpers: broken-pipe filter, forked readers, command display.
#include "process/internals.hpp"

#include <cerrno>

#include "rt/exception.hpp"

namespace process {

// Helpers shared by the calling forms: a filter for broken pipes, a forked reader tied to the body
// that waits for it, and a thin layer over createProcess_Internal. The filter swallows an EPIPE
// and passes other errors on. A reader's outcome, an exception or nothing, travels through a
// one-place slot that the body empties by calling the wait function it is given.
void ignoreSigPipe(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::IOError& e) {
    if (e.type() == base::IOErrorType::ResourceVanished && e.errnoValue() == EPIPE) return;
    throw;
  }
}

namespace detail {

void withForkWait(std::function<void()> async, const std::function<void(const std::function<void()>&)>& body) {
  rt::MVar<std::optional<rt::SomeException>> slot;
  rt::mask([&](rt::Restore restore) {
    const rt::ThreadId reader = rt::forkIO([slot, async = std::move(async), restore] {
      auto r = rt::tryAll([&] { restore([&] { async(); }); });
      slot.put(r.isLeft() ? std::optional<rt::SomeException>(r.left()) : std::nullopt);
    });
    const std::function<void()> wait = [slot] {
      // Taking empties the slot, so this may be called once; a second call would block for ever.
      if (auto e = slot.take()) e->rethrow();
    };
    try {
      restore([&] { body(wait); });
    } catch (...) {
      // Without this the reader would run on after the body had failed, with nobody to collect its
      // result.
      rt::killThread(reader);
      throw;
    }
  });
}

}  // namespace detail

std::u32string showCommandForUser(std::u32string_view program, const std::vector<std::u32string>& args) {
  std::u32string out = translate(program);
  for (const auto& a : args) {
    out.push_back(U' ');
    out += translate(a);
  }
  return out;
}

CreatedProcess unwrapHandles(ProcRetHandles r) {
  return {std::move(r.hStdInput), std::move(r.hStdOutput), std::move(r.hStdError), std::move(r.procHandle)};
}

CreatedProcess createProcess_(const std::string& fun, const CreateProcess& record) {
  return unwrapHandles(createProcess_Internal(fun, record));
}

CreatedProcess runGenProcess_(const std::string& fun, CreateProcess record, std::optional<std::int64_t> sigint,
                              std::optional<std::int64_t> sigquit) {
  if (sigint && sigquit && isDefaultSignal(*sigint) && isDefaultSignal(*sigquit)) record.delegate_ctlc = true;
  return createProcess_(fun, record);
}

}  // namespace process
