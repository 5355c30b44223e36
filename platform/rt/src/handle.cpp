/*
 * Reads and writes text and bytes over a file descriptor or a Device, through one HandleState
 * shared by the copies of a handle. An operation typically takes the HandleLock, checks status and
 * mode, and then works on the buffers. Output is encoded into wbuf and sent on by flushWrite when
 * the buffering mode or the fill level asks for it. Input arrives through fillRead as raw bytes in
 * rbuf and is decoded from a local cursor, stored in rpos only on success, so a failed read can be
 * repeated. hGetContents turns an open handle semi-closed, and closeDevice ends it.
 */
#include "rt/handle.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/standard_fds.hpp"
#include "base/utf8.hpp"
#include "handle_state.hpp"

namespace rt {

using base::IOErrorType;
using detail::HandleState;
using detail::HandleStatus;

Device::~Device() = default;

const std::string& Handle::name() const noexcept { return s_->name; }

namespace {

constexpr std::size_t kDefaultBufferSize = 8192;

using detail::HandleLock;

// Semi-closed counts as not open here. The delayed reads of hGetContents run in just that state,
// so they test for Closed themselves instead of calling this.
void checkOpen(const HandleState& s, const char* op) {
  if (s.status == HandleStatus::Closed) handleError(s, IOErrorType::IllegalOperation, op, "handle is closed");
  if (s.status == HandleStatus::SemiClosed) handleError(s, IOErrorType::IllegalOperation, op, "handle is semi-closed");
}

bool readable(IOMode m) { return m == IOMode::ReadMode || m == IOMode::ReadWriteMode; }
bool writable(IOMode m) { return m != IOMode::ReadMode; }

void checkReadable(const HandleState& s, const char* op) {
  checkOpen(s, op);
  if (!readable(s.mode)) handleError(s, IOErrorType::IllegalOperation, op, "handle is not open for reading");
}

void checkWritable(const HandleState& s, const char* op) {
  checkOpen(s, op);
  if (!writable(s.mode)) handleError(s, IOErrorType::IllegalOperation, op, "handle is not open for writing");
}

// Line buffering, no buffering and block buffering without a size all use the default. They need a
// limit too, since putChars collects characters in wbuf whatever the mode.
std::size_t bufferSize(const HandleState& s) {
  if (const auto* b = std::get_if<BlockBuffering>(&s.buffering); b && b->size)
    return static_cast<std::size_t>(*b->size);
  return kDefaultBufferSize;
}

// ---- encoding ----

void encodeChar(HandleState& s, const char* op, char32_t c) {
  if (!s.encoding) {
    s.wbuf.push_back(static_cast<char>(c & 0xFF));  // binary: the low byte, as char8 does
  } else if (*s.encoding == latin1) {
    if (c > 0xFF) handleError(s, IOErrorType::InvalidArgument, op, "invalid character");
    s.wbuf.push_back(static_cast<char>(c));
  } else {
    if (!base::isScalarValue(c)) handleError(s, IOErrorType::InvalidArgument, op, "invalid character");
    base::appendUtf8(s.wbuf, c);
  }
}

/// After writing: what the buffering mode sends out now.
void afterWrite(HandleState& s, const char* op, bool sawNewline) {
  if (std::holds_alternative<NoBuffering>(s.buffering) ||
      (sawNewline && std::holds_alternative<LineBuffering>(s.buffering)) || s.wbuf.size() >= bufferSize(s))
    detail::flushWrite(s, op);
}

// Flushes on the way whenever wbuf reaches the limit, so a long string does not pile up in memory.
// The mode is applied once, after the last character: an unbuffered handle sends a short string in
// one flush, not one per character. A character that cannot be encoded throws midway, with those
// before it already in wbuf or sent.
void putChars(HandleState& s, const char* op, std::u32string_view str) {
  const std::size_t limit = bufferSize(s);
  bool sawNewline = false;
  for (char32_t c : str) {
    encodeChar(s, op, c);
    sawNewline |= c == U'\n';
    if (s.wbuf.size() >= limit) detail::flushWrite(s, op);
  }
  afterWrite(s, op, sawNewline);
}

// ---- decoding ----

enum class Decoded { Char, NeedMore, Invalid };

/// Decodes the character at cur.
Decoded decodeAt(const HandleState& s, std::size_t cur, char32_t& c, std::size_t& len) {
  const char* p = s.rbuf.data() + cur;
  const char* end = s.rbuf.data() + s.rbuf.size();
  if (!s.encoding || *s.encoding == latin1) {
    c = static_cast<unsigned char>(*p);
    len = 1;
    return Decoded::Char;
  }
  const base::Utf8Decoded d = base::decodeUtf8Char(p, end);
  if (d.valid) {
    c = d.codePoint;
    len = d.length;
    return Decoded::Char;
  }
  // An ill-formed part that runs to the end of the bytes read may be a character cut in two.
  const auto b0 = static_cast<unsigned char>(*p);
  // The lead byte tells how long the character should be. If E2 82 are the last bytes read and
  // form the ill-formed part, width is 3 and length 2, so more input may complete it. Lead bytes
  // below C2 or from F5 up start no UTF-8 character and are invalid at once.
  const std::size_t width = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  if (b0 >= 0xC2 && b0 < 0xF5 && p + d.length == end && d.length < width) return Decoded::NeedMore;
  return Decoded::Invalid;
}

[[noreturn]] void invalidBytes(const HandleState& s, const char* op) {
  handleError(s, IOErrorType::InvalidArgument, op, "invalid byte sequence");
}

/// Decodes the buffered bytes into out, up to and including a newline when stopAtNewline (the
/// newline is consumed, not kept). True when it stopped at a newline.
bool decodeRun(HandleState& s, const char* op, std::size_t& cur, std::u32string& out, bool stopAtNewline) {
  // On NeedMore the cursor stays on the first byte of the cut character, so decoding resumes there
  // after the next fill. On invalid bytes this throws, even when characters before them were
  // decoded.
  while (cur < s.rbuf.size()) {
    char32_t c;
    std::size_t len;
    const Decoded d = decodeAt(s, cur, c, len);
    if (d == Decoded::NeedMore) return false;
    if (d == Decoded::Invalid) invalidBytes(s, op);
    cur += len;
    if (stopAtNewline && c == U'\n') return true;
    out.push_back(c);
  }
  return false;
}

/// Reads more; at the end, bytes left over are a cut character.
bool fillOrEnd(HandleState& s, const char* op, std::size_t& cur) {
  // Call this only when the decoder can go no further; otherwise the bytes still in rbuf at the
  // end would be wrongly taken for a cut character.
  if (detail::fillRead(s, op, cur) > 0) return true;
  if (cur < s.rbuf.size()) invalidBytes(s, op);
  return false;
}

[[noreturn]] void endOfFile(const HandleState& s, const char* op) { handleError(s, IOErrorType::EndOfFile, op, ""); }

void closeDevice(HandleState& s) {
  // The status changes before the close is tried, so a handle whose close fails still counts as
  // closed and a second hClose does not close the descriptor number again. Bytes still in wbuf are
  // dropped; hClose flushes them beforehand.
  s.status = HandleStatus::Closed;
  s.rbuf.clear();
  s.rpos = 0;
  s.wbuf.clear();
  if (s.device) {
    s.device->close();
  } else if ((s.guarded ? base::closeStandardFd(s.fd) : ::close(s.fd)) < 0 && errno != EINTR) {
    // EINTR: Linux has closed the descriptor all the same.
    handleErrno(s, "hClose", errno);
  }
}

// A standard handle over a number that is closed still exists; its operations fail at once while
// the number stays closed. They reach it through a copy (FdUse): a library may put a descriptor of
// its own there for a moment, and the number is looked at the same way here.
Handle makeFdHandle(int fd, std::string name, IOMode mode, const FdHandleOptions& o, bool standard = false) {
  auto s = std::make_shared<HandleState>(std::move(name), mode);
  s->fd = fd;
  s->encoding = o.encoding;
  // For a standard handle the questions below are put to a copy of the descriptor, closed again
  // once the terminal test is done.
  const int probe = standard ? base::copyStandardFd(fd) : fd;
  struct stat st;
  bool open = true;
  if (probe >= 0 && ::fstat(probe, &st) == 0) {
    s->isRegular = S_ISREG(st.st_mode);
    s->mayPipe = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  } else if (!standard) {
    base::throwErrno("mkFdHandle", s->name);
  } else {
    open = false;
    s->guarded = true;
  }
  s->isTerminal = probe >= 0 && ::isatty(probe) == 1;
  if (standard && probe >= 0) ::close(probe);
  if (o.nonBlocking) {
    // O_NONBLOCK belongs to the open file description, so it also takes effect for duplicates of
    // fd, in other processes too.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) base::throwErrno("mkFdHandle", s->name);
    s->nonBlocking = true;
  }
  if (!open)
    s->buffering = NoBuffering{};  // so that a write fails at once, as a read does
  else if (o.buffering)
    s->buffering = *o.buffering;
  else if (s->isTerminal)
    s->buffering = LineBuffering{};
  s->finaliser = o.finaliser;  // only now: a failed set-up leaves the descriptor to the caller
  return Handle(std::move(s));
}

// The standard handles are never destroyed (a thread may still write at exit); what stdout_ and
// stderr_ buffer is written out by an exit hook, unless another thread holds the handle then. The
// hook keeps away from the runtime's waits: the calling thread's record may be gone by then.
void flushAtExit(const Handle& h) {
  HandleState& s = h.state();
  // Gives up instead of waiting when the lock is taken: at exit its holder may not get to release
  // it.
  if (!s.lock.tryTake()) return;
  if (s.status == HandleStatus::Open && !s.device) detail::flushDirect(s, true);
  s.lock.tryPut(base::Unit{});
}

// Allocates a new handle on each call and leaks it, so callers keep the result in a static. With
// finaliser false, the descriptor is left to the process.
const Handle& stdHandle(int fd, const char* name, IOMode mode, std::optional<BufferMode> buffering) {
  FdHandleOptions o;
  o.finaliser = false;
  o.buffering = buffering;
  return *new Handle(makeFdHandle(fd, name, mode, o, true));
}

}  // namespace

Handle mkFdHandle(int fd, std::string name, IOMode mode, FdHandleOptions options) {
  return makeFdHandle(fd, std::move(name), mode, options);
}

Handle mkDeviceHandle(std::string name, IOMode mode, std::shared_ptr<Device> device,
                      std::optional<TextEncoding> encoding) {
  auto s = std::make_shared<HandleState>(std::move(name), mode);
  s->device = std::move(device);
  s->encoding = encoding;
  s->finaliser = true;
  return Handle(std::move(s));
}

const Handle& stdin_() {
  static const Handle& h = stdHandle(0, "<stdin>", IOMode::ReadMode, std::nullopt);
  return h;
}

const Handle& stdout_() {
  static const Handle& h = []() -> const Handle& {
    const Handle& r = stdHandle(1, "<stdout>", IOMode::WriteMode, std::nullopt);
    // Registered within the static's initialiser, so once only. The hook runs after that
    // initialisation is over and gets the existing handle from stdout_().
    std::atexit([] { flushAtExit(stdout_()); });
    return r;
  }();
  return h;
}

const Handle& stderr_() {
  static const Handle& h = []() -> const Handle& {
    const Handle& r = stdHandle(2, "<stderr>", IOMode::WriteMode, NoBuffering{});
    // Needed although stderr starts unbuffered: hSetBuffering can change that later, and bytes may
    // then be waiting at exit.
    std::atexit([] { flushAtExit(stderr_()); });
    return r;
  }();
  return h;
}

// ---- output ----

void hPutStr(const Handle& h, std::u32string_view str) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkWritable(s, "hPutStr");
  putChars(s, "hPutStr", str);
}

// Joins text and newline before writing, so both go out under one hold of the lock and no other
// thread's output can come between them. Errors name hPutStr as the operation.
void hPutStrLn(const Handle& h, std::u32string_view str) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkWritable(s, "hPutStr");
  std::u32string line;
  line.reserve(str.size() + 1);
  line.append(str).push_back(U'\n');
  putChars(s, "hPutStr", line);
}

void hPutChar(const Handle& h, char32_t c) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkWritable(s, "hPutChar");
  encodeChar(s, "hPutChar", c);
  afterWrite(s, "hPutChar", c == U'\n');
}

void hPutStrUtf8(const Handle& h, std::string_view utf8) {
  // The whole text is decoded before anything is written, so ill-formed input leaves the handle
  // untouched. This error comes even before the check that the handle is writable.
  auto chars = base::decodeUtf8(utf8);
  if (!chars) handleError(h.state(), IOErrorType::InvalidArgument, "hPutStr", "invalid byte sequence");
  hPutStr(h, *chars);
}

void hPutBuf(const Handle& h, const void* buf, std::size_t n) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkWritable(s, "hPutBuf");
  const char* p = static_cast<const char*>(buf);
  // Big writes bypass the buffer; small ones join it.
  if (n >= bufferSize(s)) {
    detail::flushWrite(s, "hPutBuf");
    std::size_t done = 0;
    detail::writeDevice(s, "hPutBuf", p, n, done);
    return;
  }
  s.wbuf.append(p, n);
  afterWrite(s, "hPutBuf", std::string_view(p, n).find('\n') != std::string_view::npos);
}

void hFlush(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkWritable(s, "hFlush");
  detail::flushWrite(s, "hFlush");
}

// ---- input ----

std::u32string hGetLine(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkReadable(s, "hGetLine");
  std::u32string out;
  std::size_t cur = s.rpos;
  // Tells an empty line from the end of input: "\n" advances the cursor though out stays empty, so
  // it returns an empty string. A last line without a newline is returned as it is, and only a
  // call that finds no bytes at all raises EndOfFile.
  bool any = false;
  for (;;) {
    const std::size_t before = cur;
    const bool newline = decodeRun(s, "hGetLine", cur, out, true);
    any |= cur != before;
    if (newline || !fillOrEnd(s, "hGetLine", cur)) {
      if (!any) endOfFile(s, "hGetLine");
      s.rpos = cur;
      return out;
    }
  }
}

char32_t hGetChar(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkReadable(s, "hGetChar");
  std::size_t cur = s.rpos;
  // A pass that finds no bytes, or only the start of a character, reads more and tries again from
  // the same character.
  for (;;) {
    if (cur < s.rbuf.size()) {
      char32_t c;
      std::size_t len;
      const Decoded d = decodeAt(s, cur, c, len);
      if (d == Decoded::Char) {
        s.rpos = cur + len;
        return c;
      }
      if (d == Decoded::Invalid) invalidBytes(s, "hGetChar");
    }
    if (!fillOrEnd(s, "hGetChar", cur)) endOfFile(s, "hGetChar");
  }
}

bool hIsEOF(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkReadable(s, "hIsEOF");
  std::size_t cur = s.rpos;
  // Reads only when nothing is buffered, and may then wait for input. rpos is not advanced here,
  // so the bytes fetched are there for the next read.
  return cur == s.rbuf.size() && detail::fillRead(s, "hIsEOF", cur) == 0;
}

namespace {

std::size_t getBuf(const Handle& h, void* buf, std::size_t n, bool some, const char* op) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkReadable(s, op);
  // The bytes are copied out only once all have arrived, so an interrupted call consumes none.
  std::size_t cur = s.rpos;
  while (s.rbuf.size() - cur < n) {
    // With some set, one available byte is enough: asked for 100 with 30 buffered, it returns 30
    // without reading, while hGetBuf goes on until it has 100 or meets the end. For n = 0 the loop
    // is not entered and the result is 0.
    if (some && s.rbuf.size() > cur) break;
    if (detail::fillRead(s, op, cur) == 0) break;
  }
  const std::size_t got = std::min(n, s.rbuf.size() - cur);
  std::copy_n(s.rbuf.data() + cur, got, static_cast<char*>(buf));
  s.rpos = cur + got;
  return got;
}

}  // namespace

std::size_t hGetBuf(const Handle& h, void* buf, std::size_t n) { return getBuf(h, buf, n, false, "hGetBuf"); }
std::size_t hGetBufSome(const Handle& h, void* buf, std::size_t n) { return getBuf(h, buf, n, true, "hGetBufSome"); }

base::Lazy<base::LazyText> hGetContents(const Handle& h) {
  {
    HandleState& s = h.state();
    HandleLock l(s);
    checkReadable(s, "hGetContents");
    // From here on the other operations refuse the handle through checkOpen, so they cannot take
    // input away from the lazy text. The lock is released at the end of this block, and each later
    // step takes it anew.
    s.status = HandleStatus::SemiClosed;
  }
  // One step of the unfold: returns all characters that can be decoded from the buffer, reading
  // first if there are none. Closing the handle before the text is used up makes the next step
  // throw instead of ending the text early.
  auto next = [](Handle hh) -> std::optional<std::pair<base::Text, Handle>> {
    HandleState& s = hh.state();
    HandleLock l(s);
    if (s.status == HandleStatus::Closed)
      handleError(s, IOErrorType::IllegalOperation, "hGetContents", "delayed read on closed handle");
    std::u32string chunk;
    std::size_t cur = s.rpos;
    for (;;) {
      // Can yield nothing although bytes are buffered, when they are only the start of a
      // character; the loop then reads the rest.
      decodeRun(s, "hGetContents", cur, chunk, false);
      if (!chunk.empty()) {
        s.rpos = cur;
        return std::pair(base::Text::pack(chunk), std::move(hh));
      }
      if (!fillOrEnd(s, "hGetContents", cur)) {
        // The end of input closes the handle, so a reader that consumes the whole text need not
        // call hClose.
        closeDevice(s);
        return std::nullopt;
      }
    }
  };
  // A LazyText always holds its first chunk, so the whole is deferred once more: nothing is read
  // before the text is first demanded.
  return base::Lazy<base::LazyText>([next, h] { return base::LazyText::unfoldrChunks(next, h); });
}

// ---- state and settings ----

void hClose(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  // Closing twice is allowed and does nothing. A semi-closed handle goes on and is really closed.
  if (s.status == HandleStatus::Closed) return;
  std::exception_ptr failure;
  // A failed flush must not keep the descriptor open, so its exception is held until the device is
  // closed. If both steps fail, the flush error is the one reported.
  try {
    detail::flushWrite(s, "hClose");
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    closeDevice(s);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

// A semi-closed handle is neither open nor closed: this and hIsClosed both return false for it.
bool hIsOpen(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  return s.status == HandleStatus::Open;
}

bool hIsClosed(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  return s.status == HandleStatus::Closed;
}

bool hIsReadable(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkOpen(s, "hIsReadable");
  return readable(s.mode);
}

bool hIsWritable(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkOpen(s, "hIsWritable");
  return writable(s.mode);
}

void hSetBuffering(const Handle& h, BufferMode mode) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkOpen(s, "hSetBuffering");
  if (const auto* b = std::get_if<BlockBuffering>(&mode); b && b->size && *b->size <= 0)
    throw base::IOError(IOErrorType::InvalidArgument, "hSetBuffering",
                        "illegal buffer size " + base::showPrec(9, *b->size));
  s.buffering = mode;
  // The new mode may already call for output: with 500 bytes waiting and a new size of 256 they go
  // out now. Changing to line buffering does not send a line already waiting, unless wbuf has
  // reached the default size.
  if (std::holds_alternative<NoBuffering>(mode) || s.wbuf.size() >= bufferSize(s))
    detail::flushWrite(s, "hSetBuffering");
}

BufferMode hGetBuffering(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkOpen(s, "hGetBuffering");
  return s.buffering;
}

namespace {

// An empty e means binary. rbuf holds undecoded bytes, so input already buffered but not yet
// consumed is read in the new encoding. If the flush throws, the old encoding stays.
void setEncoding(const Handle& h, std::optional<TextEncoding> e, const char* op) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkOpen(s, op);
  detail::flushWrite(s, op);  // what was written goes out in the encoding it was written in
  s.encoding = e;
}

}  // namespace

void hSetBinaryMode(const Handle& h, bool binary) {
  // Leaving binary mode selects the locale's encoding, not the one set before binary mode was
  // entered.
  setEncoding(h, binary ? std::nullopt : std::optional<TextEncoding>(localeEncoding()), "hSetBinaryMode");
}

void hSetEncoding(const Handle& h, TextEncoding e) { setEncoding(h, e, "hSetEncoding"); }

std::optional<TextEncoding> hGetEncoding(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkOpen(s, "hGetEncoding");
  return s.encoding;
}

// Takes no lock and makes no status check, so it also answers for a closed handle.
IOMode hGetMode(const Handle& h) { return h.state().mode; }

bool hIsTerminalDevice(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkOpen(s, "hIsTerminalDevice");
  return s.isTerminal;
}

// Returns the handle's own descriptor number after making it blocking, or nullopt for a Device,
// which has none. Clearing the flag through use.fd() is enough even if that is a duplicate, since
// duplicates share their status flags.
std::optional<int> hGetFdBlocking(const Handle& h, std::string_view fun) {
  HandleState& s = h.state();
  HandleLock l(s);
  // fun need not end in a NUL, but the checks take a C string.
  const std::string op(fun);
  checkOpen(s, op.c_str());
  if (s.device) return std::nullopt;
  const detail::FdUse use(s, op.c_str());
  const int fl = ::fcntl(use.fd(), F_GETFL);
  if (fl < 0 || ::fcntl(use.fd(), F_SETFL, fl & ~O_NONBLOCK) < 0) handleErrno(s, op, errno);
  s.nonBlocking = false;
  return s.fd;
}

// ---- std::ostream view ----

namespace {

bool binaryForPut(const Handle& h) {
  HandleState& s = h.state();
  HandleLock l(s);
  checkWritable(s, "hPutStr");
  return !s.encoding;
}

}  // namespace

HandleOStream::HandleOStream(Handle h) : std::ostream(nullptr), buf_(std::move(h)) {
  // buf_ does not exist yet when the base class is built, so the stream starts with a null buffer
  // and in the bad state. init attaches the buffer and clears that state; otherwise setting the
  // exception mask would throw at once.
  init(&buf_);
  // The handle's own error leaves the insertion, as a direct hPutStr would raise it.
  exceptions(std::ios::badbit);
}

HandleOStream::~HandleOStream() = default;

const Handle& HandleOStream::handle() const noexcept { return buf_.handle(); }

std::streamsize HandleOStream::Buf::xsputn(const char* p, std::streamsize n) {
  if (n <= 0) return 0;
  if (binaryForPut(h_)) {
    hPutBuf(h_, p, static_cast<std::size_t>(n));
    return n;
  }
  pending_.append(p, static_cast<std::size_t>(n));
  // Keep back a character cut at the end; everything before it goes out now.
  std::size_t cut = pending_.size();
  const std::size_t lookback = std::min<std::size_t>(3, pending_.size());
  // Looks back for the last lead byte, at most 3 bytes, as a cut character of 4 lacks at least
  // one. If pending_ ends in E2 82, i = 2 finds E2 with width 3, so both bytes are kept back. With
  // E2 82 AC, i = 3 equals the width and nothing is.
  for (std::size_t i = 1; i <= lookback; ++i) {
    const auto b = static_cast<unsigned char>(pending_[pending_.size() - i]);
    if (base::isUtf8Continuation(b)) continue;
    const std::size_t width = b >= 0xF5 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
    if (width > i) cut = pending_.size() - i;
    break;
  }
  std::string rest = pending_.substr(cut);
  pending_.resize(cut);
  // pending_ gets its remainder before the write, so if hPutStrUtf8 throws, the same text is not
  // sent again by the next insertion.
  std::string whole = std::exchange(pending_, std::move(rest));
  hPutStrUtf8(h_, whole);
  return n;
}

HandleOStream::Buf::int_type HandleOStream::Buf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  // Going through xsputn lets a character inserted byte by byte collect in pending_ until it is
  // complete.
  xsputn(&ch, 1);
  return c;
}

int HandleOStream::Buf::sync() {
  hFlush(h_);
  return 0;
}

}  // namespace rt

// ---- text forms ----

void base::Show<rt::IOMode>::showsPrec(int, rt::IOMode m, std::string& out) {
  // Indexed by the enumerator's value, so the order here must follow that of IOMode.
  static constexpr const char* names[] = {"ReadMode", "WriteMode", "AppendMode", "ReadWriteMode"};
  out.append(names[static_cast<int>(m)]);
}

void base::Show<rt::BufferMode>::showsPrec(int d, const rt::BufferMode& m, std::string& out) {
  if (std::holds_alternative<rt::NoBuffering>(m))
    out.append("NoBuffering");
  else if (std::holds_alternative<rt::LineBuffering>(m))
    out.append("LineBuffering");
  else
    showCon(out, d, "BlockBuffering", std::get<rt::BlockBuffering>(m).size);
}

void base::Show<rt::Handle>::showsPrec(int, const rt::Handle& h, std::string& out) {
  out.append("{handle: ").append(h.name()).append("}");
}
