/*
 * Gives the exceptions their texts and sorts system errors into kinds. An errno value becomes an
 * IOErrorType and a system text, and both go into an IOError, whose message is composed once, in
 * its constructor. An IOError is therefore changed by building another one, which composes the
 * text again. The predicates look only at the stored type, so what they answer for a system error
 * is decided by the errno table.
 */
#include "base/exception.hpp"

#include <cstring>
#include <utility>

#include "base/standard_fds.hpp"

namespace base {

// The text sits behind a shared pointer to a const string, so copies of that pointer share one
// text, which cannot change under what().
Exception::Exception(std::string message) : message_(std::make_shared<const std::string>(std::move(message))) {}

Exception::~Exception() = default;

// The returned pointer belongs to the shared text and is good only while something still holds
// that text.
const char* Exception::what() const noexcept { return message_->c_str(); }

// Callers rely on this not returning: Integer(double) and toRational use the checked value
// straight after the call, without a return of their own.
void error(std::string message) { throw ErrorCall(std::move(message)); }
void errorAt(std::string message, std::string location) { throw ErrorCall(std::move(message), std::move(location)); }

// Without a default case, a compiler can warn about an enumerator that has no text. The views
// refer to string literals, so they stay valid for the whole run.
std::string_view ioErrorTypeText(IOErrorType type) noexcept {
  switch (type) {
    case IOErrorType::AlreadyExists:
      return "already exists";
    case IOErrorType::NoSuchThing:
      return "does not exist";
    case IOErrorType::ResourceBusy:
      return "resource busy";
    case IOErrorType::ResourceExhausted:
      return "resource exhausted";
    case IOErrorType::EndOfFile:
      return "end of file";
    case IOErrorType::IllegalOperation:
      return "illegal operation";
    case IOErrorType::PermissionDenied:
      return "permission denied";
    case IOErrorType::UserError:
      return "user error";
    case IOErrorType::UnsatisfiedConstraints:
      return "unsatisfied constraints";
    case IOErrorType::SystemError:
      return "system error";
    case IOErrorType::ProtocolError:
      return "protocol error";
    case IOErrorType::OtherError:
      return "failed";
    case IOErrorType::InvalidArgument:
      return "invalid argument";
    case IOErrorType::InappropriateType:
      return "inappropriate type";
    case IOErrorType::HardwareFault:
      return "hardware fault";
    case IOErrorType::UnsupportedOperation:
      return "unsupported operation";
    case IOErrorType::TimeExpired:
      return "timeout";
    case IOErrorType::ResourceVanished:
      return "resource vanished";
    case IOErrorType::Interrupted:
      return "interrupted";
  }
  // Reached only by a value that matches no enumerator; it reads the same as OtherError.
  return "failed";
}

// Many numbers fold into one kind, so the mapping cannot be undone: ENOENT, ECHILD and ESRCH all
// become NoSuchThing. That is why IOError stores the number next to the type. No number maps to
// EndOfFile or UserError; errors of those kinds have to be made with the type named directly.
IOErrorType ioErrorTypeFromErrno(int e) noexcept {
  using T = IOErrorType;
  switch (e) {
    // Zero means that no error was recorded, and it gets the same answer as a number missing from
    // the table.
    case 0:
      return T::OtherError;
    case E2BIG:
      return T::ResourceExhausted;
    case EACCES:
      return T::PermissionDenied;
    case EADDRINUSE:
      return T::ResourceBusy;
    case EADDRNOTAVAIL:
      return T::UnsupportedOperation;
    case EAFNOSUPPORT:
      return T::UnsupportedOperation;
    // Because the two names share a value there, adding a case for EWOULDBLOCK would duplicate
    // this label and fail to compile.
    case EAGAIN:
      return T::ResourceExhausted;  // also EWOULDBLOCK on Linux
    case EALREADY:
      return T::AlreadyExists;
    case EBADF:
      return T::InvalidArgument;
    case EBADMSG:
      return T::InappropriateType;
    case EBUSY:
      return T::ResourceBusy;
    case ECHILD:
      return T::NoSuchThing;
    case ECOMM:
      return T::ResourceVanished;
    case ECONNABORTED:
      return T::OtherError;
    case ECONNREFUSED:
      return T::NoSuchThing;
    case ECONNRESET:
      return T::ResourceVanished;
    case EDEADLK:
      return T::ResourceBusy;
    case EDESTADDRREQ:
      return T::InvalidArgument;
    case EDOM:
      return T::InvalidArgument;
    // An exceeded quota counts as a permission error, like EFBIG below, so isFullError is true for
    // ENOSPC but false for these two.
    case EDQUOT:
      return T::PermissionDenied;
    case EEXIST:
      return T::AlreadyExists;
    case EFAULT:
      return T::OtherError;
    case EFBIG:
      return T::PermissionDenied;
    case EHOSTDOWN:
      return T::NoSuchThing;
    case EHOSTUNREACH:
      return T::NoSuchThing;
    case EIDRM:
      return T::ResourceVanished;
    case EILSEQ:
      return T::InvalidArgument;
    // Grouped with EALREADY, so isAlreadyExistsError is also true for a non-blocking connect that
    // is still under way.
    case EINPROGRESS:
      return T::AlreadyExists;
    case EINTR:
      return T::Interrupted;
    case EINVAL:
      return T::InvalidArgument;
    case EIO:
      return T::HardwareFault;
    case EISCONN:
      return T::AlreadyExists;
    case EISDIR:
      return T::InappropriateType;
    case ELOOP:
      return T::InvalidArgument;
    case EMFILE:
      return T::ResourceExhausted;
    case EMLINK:
      return T::ResourceExhausted;
    case EMSGSIZE:
      return T::ResourceExhausted;
    case EMULTIHOP:
      return T::UnsupportedOperation;
    case ENAMETOOLONG:
      return T::InvalidArgument;
    case ENETDOWN:
      return T::ResourceVanished;
    case ENETRESET:
      return T::ResourceVanished;
    case ENETUNREACH:
      return T::NoSuchThing;
    case ENFILE:
      return T::ResourceExhausted;
    case ENOBUFS:
      return T::ResourceExhausted;
    case ENODATA:
      return T::NoSuchThing;
    case ENODEV:
      return T::UnsupportedOperation;
    case ENOENT:
      return T::NoSuchThing;
    case ENOEXEC:
      return T::InvalidArgument;
    case ENOLCK:
      return T::ResourceExhausted;
    case ENOLINK:
      return T::ResourceVanished;
    case ENOMEM:
      return T::ResourceExhausted;
    case ENOMSG:
      return T::NoSuchThing;
    case ENONET:
      return T::NoSuchThing;
    case ENOPROTOOPT:
      return T::UnsupportedOperation;
    case ENOSPC:
      return T::ResourceExhausted;
    case ENOSR:
      return T::ResourceExhausted;
    case ENOSTR:
      return T::InvalidArgument;
    case ENOSYS:
      return T::UnsupportedOperation;
    case ENOTBLK:
      return T::InvalidArgument;
    case ENOTCONN:
      return T::InvalidArgument;
    case ENOTDIR:
      return T::InappropriateType;
    case ENOTEMPTY:
      return T::UnsatisfiedConstraints;
    case ENOTSOCK:
      return T::InvalidArgument;
    case ENOTTY:
      return T::IllegalOperation;
    case ENXIO:
      return T::NoSuchThing;
    // On Linux ENOTSUP has the same value, so this case covers it too.
    case EOPNOTSUPP:
      return T::UnsupportedOperation;
    case EPERM:
      return T::PermissionDenied;
    case EPFNOSUPPORT:
      return T::UnsupportedOperation;
    case EPIPE:
      return T::ResourceVanished;
    case EPROTO:
      return T::ProtocolError;
    case EPROTONOSUPPORT:
      return T::ProtocolError;
    case EPROTOTYPE:
      return T::ProtocolError;
    case ERANGE:
      return T::UnsupportedOperation;
    case EREMCHG:
      return T::ResourceVanished;
    case EREMOTE:
      return T::IllegalOperation;
    case EROFS:
      return T::PermissionDenied;
    case ESHUTDOWN:
      return T::IllegalOperation;
    case ESOCKTNOSUPPORT:
      return T::UnsupportedOperation;
    case ESPIPE:
      return T::UnsupportedOperation;
    case ESRCH:
      return T::NoSuchThing;
    case ESRMNT:
      return T::UnsatisfiedConstraints;
    case ESTALE:
      return T::ResourceVanished;
    case ETIME:
      return T::TimeExpired;
    case ETIMEDOUT:
      return T::TimeExpired;
    case ETOOMANYREFS:
      return T::ResourceExhausted;
    case ETXTBSY:
      return T::ResourceBusy;
    case EUSERS:
      return T::ResourceExhausted;
    case EXDEV:
      return T::UnsupportedOperation;
    default:
      return T::OtherError;
  }
}

namespace {
// Composes "place: operation: kind (description)", leaving out an empty operation or description
// along with its punctuation. With path "a.txt", operation "open", NoSuchThing and description
// "gone", the result is "a.txt: open: does not exist (gone)".
std::string ioErrorText(IOErrorType type, const std::string& operation, const std::string& description,
                        const std::optional<std::string>& path, const std::optional<std::string>& handle) {
  std::string s;
  // The path wins over the handle, which then does not show in the text although the IOError still
  // stores it. Presence is what counts, not content: a path that is present but empty still adds
  // its ": ".
  if (path) {
    s += *path;
    s += ": ";
  } else if (handle) {
    s += *handle;
    s += ": ";
  }
  if (!operation.empty()) {
    s += operation;
    s += ": ";
  }
  s += ioErrorTypeText(type);
  if (!description.empty()) {
    s += " (";
    s += description;
    s += ')';
  }
  return s;
}
}  // namespace

// A base is initialised before the members, so ioErrorText reads the arguments while they are
// intact and only afterwards are they moved into the fields.
IOError::IOError(IOErrorType type, std::string operation, std::string description, std::optional<std::string> path,
                 int errnum, std::optional<std::string> handle)
    : Exception(ioErrorText(type, operation, description, path, handle)),
      type_(type),
      operation_(std::move(operation)),
      description_(std::move(description)),
      path_(std::move(path)),
      errno_(errnum),
      handle_(std::move(handle)) {}

// Goes through the constructor because the message contains the path. Passing nullopt removes the
// path, and a stored handle then appears in the text instead.
IOError IOError::withPath(std::optional<std::string> path) const {
  return IOError(type_, operation_, description_, std::move(path), errno_, handle_);
}
IOError IOError::withOperation(std::string operation) const {
  return IOError(type_, std::move(operation), description_, path_, errno_, handle_);
}
// If the error has a path, the new handle is stored but the message stays the same, since the path
// takes its place there.
IOError IOError::withHandle(std::optional<std::string> handle) const {
  return IOError(type_, operation_, description_, path_, errno_, std::move(handle));
}
IOError IOError::withDescription(std::string description) const {
  return IOError(type_, operation_, std::move(description), path_, errno_, handle_);
}

// The number arrives as an argument, so library calls made in here that set errno cannot alter
// which error is reported.
IOError errnoToIOError(std::string operation, std::optional<std::string> path, int errnum) {
  char buf[256];
  // May end up pointing into buf, so both are declared outside the block below; the text is copied
  // into the description string before this function returns.
  const char* text;
  {
    // In the program's locale the text comes from the C library's catalogue of messages, a file
    // it opens on first use (and the module that converts it).
    const StandardFdsReserved reserved;
    // GNU strerror_r returns the text (possibly not in buf).
    text = strerror_r(errnum, buf, sizeof buf);
  }
  return IOError(ioErrorTypeFromErrno(errnum), std::move(operation), text, std::move(path), errnum);
}

void throwErrno(std::string operation, std::optional<std::string> path, int errnum) {
  throw errnoToIOError(std::move(operation), std::move(path), errnum);
}

// With no operation and no path, the message "bad" reads "user error (bad)".
IOError userError(std::string message) { return IOError(IOErrorType::UserError, "", std::move(message)); }

bool isAlreadyExistsError(const IOError& e) noexcept { return e.type() == IOErrorType::AlreadyExists; }
// Wider than missing files: ECONNREFUSED, EHOSTUNREACH and ESRCH also map to this type.
bool isDoesNotExistError(const IOError& e) noexcept { return e.type() == IOErrorType::NoSuchThing; }
bool isAlreadyInUseError(const IOError& e) noexcept { return e.type() == IOErrorType::ResourceBusy; }
// Wider than a full disk: EAGAIN, ENOMEM and EMFILE share this type with ENOSPC, so a true answer
// does not say which resource ran out.
bool isFullError(const IOError& e) noexcept { return e.type() == IOErrorType::ResourceExhausted; }
bool isEOFError(const IOError& e) noexcept { return e.type() == IOErrorType::EndOfFile; }
bool isIllegalOperation(const IOError& e) noexcept { return e.type() == IOErrorType::IllegalOperation; }
// Also true for a read-only file system, since EROFS maps to this type.
bool isPermissionError(const IOError& e) noexcept { return e.type() == IOErrorType::PermissionDenied; }
bool isUserError(const IOError& e) noexcept { return e.type() == IOErrorType::UserError; }
bool isResourceVanishedError(const IOError& e) noexcept { return e.type() == IOErrorType::ResourceVanished; }

std::string_view ArithException::text(Kind kind) noexcept {
  switch (kind) {
    case Overflow:
      return "arithmetic overflow";
    case Underflow:
      return "arithmetic underflow";
    case LossOfPrecision:
      return "loss of precision";
    case DivideByZero:
      return "divide by zero";
    case Denormal:
      return "denormal";
    case RatioZeroDenominator:
      return "Ratio has zero denominator";
  }
  // Only a value outside the enumerators gets here.
  return "arithmetic exception";
}

// The base needs its text before kind_ is initialised, so the kind is handed to text() as an
// argument.
ArithException::ArithException(Kind kind) : Exception(std::string(text(kind))), kind_(kind) {}

// Thrown by LazyCore when a thread demands a value it is itself computing, or when its wait would
// close a cycle of waiting threads.
NonTermination::NonTermination() : Exception("<<loop>>") {}

}  // namespace base
