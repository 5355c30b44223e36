#include "tessel/prim.hpp"

#include <emmintrin.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "base/standard_fds.hpp"

#if defined(__GLIBC__)
extern "C" void* __libc_stack_end;  // glibc's: where the initial thread's stack began
#endif

namespace tessel {

namespace detail {
void manyErrThrow() {
  base::error(
      "Text.ParserCombinators.Tessel.Prim.many: combinator 'many' is applied to a parser that accepts an empty "
      "string.");
}
namespace {
// The buffer a thread keeps from its last run, so that parsing input after input does not fault
// in fresh pages each time (for large input that cost more than decoding). Kept only up to
// kSpareLimit code points; a run inside a run finds it taken and allocates its own.
struct SpareInput {
  std::unique_ptr<char32_t[]> buf;
  std::size_t capacity = 0;
};
constexpr std::size_t kSpareLimit = std::size_t{4} << 20;
SpareInput& spareInput() noexcept {
  thread_local SpareInput spare;
  return spare;
}
}  // namespace

Utf8Input::~Utf8Input() {
  SpareInput& spare = spareInput();
  if (buf_ && capacity_ <= kSpareLimit && capacity_ > spare.capacity) {
    spare.buf = std::move(buf_);
    spare.capacity = capacity_;
  }
}

Utf8Input::Utf8Input(std::string_view utf8) {
  if (utf8.empty()) return;
  // Never more code points than bytes; the buffer is left unfilled until written.
  SpareInput& spare = spareInput();
  if (spare.buf && spare.capacity >= utf8.size()) {
    buf_ = std::move(spare.buf);
    capacity_ = spare.capacity;
    spare.capacity = 0;
  } else {
    buf_ = std::make_unique_for_overwrite<char32_t[]>(utf8.size());
    capacity_ = utf8.size();
  }
  const char* p = utf8.data();
  const char* const e = p + utf8.size();
  char32_t* o = buf_.get();
  while (p != e) {
    // Sixteen bytes at a time, widened in registers: all of them when they are ASCII, the
    // common case, else the ASCII ones before the first that is not (the rest of the sixteen
    // written are overwritten next; the output never holds more code points than bytes read).
    while (e - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
      const __m128i z = _mm_setzero_si128();
      const __m128i lo = _mm_unpacklo_epi8(v, z);
      const __m128i hi = _mm_unpackhi_epi8(v, z);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi16(lo, z));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), _mm_unpackhi_epi16(lo, z));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpacklo_epi16(hi, z));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm_unpackhi_epi16(hi, z));
      if (high != 0) {
        const auto ascii = static_cast<unsigned>(__builtin_ctz(high));
        p += ascii;
        o += ascii;
        break;
      }
      p += 16;
      o += 16;
    }
    if (p == e) break;
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
      *o++ = b;
      ++p;
      continue;
    }
    // Well-formed two- and three-byte forms in place; every other form, ill-formed ones
    // among them, by the decoder.
    if (b >= 0xC2 && b < 0xE0 && e - p >= 2) {
      const auto b1 = static_cast<unsigned char>(p[1]);
      if ((b1 & 0xC0u) == 0x80u) {
        *o++ = ((b & 0x1Fu) << 6) | (b1 & 0x3Fu);
        p += 2;
        continue;
      }
    } else if (b >= 0xE0 && b < 0xF0 && e - p >= 3) {
      const auto b1 = static_cast<unsigned char>(p[1]);
      const auto b2 = static_cast<unsigned char>(p[2]);
      if ((b1 & 0xC0u) == 0x80u && (b2 & 0xC0u) == 0x80u) {
        const char32_t cp = ((b & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
        // Not overlong (E0 with a second byte below A0) and no surrogate (ED above 9F).
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
          *o++ = cp;
          p += 3;
          continue;
        }
      }
    }
    const base::Utf8Decoded d = base::decodeUtf8Char(p, e);
    *o++ = d.codePoint;
    p += d.length;
  }
  size_ = static_cast<std::size_t>(o - buf_.get());
}

std::ostream& standardOutput() { return std::cout; }

void writeFlushed(std::ostream& os, const std::string& text) {
  os << text;
  os.flush();
}

void fixReleased() { base::error("tessel.fix: a recursive parser was run after its definition was released"); }

namespace {
// The initial thread's stack (lowest address and size) exactly as pthread_getattr_np reports it,
// when `here` (a frame address) is on it; false on any other thread or where it cannot be read.
bool initialStack(const void* here, void*& addr, std::size_t& size) noexcept {
#if defined(__GLIBC__)
  // Only the process's initial thread, running on its own stack, takes the library's road
  // through the map; any other thread's bounds are the library's at no such cost.
  if (gettid() != getpid()) return false;
  rlimit rl{};
  if (getrlimit(RLIMIT_STACK, &rl) != 0) return false;
  const int fd = base::ownFd([] { return open("/proc/self/maps", O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return false;
  const auto end = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Each line starts "from-to " in hexadecimal; any other start leaves the answer to the library.
  std::uintptr_t lastTo = 0, from = 0, to = 0;
  int field = 0;  // 0 from, 1 to, 2 the rest of the line
  bool digits = false, found = false, odd = false;
  char buf[4096];
  for (ssize_t n; !found && !odd && (n = read(fd, buf, sizeof buf)) > 0;) {
    for (ssize_t i = 0; i < n && !found && !odd; ++i) {
      if (field == 2) {
        const void* nl = std::memchr(buf + i, '\n', static_cast<std::size_t>(n - i));
        if (!nl) break;
        i = static_cast<const char*>(nl) - buf;
        field = 0, from = to = 0, digits = false;
        continue;
      }
      const char c = buf[i];
      const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (v >= 0) {
        std::uintptr_t& x = field == 0 ? from : to;
        x = x << 4 | static_cast<std::uintptr_t>(v);
        digits = true;
      } else if (field == 0 && c == '-' && digits) {
        field = 1;
        digits = false;
      } else if (field == 1 && c == ' ' && digits) {
        if (from <= end && end < to)
          found = true;
        else
          lastTo = to;
        field = 2;
      } else {
        odd = true;
      }
    }
  }
  close(fd);
  if (!found) return false;
  // The frame must lie in that mapping: a thread forked into a child runs on its own stack.
  const auto h = reinterpret_cast<std::uintptr_t>(here);
  if (h < from || h >= to) return false;
  // What the library then reports: the top is the page above __libc_stack_end, the size the
  // limit less what lies above that page, in whole pages, cut where the mapping below ends.
  const std::uintptr_t top = (end & ~(page - 1)) + page;
  std::size_t sz = static_cast<std::size_t>(rl.rlim_cur) - static_cast<std::size_t>(to - top);
  sz &= ~static_cast<std::size_t>(page - 1);
  if (sz > top - lastTo) sz = top - lastTo;
  addr = reinterpret_cast<void*>(top - sz);
  size = sz;
  return true;
#else
  (void)here;
  (void)addr;
  (void)size;
  return false;
#endif
}
}  // namespace

const StackBounds& stackBoundsOfThisThread() noexcept {
  thread_local const StackBounds bounds = [] {
    StackBounds b;
    void* addr = nullptr;
    std::size_t size = 0;
    // On the initial thread the library reads the same map, through a line reader and sscanf
    // that cost more than parsing a small document; elsewhere it reads the thread's record.
    bool known = initialStack(__builtin_frame_address(0), addr, size);
    if (!known) {
      pthread_attr_t attr;
      int got;
      {
        base::StandardFdsReserved reserved;  // where it reads the initial thread's map
        got = pthread_getattr_np(pthread_self(), &attr);
      }
      if (got != 0) return b;
      known = pthread_attr_getstack(&attr, &addr, &size) == 0;
      pthread_attr_destroy(&attr);
    }
    if (known && addr != nullptr) {
      // Room kept for the calls between two recursive steps and for what runs after the
      // refusal (unwinding, the caller's handler).
      const std::size_t reserve = std::min<std::size_t>(size / 4, std::size_t{256} << 10);
      b.low = static_cast<const char*>(addr);
      b.floor = b.low + reserve;
    }
    return b;
  }();
  return bounds;
}

void learnStackBounds() noexcept {
  stackBoundsHere = stackBoundsOfThisThread();
  stackBoundsKnown = true;
}

void deepRecursion(std::size_t depth) {
  base::error("tessel.fix: input nested too deep for the stack (" + std::to_string(depth) + " levels of recursion)");
}
}  // namespace detail

ParseError setExpectErrors(const ParseError& e, const std::vector<std::u32string>& ls) {
  if (ls.empty()) return setErrorMessage(Expect(std::u32string()), e);
  ParseError r = setErrorMessage(Expect(ls.front()), e);
  for (std::size_t i = ls.size(); i-- > 1;) r = addErrorMessage(Expect(ls[i]), r);
  return r;
}

std::vector<Message> expectMessages(const std::vector<std::u32string>& ls) {
  std::vector<Message> ms;
  if (ls.empty()) {
    ms.push_back(Expect(std::u32string()));
    return ms;
  }
  for (std::size_t i = 1; i < ls.size(); ++i) ms.push_back(Expect(ls[i]));
  ms.push_back(Expect(ls.front()));
  return ms;
}

}  // namespace tessel
