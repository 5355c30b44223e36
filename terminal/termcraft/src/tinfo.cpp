// Everything that calls the terminfo library. <term.h> defines a macro for every capability
// name, so it is included last and nothing of the public faces is used here.
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "base/utf8.hpp"
#include "rt/io_encoding.hpp"
#include "termcraft/detail/core.hpp"
#include "walk.hpp"

// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace termcraft::detail {

struct TermHandle {
  TERMINAL* term;
  explicit TermHandle(TERMINAL* t) noexcept : term(t) {}
  TermHandle(const TermHandle&) = delete;
  TermHandle& operator=(const TermHandle&) = delete;
  ~TermHandle() { del_curterm(term); }
};

namespace {

std::recursive_mutex& termLock() {
  static std::recursive_mutex m;
  return m;
}

}  // namespace

TermP setupTerm(const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(termLock());
  int status = 0;
  TERMINAL* previous = set_curterm(nullptr);
  // Without this the library fills "lines" and "cols" from the environment or the window size;
  // lookups read the description alone.
  use_env(FALSE);
  setupterm(name.c_str(), 1, &status);
  if (status != 1) {
    // A description made before the failure, if any, is not ours to keep.
    TERMINAL* made = set_curterm(previous);
    if (made != nullptr && made != previous) del_curterm(made);
    return nullptr;
  }
  TERMINAL* made = set_curterm(previous);
  return std::make_shared<const TermHandle>(made);
}

CurrentTerminal::CurrentTerminal(const TermP& t)
    : lock_(termLock()), previous_(cur_term), switched_(cur_term != t->term) {
  if (switched_) set_curterm(t->term);
}
CurrentTerminal::~CurrentTerminal() {
  if (switched_) set_curterm(static_cast<TERMINAL*>(previous_));
}

const void* currentTerminal() {
  std::lock_guard<std::recursive_mutex> g(termLock());
  return cur_term;
}
const void* descriptionOf(const TermP& t) { return t->term; }

int tiGetNum(const std::string& name) { return tigetnum(name.c_str()); }
int tiGetFlag(const std::string& name) { return tigetflag(name.c_str()); }
namespace {

/// Capability strings are nearly always ASCII, which decodes the same in every locale encoding.
std::u32string decode(const char* s) {
  // One pass that widens and notes any byte past ASCII, free of branches so that it runs on
  // wide registers.
  const std::size_t n = std::strlen(s);
  std::u32string out(n, U'\0');
  char32_t* p = out.data();
  unsigned char high = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    high |= c;
    p[i] = c;
  }
  if (high >= 0x80) return rt::decodeCString(s);
  return out;
}

/// The parameters the library will read as C strings: those pushed by %p<n> and then consumed
/// by %s or %l, as the library's own scan marks them.
unsigned stringParameters(const std::string& s) {
  unsigned mask = 0;
  int last = 0;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '%') continue;
    const char c = s[++i];
    if (c == 'p' && i + 1 < s.size() && s[i + 1] >= '1' && s[i + 1] <= '9') {
      last = s[++i] - '0';
    } else if ((c == 's' || c == 'l') && last > 0) {
      mask |= 1u << (last - 1);
    }
  }
  return mask;
}

}  // namespace

std::optional<std::u32string> tiGetStr(const std::string& name) {
  const char* s = tigetstr(name.c_str());
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return std::nullopt;
  return decode(s);
}

ParamString::ParamString(std::string cap) : bytes(std::move(cap)), stringParams(stringParameters(bytes)) {}

std::u32string tparm(const ParamString& cap, const long (&params)[9]) {
  // A number given where the string asks for a string would be read as an address: the empty
  // string stands in for it.
  static const char kNoString[] = "";
  long p[9];
  for (int i = 0; i < 9; ++i) p[i] = (cap.stringParams >> i) & 1u ? reinterpret_cast<long>(kNoString) : params[i];
  const char* r = ::tparm(cap.bytes.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  return r == nullptr ? std::u32string() : decode(r);
}

namespace {

// tputs takes a bare function pointer: the output it writes to is reached through these, and an
// exception is carried across the C frames rather than unwound through them.
thread_local std::ostream* tlOut = nullptr;
thread_local std::exception_ptr tlError;

int putCharacter(int c) {
  if (tlError) return EOF;
  try {
    if (c < 0 || c > 0x10FFFF)
      throw base::ErrorCall("hRunTermOutput: character code out of range: " + std::to_string(c));
    char b[4];
    const std::size_t n = base::encodeUtf8Char(static_cast<char32_t>(c), b);
    tlOut->write(b, static_cast<std::streamsize>(n));
    tlOut->flush();
    if (!*tlOut) throw base::IOError(base::IOErrorType::ResourceVanished, "hPutChar", "write failed");
  } catch (...) {
    tlError = std::current_exception();
    return EOF;
  }
  return c;
}

/// Text written directly goes through one buffer, handed to the stream before each padded
/// item and at the end.
struct Pending {
  std::ostream& out;
  std::string buf;
  void add(std::u32string_view s) {
    // ASCII is narrowed in place; the rest of a text with anything else is encoded one by one.
    const std::size_t at = buf.size();
    buf.resize(at + s.size());
    char* p = buf.data() + at;
    std::size_t i = 0;
    for (; i < s.size() && s[i] < 0x80; ++i) p[i] = static_cast<char>(s[i]);
    if (i < s.size()) {
      buf.resize(at + i);
      for (; i < s.size(); ++i) base::appendUtf8(buf, s[i]);
    }
    if (buf.size() >= (1u << 16)) write();
  }
  void write() {
    out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
    buf.clear();
    if (!out) throw base::IOError(base::IOErrorType::ResourceVanished, "hPutStr", "write failed");
  }
};

}  // namespace

void hRunTermOutput(std::ostream& out, const TermP& t, const OutP& o) {
  {
    CurrentTerminal current(t);
    Pending direct{out, {}};
    direct.buf.reserve((1u << 16) + 256);
    ItemWalk walk(o);
    while (const TermOutputType* item = walk.next()) {
      const TermOutputType& it = *item;
      if (const TOStr* s = std::get_if<TOStr>(&it)) {
        direct.add(s->text);
        continue;
      }
      const TOCmd& c = std::get<TOCmd>(it);
      if (!strHasPadding(c.text)) {
        direct.add(c.text);
        continue;
      }
      direct.write();
      if (c.linesAffected < INT_MIN || c.linesAffected > INT_MAX)
        throw base::ErrorCall("hRunTermOutput: lines affected out of range: " + std::to_string(c.linesAffected));
      const std::string encoded = rt::encodeCString(c.text);
      std::ostream* const saved = tlOut;
      tlOut = &out;
      tlError = nullptr;
      tputs(encoded.c_str(), static_cast<int>(c.linesAffected), putCharacter);
      tlOut = saved;
      if (tlError) std::rethrow_exception(std::exchange(tlError, nullptr));
    }
    direct.write();
  }
  out.flush();
  if (!out) throw base::IOError(base::IOErrorType::ResourceVanished, "hFlush", "write failed");
}

}  // namespace termcraft::detail
