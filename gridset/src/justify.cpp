/*
 * Breaks words into lines greedily and widens the gaps so that lines reach a given width.
 * justifyText splits text at whitespace and passes the words to justify, which builds the lines in
 * place. fitWords and concatPadLine do the work in two steps through Line values, but
 * concatPadLine pads whichever line it gets, while justify leaves the last one with single spaces.
 */
#include "gridset/justify.hpp"

#include "base/unicode.hpp"
#include "gridset/primitives/basic.hpp"

namespace gridset {

std::vector<std::int64_t> dimorphicSummands(std::int64_t total, std::int64_t count) {
  return dimorphicSummandsBy([](std::int64_t x) { return x; }, total, count);
}

std::vector<Line> fitWords(std::int64_t width, const std::vector<base::String>& words) {
  std::vector<Line> lines;
  Line cur;
  for (const auto& w : words) {
    const auto n = static_cast<std::int64_t>(w.size());
    // The first word is taken without a width test, so one longer than width gets a line to itself
    // instead of being split.
    if (cur.lineWordCount == 0) {
      cur = Line{n, 1, {w}};
    } else if (detail::wadd(detail::wadd(cur.lineLength, 1), n) > width) {
      lines.push_back(std::move(cur));
      cur = Line{n, 1, {w}};
    } else {
      cur.lineLength = detail::wadd(detail::wadd(cur.lineLength, 1), n);
      ++cur.lineWordCount;
      cur.lineWords.push_back(w);
    }
  }
  if (cur.lineWordCount != 0) lines.push_back(std::move(cur));
  return lines;
}

namespace {
base::String unwords(const std::vector<base::String>& ws) {
  base::String out;
  for (std::size_t i = 0; i < ws.size(); ++i) {
    if (i > 0) out.push_back(U' ');
    out += ws[i];
  }
  return out;
}
}  // namespace

base::String concatPadLine(std::int64_t width, const Line& line) {
  // A single word has no gap to widen, so it is returned unpadded.
  if (line.lineWords.size() == 1) return line.lineWords.front();
  if (line.lineLength >= width) return unwords(line.lineWords);
  auto gaps = mixedDimorphicSummandsBy(primitives::basic::spaces, detail::wsub(width, line.lineLength),
                                       detail::wsub(line.lineWordCount, 1));
  // The last word has no gap after it; the empty entry gives it a partner in the loop below.
  // unwords then adds the one regular space between pieces, which lineLength already counts.
  gaps.emplace_back();
  std::vector<base::String> pieces;
  for (std::size_t k = 0; k < std::min(gaps.size(), line.lineWords.size()); ++k)
    pieces.push_back(line.lineWords[k] + gaps[k]);
  return unwords(pieces);
}

// The lines of fitWords, each written once into its own string: no Line values, no per-gap
// strings. The gaps are those of concatPadLine (mixedDimorphicSummandsBy), computed in place.
std::vector<base::String> justify(std::int64_t width, const std::vector<base::String>& words) {
  std::vector<base::String> out;
  const std::size_t n = words.size();
  for (std::size_t i = 0; i < n;) {
    std::int64_t len = static_cast<std::int64_t>(words[i].size());
    std::size_t j = i + 1;
    for (std::int64_t next;
         j < n && (next = detail::wadd(detail::wadd(len, 1), static_cast<std::int64_t>(words[j].size()))) <= width; ++j)
      len = next;
    base::String line;
    line.reserve(static_cast<std::size_t>(std::max(len, width)));
    const std::size_t gaps = j - i - 1;
    // The gaps == 0 test also keeps the division by count below from dividing by zero.
    if (j == n || gaps == 0 || len >= width) {
      for (std::size_t k = i; k < j; ++k) {
        if (k > i) line.push_back(U' ');
        line += words[k];
      }
    } else {
      const auto count = static_cast<std::int64_t>(gaps);
      const std::int64_t extra = width - len, q = extra / count;
      // Take width 20 and four words with len 15: extra is 5 over 3 gaps, so q is 1, large 2,
      // small 1 and pairs 1. The gaps become 3, 2 and 3 spaces, which with 12 letters make 20.
      const std::int64_t large = extra - q * count, small = count - large, pairs = std::min(large, small);
      for (std::size_t k = i; k < j; ++k) {
        line += words[k];
        if (k + 1 == j) break;
        const auto g = static_cast<std::int64_t>(k - i);
        // Large and small gaps alternate while both kinds last; the remaining gaps are of
        // whichever kind is left over.
        const bool isLarge = g < 2 * pairs ? g % 2 == 0 : large > small;
        line.append(static_cast<std::size_t>(1 + q + (isLarge ? 1 : 0)), U' ');
      }
    }
    out.push_back(std::move(line));
    i = j;
  }
  return out;
}

std::vector<base::String> justifyText(std::int64_t width, std::u32string_view text) {
  std::vector<base::String> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && base::isSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !base::isSpace(text[i])) ++i;
    // Whitespace at the end of the text leaves an empty run, which must not become a word.
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return justify(width, words);
}

}  // namespace gridset
