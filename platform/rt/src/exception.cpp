// SomeException and the runtime's own exception types.
#include "rt/exception.hpp"

#include <cstring>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace rt {

namespace detail {
namespace {
// A null member means that nothing of that kind is registered, and the callers below then take
// their fallback.
struct TypeEntry {
  ShowExceptionFn show;
  CloneExceptionFn clone;
  DisplayExceptionFn display;
};
struct Registry {
  std::mutex m;
  std::unordered_map<std::type_index, TypeEntry> types;
};
Registry& registry() {
  static Registry* r = new Registry;  // threads still ending at exit use it: never destroyed
  return *r;
}
// Returns a copy of the entry, so the lock is free again before the caller runs the function
// found. A show or display function can therefore come back here for a nested exception.
TypeEntry find(const std::type_info& t) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.m);
  auto it = r.types.find(std::type_index(t));
  return it == r.types.end() ? TypeEntry{nullptr, nullptr, nullptr} : it->second;
}
}  // namespace

void registerExceptionType(const std::type_info& type, ShowExceptionFn show, CloneExceptionFn clone,
                           DisplayExceptionFn display) noexcept {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.m);
  // emplace leaves an existing entry alone: the first registration of a type wins and a later one
  // has no effect.
  r.types.emplace(std::type_index(type), TypeEntry{show, clone, display});
}
}  // namespace detail

// libstdc++'s exception_ptr is one pointer to the thrown object, and it names the object's type.
static_assert(sizeof(std::exception_ptr) == sizeof(void*));

SomeException::SomeException(std::exception_ptr p)
    : ptr_(std::make_shared<const std::exception_ptr>(std::move(p))), type_(ptr_->__cxa_exception_type()) {}

// When the exception being handled is itself a SomeException, its content is returned instead of a
// wrapper around a wrapper, so catching and rethrowing adds no layers.
SomeException SomeException::current() {
  SomeException e(std::current_exception());
  if (const SomeException* inner = e.exactly<SomeException>()) return *inner;
  return e;
}

// Copies the one pointer an exception_ptr consists of, which the static_assert above relies on.
// The object belongs to ptr_, so the result is good only while a copy of this SomeException lives.
const void* SomeException::object() const noexcept {
  const void* obj;
  std::memcpy(&obj, ptr_.get(), sizeof obj);
  return obj;
}

// With a registered clone function each rethrow carries an object of its own; otherwise all
// rethrows share the stored one.
void SomeException::rethrow() const {
  if (auto clone = detail::find(*type_).clone) std::rethrow_exception(clone(object()));
  std::rethrow_exception(*ptr_);
}

void SomeException::showsPrec(int d, std::string& out) const {
  if (auto fn = detail::find(*type_).show) {
    fn(d, object(), out);
    return;
  }
  // With no show function the text is found by throwing the exception and catching it again as
  // std::exception.
  try {
    rethrow();
  } catch (const std::exception& e) {
    out += e.what();
  } catch (...) {
    out += "unknown exception";
  }
}

std::string SomeException::displayException() const {
  if (auto fn = detail::find(*type_).display) return fn(object());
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
// A negative code is bracketed, as a constructor argument would be: 3 gives "ExitFailure 3", -1
// gives "ExitFailure (-1)".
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
  // ExitSuccess has no argument and so needs no parentheses at any precedence; at d = 11 code 3
  // gives "(ExitFailure 3)".
  bool paren = d > 10 && !e.isSuccess();
  if (paren) out += '(';
  out += e.what();
  if (paren) out += ')';
}
