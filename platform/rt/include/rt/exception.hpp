#pragma once
// The runtime's exception interface.
//
// `SomeException` holds any thrown C++ object (the family's own exceptions and foreign ones alike)
// together with its exact dynamic type. An exception type E travels through it by
// `ExceptionTraits<E>`:
//   toException(e)      the SomeException that carries e (default: e itself)
//   fromException<E>(s) e when s carries exactly an E (no base-class match), otherwise nothing
// Asynchronous exception types (`ThreadKilled`, `UserInterrupt`, a library's cancellation) derive
// their traits from `AsyncExceptionTraits<E>`: they travel inside a `SomeAsyncException` layer,
// which derives from base::AsyncException, so a base::Lazy interrupted by one is reset.
//
// `throwIO(e)` raises the object that toException(e) carries; `catchAll`/`tryAll` catch anything,
// foreign exceptions included; `catchException<E>` catches only what fromException<E> recognises.
#include <cxxabi.h>

#include <concepts>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"

namespace rt {

class SomeException;

namespace detail {
using ShowExceptionFn = void (*)(int d, const void* object, std::string& out);
using CloneExceptionFn = std::exception_ptr (*)(const void* object);
using DisplayExceptionFn = std::string (*)(const void* object);
/// Remembers how to show (null: by what()), copy and display (null: as shown at precedence 0)
/// objects of `type` (first registration wins).
FAMILY_EXPORT void registerExceptionType(const std::type_info& type, ShowExceptionFn show, CloneExceptionFn clone,
                                         DisplayExceptionFn display) noexcept;

/// A type with its own text for a top-level handler.
template <class E>
concept HasDisplayException = requires(const E& e) {
  { e.displayException() } -> std::convertible_to<std::string>;
};

template <class E>
void showExceptionObject(int d, const void* object, std::string& out) {
  base::Show<E>::showsPrec(d, *static_cast<const E*>(object), out);
}
template <class E>
std::exception_ptr cloneExceptionObject(const void* object) {
  return std::make_exception_ptr(*static_cast<const E*>(object));
}
template <class E>
std::string displayExceptionObject(const void* object) {
  return static_cast<const E*>(object)->displayException();
}
template <class E>
void registerTypeOnce() noexcept {
  static const bool done = [] {
    ShowExceptionFn show = nullptr;
    if constexpr (base::IsShow<E>) show = &showExceptionObject<E>;
    DisplayExceptionFn display = nullptr;
    if constexpr (HasDisplayException<E>) display = &displayExceptionObject<E>;
    registerExceptionType(typeid(E), show, &cloneExceptionObject<E>, display);
    return true;
  }();
  (void)done;
}
}  // namespace detail

/// Any exception, with its exact type. Copies share the thrown object (through a count that the
/// sanitizers see); raising it throws a fresh copy when the type is known, so that an object shared
/// by threads is never also in flight in one of them.
class FAMILY_EXPORT SomeException {
 public:
  /// Carries `p` (which must not be null).
  explicit SomeException(std::exception_ptr p);
  /// The exception being handled (call inside a catch block). A thrown SomeException is unwrapped.
  static SomeException current();
  /// Carries a copy of `e` as an object of exactly type E.
  template <class E>
  static SomeException wrap(E e) {
    detail::registerTypeOnce<std::decay_t<E>>();
    return SomeException(std::make_exception_ptr(std::move(e)));
  }

  /// The exact dynamic type of the carried object.
  const std::type_info& type() const noexcept { return *type_; }
  /// The carried object.
  const void* object() const noexcept;
  const std::exception_ptr& ptr() const noexcept { return *ptr_; }
  /// The carried object when its type is exactly E.
  template <class E>
  const E* exactly() const noexcept {
    return *type_ == typeid(E) ? static_cast<const E*>(object()) : nullptr;
  }
  /// Raises the carried object.
  [[noreturn]] void rethrow() const;

  /// The text form at precedence d: the type's Show when it has one, otherwise what() (or
  /// "unknown exception" for objects that are not std::exceptions).
  void showsPrec(int d, std::string& out) const;
  /// The text a top-level handler prints: the type's own displayException() when it has one,
  /// otherwise the text form at precedence 0.
  std::string displayException() const;

 private:
  std::shared_ptr<const std::exception_ptr> ptr_;
  const std::type_info* type_;
};

/// An exception type's conversions to and from SomeException. Specialise (usually by deriving
/// from AsyncExceptionTraits) to give a type its own layer.
template <class E, class = void>
struct ExceptionTraits {
  static SomeException toException(const E& e) { return SomeException::wrap(e); }
  static std::optional<E> fromException(const SomeException& s) {
    if (const E* p = s.exactly<E>()) return *p;
    return std::nullopt;
  }
};
template <>
struct ExceptionTraits<SomeException> {
  static SomeException toException(const SomeException& e) { return e; }
  static std::optional<SomeException> fromException(const SomeException& s) { return s; }
};

template <class E>
SomeException toException(const E& e) {
  return ExceptionTraits<E>::toException(e);
}
template <class E>
std::optional<E> fromException(const SomeException& s) {
  return ExceptionTraits<E>::fromException(s);
}
/// The text a top-level handler prints for s.
inline std::string displayException(const SomeException& s) { return s.displayException(); }
/// Raises toException(e).
template <class E>
[[noreturn]] void throwIO(const E& e) {
  toException(e).rethrow();
}

/// The layer every asynchronous exception travels in.
class FAMILY_EXPORT SomeAsyncException : public base::AsyncException {
 public:
  explicit SomeAsyncException(SomeException inner);
  const SomeException& inner() const noexcept { return inner_; }
  /// The inner exception's.
  std::string displayException() const { return inner_.displayException(); }

 private:
  SomeException inner_;
};

/// `asyncExceptionToException`: e inside a SomeAsyncException inside a SomeException.
template <class E>
SomeException asyncExceptionToException(const E& e) {
  return SomeException::wrap(SomeAsyncException(SomeException::wrap(e)));
}
/// `asyncExceptionFromException`: e when s is a SomeAsyncException that carries exactly an E.
template <class E>
std::optional<E> asyncExceptionFromException(const SomeException& s) {
  if (const SomeAsyncException* a = s.exactly<SomeAsyncException>())
    if (const E* p = a->inner().exactly<E>()) return *p;
  return std::nullopt;
}
/// Traits for an asynchronous exception type.
template <class E>
struct AsyncExceptionTraits {
  static SomeException toException(const E& e) { return asyncExceptionToException(e); }
  static std::optional<E> fromException(const SomeException& s) { return asyncExceptionFromException<E>(s); }
};

/// Sent by killThread; shown "thread killed".
class FAMILY_EXPORT ThreadKilled : public base::Exception {
 public:
  ThreadKilled();
};
/// Sent for Ctrl-C; shown "user interrupt".
class FAMILY_EXPORT UserInterrupt : public base::Exception {
 public:
  UserInterrupt();
};
template <>
struct ExceptionTraits<ThreadKilled> : AsyncExceptionTraits<ThreadKilled> {};
template <>
struct ExceptionTraits<UserInterrupt> : AsyncExceptionTraits<UserInterrupt> {};

/// A thread waits on an MVar that no other thread can fill or empty.
class FAMILY_EXPORT BlockedIndefinitelyOnMVar : public base::Exception {
 public:
  BlockedIndefinitelyOnMVar();
};
/// A thread waits in a transaction that no other thread can wake.
class FAMILY_EXPORT BlockedIndefinitelyOnSTM : public base::Exception {
 public:
  BlockedIndefinitelyOnSTM();
};

/// How a program ends: `ExitSuccess` or `ExitFailure n` (n never 0).
class FAMILY_EXPORT ExitCode : public base::Exception {
 public:
  /// ExitSuccess for 0, ExitFailure n otherwise.
  explicit ExitCode(int code);
  int code() const noexcept { return code_; }
  bool isSuccess() const noexcept { return code_ == 0; }
  friend bool operator==(const ExitCode& a, const ExitCode& b) noexcept { return a.code_ == b.code_; }

 private:
  int code_;
};
inline ExitCode ExitSuccess() { return ExitCode(0); }
/// `ExitFailure 0` is an error ("Control.Exception.Base.exitWith: invalid argument (ExitFailure 0)").
FAMILY_EXPORT ExitCode ExitFailure(int code);

/// Runs f(); any exception it raises, of any type, goes to handler(SomeException), whose own
/// exceptions propagate.
template <class F, class H>
auto catchAll(F&& f, H&& handler) -> std::invoke_result_t<F&> {
  std::optional<SomeException> caught;
  try {
    return f();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const base::detail::GiveUp&) {
    throw;
  } catch (...) {
    caught.emplace(SomeException::current());
  }
  return handler(*caught);
}

/// Runs f(); what fromException<E> recognises goes to handler(E); anything else propagates.
template <class E, class F, class H>
auto catchException(F&& f, H&& handler) -> std::invoke_result_t<F&> {
  std::optional<E> caught;
  try {
    return f();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const base::detail::GiveUp&) {
    throw;
  } catch (...) {
    caught = fromException<E>(SomeException::current());
    if (!caught) throw;
  }
  return handler(std::move(*caught));
}

/// The result of f() as Right, or anything it raises as Left (void results become Unit).
template <class F, class R = std::invoke_result_t<F&>,
          class A = std::conditional_t<std::is_void_v<R>, base::Unit, std::decay_t<R>>>
base::Either<SomeException, A> tryAll(F&& f) {
  try {
    if constexpr (std::is_void_v<R>) {
      f();
      return base::Right(base::Unit{});
    } else {
      return base::Right(A(f()));
    }
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const base::detail::GiveUp&) {
    throw;
  } catch (...) {
    return base::Left(SomeException::current());
  }
}

}  // namespace rt

template <>
struct base::Show<rt::SomeException> {
  static void showsPrec(int d, const rt::SomeException& e, std::string& out) { e.showsPrec(d, out); }
};
template <>
struct base::Show<rt::SomeAsyncException> {
  static void showsPrec(int d, const rt::SomeAsyncException& e, std::string& out) { e.inner().showsPrec(d, out); }
};
template <>
struct FAMILY_EXPORT base::Show<rt::ExitCode> {
  static void showsPrec(int d, const rt::ExitCode& e, std::string& out);
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace rt {
using base::operator<<;
}
