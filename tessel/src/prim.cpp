#include "tessel/prim.hpp"

#include <emmintrin.h>
#include <pthread.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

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

const StackBounds& stackBoundsOfThisThread() noexcept {
  thread_local const StackBounds bounds = [] {
    StackBounds b;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr != nullptr) {
      // Room kept for the calls between two recursive steps and for what runs after the
      // refusal (unwinding, the caller's handler).
      const std::size_t reserve = std::min<std::size_t>(size / 4, std::size_t{256} << 10);
      b.low = static_cast<const char*>(addr);
      b.floor = b.low + reserve;
    }
    pthread_attr_destroy(&attr);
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
