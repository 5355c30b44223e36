#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <sys/single_threaded.h>

#include "termcraft/detail/core.hpp"
#include "walk.hpp"

namespace termcraft::detail {

namespace {

OutChunk* newChunk(std::size_t start, std::size_t cap) {
  void* mem = ::operator new(sizeof(OutChunk) + cap);
  auto* c = static_cast<OutChunk*>(mem);
  return ::new (mem) OutChunk{start, cap, reinterpret_cast<unsigned char*>(c + 1), nullptr};
}

void freeChunk(OutChunk* c) noexcept { ::operator delete(c); }

static_assert(sizeof(OutChunk) % 8 == 0);

/// Room for a short text narrowed before its entry is claimed, and the zeros its scan reads.
using Scratch = char[kOutCopiedChars + 32];

OutPiece textPiece(bool cmd, std::int64_t affected, const std::u32string& text, Scratch& scratch) {
  OutPiece p;
  const std::size_t n = text.size();
  p.head = {static_cast<std::uint32_t>(n), cmd ? OutEntry::Cmd : OutEntry::Str, 0};
  p.affected = affected;
  // Copied as bytes when ASCII, the rule; a padded command's bytes go to the library as they
  // are, so one holding a NUL (which only the locale encoder deals with) keeps its characters.
  if (n <= kOutCopiedChars && narrowAscii(text.data(), n, scratch)) {
    std::memset(scratch + n, 0, 16);
    p.bytes = scratch;
    if (!cmd) return p;
    bool padded = false, nul = false;
    scanCommandBytes(scratch, n, padded, nul);
    if (!padded) return p;
    if (!nul) {
      p.head.flags = OutEntry::kPadded;
      return p;
    }
    p.bytes = nullptr;
  }
  p.wide = text.data();
  p.head.flags = OutEntry::kWide;
  if (cmd && strHasPadding(text)) p.head.flags |= OutEntry::kPadded;
  return p;
}

OutPiece pieceOfValue(const OutValue& v, Scratch& scratch) {
  switch (v.index()) {
    case 1: {
      const TOCmd& c = std::get<TOCmd>(v);
      return textPiece(true, c.linesAffected, c.text, scratch);
    }
    case 2:
      return textPiece(false, 0, std::get<TOStr>(v).text, scratch);
    case 3: {
      const OutAscii& a = std::get<OutAscii>(v);
      OutPiece p;
      p.head = {a.size, OutEntry::Str, 0};
      p.bytes = a.bytes;
      return p;
    }
    default: {
      OutPiece p;
      p.head = {0, OutEntry::Ref, 0};
      p.ref = &std::get<OutRef>(v);
      return p;
    }
  }
}

/// The entry of a value that is not empty.
OutPiece pieceOf(const OutValue& v, Scratch& scratch) {
  OutPiece p = pieceOfValue(v, scratch);
  p.need = entryBytes(p.head);
  return p;
}

std::size_t rankOf(const OutValue& v) noexcept {
  const OutRef* r = std::get_if<OutRef>(&v);
  return r == nullptr ? 0 : r->node->rank;
}

/// Writes the entry at `to`, which has room for it.
void writeEntry(const OutPiece& p, unsigned char* to) {
  std::memcpy(to, &p.head, sizeof p.head);
  to += sizeof p.head;
  if (p.head.kind == OutEntry::Ref) {
    ::new (to) OutRef(*p.ref);
    return;
  }
  if (p.head.kind == OutEntry::Cmd) {
    std::memcpy(to, &p.affected, sizeof p.affected);
    to += sizeof p.affected;
  }
  if (p.wide != nullptr) {
    std::memcpy(to, p.wide, p.head.size * sizeof(char32_t));
  } else {
    // The entry's room is a multiple of eight past the NUL, and so is what the piece reads.
    copyWords(reinterpret_cast<char*>(to), p.bytes, p.head.size);
    to[p.head.size] = 0;
  }
}

/// Releases the references of a block held last, handing those that are blocks held only here
/// to `pending` rather than releasing them inside this one.
void drain(OutRun& r, std::vector<OutP>& pending) {
  const std::size_t n = r.used.load(std::memory_order_relaxed);
  OutChunk* c = &r.head;
  for (std::size_t at = 0; at < n;) {
    const std::size_t off = at - c->start;
    if (off == c->cap) {
      c = c->next;
      continue;
    }
    auto& e = *reinterpret_cast<OutEntry*>(c->bytes + off);
    if (e.kind == OutEntry::Skip) {
      at = c->start + c->cap;
      continue;
    }
    at += entryBytes(e);
    if (e.kind != OutEntry::Ref) continue;
    auto& s = *reinterpret_cast<OutRef*>(&e + 1);
    if (s.node->rank > 0 && s.node.use_count() == 1) pending.push_back(std::move(s.node));
    s.~OutRef();
  }
  for (OutChunk* k = r.head.next; k != nullptr;) freeChunk(std::exchange(k, k->next));
  r.head.next = nullptr;
  r.used.store(0, std::memory_order_relaxed);
}

}  // namespace

OutRun::OutRun(std::size_t rank, const OutPiece& a, const OutPiece& b)
    : OutNode{rank}, used(0), tail(&head), head{0, kHeadBytes, headBytes, nullptr} {
  std::size_t end = 0;
  tryExtend(0, a, end);
  try {
    tryExtend(end, b, end);
  } catch (...) {
    std::vector<OutP> pending;
    drain(*this, pending);
    throw;
  }
}

OutRun::~OutRun() {
  std::vector<OutP> pending;
  drain(*this, pending);
  while (!pending.empty()) {
    OutP n = std::move(pending.back());
    pending.pop_back();
    // Held last here: its references are taken before it goes, so its own release finds none.
    if (n.use_count() == 1) drain(const_cast<OutRun&>(asRun(*n)), pending);
  }
}

namespace {

/// Claims positions [seen, to) of a block whose first `seen` were claimed when the caller looked;
/// false when another append claimed from `seen` first.
inline bool claim(std::atomic<std::size_t>& used, std::size_t seen, std::size_t to) noexcept {
  if (__libc_single_threaded) {
    // No other thread can claim the range meanwhile, and one made later sees these writes
    // through its creation; `seen` was checked by the caller.
    used.store(to, std::memory_order_relaxed);
    return true;
  }
  return used.compare_exchange_strong(seen, to, std::memory_order_acq_rel);
}

/// tryExtend where the entry does not fit in the tail chunk `t`: out of line, so that the
/// common case saves no more registers than it uses.
[[gnu::noinline]] bool extendIntoFreshChunk(const OutRun& r, OutChunk* t, std::size_t seen, const OutPiece& piece,
                                            std::size_t& end) {
  const std::size_t tailEnd = t->start + t->cap;
  // Made before the range is claimed: once claimed, nothing may fail before it is written.
  OutChunk* fresh = newChunk(tailEnd, std::max(std::min(t->cap * 2, OutRun::kMaxChunk), piece.need));
  if (!claim(r.used, seen, tailEnd + piece.need)) {
    freeChunk(fresh);
    return false;
  }
  if (seen < tailEnd) {
    const OutEntry skip{0, OutEntry::Skip, 0};
    std::memcpy(t->bytes + (seen - t->start), &skip, sizeof skip);
  }
  t->next = fresh;
  r.tail.store(fresh, std::memory_order_release);
  writeEntry(piece, fresh->bytes);
  end = tailEnd + piece.need;
  return true;
}

}  // namespace

bool OutRun::tryExtend(std::size_t seen, const OutPiece& piece, std::size_t& end) const {
  // A value seeing every byte was made after the last entry was written (or is the block's
  // first), so what this thread reads of the tail is current unless another append to the same
  // value wins the range below, and then it is not used.
  if (used.load(std::memory_order_acquire) != seen) return false;
  OutChunk* t = tail.load(std::memory_order_acquire);
  const std::size_t need = piece.need;
  if (seen + need > t->start + t->cap) [[unlikely]]
    return extendIntoFreshChunk(*this, t, seen, piece, end);
  if (!claim(used, seen, seen + need)) return false;
  writeEntry(piece, t->bytes + (seen - t->start));
  end = seen + need;
  return true;
}

OutValue append(const OutValue& a, const OutValue& b) {
  if (a.index() == 0) return b;
  if (b.index() == 0) return a;
  const std::size_t ra = rankOf(a), rb = rankOf(b);
  Scratch sa, sb;
  const OutPiece pb = pieceOf(b, sb);
  // Only what ranks below the block may go into it: it cannot hold the block itself.
  if (rb < ra) {
    const OutRef& r = std::get<OutRef>(a);
    std::size_t end = 0;
    if (asRun(*r.node).tryExtend(r.end, pb, end)) return OutRef{r.node, end};
  }
  // Not const: its appends write the entries and links it holds.
  auto run = std::make_shared<OutRun>(std::max(ra, rb) + 1, pieceOf(a, sa), pb);
  const std::size_t end = run->used.load(std::memory_order_relaxed);
  return OutRef{std::move(run), end};
}

std::vector<TermOutputType> flatten(const OutValue& o) {
  std::vector<TermOutputType> out;
  forEachItem(o, [&out](const ItemView& v) {
    std::u32string text =
        v.bytes != nullptr ? std::u32string(v.bytes, v.bytes + v.size) : std::u32string(v.wide, v.size);
    if (v.cmd)
      out.emplace_back(TOCmd{v.affected, std::move(text)});
    else
      out.emplace_back(TOStr{std::move(text)});
  });
  return out;
}

bool strHasPadding(std::u32string_view s) noexcept {
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == U'$' && s[i + 1] == U'<') return true;
  return false;
}

}  // namespace termcraft::detail
