#pragma once
// The kernel's exception hierarchy. Every exception the family raises derives from
// base::Exception, whose what() is the system's own text, byte for byte.
//
//   Exception                  root; what() is the exact message
//   ├── ErrorCall              a program error with an exact message (error("..."))
//   ├── IOError                an operating-system or user I/O failure
//   ├── ArithException         overflow, underflow, divide by zero, ...
//   ├── PatternMatchFail       a case that no alternative matches
//   ├── AssertionFailed        a broken internal assumption
//   ├── NonTermination         "<<loop>>": a lazy value that demands itself
//   └── AsyncException         marker base of exceptions delivered by another thread
//                              (rt's throwTo); a Lazy interrupted by one is not memoised
#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "base/export.hpp"

namespace base {

/// The root of the family's exceptions: a message, shown as `what()`.
class FAMILY_EXPORT Exception : public std::exception {
 public:
  explicit Exception(std::string message);
  ~Exception() override;
  /// The exact message.
  const char* what() const noexcept override;
  const std::string& message() const noexcept { return *message_; }

 private:
  // Shared so that copying an exception never throws.
  std::shared_ptr<const std::string> message_;
};

/// A program error: `error "msg"`. what() is exactly the message; a raising call that names
/// where it stands (a module name) keeps that apart, as location().
class FAMILY_EXPORT ErrorCall : public Exception {
 public:
  explicit ErrorCall(std::string message) : Exception(std::move(message)) {}
  ErrorCall(std::string message, std::string location)
      : Exception(std::move(message)), location_(std::make_shared<const std::string>(std::move(location))) {}
  /// The location of the raising call, or nullptr when it names none.
  const std::string* location() const noexcept { return location_.get(); }

 private:
  std::shared_ptr<const std::string> location_;
};

/// Raises ErrorCall with exactly `message`.
[[noreturn]] FAMILY_EXPORT void error(std::string message);
/// Raises ErrorCall with exactly `message`, carrying `location` (the raising module) beside it.
[[noreturn]] FAMILY_EXPORT void errorAt(std::string message, std::string location);

/// The cause of an I/O error, by kind.
enum class IOErrorType {
  AlreadyExists,
  NoSuchThing,
  ResourceBusy,
  ResourceExhausted,
  EndOfFile,  // EOF is a C macro
  IllegalOperation,
  PermissionDenied,
  UserError,
  UnsatisfiedConstraints,
  SystemError,
  ProtocolError,
  OtherError,
  InvalidArgument,
  InappropriateType,
  HardwareFault,
  UnsupportedOperation,
  TimeExpired,
  ResourceVanished,
  Interrupted,
};

/// The standard text of a cause: "does not exist", "permission denied", "end of file", "failed", ...
FAMILY_EXPORT std::string_view ioErrorTypeText(IOErrorType type) noexcept;

/// The cause for an errno value, as the standard mapping gives it (ENOENT -> NoSuchThing, ...).
FAMILY_EXPORT IOErrorType ioErrorTypeFromErrno(int errnum) noexcept;

/// An I/O error: the operation, the file (or the handle's text when there is no file), the cause,
/// a description and the errno (0 when none). what() is
///   "<path>: <operation>: <cause text> (<description>)"
/// where "<path>: " is left out without a path (the handle text stands in when given),
/// "<operation>: " without an operation and " (<description>)" without a description:
///   "missing.bin: openBinaryFile: does not exist (No such file or directory)".
class FAMILY_EXPORT IOError : public Exception {
 public:
  IOError(IOErrorType type, std::string operation, std::string description,
          std::optional<std::string> path = std::nullopt, int errnum = 0,
          std::optional<std::string> handle = std::nullopt);

  IOErrorType type() const noexcept { return type_; }
  const std::string& operation() const noexcept { return operation_; }
  const std::string& description() const noexcept { return description_; }
  const std::optional<std::string>& path() const noexcept { return path_; }
  /// The shown handle (e.g. "{handle: <stdout>}"), used in the text when there is no path.
  const std::optional<std::string>& handle() const noexcept { return handle_; }
  int errnoValue() const noexcept { return errno_; }

  /// Copies with one part replaced (the text is rebuilt).
  IOError withPath(std::optional<std::string> path) const;
  IOError withOperation(std::string operation) const;
  IOError withHandle(std::optional<std::string> handle) const;
  IOError withDescription(std::string description) const;

 private:
  IOErrorType type_;
  std::string operation_;
  std::string description_;
  std::optional<std::string> path_;
  int errno_;
  std::optional<std::string> handle_;
};

/// The I/O error for `errnum` (default: the current errno): cause from ioErrorTypeFromErrno,
/// description from strerror.
FAMILY_EXPORT IOError errnoToIOError(std::string operation, std::optional<std::string> path = std::nullopt,
                                     int errnum = errno);
/// Raises errnoToIOError(operation, path, errnum). Read errno before any other call.
[[noreturn]] FAMILY_EXPORT void throwErrno(std::string operation, std::optional<std::string> path = std::nullopt,
                                           int errnum = errno);
/// `userError msg`: an IOError of cause UserError, shown "user error (msg)".
FAMILY_EXPORT IOError userError(std::string message);

/// Whether e has the named cause.
FAMILY_EXPORT bool isAlreadyExistsError(const IOError& e) noexcept;
FAMILY_EXPORT bool isDoesNotExistError(const IOError& e) noexcept;
FAMILY_EXPORT bool isAlreadyInUseError(const IOError& e) noexcept;
FAMILY_EXPORT bool isFullError(const IOError& e) noexcept;
FAMILY_EXPORT bool isEOFError(const IOError& e) noexcept;
FAMILY_EXPORT bool isIllegalOperation(const IOError& e) noexcept;
FAMILY_EXPORT bool isPermissionError(const IOError& e) noexcept;
FAMILY_EXPORT bool isUserError(const IOError& e) noexcept;
FAMILY_EXPORT bool isResourceVanishedError(const IOError& e) noexcept;

/// Arithmetic errors with their standard texts.
class FAMILY_EXPORT ArithException : public Exception {
 public:
  enum Kind {
    Overflow,              // "arithmetic overflow"
    Underflow,             // "arithmetic underflow"
    LossOfPrecision,       // "loss of precision"
    DivideByZero,          // "divide by zero"
    Denormal,              // "denormal"
    RatioZeroDenominator,  // "Ratio has zero denominator"
  };
  explicit ArithException(Kind kind);
  Kind kind() const noexcept { return kind_; }
  static std::string_view text(Kind kind) noexcept;

 private:
  Kind kind_;
};

/// A case that no alternative matches; what() is exactly the message.
class FAMILY_EXPORT PatternMatchFail : public Exception {
 public:
  explicit PatternMatchFail(std::string message) : Exception(std::move(message)) {}
};

/// A broken internal assumption; what() is exactly the message.
class FAMILY_EXPORT AssertionFailed : public Exception {
 public:
  explicit AssertionFailed(std::string message) : Exception(std::move(message)) {}
};

/// A value that demands itself while being computed; what() is "<<loop>>".
class FAMILY_EXPORT NonTermination : public Exception {
 public:
  NonTermination();
};

/// Marker base of the exceptions one thread delivers to another (the runtime's throwTo).
/// A Lazy whose computation is interrupted by one is reset, not memoised: the next demand
/// computes again.
class FAMILY_EXPORT AsyncException : public Exception {
 public:
  using Exception::Exception;
};

namespace detail {
/// Raised inside the work a thread does while it waits for a lazy value (base/lazy.hpp,
/// `setWaitWork`) to give that work up; no error. It must reach the work's own frame, so a
/// catch-all that keeps what it catches (an exception turned into a value) passes it on.
struct FAMILY_EXPORT GiveUp {
  virtual ~GiveUp();  // out of line: one type object, in libbase, for every library that catches it
};
}  // namespace detail

}  // namespace base
