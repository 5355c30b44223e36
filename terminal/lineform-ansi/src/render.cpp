#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

/// The output of renderStrict: blocks of fixed size, copied once into a buffer of the exact
/// size at the end, so nothing is copied to grow.
class BlockSink {
 public:
  BlockSink() = default;
  BlockSink(const BlockSink&) = delete;
  BlockSink& operator=(const BlockSink&) = delete;
  void put(const char* p, std::size_t n, std::size_t cps) {
    codePoints_ += cps;
    while (n > 0) {
      if (cur_ == end_) next();
      const std::size_t k = std::min(n, static_cast<std::size_t>(end_ - cur_));
      std::memcpy(cur_, p, k);
      cur_ += k;
      p += k;
      n -= k;
    }
  }
  base::Text finish() {
    if (!blocks_.empty()) blocks_.back().used = static_cast<std::size_t>(cur_ - blocks_.back().p.get());
    std::size_t bytes = 0;
    for (const Block& b : blocks_) bytes += b.used;
    if (bytes == 0) return {};
    std::shared_ptr<char[]> out(new char[bytes]);
    char* w = out.get();
    for (const Block& b : blocks_) {
      std::memcpy(w, b.p.get(), b.used);
      w += b.used;
    }
    const char* data = out.get();
    return base::Text::unsafeFromUtf8(std::shared_ptr<const void>(std::move(out)), data, bytes, codePoints_);
  }

 private:
  static constexpr std::size_t kBlock = 1u << 20;
  struct Block {
    std::unique_ptr<char[]> p;
    std::size_t used;
  };
  void next() {
    if (!blocks_.empty()) blocks_.back().used = static_cast<std::size_t>(cur_ - blocks_.back().p.get());
    blocks_.push_back(Block{std::unique_ptr<char[]>(new char[kBlock]), 0});
    cur_ = blocks_.back().p.get();
    end_ = cur_ + kBlock;
  }
  std::vector<Block> blocks_;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  std::size_t codePoints_ = 0;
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
  BlockSink out;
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
