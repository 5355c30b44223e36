/*
 * Maps between the index of a constructor among n alternatives and its tag, a big-endian word
 * whose width sumTagWidth picks. Writer and reader both halve the range at each step and must
 * split it alike, with the smaller half first, or a tag would select a different constructor.
 */
#include "binary/generic.hpp"

namespace binary {

// For n 5 and index 3, the range splits into 2 and 3, then 1 and 2, then 1 and 1; code gains 2,
// then 1, and ends at 3.
std::uint64_t sumCode(std::uint64_t n, std::uint64_t index) {
  std::uint64_t code = 0, size = n, first = 0;
  while (size > 1) {
    const std::uint64_t half = size >> 1;
    if (index - first < half) {
      size = half;
    } else {
      code += half;
      first += half;
      size -= half;
    }
  }
  return code;
}

Put putSumTag(std::uint64_t n, std::uint64_t index) {
  const std::uint64_t code = sumCode(n, index);
  switch (sumTagWidth(n)) {
    case 1:
      return putWord8(static_cast<std::uint8_t>(code));
    case 2:
      return putWord16be(static_cast<std::uint16_t>(code));
    case 4:
      return putWord32be(static_cast<std::uint32_t>(code));
    default:
      return putWord64be(code);
  }
}

namespace {
// The constructor a tag selects, by the same halving as the writer.
std::uint64_t constructorOf(std::uint64_t n, std::uint64_t code) {
  std::uint64_t size = n, first = 0;
  while (size > 1) {
    const std::uint64_t half = size >> 1;
    if (code < half) {
      size = half;
    } else {
      code -= half;
      first += half;
      size -= half;
    }
  }
  return first;
}

template <class W>
Get<std::uint64_t> tagReader(std::uint64_t n, Get<W> word) {
  return internal::bind(word, [n](W t) -> Get<std::uint64_t> {
    // constructorOf relies on a code below n, so larger tags are turned away first: 7 fails when n
    // is 5.
    if (static_cast<std::uint64_t>(t) >= n) return internal::fail<std::uint64_t>("Unknown encoding for constructor");
    return Get<std::uint64_t>::pure(constructorOf(n, static_cast<std::uint64_t>(t)));
  });
}
}  // namespace

Get<std::uint64_t> getSumTag(std::uint64_t n) {
  switch (sumTagWidth(n)) {
    case 1:
      return tagReader(n, getWord8());
    case 2:
      return tagReader(n, getWord16be());
    case 4:
      return tagReader(n, getWord32be());
    default:
      return tagReader(n, getWord64be());
  }
}

}  // namespace binary
