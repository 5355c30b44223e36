/*
 * Turns delimiter matches into the index ranges of a split, working on positions alone and
 * reaching the elements only through the Finder. The input is first cut into delimiter and field
 * chunks, then that list is reshaped in a fixed order: condense, insert blank fields, apply the
 * delimiter policy, trim the ends. Each step relies on the list the previous one left.
 */
#include "split/detail/core.hpp"

#include <cstddef>
#include <vector>

namespace split::detail {

namespace {

struct Chunk {
  bool delim;
  std::size_t begin, end;
  // A zero-width delimiter is not blank, so trimming the ends never removes one.
  bool blank() const noexcept { return !delim && begin == end; }
};

// The delimiter's matches and the fields between them.
std::vector<Chunk> cut(std::size_t n, bool empty, const Finder& f) {
  std::vector<Chunk> out;
  std::size_t pos = 0;
  // An empty delimiter matches with zero width before each element: n = 2 gives delimiter [0,0),
  // field [0,1), delimiter [1,1), field [1,2).
  if (empty) {
    out.reserve(2 * n);
    for (; pos < n; ++pos) {
      out.push_back({true, pos, pos});
      out.push_back({false, pos, pos + 1});
    }
    return out;
  }
  // Matches must have nonzero length here, since pos moves past a delimiter only by that length.
  while (pos < n) {
    const Match m = f.find(f.input, pos);
    if (m.at != Match::npos && m.at == pos) {
      out.push_back({true, pos, pos + m.length});
      pos += m.length;
      continue;
    }
    const std::size_t stop = m.at == Match::npos ? n : m.at;
    out.push_back({false, pos, stop});
    if (m.at == Match::npos) break;
    out.push_back({true, m.at, m.at + m.length});
    pos = m.at + m.length;
  }
  return out;
}

}  // namespace

std::vector<Range> splitRanges(std::size_t n, bool empty, const Finder& f, const Shape& s) {
  std::vector<Chunk> cs = cut(n, empty, f);

  // Runs of adjacent delimiters become one.
  if (s.condense == CondensePolicy::Condense) {
    // Has to precede the insertion of blank fields, which would separate the neighbouring
    // delimiters.
    std::vector<Chunk> out;
    for (const Chunk& c : cs)
      if (c.delim && !out.empty() && out.back().delim)
        out.back().end = c.end;
      else
        out.push_back(c);
    cs = std::move(out);
  }

  // Blank fields: for no chunks, before a leading delimiter, between two delimiters (unless
  // dropped) and after a final one.
  {
    // For ",a,,b," split on commas this adds [0,0), [3,3) and [6,6), so dropping the delimiters
    // leaves "", "a", "", "b", "".
    std::vector<Chunk> out;
    out.reserve(cs.size() + 2);
    if (cs.empty()) out.push_back({false, 0, 0});
    if (!cs.empty() && cs.front().delim) out.push_back({false, cs.front().begin, cs.front().begin});
    for (std::size_t i = 0; i < cs.size(); ++i) {
      out.push_back(cs[i]);
      if (!cs[i].delim) continue;
      if (i + 1 == cs.size())
        out.push_back({false, cs[i].end, cs[i].end});
      else if (cs[i + 1].delim && s.condense != CondensePolicy::DropBlankFields)
        out.push_back({false, cs[i].end, cs[i].end});
    }
    cs = std::move(out);
  }

  if (s.delim == DelimPolicy::Drop) {
    std::vector<Chunk> out;
    out.reserve(cs.size());
    for (const Chunk& c : cs)
      if (!c.delim) out.push_back(c);
    cs = std::move(out);
  } else if (s.delim == DelimPolicy::KeepLeft || s.delim == DelimPolicy::KeepRight) {
    // A delimiter joins the field after it (left) or before it (right).
    const bool left = s.delim == DelimPolicy::KeepLeft;
    std::vector<Chunk> out;
    out.reserve(cs.size());
    for (std::size_t i = 0; i < cs.size(); ++i) {
      const Chunk& c = cs[i];
      // A joined pair counts as a field. Delimiters that still touch, as DropBlankFields allows,
      // have no field between them, so one may stay a piece of its own.
      const bool joins = i + 1 < cs.size() && (left ? c.delim && !cs[i + 1].delim : !c.delim && cs[i + 1].delim);
      if (joins) {
        out.push_back({false, c.begin, cs[i + 1].end});
        ++i;
      } else {
        out.push_back(c);
      }
    }
    cs = std::move(out);
  }

  // At most one blank goes from each end, and the second from < to check keeps a lone blank from
  // being removed twice.
  std::size_t from = 0, to = cs.size();
  if (s.init == EndPolicy::DropBlank && from < to && cs[from].blank()) ++from;
  if (s.fin == EndPolicy::DropBlank && from < to && cs[to - 1].blank()) --to;
  std::vector<Range> rs;
  rs.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) rs.push_back({cs[i].begin, cs[i].end});
  return rs;
}

}  // namespace split::detail
