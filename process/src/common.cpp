// Records, their text forms, and the helpers around handles and the state cell.
#include "process/common.hpp"

#include <fcntl.h>

namespace process {

// Maps the parts of a creation record to what the spawner takes and gives back. Before a start,
// mbFd turns each stream choice into a descriptor code; afterwards mbPipe wraps the parent's pipe
// end, read from the slot, as a handle. The process state sits in a cell that modifyProcessHandle
// empties and refills around a change. The Show instances at the end print records in constructor
// form.
CmdSpec fromString(std::u32string command) { return ShellCommand{std::move(command)}; }

pid_t phdlProcessHandle(const ProcessHandleState& s) {
  if (auto* o = std::get_if<OpenHandle>(&s)) return o->phdlProcessHandle;
  if (auto* e = std::get_if<OpenExtHandle>(&s)) return e->phdlProcessHandle;
  base::error("No match in record selector phdlProcessHandle");
}

pid_t phdlJobHandle(const ProcessHandleState& s) {
  // Only OpenExtHandle carries a job handle, so even a running child held as OpenHandle ends in
  // the error here.
  if (auto* e = std::get_if<OpenExtHandle>(&s)) return e->phdlJobHandle;
  base::error("No match in record selector phdlJobHandle");
}

namespace detail {

void* modifyProcessHandle(const ProcessHandle& h, const StateFn& f) {
  return rt::mask([&](rt::Restore restore) -> void* {
    // The cell stays empty while f works. The mask covers the gap between take and put, and
    // restore lifts it for f alone.
    ProcessHandleState s = h.phandle.take();
    std::pair<ProcessHandleState, void*> r{s, nullptr};
    try {
      r = restore([&] { return f(s); });
    } catch (...) {
      // Without this put, a raising f would leave the cell empty for every later user; the state
      // from before f goes back.
      h.phandle.put(std::move(s));
      throw;
    }
    h.phandle.put(std::move(r.first));
    return r.second;
  });
}

}  // namespace detail

// For stdout (std 1), Inherit gives 1, CreatePipe -1, NoStream -2, and UseHandle the handle's own
// descriptor.
std::int32_t mbFd(const std::string& fun, std::int32_t std, const StdStream& stream) {
  struct Visit {
    const std::string& fun;
    std::int32_t std;
    std::int32_t operator()(const Inherit&) const { return std; }
    std::int32_t operator()(const CreatePipe&) const { return -1; }
    std::int32_t operator()(const NoStream&) const { return -2; }
    std::int32_t operator()(const UseHandle& u) const {
      if (auto fd = rt::hGetFdBlocking(u.handle, fun)) return *fd;
      // The location is the fixed text "createProcess", whatever `fun` says; `fun` only reaches
      // hGetFdBlocking.
      throw base::IOError(base::IOErrorType::IllegalOperation, "createProcess", "handle is not a file descriptor",
                          std::nullopt, 0, base::show(u.handle));
    }
  };
  return std::visit(Visit{fun, std}, stream);
}

rt::Handle rawFdToHandle(int fd, rt::IOMode mode) {
  rt::FdHandleOptions o;
  o.encoding = rt::localeEncoding();
  // With the finaliser set, the handle owns the descriptor, unlike the handles made by
  // useCommunicationHandle.
  o.finaliser = true;
  o.nonBlocking = true;
  return rt::mkFdHandle(fd, "fd:" + std::to_string(fd), mode, o);
}

rt::Handle pfdToHandle(const std::int32_t* slot, rt::IOMode mode) { return rawFdToHandle(*slot, mode); }

std::optional<rt::Handle> mbPipe(const StdStream& stream, const std::int32_t* slot, rt::IOMode mode) {
  // The slot is read only for CreatePipe; the other choices have no parent end to wrap.
  if (!std::holds_alternative<CreatePipe>(stream)) return std::nullopt;
  return pfdToHandle(slot, mode);
}

}  // namespace process

void base::Show<process::CmdSpec>::showsPrec(int d, const process::CmdSpec& c, std::string& out) {
  if (auto* s = std::get_if<process::ShellCommand>(&c)) {
    base::showCon(out, d, "ShellCommand", s->command);
  } else {
    auto& r = std::get<process::RawCommand>(c);
    base::showCon(out, d, "RawCommand", r.program, r.args);
  }
}

void base::Show<process::StdStream>::showsPrec(int d, const process::StdStream& s, std::string& out) {
  // The cases follow the order of the alternatives in StdStream, so reordering them there must be
  // matched here.
  switch (s.index()) {
    case 0:
      out += "Inherit";
      break;
    case 1:
      base::showCon(out, d, "UseHandle", std::get<process::UseHandle>(s).handle);
      break;
    case 2:
      out += "CreatePipe";
      break;
    default:
      out += "NoStream";
      break;
  }
}

void base::Show<process::CreateProcess>::showsPrec(int d, const process::CreateProcess& c, std::string& out) {
  // Fields are listed by hand: one added to CreateProcess stays out of the text until it gets an
  // entry here.
  base::showRecord(
      out, d, "CreateProcess",
      {base::field("cmdspec", c.cmdspec), base::field("cwd", c.cwd), base::field("env", c.env),
       base::field("std_in", c.std_in), base::field("std_out", c.std_out), base::field("std_err", c.std_err),
       base::field("close_fds", c.close_fds), base::field("create_group", c.create_group),
       base::field("delegate_ctlc", c.delegate_ctlc), base::field("detach_console", c.detach_console),
       base::field("create_new_console", c.create_new_console), base::field("new_session", c.new_session),
       base::field("child_group", c.child_group), base::field("child_user", c.child_user),
       base::field("use_process_jobs", c.use_process_jobs)});
}
