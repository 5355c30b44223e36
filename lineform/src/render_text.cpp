#include "lineform/render/text.hpp"

#include <iostream>

#include "base/exception.hpp"

namespace lineform::render::text::detail {
namespace {

using lineform::detail::CellP;

constexpr std::size_t kChunkBytes = 16 * 1024;

/// Appends elements until the chunk is full or the stream ends; returns the position reached.
CellP fillChunk(CellP cur, base::TextBuilder& b, bool& ended) {
  ended = false;
  while (b.lengthBytes() < kChunkBytes) {
    const auto* c = cur.get();
    switch (c->kind) {
      case SKind::SFail: panicUncaughtFail();
      case SKind::SEmpty: ended = true; return cur;
      case SKind::SChar: b.push_back(c->ch); break;
      case SKind::SText: b.append(c->text); break;
      case SKind::SLine:
        b.push_back(U'\n');
        for (std::int64_t k = 0; k < c->n; ++k) b.push_back(U' ');
        break;
      case SKind::SAnnPush: case SKind::SAnnPop: break;
    }
    CellP r = c->rest();
    cur = std::move(r);
  }
  return cur;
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

}  // namespace

base::LazyText renderLazy(CellP s) {
  // The first chunk is produced on demand as well.
  return base::LazyText::fromChunks(base::LazyText::Chunks::cons(
                                        base::Text(), base::LazyText::Chunks::LazyTail([s = std::move(s)]() { return chunksFrom(s); })));
}

base::Text renderStrict(CellP s) {
  base::TextBuilder b;
  CellP cur = std::move(s);
  for (;;) {
    const auto* c = cur.get();
    switch (c->kind) {
      case SKind::SFail: panicUncaughtFail();
      case SKind::SEmpty: return b.toText();
      case SKind::SChar: b.push_back(c->ch); break;
      case SKind::SText: b.append(c->text); break;
      case SKind::SLine:
        b.push_back(U'\n');
        for (std::int64_t k = 0; k < c->n; ++k) b.push_back(U' ');
        break;
      case SKind::SAnnPush: case SKind::SAnnPop: break;
    }
    CellP r = c->rest();
    cur = std::move(r);
  }
}

void renderIO(std::ostream& out, CellP s) {
  CellP cur = std::move(s);
  auto check = [&out]() {
    if (!out) throw base::IOError(base::IOErrorType::ResourceVanished, "hPutStr", "write failed");
  };
  for (;;) {
    const auto* c = cur.get();
    switch (c->kind) {
      case SKind::SFail: out.flush(); panicUncaughtFail();
      case SKind::SEmpty: return;
      case SKind::SChar: {
        char buf[4];
        out.write(buf, static_cast<std::streamsize>(base::encodeUtf8Char(c->ch, buf)));
        check();
        break;
      }
      case SKind::SText:
        out.write(c->text.data(), static_cast<std::streamsize>(c->text.lengthBytes()));
        check();
        break;
      case SKind::SLine: {
        out.put('\n');
        const base::Text sp = textSpaces(c->n);
        out.write(sp.data(), static_cast<std::streamsize>(sp.lengthBytes()));
        check();
        break;
      }
      case SKind::SAnnPush: case SKind::SAnnPop: break;
    }
    CellP r = c->rest();
    cur = std::move(r);
  }
}

}  // namespace lineform::render::text::detail

namespace lineform::render::text {
void putDocErased(const lineform::detail::NodeP& d) {
  detail::renderIO(std::cout, lineform::detail::layoutPretty(defaultPageWidth(), d));
}
}  // namespace lineform::render::text
