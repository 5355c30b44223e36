#pragma once
// Buffered I/O handles over file descriptors or over a caller's device.
//
// Example:
//   int fd = 7;                                              // a descriptor open for reading
//   rt::Handle h = rt::mkFdHandle(fd, "fd:7", rt::IOMode::ReadMode);
//   std::u32string line = rt::hGetLine(h);
//   rt::hPutStr(rt::stdout_(), U"hello\n");
//   rt::HandleOStream os(rt::stdout_());   // for renderers that take std::ostream&
//
// A handle is shared: copies are the same handle, and equality is identity (two handles over one
// descriptor are different handles). One user at a time: every operation holds the handle's lock.
// A handle is open, semi-closed (hGetContents owns its reading) or closed; closing twice does
// nothing. A handle made with a finaliser closes its descriptor once the last copy is dropped.
// A dropped handle writes out what it still buffers as far as its descriptor takes it without
// waiting (a destructor that waited for a reader might never return); hClose and hFlush wait.
//
// Errors are base::IOError whose path is the handle's name and whose handle is its text form:
//   "<stdin>: hGetLine: end of file", "fd:7: hPutStr: illegal operation (handle is closed)".
// A write to a pipe or socket whose reader has gone never raises SIGPIPE: it raises IOError of
// kind ResourceVanished with errno EPIPE (32).
//
// Waiting for a descriptor (reads, writes to a full pipe) goes through waitFd (rt/io_wait.hpp).
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <variant>

#include "base/export.hpp"
#include "base/lazy.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "rt/io_encoding.hpp"

namespace rt {

/// How a handle may be used.
enum class IOMode { ReadMode, WriteMode, AppendMode, ReadWriteMode };

/// Each character goes out (or comes in) at once.
struct NoBuffering {
  bool operator==(const NoBuffering&) const noexcept = default;
};
/// Output goes out at the end of every write that holds a newline, or when the buffer is full.
struct LineBuffering {
  bool operator==(const LineBuffering&) const noexcept = default;
};
/// Output goes out when the buffer of `size` bytes (absent: 8192) is full.
struct BlockBuffering {
  std::optional<int> size;
  bool operator==(const BlockBuffering&) const noexcept = default;
};
using BufferMode = std::variant<NoBuffering, LineBuffering, BlockBuffering>;

/// A byte device behind a handle that is no file descriptor (a caller's callbacks, memory, ...).
/// The handle's lock serialises the calls.
class FAMILY_EXPORT Device {
 public:
  virtual ~Device();
  /// Reads at least one and at most n bytes into buf, waiting as needed; 0 at the end.
  virtual std::size_t read(char* buf, std::size_t n) = 0;
  /// Writes all n bytes.
  virtual void write(const char* buf, std::size_t n) = 0;
  /// Called once by hClose.
  virtual void close() {}
};

namespace detail {
struct HandleState;
}

/// A shared I/O handle.
class FAMILY_EXPORT Handle {
 public:
  explicit Handle(std::shared_ptr<detail::HandleState> s) noexcept : s_(std::move(s)) {}
  /// The name used in errors and in the text form ("<stdout>", "fd:7").
  const std::string& name() const noexcept;
  /// Identity: the same handle, not merely the same descriptor.
  bool operator==(const Handle& o) const noexcept { return s_ == o.s_; }
  detail::HandleState& state() const noexcept { return *s_; }

 private:
  std::shared_ptr<detail::HandleState> s_;
};

/// How mkFdHandle sets the handle up.
struct FdHandleOptions {
  /// Absent: a binary handle (each byte one character, U+0000 to U+00FF).
  std::optional<TextEncoding> encoding = localeEncoding();
  /// Close the descriptor when the last copy of the handle is dropped.
  bool finaliser = true;
  /// Put the descriptor in non-blocking mode (reads and writes wait through waitFd either way).
  bool nonBlocking = false;
  /// Absent: LineBuffering on a terminal, BlockBuffering otherwise.
  std::optional<BufferMode> buffering;
};

/// A handle over an open descriptor, which it owns from now on (hClose closes it).
FAMILY_EXPORT Handle mkFdHandle(int fd, std::string name, IOMode mode, FdHandleOptions options = {});
/// A handle over a caller's device; block-buffered.
FAMILY_EXPORT Handle mkDeviceHandle(std::string name, IOMode mode, std::shared_ptr<Device> device,
                                    std::optional<TextEncoding> encoding = localeEncoding());

/// The process's standard input, output and error (descriptors 0, 1, 2; "<stdin>", "<stdout>",
/// "<stderr>"). They exist once per process, are never finalised, and stdout_ and stderr_ are
/// flushed at exit. stderr_ is unbuffered; the others are line-buffered on a terminal.
FAMILY_EXPORT const Handle& stdin_();
FAMILY_EXPORT const Handle& stdout_();
FAMILY_EXPORT const Handle& stderr_();

// ---- output ----

/// Writes the characters in the handle's encoding.
FAMILY_EXPORT void hPutStr(const Handle& h, std::u32string_view s);
FAMILY_EXPORT void hPutStrLn(const Handle& h, std::u32string_view s);
FAMILY_EXPORT void hPutChar(const Handle& h, char32_t c);
/// Writes UTF-8 text (decoded, then written as hPutStr does); raises on ill-formed UTF-8.
FAMILY_EXPORT void hPutStrUtf8(const Handle& h, std::string_view utf8);
/// Writes raw bytes, whatever the encoding.
FAMILY_EXPORT void hPutBuf(const Handle& h, const void* buf, std::size_t n);
/// Writes out what the handle buffers.
FAMILY_EXPORT void hFlush(const Handle& h);

// ---- input ----

/// The next line without its newline; raises the end-of-file error when nothing is left.
FAMILY_EXPORT std::u32string hGetLine(const Handle& h);
/// The next character; raises the end-of-file error at the end.
FAMILY_EXPORT char32_t hGetChar(const Handle& h);
/// True when nothing is left to read (waits until that is known).
FAMILY_EXPORT bool hIsEOF(const Handle& h);
/// Up to n raw bytes, waiting until n arrived or the end; the count read.
FAMILY_EXPORT std::size_t hGetBuf(const Handle& h, void* buf, std::size_t n);
/// At least one and up to n raw bytes, waiting only for the first; 0 at the end.
FAMILY_EXPORT std::size_t hGetBufSome(const Handle& h, void* buf, std::size_t n);
/// The rest of the handle's text, read chunk by chunk as it is consumed: nothing is read before
/// the value is forced. The handle becomes semi-closed at once (other reads raise) and is closed
/// when the end is read. Reading on after the handle was closed raises "delayed read on closed
/// handle".
FAMILY_EXPORT base::Lazy<base::LazyText> hGetContents(const Handle& h);

// ---- state and settings ----

/// Flushes, then closes the device; a closed handle stays closed even when the flush raises.
FAMILY_EXPORT void hClose(const Handle& h);
FAMILY_EXPORT bool hIsOpen(const Handle& h);
FAMILY_EXPORT bool hIsClosed(const Handle& h);
FAMILY_EXPORT bool hIsReadable(const Handle& h);
FAMILY_EXPORT bool hIsWritable(const Handle& h);
FAMILY_EXPORT void hSetBuffering(const Handle& h, BufferMode mode);
FAMILY_EXPORT BufferMode hGetBuffering(const Handle& h);
/// True: binary (no encoding); false: the locale encoding.
FAMILY_EXPORT void hSetBinaryMode(const Handle& h, bool binary);
FAMILY_EXPORT void hSetEncoding(const Handle& h, TextEncoding e);
/// Absent for a binary handle.
FAMILY_EXPORT std::optional<TextEncoding> hGetEncoding(const Handle& h);
FAMILY_EXPORT IOMode hGetMode(const Handle& h);
/// True for a handle over a terminal.
FAMILY_EXPORT bool hIsTerminalDevice(const Handle& h);

/// The descriptor of an open descriptor handle, switched to blocking mode, for giving it to a
/// child; absent for a device handle. A closed handle raises its own error with location fun.
FAMILY_EXPORT std::optional<int> hGetFdBlocking(const Handle& h, std::string_view fun);

// ---- std::ostream view ----

/// A std::ostream over a writable handle. The bytes are UTF-8 text written as hPutStr writes
/// characters (raw bytes on a binary handle); nothing is buffered here, so the handle's buffering
/// applies, and flush() is hFlush. The handle's errors propagate unchanged from the insertion.
class FAMILY_EXPORT HandleOStream : public std::ostream {
 public:
  explicit HandleOStream(Handle h);
  ~HandleOStream() override;
  const Handle& handle() const noexcept;

 private:
  class FAMILY_EXPORT Buf : public std::streambuf {
   public:
    explicit Buf(Handle h) : h_(std::move(h)) {}
    const Handle& handle() const noexcept { return h_; }

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    Handle h_;
    std::string pending_;  // an incomplete UTF-8 sequence kept until its end arrives
  };
  Buf buf_;
};

}  // namespace rt

template <>
struct FAMILY_EXPORT base::Show<rt::IOMode> {
  static void showsPrec(int d, rt::IOMode m, std::string& out);
};
template <>
struct FAMILY_EXPORT base::Show<rt::BufferMode> {
  static void showsPrec(int d, const rt::BufferMode& m, std::string& out);
};
/// "{handle: <name>}".
template <>
struct FAMILY_EXPORT base::Show<rt::Handle> {
  static void showsPrec(int d, const rt::Handle& h, std::string& out);
};
