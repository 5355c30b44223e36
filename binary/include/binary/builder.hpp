#pragma once
// Byte-string builders and the build-step protocol they run on.
//
// A Builder is an immutable description of bytes. Small fixed-width writes are held inline (no
// allocation); everything else is a shared node. Running a builder (toLazyByteString) walks it
// with an explicit stack, so neither long appends nor long lists grow the C++ stack.
//
// The protocol is public because other libraries write their own steps:
//   BufferRange  the free part of the current output buffer (write position, end)
//   BuildStep    BufferRange -> BuildSignal, writing as it runs
//   BuildSignal  done | bufferFull(needed, position, next) | insertChunk(position, chunk, next)
//   BuildFn      BuildStep -> BuildStep (a builder in continuation form); fromBuildFn wraps one
// A step that finishes its bytes calls its continuation with the advanced range; the run
// gives every BuildFn a continuation that answers `done` at once, so custom steps never nest.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "binary/lazy_chunks.hpp"

namespace binary {

using base::ByteString;
using base::LazyByteString;
using base::ShortByteString;

struct BufferRange {
  std::uint8_t* cur;  // write position
  std::uint8_t* end;  // end of the buffer (exclusive)
  std::size_t room() const noexcept { return static_cast<std::size_t>(end - cur); }
};

struct BuildSignal;
using BuildStep = std::function<BuildSignal(BufferRange)>;

struct BuildSignal {
  enum class Kind : std::uint8_t { Done, BufferFull, InsertChunk };
  Kind kind = Kind::Done;
  std::uint8_t* pos = nullptr;
  std::size_t needed = 0;  // BufferFull: free bytes wanted in the next range
  ByteString chunk;        // InsertChunk: the string to put out as a chunk of its own
  BuildStep next;          // BufferFull / InsertChunk: the step that resumes

  static BuildSignal done(std::uint8_t* pos) { return BuildSignal{Kind::Done, pos, 0, {}, {}}; }
  static BuildSignal bufferFull(std::size_t needed, std::uint8_t* pos, BuildStep next) {
    return BuildSignal{Kind::BufferFull, pos, needed, {}, std::move(next)};
  }
  static BuildSignal insertChunk(std::uint8_t* pos, ByteString chunk, BuildStep next) {
    return BuildSignal{Kind::InsertChunk, pos, 0, std::move(chunk), std::move(next)};
  }
};

using BuildFn = std::function<BuildStep(BuildStep)>;

// Strict byte strings longer than this are put out as chunks of their own, never copied.
inline constexpr std::size_t kCopyThreshold = 8160;

class Builder;
namespace detail {
struct BNode;
// Writes elements [from, n) that fit, each needing at most `width` bytes of room; returns the
// position after the last one written and the index of the first one not written.
using BulkWrite =
    std::function<std::pair<std::uint8_t*, std::size_t>(std::uint8_t* p, std::uint8_t* end, std::size_t from)>;
}  // namespace detail

class FAMILY_EXPORT Builder {
 public:
  static constexpr std::size_t kInline = 13;

  Builder() noexcept = default;

  // `n` bytes written at once; one room check for all of them.
  static Builder fromBytes(const std::uint8_t* p, std::size_t n);
  // A fixed-width value: held inline, asks for exactly n bytes of room (n <= 8).
  static Builder fixed(const std::uint8_t* p, std::size_t n) noexcept {
    Builder b;
    std::memcpy(b.bytes_, p, n);
    b.len_ = static_cast<std::uint8_t>(n);
    b.starts_ = 1;
    return b;
  }
  static Builder fromNode(std::shared_ptr<const detail::BNode> n) noexcept {
    Builder b;
    b.node_ = std::move(n);
    return b;
  }

  bool isEmpty() const noexcept { return !node_ && len_ == 0; }
  bool isInline() const noexcept { return !node_; }
  const detail::BNode* node() const noexcept { return node_.get(); }
  // The handle that keeps the node alive (for strings that share its storage).
  const std::shared_ptr<const detail::BNode>& nodeHandle() const noexcept { return node_; }
  std::size_t inlineSize() const noexcept { return len_; }
  const std::uint8_t* inlineBytes() const noexcept { return bytes_; }
  // Bit i set: a value starts at inline byte i (values are never split across buffers).
  std::uint16_t inlineStarts() const noexcept { return starts_; }
  // a's bytes then b's; inline when both fit together.
  static Builder join(const Builder& a, const Builder& b);
  // Moves the node out (used to free long chains without recursion).
  std::shared_ptr<const detail::BNode> takeNode() noexcept { return std::move(node_); }

 private:
  std::shared_ptr<const detail::BNode> node_;
  std::uint8_t bytes_[kInline] = {};
  std::uint8_t len_ = 0;
  std::uint16_t starts_ = 0;
};

namespace detail {
struct FAMILY_EXPORT BNode {
  enum class Kind : std::uint8_t { Append, Strict, Lazy, Flush, Proto, Defer, Seq, Bulk, Raw, Written };
  Kind kind;
  explicit BNode(Kind k) : kind(k) {}
  virtual ~BNode();
};
struct FAMILY_EXPORT AppendNode final : BNode {
  Builder left, right;
  AppendNode(Builder l, Builder r) : BNode(Kind::Append), left(std::move(l)), right(std::move(r)) {}
  ~AppendNode() override;
};
struct StrictNode final : BNode {
  ByteString bytes;
  explicit StrictNode(ByteString b) : BNode(Kind::Strict), bytes(std::move(b)) {}
};
struct LazyNode final : BNode {
  std::shared_ptr<const base::LazyByteString> bytes;
  explicit LazyNode(std::shared_ptr<const base::LazyByteString> b) : BNode(Kind::Lazy), bytes(std::move(b)) {}
};
// Copied across buffers as needed (short byte strings, raw inline bytes that are too long).
struct RawNode final : BNode {
  ByteString bytes;
  explicit RawNode(ByteString b) : BNode(Kind::Raw), bytes(std::move(b)) {}
};
struct FlushNode final : BNode {
  FlushNode() : BNode(Kind::Flush) {}
};
struct ProtoNode final : BNode {
  BuildFn fn;
  explicit ProtoNode(BuildFn f) : BNode(Kind::Proto), fn(std::move(f)) {}
};
// Made when the run reaches it (a bind, a lazy list walk).
struct DeferNode final : BNode {
  std::function<Builder()> make;
  explicit DeferNode(std::function<Builder()> m) : BNode(Kind::Defer), make(std::move(m)) {}
};
// n builders made one at a time as the output reaches them.
struct SeqNode final : BNode {
  std::size_t n;
  std::function<Builder(std::size_t)> at;
  SeqNode(std::size_t count, std::function<Builder(std::size_t)> f) : BNode(Kind::Seq), n(count), at(std::move(f)) {}
};
// n elements written by one loop; each needs `width` bytes of room, or needAt(i) when the
// width is 0 (elements of their own sizes).
struct BulkNode final : BNode {
  std::size_t n;
  std::size_t width;
  BulkWrite write;
  std::function<std::size_t(std::size_t)> needAt;
  BulkNode(std::size_t count, std::size_t w, BulkWrite f, std::function<std::size_t(std::size_t)> need = nullptr)
      : BNode(Kind::Bulk), n(count), width(w), write(std::move(f)), needAt(std::move(need)) {}
};
}  // namespace detail

namespace detail {
template <class W>
inline void storeBE(std::uint8_t* p, W w) noexcept {
  if constexpr (sizeof(W) == 1) {
    p[0] = static_cast<std::uint8_t>(w);
  } else if constexpr (sizeof(W) == 2) {
    const std::uint16_t v = __builtin_bswap16(static_cast<std::uint16_t>(w));
    std::memcpy(p, &v, 2);
  } else if constexpr (sizeof(W) == 4) {
    const std::uint32_t v = __builtin_bswap32(static_cast<std::uint32_t>(w));
    std::memcpy(p, &v, 4);
  } else {
    const std::uint64_t v = __builtin_bswap64(static_cast<std::uint64_t>(w));
    std::memcpy(p, &v, 8);
  }
}
// Host order is little-endian on the target.
template <class W>
inline void storeLE(std::uint8_t* p, W w) noexcept {
  std::memcpy(p, &w, sizeof(W));
}
template <class W>
inline Builder fixedBE(W w) noexcept {
  std::uint8_t b[sizeof(W)];
  storeBE(b, w);
  return Builder::fixed(b, sizeof(W));
}
template <class W>
inline Builder fixedLE(W w) noexcept {
  std::uint8_t b[sizeof(W)];
  storeLE(b, w);
  return Builder::fixed(b, sizeof(W));
}
// The count of a list of n fixed-width integers of `width` bytes at `data`, then each of them
// big-endian, all written at once (the output never splits a value).
FAMILY_EXPORT Builder putFixedList(const void* data, std::size_t n, std::size_t width);
// n values of `width` (1, 2, 4 or 8) bytes each from src to dst, each one's bytes reversed.
FAMILY_EXPORT void copyBE(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::size_t width) noexcept;
// Caps the vector instructions the byte swaps and the UTF-8 writer may use (0: none, 1: AVX2,
// 2: whatever the processor has, the default), so that every path can be checked on any machine.
FAMILY_EXPORT void capVectorLevel(int level) noexcept;
// Swaps of at least this many bytes store around the caches where the output's lines line up
// with the input's (32 MiB unless set; a test sets less to check that path on small data).
FAMILY_EXPORT void streamSwapsFrom(std::size_t bytes) noexcept;
// UTF-8 form of a code point (1 to 4 bytes, surrogates like any other); returns the end.
inline std::uint8_t* encodeUtf8(std::uint8_t* p, char32_t c) noexcept {
  const std::uint32_t u = static_cast<std::uint32_t>(c);
  if (u <= 0x7F) {
    *p++ = static_cast<std::uint8_t>(u);
  } else if (u <= 0x7FF) {
    *p++ = static_cast<std::uint8_t>(0xC0 + (u >> 6));
    *p++ = static_cast<std::uint8_t>(0x80 + (u & 0x3F));
  } else if (u <= 0xFFFF) {
    *p++ = static_cast<std::uint8_t>(0xE0 + (u >> 12));
    *p++ = static_cast<std::uint8_t>(0x80 + ((u >> 6) & 0x3F));
    *p++ = static_cast<std::uint8_t>(0x80 + (u & 0x3F));
  } else {
    *p++ = static_cast<std::uint8_t>(0xF0 + ((u >> 18) & 0x07));
    *p++ = static_cast<std::uint8_t>(0x80 + ((u >> 12) & 0x3F));
    *p++ = static_cast<std::uint8_t>(0x80 + ((u >> 6) & 0x3F));
    *p++ = static_cast<std::uint8_t>(0x80 + (u & 0x3F));
  }
  return p;
}
// The UTF-8 forms of n code points, as encodeUtf8 writes each. Stores 4 bytes for every
// character, so p needs room for 4 a character, the room each one asks for anyway.
FAMILY_EXPORT std::uint8_t* encodeUtf8Run(std::uint8_t* p, const char32_t* s, std::size_t n) noexcept;
}  // namespace detail

namespace builder {

// ---- combining -----------------------------------------------------------------------------
FAMILY_EXPORT Builder append(const Builder& a, const Builder& b);
inline Builder operator+(const Builder& a, const Builder& b) { return append(a, b); }
FAMILY_EXPORT Builder mconcat(const std::vector<Builder>& bs);

// ---- the builders of the library -----------------------------------------------------------
inline Builder empty() noexcept { return Builder(); }
inline Builder singleton(std::uint8_t b) noexcept { return Builder::fixed(&b, 1); }
FAMILY_EXPORT Builder fromByteString(const ByteString& s);
FAMILY_EXPORT Builder fromLazyByteString(const base::LazyByteString& s);
FAMILY_EXPORT Builder fromShortByteString(const ShortByteString& s);
// Ends the current output chunk (chunk insertion of the empty string).
FAMILY_EXPORT Builder flush();
FAMILY_EXPORT Builder fromBuildFn(BuildFn f);
FAMILY_EXPORT Builder deferred(std::function<Builder()> make);
FAMILY_EXPORT Builder sequence(std::size_t n, std::function<Builder(std::size_t)> at);
FAMILY_EXPORT Builder bulk(std::size_t n, std::size_t width, detail::BulkWrite write);
// As bulk, for elements whose sizes differ: element i needs needAt(i) bytes of room.
FAMILY_EXPORT Builder bulkSized(std::size_t n, std::function<std::size_t(std::size_t)> needAt, detail::BulkWrite write);

inline Builder putWord16be(std::uint16_t w) noexcept { return detail::fixedBE(w); }
inline Builder putWord16le(std::uint16_t w) noexcept { return detail::fixedLE(w); }
inline Builder putWord16host(std::uint16_t w) noexcept { return detail::fixedLE(w); }
inline Builder putInt16be(std::int16_t w) noexcept { return detail::fixedBE(w); }
inline Builder putInt16le(std::int16_t w) noexcept { return detail::fixedLE(w); }
inline Builder putInt16host(std::int16_t w) noexcept { return detail::fixedLE(w); }
inline Builder putWord32be(std::uint32_t w) noexcept { return detail::fixedBE(w); }
inline Builder putWord32le(std::uint32_t w) noexcept { return detail::fixedLE(w); }
inline Builder putWord32host(std::uint32_t w) noexcept { return detail::fixedLE(w); }
inline Builder putInt32be(std::int32_t w) noexcept { return detail::fixedBE(w); }
inline Builder putInt32le(std::int32_t w) noexcept { return detail::fixedLE(w); }
inline Builder putInt32host(std::int32_t w) noexcept { return detail::fixedLE(w); }
inline Builder putWord64be(std::uint64_t w) noexcept { return detail::fixedBE(w); }
inline Builder putWord64le(std::uint64_t w) noexcept { return detail::fixedLE(w); }
inline Builder putWord64host(std::uint64_t w) noexcept { return detail::fixedLE(w); }
inline Builder putInt64be(std::int64_t w) noexcept { return detail::fixedBE(w); }
inline Builder putInt64le(std::int64_t w) noexcept { return detail::fixedLE(w); }
inline Builder putInt64host(std::int64_t w) noexcept { return detail::fixedLE(w); }
inline Builder putWordhost(std::uint64_t w) noexcept { return detail::fixedLE(w); }
inline Builder putInthost(std::int64_t w) noexcept { return detail::fixedLE(w); }
// Asks for 4 bytes of room whatever the character; writes 1 to 4.
FAMILY_EXPORT Builder putCharUtf8(char32_t c);
FAMILY_EXPORT Builder putStringUtf8(const std::u32string& s);

}  // namespace builder

using builder::append;

// ---- running ---------------------------------------------------------------------------------
// Chunks are filled when they are consumed.
FAMILY_EXPORT base::LazyByteString toLazyByteString(const Builder& b);
// Every byte in one strict string (for callers that want them all at once).
FAMILY_EXPORT ByteString toStrictByteString(const Builder& b);

namespace detail {
// The run's state: an explicit stack of pending builders and the current buffer.
class FAMILY_EXPORT BuilderRun {
 public:
  explicit BuilderRun(Builder b);
  ~BuilderRun();
  BuilderRun(const BuilderRun&) = delete;
  BuilderRun& operator=(const BuilderRun&) = delete;
  // Chunks already handed out stay valid (the buffer is shared, not moved).
  BuilderRun(BuilderRun&&) noexcept;
  BuilderRun& operator=(BuilderRun&&) = delete;
  // The next non-empty chunk, or false when the builder is finished.
  bool next(ByteString& out);
  // Every byte handed out: the next call to next answers false, running nothing.
  bool finished() const noexcept { return stack_.empty() && !pending_ && readyPos_ == ready_.size() && cur_ == start_; }

 private:
  struct Frame;
  bool emitPending(ByteString& out);
  void newBuffer(std::size_t atLeast);
  void cut();  // the bytes between start_ and cur_ become a chunk
  void runSignal(BuildSignal sig);
  std::vector<Frame> stack_;
  std::vector<ByteString> ready_;
  std::size_t readyPos_ = 0;
  std::shared_ptr<std::uint8_t[]> buf_;
  std::uint8_t* start_ = nullptr;
  std::uint8_t* cur_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::size_t buffers_ = 0;
  BuildStep pending_;  // a custom step waiting for a new buffer or after an insertion
};
}  // namespace detail

}  // namespace binary
