#pragma once
// Helpers shared by hopseq's test files.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "base/read.hpp"
#include "hopseq/dnonempty.hpp"

namespace hopseq_test {

inline std::vector<int> elems(const hopseq::Hopseq<int>& d) { return hopseq::toList(d).toVector(); }
inline std::vector<int> elems(const hopseq::dnonempty::DNonEmpty<int>& d) {
  return hopseq::dnonempty::toList(d).toVector();
}
inline hopseq::Hopseq<int> list(std::initializer_list<int> xs) { return hopseq::fromList(base::LazyList<int>::of(xs)); }
inline hopseq::dnonempty::DNonEmpty<int> dlist(std::initializer_list<int> xs) {
  return hopseq::dnonempty::fromList(base::LazyList<int>::of(xs));
}

// Ordered by the key only, so that equal elements can still be told apart by their tag.
struct Keyed {
  int key;
  char tag;
  auto operator<=>(const Keyed& o) const { return key <=> o.key; }
  bool operator==(const Keyed& o) const { return key == o.key; }
};

// A text, the precedence it is read at, and the elements it reads as (none: no parse).
struct ReadCase {
  const char* text;
  int prec;
  std::optional<std::vector<int>> want;
};
// Reads each case's whole text as an S at its precedence.
template <class S>
void expectReads(std::initializer_list<ReadCase> cases) {
  for (const auto& c : cases) {
    base::ReadInput in(c.text);
    auto got = base::readPrec<S>(in, c.prec);
    if (got && !in.atEnd()) got.reset();
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(elems(*got), *c.want) << c.text;
    }
  }
}

}  // namespace hopseq_test
