// Everything that calls the terminfo library. <term.h> defines a macro for every capability
// name, so it is included last and nothing of the public faces is used here.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "base/show.hpp"
#include "base/standard_fds.hpp"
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
  {
    base::StandardFdsReserved reserved;  // it reads the description's file
    setupterm(name.c_str(), 1, &status);
  }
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

/// Raw text as the caller reads it: each byte that is no part of a character as the code point
/// of its value.
std::u32string asText(std::u32string raw) noexcept {
  for (char32_t& c : raw)
    if (c >= 0xDC80 && c <= 0xDCFF) c -= 0xDC00;
  return raw;
}

/// Capability strings are nearly always ASCII, which decodes the same in every locale encoding.
/// Raw text, or text as the caller reads it.
std::u32string decode(const char* s, bool text) {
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
  if (high >= 0x80) return text ? asText(rt::decodeCString(s)) : rt::decodeCString(s);
  return out;
}

// The flag, width and precision characters that may come between a percent sign and its
// operator (a superset of what the library reads).
bool isFormatByte(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '#' || c == ' ' || c == ':' || c == '-'; }

/// Past the flags, width and precision from `i`, as the library reads them: a minus only after a
/// colon.
std::size_t skipFormat(const std::string& s, std::size_t i) {
  bool allowMinus = false;
  while (i < s.size()) {
    const char c = s[i];
    if ((c >= '0' && c <= '9') || c == '.' || c == '#' || c == ' ') {
      ++i;
    } else if (c == ':') {
      allowMinus = true;
      ++i;
    } else if (c == '-' && allowMinus) {
      ++i;
    } else {
      break;
    }
  }
  return i;
}

/// The parameters the library will read as C strings, found as the library's own scan finds
/// them: the last parameter pushed (%p<n>) before a %s or %l, unless an output or arithmetic
/// operation came between.
unsigned stringParameters(const std::string& s) {
  unsigned mask = 0;
  int last = -1;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '%') {
      i = skipFormat(s, i + 1);
      if (i >= s.size()) break;
      switch (s[i]) {
        case 's':
        case 'l':
          if (last > 0) mask |= 1u << (last - 1);
          break;
        case 'p':
          if (++i < s.size() && s[i] >= '0' && s[i] <= '9') last = s[i] - '0';
          break;
        case 'P':
        case 'g':
          ++i;
          break;
        case '\'':
          i += 2;
          last = -1;
          break;
        case '{':
          ++i;
          while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
          break;
        case 'd':
        case 'o':
        case 'x':
        case 'X':
        case 'c':
        case '+':
        case '-':
        case '*':
        case '/':
        case 'm':
        case 'A':
        case 'O':
        case '&':
        case '|':
        case '^':
        case '=':
        case '<':
        case '>':
        case '!':
        case '~':
          last = -1;
          break;
        default:
          break;
      }
    }
    if (i < s.size()) ++i;
  }
  return mask;
}

/// What the library cannot be trusted to compute: a division or remainder of INT_MIN by -1
/// traps; a string (%s, %l) taken from an empty stack leaves the stack pointer below the stack,
/// and what is pushed next is written over the terminal description.
enum class Hazard { None, Division, EmptyString };

/// The first operation from `i` on that may be a hazard: a percent sign followed, after any
/// flags, by a division, a remainder or a string operation.
Hazard hazardFrom(const std::string& s, std::size_t i) {
  for (; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    std::size_t j = i + 1;
    while (j < s.size() && isFormatByte(s[j])) ++j;
    if (j < s.size() && (s[j] == '/' || s[j] == 'm')) return Hazard::Division;
    if (j < s.size() && (s[j] == 's' || s[j] == 'l')) return Hazard::EmptyString;
  }
  return Hazard::None;
}

/// Walks the string with the parameters as the library's stack machine does and says whether a
/// hazard may run. A value it cannot know here (a variable not set in this string, a string's length) may be
/// anything; where the walk cannot follow the library (an unknown operation, a branch on an
/// unknown value, a deep stack) any division left counts. A string without a %p the library
/// takes for the old style, whose parameters sit on the stack from the start (the first on top;
/// how many depends on the library's own count): the caller tries `preloaded` 0, 1 and 2, known
/// values unless something in the string may change them or read them as strings.
Hazard hazardOf(const std::string& s, const long (&params)[9], unsigned stringParams, int preloaded) {
  struct Value {
    bool known;
    int v;
  };
  constexpr Value unknown{false, 0};
  std::vector<Value> stack;
  Value dynamicVars[26], staticVars[26];
  for (int i = 0; i < 26; ++i) dynamicVars[i] = staticVars[i] = unknown;
  long p[9];
  for (int i = 0; i < 9; ++i) p[i] = params[i];
  bool incremented = false;
  const bool preloadKnown = s.find_first_of("isl") == std::string::npos;
  for (int k = preloaded - 1; k >= 0; --k)
    stack.push_back(preloadKnown ? Value{true, static_cast<int>(p[k])} : unknown);
  // The library reads an empty stack as zero.
  auto pop = [&stack]() {
    if (stack.empty()) return Value{true, 0};
    const Value v = stack.back();
    stack.pop_back();
    return v;
  };
  auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
  // Skips from just after a false %t or a reached %e to just after its %e or %;.
  auto skip = [&s](std::size_t i, bool stopAtElse) {
    int level = 0;
    while (i < s.size()) {
      if (s[i] == '%' && ++i < s.size()) {
        const char c = s[i];
        if (c == '?') {
          ++level;
        } else if (c == ';') {
          if (level == 0) return i + 1;
          --level;
        } else if (c == 'e' && stopAtElse && level == 0) {
          return i + 1;
        }
      }
      if (i < s.size()) ++i;
    }
    return i;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '%') {
      ++i;
      continue;
    }
    const std::size_t at = i;
    i = skipFormat(s, i + 1);
    if (i >= s.size()) break;
    if (stack.size() > 16) return hazardFrom(s, at);
    const char op = s[i++];
    const char next = i < s.size() ? s[i] : '\0';
    switch (op) {
      case '%':
        break;
      case 'c':
      case 'd':
      case 'o':
      case 'x':
      case 'X':
        pop();
        break;
      case 's':
        if (stack.empty()) return Hazard::EmptyString;
        pop();
        break;
      case 'l':
        if (stack.empty()) return Hazard::EmptyString;
        pop();
        stack.push_back(unknown);
        break;
      case 'p':  // the next byte is taken whatever it is; only 1 to 9 push
        if (i < s.size()) ++i;
        if (next < '1' || next > '9') break;
        if ((stringParams >> (next - '1')) & 1u)
          stack.push_back(unknown);
        else
          stack.push_back({true, static_cast<int>(p[next - '1'])});
        break;
      case 'P':  // likewise: the next byte names the variable, or nothing happens
      case 'g':
        if (i < s.size()) ++i;
        if (!isLower(next) && !isUpper(next)) break;
        {
          Value& var = isLower(next) ? dynamicVars[next - 'a'] : staticVars[next - 'A'];
          if (op == 'P')
            var = pop();
          else
            stack.push_back(var);
        }
        break;
      case '\'':
        if (i + 1 >= s.size()) return hazardFrom(s, at);
        stack.push_back(static_cast<unsigned char>(next) < 0x80 ? Value{true, next} : unknown);
        i += 2;
        break;
      case '{': {
        std::uint32_t n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10u + static_cast<std::uint32_t>(s[i++] - '0');
        if (i >= s.size() || s[i] != '}') return hazardFrom(s, at);
        ++i;
        stack.push_back({true, static_cast<int>(n)});
        break;
      }
      case 'i':  // once only, however often it is written
        if (!incremented) {
          // The library's long increment wraps.
          for (int k = 0; k < 2; ++k)
            if (!((stringParams >> k) & 1u)) p[k] = static_cast<long>(static_cast<unsigned long>(p[k]) + 1u);
        }
        incremented = true;
        break;
      case '/':
      case 'm': {
        const Value y = pop(), x = pop();
        if ((!x.known || x.v == INT_MIN) && (!y.known || y.v == -1)) return Hazard::Division;
        if (!x.known || !y.known || y.v == 0)
          stack.push_back(x.known && y.known ? Value{true, 0} : unknown);
        else
          stack.push_back({true, op == '/' ? x.v / y.v : x.v % y.v});
        break;
      }
      case '+':
      case '-':
      case '*':
      case '&':
      case '|':
      case '^':
      case '=':
      case '<':
      case '>':
      case 'A':
      case 'O': {
        const Value y = pop(), x = pop();
        if (!x.known || !y.known) {
          stack.push_back(unknown);
          break;
        }
        // The library's int arithmetic wraps.
        const auto a = static_cast<std::uint32_t>(x.v), b = static_cast<std::uint32_t>(y.v);
        std::uint32_t r = 0;
        switch (op) {
          case '+':
            r = a + b;
            break;
          case '-':
            r = a - b;
            break;
          case '*':
            r = a * b;
            break;
          case '&':
            r = a & b;
            break;
          case '|':
            r = a | b;
            break;
          case '^':
            r = a ^ b;
            break;
          case '=':
            r = x.v == y.v;
            break;
          case '<':
            r = x.v < y.v;
            break;
          case '>':
            r = x.v > y.v;
            break;
          case 'A':
            r = x.v && y.v;
            break;
          default:
            r = x.v || y.v;
            break;
        }
        stack.push_back({true, static_cast<int>(r)});
        break;
      }
      case '!':
      case '~': {
        const Value x = pop();
        stack.push_back(x.known ? Value{true, op == '!' ? int(!x.v) : ~x.v} : unknown);
        break;
      }
      case '?':
      case ';':
        break;
      case 't': {
        const Value x = pop();
        if (!x.known) return hazardFrom(s, at);
        if (x.v == 0) i = skip(i, true);
        break;
      }
      case 'e':
        i = skip(i, false);
        break;
      default:
        return hazardFrom(s, at);
    }
  }
  return Hazard::None;
}

}  // namespace

std::optional<std::u32string> tiGetStr(const std::string& name, bool text) {
  const char* s = tigetstr(name.c_str());
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return std::nullopt;
  return decode(s, text);
}

ParamString::ParamString(std::string cap)
    : bytes(std::move(cap)), stringParams(stringParameters(bytes)), hazardous(hazardFrom(bytes, 0) != Hazard::None) {}

std::u32string tparm(const ParamString& cap, const long (&params)[9], bool text) {
  // A number given where the string asks for a string would be read as an address: the empty
  // string stands in for it.
  static const char kNoString[] = "";
  if (cap.hazardous) {
    Hazard h = Hazard::None;
    for (int preloaded = 0; preloaded <= 2 && h == Hazard::None; ++preloaded)
      h = hazardOf(cap.bytes, params, cap.stringParams, preloaded);
    if (h != Hazard::None) {
      std::string shown;
      base::showStringLiteral(rt::decodeCString(cap.bytes.c_str()), shown);
      throw base::ErrorCall("tParm: " + shown +
                            (h == Hazard::Division
                                 ? " may divide -2147483648 by -1 with these parameters, which the terminfo library "
                                   "cannot compute"
                                 : " may read a string (%s or %l) from an empty stack, which the terminfo library "
                                   "mishandles"));
    }
  }
  long p[9];
  for (int i = 0; i < 9; ++i) p[i] = (cap.stringParams >> i) & 1u ? reinterpret_cast<long>(kNoString) : params[i];
  const char* r = ::tparm(cap.bytes.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  return r == nullptr ? std::u32string() : decode(r, text);
}

namespace {

// tputs takes a bare function pointer: the run it writes for is reached through this, and an
// exception is carried across the C frames rather than unwound through them. One pointer, in the
// initial thread-local block: the callback runs once a character.
struct Pending;
struct CallbackState {
  // Where the characters are gathered, ASCII written straight in; cur == end sends every
  // character to the slow path: the buffer is full, a failure is held, or each character is
  // written and flushed on its own (no buffer).
  char* cur = nullptr;
  char* end = nullptr;
  Pending* buffer = nullptr;
  std::ostream* out = nullptr;
  std::exception_ptr error;
};
thread_local CallbackState* tlRun __attribute__((tls_model("initial-exec"))) = nullptr;

/// Writes the bytes a command's character stands for at `out` (room for four): an escaped byte
/// as itself, the rest in the locale encoding; what that cannot carry (past U+00FF in
/// ISO-8859-1) as text is written, in UTF-8.
inline std::size_t encodeCommandChar(char32_t c, bool latin1, char* out) noexcept {
  if (c >= 0xDC80 && c <= 0xDCFF) {
    *out = static_cast<char>(c - 0xDC00);
    return 1;
  }
  if (latin1 && c <= 0xFF) {
    *out = static_cast<char>(c);
    return 1;
  }
  return base::encodeUtf8Char(c, out);
}

/// Text written directly goes through one buffer, handed to the stream when full, before each
/// padded item where the library may sleep, and at the end.
struct Pending {
  static constexpr std::size_t kSize = 1u << 14;
  std::ostream& out;
  // In the frame of the run: a run allocates nothing of its own, which also spares it the
  // allocator's merging of whatever earlier outputs freed.
  char mem[kSize];
  char* cur = mem;
  char* const end = cur + kSize;

  explicit Pending(std::ostream& o) noexcept : out(o) {}

  /// A text in UTF-8, or a command as its bytes.
  void add(std::u32string_view s, bool command) {
    const bool latin1 = command && rt::localeEncoding() == rt::latin1;
    // ASCII is narrowed in place; anything else is encoded one character at a time.
    while (!s.empty()) {
      if (end - cur < 4) write();
      const std::size_t n = std::min(s.size(), static_cast<std::size_t>(end - cur) - 3);
      std::size_t i = 0;
      for (; i < n && s[i] < 0x80; ++i) cur[i] = static_cast<char>(s[i]);
      cur += i;
      // At least four bytes are left here: i < n <= room - 3.
      if (i < n) {
        cur += command ? encodeCommandChar(s[i], latin1, cur) : base::encodeUtf8Char(s[i], cur);
        ++i;
      }
      s.remove_prefix(i);
    }
  }
  std::size_t room() const noexcept { return static_cast<std::size_t>(end - cur); }
  /// At most kSize bytes.
  void put(const char* b, std::size_t n) {
    if (static_cast<std::size_t>(end - cur) < n) write();
    std::memcpy(cur, b, n);
    cur += n;
  }
  void write() {
    out.write(mem, cur - mem);
    cur = mem;
    if (!out) throw base::IOError(base::IOErrorType::ResourceVanished, "hPutStr", "write failed");
  }
};

[[gnu::noinline]] int putCharacterSlow(CallbackState& run, int c) {
  if (run.error) return EOF;
  try {
    const char b = static_cast<char>(c);
    if (run.buffer != nullptr) {
      run.buffer->cur = run.cur;
      run.buffer->put(&b, 1);
      run.cur = run.buffer->cur;
      run.end = run.buffer->end;
      return c;
    }
    run.out->write(&b, 1);
    run.out->flush();
    if (!*run.out) throw base::IOError(base::IOErrorType::ResourceVanished, "hPutChar", "write failed");
  } catch (...) {
    run.error = std::current_exception();
    run.end = run.cur;
    return EOF;
  }
  return c;
}

/// The library hands over each byte it emits as a char, negative from 0x80 on where char is
/// signed: the byte is what is written.
int putCharacter(int c) {
  CallbackState& run = *tlRun;
  if (run.cur != run.end) {
    *run.cur++ = static_cast<char>(c);
    return c;
  }
  return putCharacterSlow(run, c);
}

/// A padded command's bytes for the library, in `out`: ASCII narrowed in place, anything else as
/// encodeCommandChar writes it. A NUL, which would cut the C string short, is refused as the
/// locale encoder refuses it.
void encodeCapability(std::u32string_view text, std::string& out) {
  out.resize(text.size());
  char* p = out.data();
  char32_t high = 0;
  bool nul = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    high |= text[i];
    nul |= text[i] == 0;
    p[i] = static_cast<char>(text[i]);
  }
  // Raises, naming the NUL, as every C string handed over does.
  if (nul) (void)rt::encodeCString(text);
  if (high < 0x80) return;
  const bool latin1 = rt::localeEncoding() == rt::latin1;
  out.clear();
  char b[4];
  for (char32_t c : text) out.append(b, encodeCommandChar(c, latin1, b));
}

}  // namespace

void hRunTermOutput(std::ostream& out, const TermP& t, const OutValue& o) {
  {
    CurrentTerminal current(t);
    Pending direct(out);
    // Where the library sleeps for padding (the description has no pad character), the
    // characters before a delay must have left: each is written and flushed as it comes. Elsewhere
    // padding is characters like any other and the run's characters, in the same order, are
    // gathered with the text.
    const bool maySleep = tigetflag("npc") > 0;
    CallbackState state;
    state.buffer = maySleep ? nullptr : &direct;
    state.out = &out;
    CallbackState* const saved = tlRun;
    std::string encoded;
    forEachItem(o, [&](const ItemView& it) {
      if (!it.padded) {
        if (it.bytes != nullptr) {
          if (direct.room() < it.size + 8) direct.write();
          copyWords(direct.cur, it.bytes, it.size);
          direct.cur += it.size;
          return;
        }
        // An ASCII text, the common case, is narrowed once, straight into the buffer.
        if (it.size <= Pending::kSize) {
          if (direct.room() < it.size) direct.write();
          if (narrowAscii(it.wide, it.size, direct.cur)) {
            direct.cur += it.size;
            return;
          }
        }
        direct.add(std::u32string_view(it.wide, it.size), it.cmd);
        return;
      }
      // The bytes of a padded command go to the library: kept ASCII without a NUL in the output
      // itself, anything else encoded here; they come back one by one, as they were.
      if (maySleep) direct.write();
      if (it.affected < INT_MIN || it.affected > INT_MAX)
        throw base::ErrorCall("hRunTermOutput: lines affected out of range: " + std::to_string(it.affected));
      const char* cap = it.bytes;
      if (cap == nullptr) {
        encodeCapability(std::u32string_view(it.wide, it.size), encoded);
        cap = encoded.c_str();
      }
      if (!maySleep) {
        state.cur = direct.cur;
        state.end = direct.end;
      }
      tlRun = &state;
      tputs(cap, static_cast<int>(it.affected), putCharacter);
      tlRun = saved;
      if (!maySleep) direct.cur = state.cur;
      if (state.error) std::rethrow_exception(std::exchange(state.error, nullptr));
    });
    direct.write();
  }
  out.flush();
  if (!out) throw base::IOError(base::IOErrorType::ResourceVanished, "hFlush", "write failed");
}

}  // namespace termcraft::detail
