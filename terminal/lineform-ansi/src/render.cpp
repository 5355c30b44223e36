#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "base/exception.hpp"
#include "base/utf8.hpp"
#include "escape.hpp"
#include "lineform-ansi/render/terminal/internal.hpp"
#include "lineform/page_width.hpp"
#include "lineform/render/util/panic.hpp"

namespace lineform_ansi::detail {
namespace {

using lineform::SKind;
using lineform::detail::Cell;
using lineform::detail::CellCursor;
using lineform::detail::CellP;

constexpr std::size_t kChunkBytes = 16 * 1024;
constexpr std::string_view kSpaces = "                                                                ";

/// The styles in force, innermost last; the base entry, the empty style, is never removed.
using StyleStack = std::vector<AnsiStyle>;

enum class Step { Next, End, Fail, PopOfBase };

/// Writes the piece of one element. Broken elements are reported before anything changes, so
/// that the caller can hand over what was written first.
template <class Sink>
Step step(const Cell& c, StyleStack& st, Sink& out) {
  switch (c.kind) {
    case SKind::SFail:
      return Step::Fail;
    case SKind::SEmpty:
      return Step::End;
    case SKind::SChar: {
      char b[4];
      out.put(b, base::encodeUtf8Char(c.ch, b), 1);
      return Step::Next;
    }
    case SKind::SText: {
      const std::string_view t = c.text().utf8();
      out.put(t.data(), t.size(), c.text().length());
      return Step::Next;
    }
    case SKind::SLine: {
      out.put("\n", 1, 1);
      for (std::int64_t n = c.n(); n > 0; n -= static_cast<std::int64_t>(kSpaces.size())) {
        const auto k = static_cast<std::size_t>(std::min<std::int64_t>(n, kSpaces.size()));
        out.put(kSpaces.data(), k, k);
      }
      return Step::Next;
    }
    case SKind::SAnnPush: {
      // The region's own fields win; the rest is inherited from the enclosing style.
      st.push_back(base::Semigroup<AnsiStyle>::sappend(lineform::detail::annOf<AnsiStyle>(c.ann), st.back()));
      char b[kMaxEscape];
      const std::size_t n = writeEscape(st.back(), b);
      out.put(b, n, n);
      return Step::Next;
    }
    case SKind::SAnnPop: {
      if (st.size() <= 1) return Step::PopOfBase;
      st.pop_back();
      // Every escape text starts with a reset, so this switches off what the region switched on.
      char b[kMaxEscape];
      const std::size_t n = writeEscape(st.back(), b);
      out.put(b, n, n);
      return Step::Next;
    }
  }
  return Step::Fail;
}

[[noreturn]] void raise(Step r) {
  if (r == Step::PopOfBase) lineform::panicPeekedEmpty();
  lineform::panicUncaughtFail();
}

/// Text under construction; every piece is well-formed UTF-8 and its code points are counted
/// on the way, so the result needs no second scan.
struct StringSink {
  std::string s;
  std::size_t codePoints = 0;
  void put(const char* p, std::size_t n, std::size_t cps) {
    s.append(p, n);
    codePoints += cps;
  }
  base::Text take() {
    auto owner = std::make_shared<const std::string>(std::move(s));
    s.clear();
    const std::size_t cps = std::exchange(codePoints, 0);
    return base::Text::unsafeFromUtf8(owner, owner->data(), owner->size(), cps);
  }
};

/// The output of renderStrict: one buffer grown by doubling and handed over as the text without
/// a copy. Past kMapFrom it lives in its own mapping, which grows by remapping pages rather than
/// copying them, and asks for huge pages: faulting in a large text 4 KiB at a time costs more
/// than writing it.
class GrowSink {
 public:
  GrowSink() = default;
  GrowSink(const GrowSink&) = delete;
  GrowSink& operator=(const GrowSink&) = delete;
  ~GrowSink() { release(p_, cap_, mapped_); }
  void put(const char* p, std::size_t n, std::size_t cps) {
    // An empty text may have no storage, and neither may the buffer before its first piece.
    if (n == 0) return;
    if (cap_ - size_ < n) grow(n);
    std::memcpy(p_ + size_, p, n);
    size_ += n;
    codePoints_ += cps;
  }
  base::Text finish() {
    if (size_ == 0) return {};
    std::size_t len = cap_;
    if (!mapped_) {
      if (void* q = std::realloc(p_, size_)) p_ = static_cast<char*>(q);
    } else if (const std::size_t keep = pages(size_); keep < cap_) {
      munmap(p_ + keep, cap_ - keep);
      len = keep;
    }
    char* data = std::exchange(p_, nullptr);
    // Should the owner fail to allocate, it releases the buffer before throwing.
    std::shared_ptr<const void> owner(
        data, [len, mapped = mapped_](const void* q) { release(const_cast<void*>(q), len, mapped); });
    return base::Text::unsafeFromUtf8(std::move(owner), data, size_, codePoints_);
  }

 private:
  static constexpr std::size_t kMapFrom = std::size_t{1} << 21;
  static std::size_t pages(std::size_t n) { return (n + 4095) & ~std::size_t{4095}; }
  /// Whole huge pages, so that the mapping's last one is not split.
  static std::size_t hugePages(std::size_t n) { return (n + kMapFrom - 1) & ~(kMapFrom - 1); }
  static void release(void* p, std::size_t len, bool mapped) {
    if (p == nullptr) return;
    if (mapped)
      munmap(p, len);
    else
      std::free(p);
  }
  void grow(std::size_t n) {
    const std::size_t want = std::max({cap_ * 2, size_ + n, std::size_t{1} << 16});
    if (want <= kMapFrom) {
      void* q = std::realloc(p_, want);
      if (q == nullptr) throw std::bad_alloc();
      p_ = static_cast<char*>(q);
      cap_ = want;
      return;
    }
    const std::size_t len = hugePages(want);
    void* q = mapped_ ? mremap(p_, cap_, len, MREMAP_MAYMOVE)
                      : mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (q == MAP_FAILED) throw std::bad_alloc();
    // Only advice: where huge pages are off or refused, the mapping keeps small ones.
    madvise(q, len, MADV_HUGEPAGE);
    if (!mapped_) {
      if (size_ > 0) std::memcpy(q, p_, size_);
      std::free(p_);
      mapped_ = true;
    }
    p_ = static_cast<char*>(q);
    cap_ = len;
  }
  char* p_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
  std::size_t codePoints_ = 0;
  bool mapped_ = false;
};

struct StreamSink {
  std::ostream& os;
  std::streambuf* sb;
  void put(const char* p, std::size_t n, std::size_t) {
    if (static_cast<std::size_t>(sb->sputn(p, static_cast<std::streamsize>(n))) != n) {
      os.setstate(std::ios::badbit);
      throw base::IOError(base::IOErrorType::ResourceVanished, "hPutStr", "write failed");
    }
  }
};

struct LazyState {
  CellP pos;
  StyleStack styles{AnsiStyle{}};
};

base::LazyText::Chunks chunksFrom(const std::shared_ptr<LazyState>& state) {
  using Chunks = base::LazyText::Chunks;
  StringSink out;
  out.s.reserve(kChunkBytes + kMaxEscape);
  CellCursor c(std::move(state->pos));
  auto chunk = [&]() { return out.take(); };
  auto more = [&]() {
    state->pos = c.position();
    return Chunks::cons(chunk(), Chunks::LazyTail([state]() { return chunksFrom(state); }));
  };
  for (;;) {
    if (out.s.size() >= kChunkBytes) return more();
    const Step r = step(*c, state->styles, out);
    if (r == Step::End) return out.s.empty() ? Chunks() : Chunks::cons(chunk(), Chunks());
    if (r != Step::Next) {
      if (out.s.empty()) raise(r);
      return more();  // the next chunk starts at the broken element and raises there
    }
    try {
      c.advance();
    } catch (...) {
      if (out.s.empty()) throw;
      std::exception_ptr e = std::current_exception();
      return Chunks::cons(chunk(), Chunks::LazyTail([e]() -> Chunks { std::rethrow_exception(e); }));
    }
  }
}

}  // namespace

base::LazyText renderLazy(CellP s) {
  auto state = std::make_shared<LazyState>();
  state->pos = std::move(s);
  // The first chunk is produced on demand as well.
  return base::LazyText::fromChunks(base::LazyText::Chunks::cons(
      base::Text(), base::LazyText::Chunks::LazyTail([state]() { return chunksFrom(state); })));
}

base::Text renderStrict(CellP s) {
  GrowSink out;
  StyleStack st{AnsiStyle{}};
  CellCursor c(std::move(s));
  for (;;) {
    const Step r = step(*c, st, out);
    if (r == Step::End) return out.finish();
    if (r != Step::Next) raise(r);
    c.advance();
  }
}

void renderIO(std::ostream& os, CellP s) {
  CellCursor c(std::move(s));
  const std::ostream::sentry ok(os);
  if (!ok) throw base::IOError(base::IOErrorType::ResourceVanished, "hPutStr", "write failed");
  StreamSink out{os, os.rdbuf()};
  StyleStack st{AnsiStyle{}};
  for (;;) {
    const Step r = step(*c, st, out);
    if (r == Step::End) {
      if (st.size() >= 2) {
        os.flush();
        panicStylesLeftAtEnd(static_cast<std::int64_t>(st.size()));
      }
      return;
    }
    if (r != Step::Next) {
      os.flush();
      raise(r);
    }
    c.advance();
  }
}

void hPutDoc(std::ostream& out, const lineform::detail::NodeP& d) {
  renderIO(out, lineform::detail::layoutPretty(lineform::defaultLayoutOptions().layoutPageWidth, d));
}

void putDoc(const lineform::detail::NodeP& d) { hPutDoc(std::cout, d); }

}  // namespace lineform_ansi::detail
