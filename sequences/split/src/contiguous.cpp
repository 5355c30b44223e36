/*
 * Splits UTF-8 text into pieces that are views into the caller's bytes, so the text must outlive
 * them. Delimiters that can be matched on raw bytes are searched for directly; the rest go through
 * a code point Splitter, whose pieces are mapped back to byte offsets. The splitter builders keep
 * delimiters as pieces or join them to a neighbouring field, whereas the direct splitting
 * functions drop them. The conversions at the end copy pieces or code points into owned strings.
 */
#include "split/contiguous.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.hpp"

namespace split {

namespace {

// Text decoded to code points, with the byte offset of each (and of the end).
struct Decoded {
  std::u32string cps;
  // Holds one entry more than cps, so that the end of a piece reaching the last character can be
  // looked up too: "é,b" gives 0, 2, 3, 4.
  std::vector<std::size_t> at;
};
Decoded decode(std::string_view xs) {
  Decoded d;
  d.cps.reserve(xs.size());
  d.at.reserve(xs.size() + 1);
  for (const char *p = xs.data(), *end = p + xs.size(); p < end;) {
    const base::Utf8Decoded c = base::decodeUtf8Char(p, end);
    d.cps.push_back(c.codePoint);
    d.at.push_back(static_cast<std::size_t>(p - xs.data()));
    p += c.length;
  }
  d.at.push_back(xs.size());
  return d;
}

// Builds one equality predicate per code point, in order; an empty string yields no predicates.
Delimiter<char32_t> sublistOf(std::string_view utf8) {
  Delimiter<char32_t> d;
  for (char32_t c : base::fromUtf8(utf8)) d.predicates.push_back([c](char32_t x) { return x == c; });
  return d;
}
// Builds a single predicate, so a match is one character. The predicate owns its decoded copy of
// the set and can outlive the argument; an empty set matches nothing.
Delimiter<char32_t> anyOfChars(std::string_view utf8) {
  return {{[v = base::fromUtf8(utf8)](char32_t x) { return v.find(x) != std::u32string::npos; }}};
}
Splitter<char32_t> with(Delimiter<char32_t> d, DelimPolicy dp = DelimPolicy::Keep,
                        EndPolicy init = EndPolicy::KeepBlank, EndPolicy fin = EndPolicy::KeepBlank) {
  return {std::move(d), dp, CondensePolicy::KeepBlankFields, init, fin};
}

// Any of a set of ASCII bytes.
struct ByteSetInput {
  std::string_view xs;
  // Indexed by unsigned byte value. The casts to unsigned char matter, because a negative char
  // would index before the array.
  bool in[256] = {};
  // The input arrives untyped because a Finder pairs a plain function pointer with a pointer to
  // its data; p must point to a ByteSetInput.
  static detail::Match find(const void* p, std::size_t from) {
    const ByteSetInput& s = *static_cast<const ByteSetInput*>(p);
    for (std::size_t i = from; i < s.xs.size(); ++i)
      if (s.in[static_cast<unsigned char>(s.xs[i])]) return {i, 1};
    return {detail::Match::npos, 0};
  }
};
bool ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::vector<std::string_view> views(std::string_view xs, const std::vector<detail::Range>& rs) {
  std::vector<std::string_view> out;
  out.reserve(rs.size());
  for (const auto& r : rs) out.push_back(xs.substr(r.begin, r.end - r.begin));
  return out;
}

constexpr detail::Shape kFields{DelimPolicy::Drop, CondensePolicy::KeepBlankFields, EndPolicy::KeepBlank,
                                EndPolicy::KeepBlank};
constexpr detail::Shape kEnded{DelimPolicy::Drop, CondensePolicy::KeepBlankFields, EndPolicy::KeepBlank,
                               EndPolicy::DropBlank};

// The fields between byte matches of sub, the last one dropped when blank and `ended`.
std::vector<std::string_view> fieldsBetween(std::string_view sub, std::string_view xs, bool ended) {
  std::vector<std::string_view> out;
  // With k separate matches there are at most k + 1 fields.
  out.reserve(detail::countBytes(xs, sub) + 1);
  detail::appendFields(xs, sub, out, xs.data());
  if (ended && out.back().empty()) out.pop_back();
  return out;
}

// Whether bytes can be searched for sub: a well-formed delimiter starts and ends on character
// boundaries wherever it is found, even in ill-formed text, whose every ill-formed part decodes
// to U+FFFD, the one character such a delimiter must then not hold.
bool searchableBytes(std::string_view sub) {
  return !sub.empty() && base::isValidUtf8(sub) && sub.find("\xEF\xBF\xBD") == std::string_view::npos;
}

// The byte route honours only shape.fin, and the other route copies only delim and fin. A shape
// must therefore agree with the defaults of with() on condense and init, as kFields and kEnded do.
std::vector<std::string_view> bySublist(std::string_view sub, std::string_view xs, const detail::Shape& shape) {
  if (searchableBytes(sub)) return fieldsBetween(sub, xs, shape.fin == EndPolicy::DropBlank);
  Splitter<char32_t> s = with(sublistOf(sub));
  s.delimPolicy = shape.delim;
  s.finalBlankPolicy = shape.fin;
  return split(s, xs);
}
std::vector<std::string_view> byOneOf(std::string_view elts, std::string_view xs, const detail::Shape& shape) {
  if (ascii(elts)) {
    // An ASCII byte is never part of a longer character, nor of an ill-formed part.
    ByteSetInput in;
    // With empty elts no byte gets marked, so the whole text is a single field. The finder keeps
    // only the address of this local, which has to last just for the splitRanges call.
    in.xs = xs;
    for (char c : elts) in.in[static_cast<unsigned char>(c)] = true;
    return views(xs, detail::splitRanges(xs.size(), false, {&in, &ByteSetInput::find}, shape));
  }
  Splitter<char32_t> s = with(anyOfChars(elts));
  s.delimPolicy = shape.delim;
  s.finalBlankPolicy = shape.fin;
  return split(s, xs);
}

}  // namespace

std::vector<std::string_view> split(const Splitter<char32_t>& s, std::string_view xs) {
  const Decoded d = decode(xs);
  std::vector<std::string_view> out;
  for (std::span<const char32_t> p : split(s, std::span<const char32_t>(d.cps))) {
    // The index comes from pointer distance, so every piece, blank ones included, must point into
    // d.cps. For "é,b", the piece "b" has index 2 and size 1, which maps to bytes 3 to 4. Slicing
    // xs returns the original bytes, not a re-encoding.
    const auto b = static_cast<std::size_t>(p.data() - d.cps.data());
    out.push_back(xs.substr(d.at[b], d.at[b + p.size()] - d.at[b]));
  }
  return out;
}

Splitter<char32_t> oneOf(std::string_view elts) { return with(anyOfChars(elts)); }
Splitter<char32_t> onSublist(std::string_view sub) { return with(sublistOf(sub)); }
// Each delimiter opens a piece, so the blank field ahead of a leading delimiter is dropped;
// otherwise text beginning with sub would yield an empty first piece.
Splitter<char32_t> startsWith(std::string_view sub) {
  return with(sublistOf(sub), DelimPolicy::KeepLeft, EndPolicy::DropBlank);
}
Splitter<char32_t> startsWithOneOf(std::string_view elts) {
  return with(anyOfChars(elts), DelimPolicy::KeepLeft, EndPolicy::DropBlank);
}
// The mirror case: each delimiter closes a piece, and the blank field after a final delimiter is
// dropped.
Splitter<char32_t> endsWith(std::string_view sub) {
  return with(sublistOf(sub), DelimPolicy::KeepRight, EndPolicy::KeepBlank, EndPolicy::DropBlank);
}
Splitter<char32_t> endsWithOneOf(std::string_view elts) {
  return with(anyOfChars(elts), DelimPolicy::KeepRight, EndPolicy::KeepBlank, EndPolicy::DropBlank);
}

std::vector<std::string_view> splitOn(std::string_view sub, std::string_view xs) { return bySublist(sub, xs, kFields); }
std::vector<std::string_view> splitOneOf(std::string_view elts, std::string_view xs) {
  return byOneOf(elts, xs, kFields);
}
std::vector<std::string_view> endBy(std::string_view sub, std::string_view xs) { return bySublist(sub, xs, kEnded); }
std::vector<std::string_view> endByOneOf(std::string_view elts, std::string_view xs) {
  return byOneOf(elts, xs, kEnded);
}

// Copies the bytes, so the results no longer depend on the split text.
std::vector<std::string> toStrings(const std::vector<std::string_view>& pieces) {
  return std::vector<std::string>(pieces.begin(), pieces.end());
}
std::string toString(const List<char32_t>& piece) {
  std::string out;
  for (char32_t c : piece) base::appendUtf8(out, c);
  return out;
}
std::vector<std::string> toStrings(const List<List<char32_t>>& pieces) {
  std::vector<std::string> out;
  for (const List<char32_t>& p : pieces) out.push_back(toString(p));
  return out;
}
List<char32_t> codePoints(std::string_view utf8) {
  const std::u32string cps = base::fromUtf8(utf8);
  return List<char32_t>::fromRange(cps.begin(), cps.end());
}

}  // namespace split
