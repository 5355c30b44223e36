/*
 * Implements source positions, made of a name, a line and a column: building, comparing, moving
 * and printing them. The name sits behind a shared pointer to a const string, so copies of a
 * position share it, and an empty name is stored as null. The free update functions change their
 * by-value copy and return it, leaving the caller's position as it was.
 */
#include "tessel/pos.hpp"

#include "base/utf8.hpp"

namespace tessel {

SourcePos::SourcePos(SourceName name, Line line, Column column) : line_(line), column_(column) {
  setName(std::move(name));
}

void SourcePos::setName(SourceName n) {
  if (n.empty())
    name_.reset();
  else
    name_ = std::make_shared<const SourceName>(std::move(n));
}

const SourceName& SourcePos::emptyName() noexcept {
  // A static outlives the call, so the returned reference stays valid.
  static const SourceName empty;
  return empty;
}

bool operator==(const SourcePos& a, const SourcePos& b) noexcept {
  // Copies share the name pointer and skip the text comparison; equal names that were built
  // separately still match by content.
  return (a.name_ == b.name_ || a.name() == b.name()) && a.line_ == b.line_ && a.column_ == b.column_;
}

std::strong_ordering operator<=>(const SourcePos& a, const SourcePos& b) noexcept {
  if (a.name_ != b.name_) {
    // Code point by code point; a proper prefix orders first.
    const auto c = a.name().compare(b.name());
    // The name outranks line and column: ("a", 9, 9) orders before ("b", 1, 1).
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  if (auto c = a.line_ <=> b.line_; c != 0) return c;
  return a.column_ <=> b.column_;
}

SourcePos newPos(SourceName name, Line line, Column column) { return SourcePos(std::move(name), line, column); }
SourcePos initialPos(SourceName name) { return SourcePos(std::move(name), 1, 1); }
SourcePos setSourceName(SourcePos p, SourceName name) {
  p.setName(std::move(name));
  return p;
}
SourcePos setSourceLine(SourcePos p, Line line) {
  p.setLine(line);
  return p;
}
SourcePos setSourceColumn(SourcePos p, Column column) {
  p.setColumn(column);
  return p;
}
SourcePos incSourceLine(SourcePos p, Line n) {
  p.setLine(SourcePos::wrapAdd(p.line(), n));
  return p;
}
SourcePos incSourceColumn(SourcePos p, Column n) {
  p.setColumn(SourcePos::wrapAdd(p.column(), n));
  return p;
}
SourcePos updatePosChar(SourcePos p, char32_t c) {
  p.advance(c);
  return p;
}
SourcePos updatePosString(SourcePos p, std::u32string_view s) {
  // Gives the same result as updatePosChar on each code point in turn; an empty string leaves p
  // unchanged.
  for (char32_t c : s) p.advance(c);
  return p;
}

// On a tie max returns b and min returns a. Both return a reference to an argument, so the result
// must not outlive it.
const SourcePos& max(const SourcePos& a, const SourcePos& b) noexcept { return a <= b ? b : a; }
const SourcePos& min(const SourcePos& a, const SourcePos& b) noexcept { return a <= b ? a : b; }

void showsPrec(int, const SourcePos& p, std::string& out) {
  if (!p.name().empty()) {
    out.push_back('"');
    out += base::toUtf8(p.name());
    out += "\" ";
  }
  out += "(line ";
  out += std::to_string(p.line());
  out += ", column ";
  out += std::to_string(p.column());
  out += ")";
}

std::string show(const SourcePos& p) {
  std::string out;
  showsPrec(0, p, out);
  return out;
}

std::string showList(const std::vector<SourcePos>& ps) {
  std::string out = "[";
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (i) out.push_back(',');
    showsPrec(0, ps[i], out);
  }
  out.push_back(']');
  return out;
}

}  // namespace tessel
