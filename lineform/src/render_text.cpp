/*
 * Turns a laid-out stream into output in three ways: lazily as chunks of text, strictly as one
 * Text, or written to a std::ostream. All three walk the cells in order, skip annotation marks,
 * write a line element as a newline plus its indentation, and panic on SFail. The lazy path
 * resumes at the position where the last chunk stopped, the strict path gathers chunks in
 * StrictOut and joins them at the end, and the stream path empties one buffer whenever it is full.
 */
#include "lineform/render/text.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "base/exception.hpp"

namespace lineform::render::text::detail {
namespace {

using lineform::detail::CellP;

constexpr std::size_t kChunkBytes = 16 * 1024;

void newlineAndIndent(base::TextBuilder& b, std::int64_t n) {
  static constexpr std::string_view kSpaces = "\n                                                               ";
  std::string_view run = kSpaces.substr(0, static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, 63)) + 1);
  b.appendAscii(run);
  // For n = 100 the first run carried the newline and 63 spaces, and this loop adds the other 37,
  // starting at offset 1 to skip the newline. A negative n gives the newline alone.
  for (n -= 63; n > 0; n -= 63)
    b.appendAscii(kSpaces.substr(1, static_cast<std::size_t>(std::min<std::int64_t>(n, 63))));
}

/// Appends elements until the chunk is full or the stream ends; returns the position reached.
CellP fillChunk(CellP cur, base::TextBuilder& b, bool& ended) {
  ended = false;
  lineform::detail::CellCursor c(std::move(cur));
  // The size is tested before an element is added, so a chunk can exceed kChunkBytes by the length
  // of its last element.
  while (b.lengthBytes() < kChunkBytes) {
    switch (c->kind) {
      case SKind::SFail:
        // This throws, so control does not fall through into SEmpty.
        panicUncaughtFail();
      case SKind::SEmpty:
        ended = true;
        return c.position();
      case SKind::SChar:
        b.push_back(c->ch);
        break;
      case SKind::SText:
        b.append(c->text());
        break;
      case SKind::SLine:
        newlineAndIndent(b, c->n());
        break;
      case SKind::SAnnPush:
      case SKind::SAnnPop:
        break;
    }
    c.advance();
  }
  // The chunk is full and this is the first element not yet written. It may be SEmpty, but ended
  // stays false until the next call looks at it.
  return c.position();
}

base::LazyText::Chunks chunksFrom(CellP cur) {
  base::TextBuilder b;
  bool ended = false;
  CellP next = fillChunk(std::move(cur), b, ended);
  base::Text chunk = b.toText();
  if (ended) {
    // Happens when the stream ended just as the previous chunk filled up; no empty chunk is added
    // for it.
    if (chunk.null()) return base::LazyText::Chunks();
    return base::LazyText::Chunks::cons(std::move(chunk), base::LazyText::Chunks());
  }
  return base::LazyText::Chunks::cons(std::move(chunk),
                                      base::LazyText::Chunks::LazyTail([next]() { return chunksFrom(next); }));
}

/// The output of renderStrict: written into chunks of fixed size, a few of which each thread
/// keeps for its next output, then copied once into a buffer of the exact size. Neither the
/// chunks nor the result are ever copied to grow, and a steady renderer reuses warm memory.
class StrictOut {
 public:
  StrictOut() = default;
  // Two copies would both release the same chunks.
  StrictOut(const StrictOut&) = delete;
  StrictOut& operator=(const StrictOut&) = delete;
  ~StrictOut() {
    for (Chunk& c : full_) release(c.p);
    release(begin_);
  }

  void text(const base::Text& t) {
    const char* p = t.data();
    const std::size_t n = t.lengthBytes();
    len_ += t.length();
    if (n <= 16 && end_ - cur_ >= 16) {
      // Most texts are short: copied with a few fixed-size moves instead of a call.
      base::detail::copyShort(cur_, p, n);
      cur_ += n;
      return;
    }
    write(p, n);
  }
  void ch(char32_t c) {
    // One code point takes at most 4 bytes in UTF-8. Moving on early can leave up to 3 bytes of a
    // chunk unused, which is why Chunk records its used size.
    if (end_ - cur_ < 4) next();
    cur_ += base::encodeUtf8Char(c, cur_);
    ++len_;
  }
  void lineBreak(std::int64_t indent) {
    std::size_t n = indent > 0 ? static_cast<std::size_t>(indent) : 0;
    len_ += n + 1;
    // Needs 17 free bytes whatever n is, because the newline and all 16 spaces are stored. For n =
    // 4 the cursor moves only 5 bytes, and later output overwrites the surplus spaces.
    if (n <= 16 && end_ - cur_ > 16) {
      // Most indentations are short: one fixed-size move instead of a call.
      static constexpr char kSpaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
      *cur_ = '\n';
      std::memcpy(cur_ + 1, kSpaces, 16);
      cur_ += n + 1;
      return;
    }
    if (end_ == cur_) next();
    *cur_++ = '\n';
    while (n > 0) {
      if (end_ == cur_) next();
      const std::size_t k = std::min(n, static_cast<std::size_t>(end_ - cur_));
      std::memset(cur_, ' ', k);
      cur_ += k;
      n -= k;
    }
  }
  base::Text finish() {
    std::size_t bytes = static_cast<std::size_t>(cur_ - begin_);
    for (const Chunk& c : full_) bytes += c.used;
    // Covers an output with no bytes, for which no chunk may exist at all.
    if (bytes == 0) return {};
    char* out = static_cast<char*>(std::malloc(bytes));
    if (out == nullptr) throw std::bad_alloc();
    char* w = out;
    for (const Chunk& c : full_) {
      std::memcpy(w, c.p, c.used);
      w += c.used;
    }
    if (cur_ != begin_) std::memcpy(w, begin_, static_cast<std::size_t>(cur_ - begin_));
    // The buffer came from malloc, so the deleter uses free. If creating the owner throws,
    // shared_ptr itself runs the deleter on the buffer.
    std::shared_ptr<const void> owner(out, [](const void* x) { std::free(const_cast<void*>(x)); });
    return base::Text::unsafeFromUtf8(std::move(owner), out, bytes, len_);
  }

 private:
  static constexpr std::size_t kChunk = 1u << 20;
  // At 1 MiB per chunk, a thread's cache holds at most 8 MiB between outputs.
  static constexpr int kKeep = 8;
  struct Chunk {
    char* p;
    std::size_t used;
  };
  struct Cache {
    char* items[kKeep];
    int count = 0;
    ~Cache() {
      // Set before the chunks are freed, so a release later in thread exit goes to std::free
      // instead of a destroyed cache.
      gone() = true;
      while (count > 0) std::free(items[--count]);
    }
    static bool& gone() {
      // A plain bool has no destructor to run, so it can still be read after the cache is gone.
      static thread_local bool g = false;
      return g;
    }
  };
  static Cache* cache() {
    if (Cache::gone()) return nullptr;  // thread exit: plain allocation from here on
    static thread_local Cache c;
    return &c;
  }
  static char* acquire() {
    if (Cache* c = cache(); c != nullptr && c->count > 0) return c->items[--c->count];
    char* p = static_cast<char*>(std::malloc(kChunk));
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  static void release(char* p) noexcept {
    if (p == nullptr) return;
    if (Cache* c = cache(); c != nullptr && c->count < kKeep) {
      c->items[c->count++] = p;
      return;
    }
    std::free(p);
  }

  void write(const char* p, std::size_t n) {
    // Fills the current chunk and carries on in the next: with 10 bytes free and n = 30, it copies
    // 10, takes a new chunk, and leaves 20 for the copy below.
    while (static_cast<std::size_t>(end_ - cur_) < n) {
      if (const std::size_t k = static_cast<std::size_t>(end_ - cur_); k > 0) {
        std::memcpy(cur_, p, k);
        cur_ += k;
        p += k;
        n -= k;
      }
      next();
    }
    // Keeps an empty first text from calling memcpy with a null cur_.
    if (n > 0) {
      std::memcpy(cur_, p, n);
      cur_ += n;
    }
  }
  /// Moves on to a fresh chunk.
  void next() {
    if (begin_ != nullptr) {
      full_.push_back(Chunk{begin_, static_cast<std::size_t>(cur_ - begin_)});
      // Cleared before acquire, which may throw. The destructor would otherwise release this chunk
      // twice, through full_ and through begin_.
      begin_ = cur_ = end_ = nullptr;
    }
    begin_ = cur_ = acquire();
    end_ = begin_ + kChunk;
  }

  std::vector<Chunk> full_;
  // Bytes from begin_ to cur_ are filled and those up to end_ are free. All three start null, so
  // the room left is 0 and the first byte written goes through next().
  char* begin_ = nullptr;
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
      case SKind::SFail:
        panicUncaughtFail();
      case SKind::SEmpty:
        return out.finish();
      case SKind::SChar:
        out.ch(c->ch);
        break;
      case SKind::SText:
        out.text(c->text());
        break;
      case SKind::SLine:
        out.lineBreak(c->n());
        break;
      case SKind::SAnnPush:
      case SKind::SAnnPop:
        break;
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
    // Also checked when the buffer is empty, so a stream that had already failed is reported at
    // the end of the document.
    if (!out) throw base::IOError(base::IOErrorType::ResourceVanished, "hPutStr", "write failed");
  };
  for (;;) {
    switch (c->kind) {
      case SKind::SFail:
        // Writes and flushes the pending text before the panic; the normal end below leaves the
        // stream's own buffer unflushed.
        flush();
        out.flush();
        panicUncaughtFail();
      case SKind::SEmpty:
        flush();
        return;
      case SKind::SChar:
        base::appendUtf8(buf, c->ch);
        break;
      case SKind::SText:
        buf.append(c->text().utf8());
        break;
      case SKind::SLine:
        buf.push_back('\n');
        if (c->n() > 0) buf.append(static_cast<std::size_t>(c->n()), ' ');
        break;
      case SKind::SAnnPush:
      case SKind::SAnnPop:
        break;
    }
    if (buf.size() >= kChunkBytes) flush();
    // Advancing may run layout work that throws. The handler writes the buffer without the state
    // check in flush, so a failed write does not replace the original exception with an IOError.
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
