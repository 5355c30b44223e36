#include "lineform/render/text.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <iostream>
#include <string>

#include "base/exception.hpp"

namespace lineform::render::text::detail {
namespace {

using lineform::detail::CellP;

constexpr std::size_t kChunkBytes = 16 * 1024;

void newlineAndIndent(base::TextBuilder& b, std::int64_t n) {
  static constexpr std::string_view kSpaces = "\n                                                               ";
  std::string_view run = kSpaces.substr(0, static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, 63)) + 1);
  b.appendAscii(run);
  for (n -= 63; n > 0; n -= 63) b.appendAscii(kSpaces.substr(1, static_cast<std::size_t>(std::min<std::int64_t>(n, 63))));
}

/// Appends elements until the chunk is full or the stream ends; returns the position reached.
CellP fillChunk(CellP cur, base::TextBuilder& b, bool& ended) {
  ended = false;
  lineform::detail::CellCursor c(std::move(cur));
  while (b.lengthBytes() < kChunkBytes) {
    switch (c->kind) {
      case SKind::SFail: panicUncaughtFail();
      case SKind::SEmpty: ended = true; return c.position();
      case SKind::SChar: b.push_back(c->ch); break;
      case SKind::SText: b.append(c->text); break;
      case SKind::SLine:
        newlineAndIndent(b, c->n);
        break;
      case SKind::SAnnPush: case SKind::SAnnPop: break;
    }
    c.advance();
  }
  return c.position();
}

base::LazyText::Chunks chunksFrom(CellP cur) {
  base::TextBuilder b;
  bool ended = false;
  CellP next = fillChunk(std::move(cur), b, ended);
  base::Text chunk = b.toText();
  if (ended) {
    if (chunk.null()) return base::LazyText::Chunks();
    return base::LazyText::Chunks::cons(std::move(chunk), base::LazyText::Chunks());
  }
  return base::LazyText::Chunks::cons(std::move(chunk), base::LazyText::Chunks::LazyTail([next]() {
                                        return chunksFrom(next);
                                      }));
}

/// The output of renderStrict: one malloc'd buffer grown by realloc, which moves large buffers
/// by remapping their pages instead of copying them, and handed to the text without a copy.
class StrictOut {
 public:
  StrictOut() = default;
  StrictOut(const StrictOut&) = delete;
  StrictOut& operator=(const StrictOut&) = delete;
  ~StrictOut() { std::free(buf_); }

  void ascii(const char* p, std::size_t n) {
    room(n);
    std::memcpy(cur_, p, n);
    cur_ += n;
    len_ += n;
  }
  void text(const base::Text& t) {
    const std::size_t n = t.lengthBytes();
    room(n);
    std::memcpy(cur_, t.data(), n);
    cur_ += n;
    len_ += t.length();
  }
  void ch(char32_t c) {
    room(4);
    cur_ += base::encodeUtf8Char(c, cur_);
    ++len_;
  }
  void lineBreak(std::int64_t indent) {
    const std::size_t n = indent > 0 ? static_cast<std::size_t>(indent) : 0;
    room(n + 1);
    *cur_ = '\n';
    std::memset(cur_ + 1, ' ', n);
    cur_ += n + 1;
    len_ += n + 1;
  }
  base::Text finish() {
    const std::size_t bytes = static_cast<std::size_t>(cur_ - buf_);
    if (bytes == 0) return {};
    char* p = buf_;
    if (static_cast<std::size_t>(end_ - buf_) - bytes > 4096) {
      if (char* q = static_cast<char*>(std::realloc(buf_, bytes))) p = q;
    }
    buf_ = cur_ = end_ = nullptr;
    std::shared_ptr<const void> owner(p, [](const void* x) { std::free(const_cast<void*>(x)); });
    return base::Text::unsafeFromUtf8(std::move(owner), p, bytes, std::exchange(len_, 0));
  }

 private:
  void room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - cur_) < n) grow(n);
  }
  void grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(cur_ - buf_);
    std::size_t cap = std::max<std::size_t>(static_cast<std::size_t>(end_ - buf_), 64 * 1024);
    while (cap - used < n) {
      if (cap > SIZE_MAX / 2) throw std::bad_alloc();
      cap *= 2;
    }
    char* p = static_cast<char*>(std::realloc(buf_, cap));
    if (p == nullptr) throw std::bad_alloc();
    buf_ = p;
    cur_ = p + used;
    end_ = p + cap;
  }

  char* buf_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  std::size_t len_ = 0;  // code points
};

}  // namespace

base::LazyText renderLazy(CellP s) {
  // The first chunk is produced on demand as well.
  return base::LazyText::fromChunks(base::LazyText::Chunks::cons(
                                        base::Text(), base::LazyText::Chunks::LazyTail([s = std::move(s)]() { return chunksFrom(s); })));
}

base::Text renderStrict(CellP s) {
  StrictOut out;
  lineform::detail::CellCursor c(std::move(s));
  for (;;) {
    switch (c->kind) {
      case SKind::SFail: panicUncaughtFail();
      case SKind::SEmpty: return out.finish();
      case SKind::SChar: out.ch(c->ch); break;
      case SKind::SText: out.text(c->text); break;
      case SKind::SLine: out.lineBreak(c->n); break;
      case SKind::SAnnPush: case SKind::SAnnPop: break;
    }
    c.advance();
  }
}

void renderIO(std::ostream& out, CellP s) {
  lineform::detail::CellCursor c(std::move(s));
  // Written in chunks of kChunkBytes: one stream call per chunk rather than per element. What
  // was laid out before a failure (or a callback's exception) is still written.
  std::string buf;
  buf.reserve(kChunkBytes + 256);
  auto flush = [&]() {
    out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
    buf.clear();
    if (!out) throw base::IOError(base::IOErrorType::ResourceVanished, "hPutStr", "write failed");
  };
  for (;;) {
    switch (c->kind) {
      case SKind::SFail:
        flush();
        out.flush();
        panicUncaughtFail();
      case SKind::SEmpty: flush(); return;
      case SKind::SChar: base::appendUtf8(buf, c->ch); break;
      case SKind::SText: buf.append(c->text.utf8()); break;
      case SKind::SLine:
        buf.push_back('\n');
        if (c->n > 0) buf.append(static_cast<std::size_t>(c->n), ' ');
        break;
      case SKind::SAnnPush: case SKind::SAnnPop: break;
    }
    if (buf.size() >= kChunkBytes) flush();
    try {
      c.advance();
    } catch (...) {
      out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      throw;
    }
  }
}

}  // namespace lineform::render::text::detail

namespace lineform::render::text {
void putDocErased(const lineform::detail::NodeP& d) {
  detail::renderIO(std::cout, lineform::detail::layoutPretty(defaultPageWidth(), d));
}
}  // namespace lineform::render::text
