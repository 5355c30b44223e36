// The layout loops: a document becomes a stream whose elements are produced on demand.
#include <cmath>
#include <limits>
#include <vector>

#include "lineform/detail/core.hpp"

namespace lineform::detail {
namespace {

// Column arithmetic wraps like machine integers instead of overflowing.
inline std::int64_t addW(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t subW(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// ---- the work list ---------------------------------------------------------------------------

struct Pipe;
using PipeP = std::shared_ptr<const Pipe>;

/// Cons (undo == false) or UndoAnn (undo == true); Nil is the null pointer.
struct Pipe {
  bool undo;
  std::int64_t i;
  NodeP d;
  PipeP rest;
  Pipe(bool u, std::int64_t ind, NodeP doc, PipeP r) noexcept
      : undo(u), i(ind), d(std::move(doc)), rest(std::move(r)) {}
  ~Pipe() {
    reclaim(d);
    reclaim(rest);
  }
};

inline PipeP cons(std::int64_t i, NodeP d, PipeP rest) {
  return std::make_shared<const Pipe>(false, i, std::move(d), std::move(rest));
}
inline PipeP undoAnn(PipeP rest) { return std::make_shared<const Pipe>(true, 0, nullptr, std::move(rest)); }

// ---- the run's fixed parts -------------------------------------------------------------------

enum class Mode : std::uint8_t { Pretty, Smart, Unbounded, User };

}  // namespace

struct LayoutCtx {
  Mode mode;
  PageWidth pw;
  std::int64_t W = 0;
  double R = 0;
  PredicateFn user;
};

namespace {

using CtxP = std::shared_ptr<const LayoutCtx>;

std::int64_t floorToInt(double p) noexcept {
  // NaN and values outside the signed 64-bit range truncate to the smallest value.
  if (!(p >= -9223372036854775808.0 && p < 9223372036854775808.0))
    return std::numeric_limits<std::int64_t>::min();
  std::int64_t t = static_cast<std::int64_t>(p);
  if (static_cast<double>(t) > p) --t;
  return t;
}

}  // namespace

std::int64_t remainingWidth(std::int64_t w, double r, std::int64_t li, std::int64_t col) noexcept {
  const std::int64_t f = floorToInt(static_cast<double>(w) * r);
  const std::int64_t ribbon = std::max<std::int64_t>(0, std::min(w, f));
  return std::min(subW(w, col), subW(addW(li, ribbon), col));
}

namespace {


// ---- fitting checks over the work list -------------------------------------------------------
//
// A check walks the candidate's work list directly instead of a stream. A choice met on the way
// is decided by the same check with the same remaining width (the room left on the line is the
// same quantity either way), so the walk explores the preferred side first and falls back to the
// other only when the preferred one fails: an explicit stack of alternatives, no recursion.


/// The choices a successful check made along its path (1: preferred side), in the order the
/// layout meets them before the next line break; the layout follows them instead of checking again.
using Plan = std::vector<std::uint8_t>;
using PlanP = std::shared_ptr<const Plan>;

// The work list of a check lives in a scratch arena: entries pushed by the check are indices,
// and the list ends in the layout's own (shared) work list, which outlives the check.
struct ScanCur {
  std::int32_t idx;  // arena entry, or -1 for `real`
  const Pipe* real;
};
struct ScanEntry {
  bool undo;
  std::int64_t i;
  const Node* d;
  ScanCur next;
};
struct ScanAlt {
  ScanCur cur;
  std::int64_t col, w;
  std::size_t decided;
  std::int32_t floor;  // highest arena entry that this or an older alternative can reach
};
struct Scratch {
  std::vector<ScanEntry> arena;
  std::vector<ScanAlt> alts;
  std::vector<NodeP> keep;  // documents made by callbacks during the check
  bool busy = false;
  void clear() {
    arena.clear();
    alts.clear();
    keep.clear();
  }
};

/// The scratch space of this thread, or a fresh one when a callback starts a nested layout.
class ScratchLease {
 public:
  ScratchLease() {
    static thread_local Scratch shared;
    if (!shared.busy) {
      s_ = &shared;
    } else {
      own_ = std::make_unique<Scratch>();
      s_ = own_.get();
    }
    s_->busy = true;
  }
  ~ScratchLease() {
    s_->clear();
    s_->busy = false;
  }
  Scratch& operator*() const { return *s_; }

 private:
  Scratch* s_;
  std::unique_ptr<Scratch> own_;
};

/// Walks a candidate's first line; `bounded` checks the width, otherwise only failures count.
bool scanFirstLine(const LayoutCtx& ctx, bool bounded, std::int64_t col, std::int64_t w, std::int64_t i0,
                   const NodeP& x, const Pipe* rest, Plan& plan) {
  ScratchLease lease;
  Scratch& sc = *lease;
  auto push = [&sc](bool undo, std::int64_t i, const Node* d, ScanCur next) {
    sc.arena.push_back(ScanEntry{undo, i, d, next});
    return ScanCur{static_cast<std::int32_t>(sc.arena.size() - 1), nullptr};
  };
  auto adopt = [&sc](NodeP n) {
    const Node* p = n.get();
    sc.keep.push_back(std::move(n));
    return p;
  };
  ScanCur cur = push(false, i0, x.get(), ScanCur{-1, rest});
  // Entries above both the current position and every pending alternative are unreachable
  // (a work list only points to older entries), so a long first line reuses the arena.
  auto advance = [&sc, &cur](ScanCur next) {
    cur = next;
    const std::int32_t floor = sc.alts.empty() ? -1 : sc.alts.back().floor;
    const std::int32_t keepTo = std::max(cur.idx, floor);
    if (static_cast<std::size_t>(keepTo + 1) < sc.arena.size()) sc.arena.resize(static_cast<std::size_t>(keepTo + 1));
  };
  for (;;) {
    bool ok;
    for (;;) {
      bool undo;
      std::int64_t i;
      const Node* dp;
      ScanCur next;
      if (cur.idx >= 0) {
        const ScanEntry& e = sc.arena[static_cast<std::size_t>(cur.idx)];
        undo = e.undo;
        i = e.i;
        dp = e.d;
        next = e.next;
      } else {
        if (!cur.real) { ok = !bounded || w >= 0; break; }
        undo = cur.real->undo;
        i = cur.real->i;
        dp = cur.real->d.get();
        next = ScanCur{-1, cur.real->rest.get()};
      }
      if (undo) {
        if (bounded && w < 0) { ok = false; break; }
        advance(next);
        continue;
      }
      const Node* d = resolvePtr(dp);
      switch (d->docKind()) {
        case DocKind::Fail: ok = false; goto done;
        case DocKind::Empty: advance(next); continue;
        case DocKind::Char:
        case DocKind::Text: {
          if (bounded && w < 0) { ok = false; goto done; }
          const std::int64_t n = d->docKind() == DocKind::Char ? 1 : static_cast<const TextNode*>(d)->len;
          w = subW(w, n);
          col = addW(col, n);
          advance(next);
          continue;
        }
        case DocKind::Line: ok = !bounded || w >= 0; goto done;
        case DocKind::FlatAlt: cur = push(false, i, static_cast<const PairNode*>(d)->a.get(), next); continue;
        case DocKind::Cat: {
          auto p = static_cast<const PairNode*>(d);
          cur = push(false, i, p->a.get(), push(false, i, p->b.get(), next));
          continue;
        }
        case DocKind::Nest: {
          auto p = static_cast<const NestNode*>(d);
          cur = push(false, addW(i, p->i), p->d.get(), next);
          continue;
        }
        case DocKind::Union: {
          auto p = static_cast<const PairNode*>(d);
          const ScanCur alt = push(false, i, p->b.get(), next);
          const std::int32_t below = sc.alts.empty() ? -1 : sc.alts.back().floor;
          sc.alts.push_back(ScanAlt{alt, col, w, plan.size(), std::max(below, alt.idx)});
          plan.push_back(1);
          cur = push(false, i, p->a.get(), next);
          continue;
        }
        case DocKind::Column:
          cur = push(false, i, adopt(static_cast<const IntFnNode*>(d)->f(col)), next);
          continue;
        case DocKind::WithPageWidth:
          cur = push(false, i, adopt(static_cast<const PageWidthFnNode*>(d)->f(ctx.pw)), next);
          continue;
        case DocKind::Nesting:
          cur = push(false, i, adopt(static_cast<const IntFnNode*>(d)->f(i)), next);
          continue;
        case DocKind::Annotated: {
          if (bounded && w < 0) { ok = false; goto done; }
          auto p = static_cast<const AnnNode*>(d);
          cur = push(false, i, p->d.get(), push(true, 0, nullptr, next));
          continue;
        }
      }
    }
  done:
    if (ok) return true;
    if (sc.alts.empty()) return false;
    const ScanAlt alt = sc.alts.back();
    sc.alts.pop_back();
    cur = alt.cur;
    col = alt.col;
    w = alt.w;
    plan.resize(alt.decided);
    plan.push_back(0);
  }
}

bool smartCheck(const LayoutCtx& ctx, std::int64_t li, std::int64_t col, std::int64_t i, const NodeP& x,
                const NodeP& y, const PipeP& rest);

/// The first element that a state emits: enough to know the indentation of a line break.
struct First {
  enum Kind { Other, Line, End } kind;
  std::int64_t i = 0;  // the nesting level of a Line
  PipeP after;         // the work after that Line
};

First firstEmission(const LayoutCtx& ctx, std::int64_t li, std::int64_t col, PipeP cur, bool skipAnn) {
  for (;;) {
    if (!cur) return First{First::End, 0, nullptr};
    if (cur->undo) {
      if (!skipAnn) return First{First::Other, 0, nullptr};
      cur = cur->rest;
      continue;
    }
    const Node* d = resolvePtr(cur->d.get());
    const std::int64_t i = cur->i;
    switch (d->docKind()) {
      case DocKind::Fail: case DocKind::Char: case DocKind::Text: return First{First::Other, 0, nullptr};
      case DocKind::Empty: cur = cur->rest; continue;
      case DocKind::Line: return First{First::Line, i, cur->rest};
      case DocKind::FlatAlt: cur = cons(i, static_cast<const PairNode*>(d)->a, cur->rest); continue;
      case DocKind::Cat: {
        auto p = static_cast<const PairNode*>(d);
        cur = cons(i, p->a, cons(i, p->b, cur->rest));
        continue;
      }
      case DocKind::Nest: {
        auto p = static_cast<const NestNode*>(d);
        cur = cons(addW(i, p->i), p->d, cur->rest);
        continue;
      }
      case DocKind::Union: {
        auto p = static_cast<const PairNode*>(d);
        const bool take = smartCheck(ctx, li, col, i, p->a, p->b, cur->rest);
        cur = cons(i, take ? p->a : p->b, cur->rest);
        continue;
      }
      case DocKind::Column: cur = cons(i, static_cast<const IntFnNode*>(d)->f(col), cur->rest); continue;
      case DocKind::WithPageWidth:
        cur = cons(i, static_cast<const PageWidthFnNode*>(d)->f(ctx.pw), cur->rest); continue;
      case DocKind::Nesting: cur = cons(i, static_cast<const IntFnNode*>(d)->f(i), cur->rest); continue;
      case DocKind::Annotated:
        if (!skipAnn) return First{First::Other, 0, nullptr};
        cur = cons(i, static_cast<const AnnNode*>(d)->d, undoAnn(cur->rest));
        continue;
    }
  }
}

/// The initial indentation of the layout of a fallback side, without building its stream.
std::optional<std::int64_t> initialIndentScan(const LayoutCtx& ctx, std::int64_t li, std::int64_t col,
                                              PipeP start) {
  const First f = firstEmission(ctx, li, col, std::move(start), true);
  if (f.kind != First::Line) return std::nullopt;
  const First g = firstEmission(ctx, f.i, f.i, f.after, false);
  return g.kind == First::Other ? f.i : 0;
}

// The smart check reads past the first line, where a nested choice has its own context; such
// choices are decided by a nested check, so its depth follows the nesting of choices inside the
// window it reads.
bool smartCheck(const LayoutCtx& ctx, std::int64_t li, std::int64_t col, std::int64_t i0, const NodeP& x,
                const NodeP& y, const PipeP& rest) {
  std::int64_t w = remainingWidth(ctx.W, ctx.R, li, col);
  const std::int64_t startCol = col;
  bool haveM = false;
  std::int64_t M = 0;
  auto minNesting = [&]() {
    if (!haveM) {
      const auto k = initialIndentScan(ctx, li, startCol, cons(i0, y, rest));
      M = k ? std::min(*k, startCol) : startCol;
      haveM = true;
    }
    return M;
  };
  std::int64_t curLi = li;
  bool pending = false;
  std::int64_t pendI = 0;
  PipeP cur = cons(i0, x, rest);
  // Settles a withheld line break once the kind of the next element is known; true ends the walk.
  auto settle = [&](bool nextIsLineOrEnd) {
    if (!pending) return false;
    pending = false;
    const std::int64_t k = nextIsLineOrEnd ? 0 : pendI;
    if (minNesting() >= k) return true;
    w = subW(ctx.W, k);
    return false;
  };
  for (;;) {
    if (!cur) {
      if (settle(true)) return true;
      return w >= 0;
    }
    if (cur->undo) {
      if (settle(false)) return true;
      if (w < 0) return false;
      cur = cur->rest;
      continue;
    }
    const Node* d = resolvePtr(cur->d.get());
    const std::int64_t i = cur->i;
    switch (d->docKind()) {
      case DocKind::Fail:
        if (settle(false)) return true;
        return false;
      case DocKind::Empty: cur = cur->rest; continue;
      case DocKind::Char:
      case DocKind::Text: {
        if (settle(false)) return true;
        if (w < 0) return false;
        const std::int64_t n = d->docKind() == DocKind::Char ? 1 : static_cast<const TextNode*>(d)->len;
        w = subW(w, n);
        col = addW(col, n);
        cur = cur->rest;
        continue;
      }
      case DocKind::Line:
        if (settle(true)) return true;
        if (w < 0) return false;
        pending = true;
        pendI = i;
        curLi = i;
        col = i;
        cur = cur->rest;
        continue;
      case DocKind::FlatAlt: cur = cons(i, static_cast<const PairNode*>(d)->a, cur->rest); continue;
      case DocKind::Cat: {
        auto p = static_cast<const PairNode*>(d);
        cur = cons(i, p->a, cons(i, p->b, cur->rest));
        continue;
      }
      case DocKind::Nest: {
        auto p = static_cast<const NestNode*>(d);
        cur = cons(addW(i, p->i), p->d, cur->rest);
        continue;
      }
      case DocKind::Union: {
        auto p = static_cast<const PairNode*>(d);
        const bool take = smartCheck(ctx, curLi, col, i, p->a, p->b, cur->rest);
        cur = cons(i, take ? p->a : p->b, cur->rest);
        continue;
      }
      case DocKind::Column: cur = cons(i, static_cast<const IntFnNode*>(d)->f(col), cur->rest); continue;
      case DocKind::WithPageWidth:
        cur = cons(i, static_cast<const PageWidthFnNode*>(d)->f(ctx.pw), cur->rest); continue;
      case DocKind::Nesting: cur = cons(i, static_cast<const IntFnNode*>(d)->f(i), cur->rest); continue;
      case DocKind::Annotated:
        if (settle(false)) return true;
        if (w < 0) return false;
        cur = cons(i, static_cast<const AnnNode*>(d)->d, undoAnn(cur->rest));
        continue;
    }
  }
}

// ---- the loop --------------------------------------------------------------------------------

struct Planned {
  PlanP plan;
  std::size_t pos = 0;
};

CellP step(std::int64_t li, std::int64_t col, PipeP pipe, const CtxP& ctx, Planned planned);

struct LayoutThunk final : Thunk {
  std::int64_t li, col;
  PipeP pipe;
  CtxP ctx;
  Planned planned;
  LayoutThunk(std::int64_t l, std::int64_t c, PipeP p, CtxP x, Planned pl) noexcept
      : li(l), col(c), pipe(std::move(p)), ctx(std::move(x)), planned(std::move(pl)) {}
  ~LayoutThunk() override { reclaim(pipe); }
  CellP run() override { return step(li, col, std::move(pipe), ctx, std::move(planned)); }
};

std::shared_ptr<Cell> emitting(SKind k, std::int64_t li, std::int64_t col, PipeP rest, const CtxP& ctx,
                               const Planned& planned) {
  auto c = std::make_shared<Cell>(k);
  c->setThunk(std::make_unique<LayoutThunk>(li, col, std::move(rest), ctx, planned));
  return c;
}

/// A candidate or fallback stream for a caller-supplied predicate.
CellP streamFrom(std::int64_t li, std::int64_t col, PipeP pipe, const CtxP& ctx) {
  return step(li, col, std::move(pipe), ctx, Planned{});
}

/// Decides a choice; returns the stream to continue with when the predicate already built it.
bool decide(const CtxP& ctx, std::int64_t li, std::int64_t col, std::int64_t i, const PairNode* u,
            const PipeP& rest, CellP& built, Planned& planned) {
  if (planned.plan && planned.pos < planned.plan->size()) return (*planned.plan)[planned.pos++] != 0;
  planned.plan.reset();
  switch (ctx->mode) {
    case Mode::Pretty:
    case Mode::Unbounded: {
      auto plan = std::make_shared<Plan>();
      const bool bounded = ctx->mode == Mode::Pretty;
      const std::int64_t w = bounded ? remainingWidth(ctx->W, ctx->R, li, col) : 0;
      const bool ok = scanFirstLine(*ctx, bounded, col, w, i, u->a, rest.get(), *plan);
      if (ok && !plan->empty()) planned = Planned{std::move(plan), 0};
      return ok;
    }
    case Mode::Smart: return smartCheck(*ctx, li, col, i, u->a, u->b, rest);
    case Mode::User: break;
  }
  CellP x = streamFrom(li, col, cons(i, u->a, rest), ctx);
  auto yHead = std::make_shared<Memo<CellP>>(
      [li, col, pipe = cons(i, u->b, rest), ctx]() { return streamFrom(li, col, pipe, ctx); });
  InitialIndentation initY([yHead]() -> std::optional<std::int64_t> {
    const Cell* c = yHead->get().get();
    CellP keep;
    while (c->kind == SKind::SAnnPush || c->kind == SKind::SAnnPop) {
      keep = c->rest();
      c = keep.get();
    }
    if (c->kind == SKind::SLine) return c->n;
    return std::nullopt;
  });
  if (ctx->user(li, col, initY, x)) {
    built = std::move(x);
    return true;
  }
  built = yHead->get();
  return false;
}

CellP step(std::int64_t li, std::int64_t col, PipeP pipe, const CtxP& ctx, Planned planned) {
  // Line breaks met before the next element are held back: each one's indentation depends on
  // the element after it, which is found in this same loop rather than by a nested call.
  std::vector<std::int64_t> lines;
  CellP e;
  for (;;) {
    if (!pipe) {
      e = sEmpty();
      break;
    }
    if (pipe->undo) {
      e = emitting(SKind::SAnnPop, li, col, pipe->rest, ctx, planned);
      break;
    }
    const Node* d = resolvePtr(pipe->d.get());
    const std::int64_t i = pipe->i;
    bool emitted = false;
    switch (d->docKind()) {
      case DocKind::Fail:
        e = sFail();
        emitted = true;
        break;
      case DocKind::Empty: pipe = pipe->rest; break;
      case DocKind::Char: {
        auto c = emitting(SKind::SChar, li, addW(col, 1), pipe->rest, ctx, planned);
        c->ch = static_cast<const CharNode*>(d)->c;
        e = std::move(c);
        emitted = true;
        break;
      }
      case DocKind::Text: {
        auto t = static_cast<const TextNode*>(d);
        auto c = emitting(SKind::SText, li, addW(col, t->len), pipe->rest, ctx, planned);
        c->n = t->len;
        c->text = t->text;
        e = std::move(c);
        emitted = true;
        break;
      }
      case DocKind::Line:
        // A check's plan ends at the first line break.
        planned = Planned{};
        lines.push_back(i);
        li = i;
        col = i;
        pipe = pipe->rest;
        break;
      case DocKind::FlatAlt: pipe = cons(i, static_cast<const PairNode*>(d)->a, pipe->rest); break;
      case DocKind::Cat: {
        auto p = static_cast<const PairNode*>(d);
        pipe = cons(i, p->a, cons(i, p->b, pipe->rest));
        break;
      }
      case DocKind::Nest: {
        auto p = static_cast<const NestNode*>(d);
        pipe = cons(addW(i, p->i), p->d, pipe->rest);
        break;
      }
      case DocKind::Union: {
        auto p = static_cast<const PairNode*>(d);
        CellP built;
        const bool take = decide(ctx, li, col, i, p, pipe->rest, built, planned);
        if (built) {
          e = std::move(built);
          emitted = true;
        } else {
          pipe = cons(i, take ? p->a : p->b, pipe->rest);
        }
        break;
      }
      case DocKind::Column: pipe = cons(i, static_cast<const IntFnNode*>(d)->f(col), pipe->rest); break;
      case DocKind::WithPageWidth:
        pipe = cons(i, static_cast<const PageWidthFnNode*>(d)->f(ctx->pw), pipe->rest);
        break;
      case DocKind::Nesting: pipe = cons(i, static_cast<const IntFnNode*>(d)->f(i), pipe->rest); break;
      case DocKind::Annotated: {
        auto p = static_cast<const AnnNode*>(d);
        auto c = emitting(SKind::SAnnPush, li, col, cons(i, p->d, undoAnn(pipe->rest)), ctx, planned);
        c->ann = p->ann;
        e = std::move(c);
        emitted = true;
        break;
      }
    }
    if (emitted) break;
  }
  if (lines.empty()) return e;
  // The last break keeps its indentation unless the output ends or another break follows;
  // every earlier one is followed by a break.
  const SKind next = e->kind;
  std::int64_t k = (next == SKind::SEmpty || next == SKind::SLine) ? 0 : lines.back();
  for (std::size_t n = lines.size(); n-- > 0;) {
    e = sLine(k, std::move(e));
    k = 0;
  }
  return e;
}

// ---- the compact layout ----------------------------------------------------------------------

CellP compactStep(std::int64_t col, PipeP pipe);

struct CompactThunk final : Thunk {
  std::int64_t col;
  PipeP pipe;
  CompactThunk(std::int64_t c, PipeP p) noexcept : col(c), pipe(std::move(p)) {}
  ~CompactThunk() override { reclaim(pipe); }
  CellP run() override { return compactStep(col, std::move(pipe)); }
};

std::shared_ptr<Cell> compactEmit(SKind k, std::int64_t col, PipeP rest) {
  auto c = std::make_shared<Cell>(k);
  c->setThunk(std::make_unique<CompactThunk>(col, std::move(rest)));
  return c;
}

CellP compactStep(std::int64_t col, PipeP pipe) {
  for (;;) {
    if (!pipe) return sEmpty();
    const Node* d = resolvePtr(pipe->d.get());
    switch (d->docKind()) {
      case DocKind::Fail: return sFail();
      case DocKind::Empty: pipe = pipe->rest; break;
      case DocKind::Char: {
        auto c = compactEmit(SKind::SChar, addW(col, 1), pipe->rest);
        c->ch = static_cast<const CharNode*>(d)->c;
        return c;
      }
      case DocKind::Text: {
        auto t = static_cast<const TextNode*>(d);
        auto c = compactEmit(SKind::SText, addW(col, t->len), pipe->rest);
        c->n = t->len;
        c->text = t->text;
        return c;
      }
      case DocKind::Line: {
        auto c = compactEmit(SKind::SLine, 0, pipe->rest);
        c->n = 0;
        return c;
      }
      case DocKind::FlatAlt: pipe = cons(0, static_cast<const PairNode*>(d)->a, pipe->rest); break;
      case DocKind::Cat: {
        auto p = static_cast<const PairNode*>(d);
        pipe = cons(0, p->a, cons(0, p->b, pipe->rest));
        break;
      }
      case DocKind::Nest: pipe = cons(0, static_cast<const NestNode*>(d)->d, pipe->rest); break;
      case DocKind::Union: pipe = cons(0, static_cast<const PairNode*>(d)->b, pipe->rest); break;
      case DocKind::Column: pipe = cons(0, static_cast<const IntFnNode*>(d)->f(col), pipe->rest); break;
      case DocKind::WithPageWidth:
        pipe = cons(0, static_cast<const PageWidthFnNode*>(d)->f(PageWidth{Unbounded{}}), pipe->rest);
        break;
      case DocKind::Nesting: pipe = cons(0, static_cast<const IntFnNode*>(d)->f(0), pipe->rest); break;
      case DocKind::Annotated: pipe = cons(0, static_cast<const AnnNode*>(d)->d, pipe->rest); break;
    }
  }
}

CellP run(CtxP ctx, const NodeP& doc) { return step(0, 0, cons(0, doc, nullptr), ctx, Planned{}); }

}  // namespace

// ---- entry points ----------------------------------------------------------------------------

CellP layoutByPredicate(const PredicateFn& pred, const PageWidth& pw, const NodeP& doc) {
  auto ctx = std::make_shared<LayoutCtx>();
  ctx->mode = Mode::User;
  ctx->pw = pw;
  ctx->user = pred;
  return run(std::move(ctx), doc);
}

namespace {
CellP layoutWith(Mode bounded, const PageWidth& pw, const NodeP& doc) {
  auto ctx = std::make_shared<LayoutCtx>();
  ctx->pw = pw;
  if (const auto* a = std::get_if<AvailablePerLine>(&pw)) {
    ctx->mode = bounded;
    ctx->W = a->width;
    ctx->R = a->ribbonFraction;
  } else {
    ctx->mode = Mode::Unbounded;
  }
  return run(std::move(ctx), doc);
}
}  // namespace

CellP layoutPretty(const PageWidth& pw, const NodeP& doc) { return layoutWith(Mode::Pretty, pw, doc); }
CellP layoutSmart(const PageWidth& pw, const NodeP& doc) { return layoutWith(Mode::Smart, pw, doc); }
CellP layoutCompact(const NodeP& doc) { return compactStep(0, cons(0, doc, nullptr)); }

bool fits(std::int64_t w, const CellP& s) {
  CellP keep;
  const Cell* c = s.get();
  for (;;) {
    if (w < 0) return false;
    switch (c->kind) {
      case SKind::SFail: return false;
      case SKind::SEmpty: case SKind::SLine: return true;
      case SKind::SChar: w = subW(w, 1); break;
      case SKind::SText: w = subW(w, c->n); break;
      case SKind::SAnnPush: case SKind::SAnnPop: break;
    }
    keep = c->rest();
    c = keep.get();
  }
}

}  // namespace lineform::detail
