// Rewriting and rendering laid-out streams. Every rewrite produces its result on demand and walks
// runs of elements it drops in a loop.
#include <vector>

#include "base/exception.hpp"
#include "lineform/detail/core.hpp"
#include "lineform/render/util/panic.hpp"

namespace lineform::detail {
namespace {

/// A copy of one element of `c` with a rest computed by `next` from c's own rest.
template <class Next>
CellP copyWith(const Cell* c, const CellP& keep, Next next) {
  // Capturing keep by value holds the source cell alive until the rest is asked for; only then is
  // the source's own rest fetched and rewritten.
  auto f = [keep, next]() { return next(keep->rest()); };
  switch (c->kind) {
    case SKind::SChar:
      return sCharLazy(c->ch, f);
    case SKind::SText:
      return sTextLazy(c->n(), c->text(), f);
    case SKind::SLine:
      return sLineLazy(c->n(), f);
    case SKind::SAnnPush:
      return sAnnPushLazy(c->ann, f);
    case SKind::SAnnPop:
      return sAnnPopLazy(f);
    case SKind::SFail:
      return sFail();
    case SKind::SEmpty:
      return sEmpty();
  }
  return sEmpty();
}

CellP unAnn(CellP s) {
  while (s->kind == SKind::SAnnPush || s->kind == SKind::SAnnPop) {
    CellP r = s->rest();
    s = std::move(r);
  }
  // The recursion sits inside the lazy rest, so it runs one step at a time as the result is
  // consumed.
  return copyWith(s.get(), s, [](const CellP& r) { return unAnn(r); });
}

using ReFn = std::shared_ptr<const std::function<AnnP(const AnnP&)>>;
CellP reAnn(const ReFn& f, const CellP& s) {
  if (s->kind == SKind::SAnnPush) {
    // The annotation is mapped as soon as its push is reached, and the rest waits. Pops need no
    // change, because every push still yields exactly one push.
    return sAnnPushLazy((*f)(s->ann), [f, s]() { return reAnn(f, s->rest()); });
  }
  return copyWith(s.get(), s, [f](const CellP& r) { return reAnn(f, r); });
}

// A linked stack with one entry per open push, telling the matching pop whether to vanish too.
// Entries are immutable, so a suspended rest can hold its own version of the stack while sharing
// the lower entries.
struct Mark {
  bool remove;
  std::shared_ptr<const Mark> next;
};
using MarkP = std::shared_ptr<const Mark>;
using AlterSFn = std::shared_ptr<const std::function<std::optional<AnnP>(const AnnP&)>>;

CellP alterS(const AlterSFn& f, CellP s, MarkP marks) {
  for (;;) {
    switch (s->kind) {
      case SKind::SFail:
        return sFail();
      case SKind::SEmpty:
        return sEmpty();
      case SKind::SAnnPush: {
        // No value means the annotation goes. For push a, push b, pop, pop with a removed and b
        // kept, the stack reads keep, remove from the top, so the first pop is emitted and the
        // second dropped.
        std::optional<AnnP> b = (*f)(s->ann);
        if (!b) {
          marks = std::make_shared<const Mark>(Mark{true, std::move(marks)});
          CellP r = s->rest();
          s = std::move(r);
          continue;
        }
        MarkP m = std::make_shared<const Mark>(Mark{false, std::move(marks)});
        return sAnnPushLazy(std::move(*b), [f, s, m]() { return alterS(f, s->rest(), m); });
      }
      case SKind::SAnnPop: {
        // A pop with no open push has no entry to consult.
        if (!marks) panicPeekedEmpty();
        const bool remove = marks->remove;
        MarkP below = marks->next;
        if (remove) {
          marks = std::move(below);
          CellP r = s->rest();
          s = std::move(r);
          continue;
        }
        return sAnnPopLazy([f, s, below]() { return alterS(f, s->rest(), below); });
      }
      default:
        // Characters, texts and lines leave the stack as it is.
        return copyWith(s.get(), s, [f, marks](const CellP& r) { return alterS(f, r, marks); });
    }
  }
}

// ---- trailing white space --------------------------------------------------------------------

CellP stripWs(CellP s, std::int64_t level, std::int64_t spaces);

/// The element `e` preceded by the withheld line breaks (oldest first) and spaces.
CellP withWithheld(const std::vector<std::int64_t>& lines, std::int64_t spaces, CellP e) {
  // Without held line breaks, the spaces become an element of their own: nothing for 0, a
  // character for 1, a text otherwise. A negative count is kept on an empty text, as it cannot be
  // replicated.
  if (lines.empty()) {
    if (spaces == 0) return e;
    if (spaces == 1) return sChar(U' ', std::move(e));
    if (spaces < 0) return sText(spaces, base::Text(), std::move(e));
    return sText(spaces, base::Text::replicate(static_cast<std::size_t>(spaces), base::Text(" ")), std::move(e));
  }
  // Held spaces join the indentation of the newest break, and older breaks get indentation 0 so
  // blank lines carry no spaces. Lines {4, 2} with 1 space become a break of 0, then one of 3,
  // then e. The unsigned sum wraps where signed overflow would be undefined.
  e = sLine(static_cast<std::int64_t>(static_cast<std::uint64_t>(lines.back()) + static_cast<std::uint64_t>(spaces)),
            std::move(e));
  for (std::size_t k = lines.size() - 1; k-- > 0;) e = sLine(0, std::move(e));
  return e;
}

// level counts the annotations open around s, and spaces is the run held back from the element
// before it. Inside an annotation everything is copied as it stands, trailing spaces included.
CellP stripWs(CellP s, std::int64_t level, std::int64_t spaces) {
  if (level > 0) {
    switch (s->kind) {
      case SKind::SFail:
        return sFail();
      case SKind::SEmpty:
        return sEmpty();
      case SKind::SAnnPush:
        return sAnnPushLazy(s->ann, [s, level]() { return stripWs(s->rest(), level + 1, 0); });
      case SKind::SAnnPop:
        // When the level returns to 0, stripping resumes with nothing held.
        return sAnnPopLazy([s, level]() { return stripWs(s->rest(), level - 1, 0); });
      default:
        return copyWith(s.get(), s, [level](const CellP& r) { return stripWs(r, level, 0); });
    }
  }
  // Outside annotations: line breaks (oldest first here) and spaces are held back until
  // something visible follows.
  std::vector<std::int64_t> lines;
  for (;;) {
    switch (s->kind) {
      case SKind::SFail:
        return sFail();
      case SKind::SEmpty: {
        // Nothing visible follows, so held spaces and indentation are dropped, but the line breaks
        // themselves remain.
        CellP e = sEmpty();
        for (std::size_t k = lines.size(); k-- > 0;) e = sLine(0, std::move(e));
        return e;
      }
      case SKind::SChar:
        if (s->ch == U' ') {
          spaces = static_cast<std::int64_t>(static_cast<std::uint64_t>(spaces) + 1);
          break;
        }
        return withWithheld(lines, spaces, sCharLazy(s->ch, [s]() { return stripWs(s->rest(), 0, 0); }));
      case SKind::SText: {
        const base::Text trimmed = s->text().dropWhileEnd([](char32_t c) { return c == U' '; });
        if (trimmed.null()) {
          // A text of spaces alone emits nothing and only adds its length to the held run.
          spaces = static_cast<std::int64_t>(static_cast<std::uint64_t>(spaces) + static_cast<std::uint64_t>(s->n()));
          break;
        }
        const auto m = static_cast<std::int64_t>(trimmed.length());
        // The cut spaces are passed on rather than lost: "ab  " with length 4 emits "ab" and hands
        // 2 to the rest, which writes them only if something visible follows.
        const std::int64_t left =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(s->n()) - static_cast<std::uint64_t>(m));
        return withWithheld(lines, spaces, sTextLazy(m, trimmed, [s, left]() { return stripWs(s->rest(), 0, left); }));
      }
      case SKind::SLine:
        lines.push_back(s->n());
        // Spaces held before a line break are trailing, so they are forgotten.
        spaces = 0;
        break;
      case SKind::SAnnPush:
        // An opening annotation counts as visible, even if it turns out to be empty, so everything
        // held is written before it.
        return withWithheld(lines, spaces, sAnnPushLazy(s->ann, [s]() { return stripWs(s->rest(), 1, 0); }));
      case SKind::SAnnPop:
        // At level 0 a pop has no matching push.
        base::error("Tried skipping spaces in unannotated data! Please report this as a bug in 'lineform'.");
    }
    CellP r = s->rest();
    s = std::move(r);
  }
}

}  // namespace

CellP unAnnotateS(const CellP& s) { return unAnn(s); }

CellP reAnnotateS(std::function<AnnP(const AnnP&)> f, const CellP& s) {
  // Shared, so the suspended rests refer to one function object instead of each copying it.
  return reAnn(std::make_shared<const std::function<AnnP(const AnnP&)>>(std::move(f)), s);
}

CellP alterAnnotationsS(std::function<std::optional<AnnP>(const AnnP&)> f, const CellP& s) {
  // The null mark stack means that no annotation is open yet.
  return alterS(std::make_shared<const std::function<std::optional<AnnP>(const AnnP&)>>(std::move(f)), s, nullptr);
}

CellP removeTrailingWhitespace(const CellP& s) { return stripWs(s, 0, 0); }

// Appends to out without clearing it; on SFail the text already appended stays there when the
// panic throws.
void renderInto(CellP s, std::u32string& out) {
  CellCursor c(std::move(s));
  for (;;) {
    switch (c->kind) {
      case SKind::SFail:
        panicUncaughtFail();
      case SKind::SEmpty:
        return;
      case SKind::SChar:
        out.push_back(c->ch);
        break;
      case SKind::SText:
        for (char32_t ch : c->text()) out.push_back(ch);
        break;
      case SKind::SLine:
        out.push_back(U'\n');
        // The test keeps a negative indentation from being cast to a huge count.
        if (c->n() > 0) out.append(static_cast<std::size_t>(c->n()), U' ');
        break;
      case SKind::SAnnPush:
      case SKind::SAnnPop:
        break;
    }
    c.advance();
  }
}

// The same walk as renderInto with UTF-8 output: single characters are encoded one by one, while
// texts are appended as whole byte runs.
void renderIntoUtf8(CellP s, std::string& out) {
  CellCursor c(std::move(s));
  for (;;) {
    switch (c->kind) {
      case SKind::SFail:
        panicUncaughtFail();
      case SKind::SEmpty:
        return;
      case SKind::SChar:
        base::appendUtf8(out, c->ch);
        break;
      case SKind::SText:
        out.append(c->text().utf8());
        break;
      case SKind::SLine:
        out.push_back('\n');
        if (c->n() > 0) out.append(static_cast<std::size_t>(c->n()), ' ');
        break;
      case SKind::SAnnPush:
      case SKind::SAnnPop:
        break;
    }
    c.advance();
  }
}

}  // namespace lineform::detail
