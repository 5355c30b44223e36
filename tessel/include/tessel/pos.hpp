#pragma once
// Source positions: a source name, a line and a column, both counted from 1.
#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/export.hpp"

namespace tessel {

using SourceName = std::u32string;
using Line = std::int64_t;
using Column = std::int64_t;

class FAMILY_EXPORT SourcePos {
 public:
  SourcePos() noexcept = default;
  SourcePos(SourceName name, Line line, Column column);

  const SourceName& name() const noexcept { return name_ ? *name_ : emptyName(); }
  Line line() const noexcept { return line_; }
  Column column() const noexcept { return column_; }

  // In-place advance over one character; the hot path of every character parser.
  [[gnu::always_inline]] void advance(char32_t c) noexcept { step(c, line_, column_); }
  // The same advance on a line and column held elsewhere (in registers, by a loop).
  [[gnu::always_inline]] static void step(char32_t c, Line& line, Column& column) noexcept {
    if (c == U'\n') {
      line = wrapAdd(line, 1);
      column = 1;
    } else if (c == U'\t') {
      const auto cm1 = static_cast<std::uint64_t>(column) - 1u;
      column = wrapAdd(column, 8 - static_cast<std::int64_t>(cm1 & 7u));
    } else {
      column = wrapAdd(column, 1);
    }
  }
  // The advance over a run of characters held in memory; plain says it holds no line break
  // and no tab, so that the column moves once by its length.
  void advanceRun(const char32_t* b, const char32_t* e, bool plain) noexcept {
    if (plain) {
      column_ = wrapAdd(column_, e - b);
      return;
    }
    // Only the characters after the last line break decide the column: those before it count
    // for their line breaks alone. Tabs are stepped over one by one, after that break.
    const char32_t* from = b;
    std::int64_t breaks = 0;
    bool tabs = false;
    for (const char32_t* p = b; p != e; ++p) {
      const bool lf = *p == U'\n';
      breaks += lf;
      from = lf ? p + 1 : from;
      tabs = tabs || *p == U'\t';
    }
    advanceCounted(from, e, breaks, tabs);
  }
  // The rest of advanceRun, for a scan that has counted the run's line breaks and seen its tabs
  // itself; from is just past the last line break (or the run's start).
  void advanceCounted(const char32_t* from, const char32_t* e, std::int64_t breaks, bool tabs) noexcept {
    if (breaks != 0) {
      line_ = wrapAdd(line_, breaks);
      column_ = 1;
    }
    if (!tabs) {
      column_ = wrapAdd(column_, e - from);
      return;
    }
    Line line = line_;
    Column column = column_;
    for (; from != e; ++from) step(*from, line, column);
    column_ = column;
  }
  void setLine(Line l) noexcept { line_ = l; }
  void setColumn(Column c) noexcept { column_ = c; }
  void setName(SourceName n);

  // Two's-complement wrap-around, as the position arithmetic is defined.
  static constexpr std::int64_t wrapAdd(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
  }

  friend FAMILY_EXPORT bool operator==(const SourcePos& a, const SourcePos& b) noexcept;
  friend FAMILY_EXPORT std::strong_ordering operator<=>(const SourcePos& a, const SourcePos& b) noexcept;

 private:
  static const SourceName& emptyName() noexcept;
  // Shared so that copying a position (done for every saved parser state) never copies the name.
  std::shared_ptr<const SourceName> name_;
  Line line_ = 1;
  Column column_ = 1;
};

FAMILY_EXPORT SourcePos newPos(SourceName name, Line line, Column column);
FAMILY_EXPORT SourcePos initialPos(SourceName name);
inline const SourceName& sourceName(const SourcePos& p) noexcept { return p.name(); }
inline Line sourceLine(const SourcePos& p) noexcept { return p.line(); }
inline Column sourceColumn(const SourcePos& p) noexcept { return p.column(); }
FAMILY_EXPORT SourcePos setSourceName(SourcePos p, SourceName name);
FAMILY_EXPORT SourcePos setSourceLine(SourcePos p, Line line);
FAMILY_EXPORT SourcePos setSourceColumn(SourcePos p, Column column);
FAMILY_EXPORT SourcePos incSourceLine(SourcePos p, Line n);
FAMILY_EXPORT SourcePos incSourceColumn(SourcePos p, Column n);
FAMILY_EXPORT SourcePos updatePosChar(SourcePos p, char32_t c);
FAMILY_EXPORT SourcePos updatePosString(SourcePos p, std::u32string_view s);

// `max` gives the second argument when the first is not greater; `min` the first when not greater.
FAMILY_EXPORT const SourcePos& max(const SourcePos& a, const SourcePos& b) noexcept;
FAMILY_EXPORT const SourcePos& min(const SourcePos& a, const SourcePos& b) noexcept;

// "name" (line L, column C), the name part only when the name is not empty. UTF-8.
FAMILY_EXPORT std::string show(const SourcePos& p);
FAMILY_EXPORT void showsPrec(int d, const SourcePos& p, std::string& out);
FAMILY_EXPORT std::string showList(const std::vector<SourcePos>& ps);

}  // namespace tessel

#include "base/show.hpp"
template <>
struct base::Show<tessel::SourcePos> {
  static void showsPrec(int d, const tessel::SourcePos& p, std::string& out) { tessel::showsPrec(d, p, out); }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace tessel {
using base::operator<<;
}
