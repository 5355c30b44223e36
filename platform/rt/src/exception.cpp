// SomeException and the runtime's own exception types.
#include "rt/exception.hpp"

#include <cstring>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace rt {

namespace detail {
namespace {
struct ShowRegistry {
  std::mutex m;
  std::unordered_map<std::type_index, ShowExceptionFn> fns;
};
ShowRegistry& showRegistry() {
  static ShowRegistry r;
  return r;
}
ShowExceptionFn findShow(const std::type_info& t) {
  ShowRegistry& r = showRegistry();
  std::lock_guard<std::mutex> g(r.m);
  auto it = r.fns.find(std::type_index(t));
  return it == r.fns.end() ? nullptr : it->second;
}
}  // namespace

void registerExceptionShow(const std::type_info& type, ShowExceptionFn fn) noexcept {
  ShowRegistry& r = showRegistry();
  std::lock_guard<std::mutex> g(r.m);
  r.fns.emplace(std::type_index(type), fn);
}
}  // namespace detail

// libstdc++'s exception_ptr is one pointer to the thrown object, and it names the object's type.
static_assert(sizeof(std::exception_ptr) == sizeof(void*));

SomeException::SomeException(std::exception_ptr p) noexcept : ptr_(std::move(p)), type_(ptr_.__cxa_exception_type()) {}

SomeException SomeException::current() noexcept {
  SomeException e(std::current_exception());
  if (const SomeException* inner = e.exactly<SomeException>()) return *inner;
  return e;
}

const void* SomeException::object() const noexcept {
  const void* obj;
  std::memcpy(&obj, &ptr_, sizeof obj);
  return obj;
}

void SomeException::rethrow() const { std::rethrow_exception(ptr_); }

void SomeException::showsPrec(int d, std::string& out) const {
  if (auto fn = detail::findShow(*type_)) {
    fn(d, object(), out);
    return;
  }
  try {
    rethrow();
  } catch (const std::exception& e) {
    out += e.what();
  } catch (...) {
    out += "unknown exception";
  }
}

std::string SomeException::displayException() const {
  std::string out;
  showsPrec(0, out);
  return out;
}

SomeAsyncException::SomeAsyncException(SomeException inner)
    : base::AsyncException(inner.displayException()), inner_(std::move(inner)) {}

ThreadKilled::ThreadKilled() : base::Exception("thread killed") {}
UserInterrupt::UserInterrupt() : base::Exception("user interrupt") {}
BlockedIndefinitelyOnMVar::BlockedIndefinitelyOnMVar()
    : base::Exception("thread blocked indefinitely in an MVar operation") {}
BlockedIndefinitelyOnSTM::BlockedIndefinitelyOnSTM()
    : base::Exception("thread blocked indefinitely in an STM transaction") {}

namespace {
std::string exitText(int code) {
  if (code == 0) return "ExitSuccess";
  return code < 0 ? "ExitFailure (" + std::to_string(code) + ")" : "ExitFailure " + std::to_string(code);
}
}  // namespace

ExitCode::ExitCode(int code) : base::Exception(exitText(code)), code_(code) {}

ExitCode ExitFailure(int code) {
  if (code == 0) base::error("Control.Exception.Base.exitWith: invalid argument (ExitFailure 0)");
  return ExitCode(code);
}

}  // namespace rt

void base::Show<rt::ExitCode>::showsPrec(int d, const rt::ExitCode& e, std::string& out) {
  bool paren = d > 10 && !e.isSuccess();
  if (paren) out += '(';
  out += e.what();
  if (paren) out += ')';
}
