#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "binary/binary.hpp"

// The byte helpers are compiled once, in support.cpp.
namespace binary_test {
using Bytes = std::vector<std::uint8_t>;

base::ByteString bs(const Bytes& b);
Bytes bytesOf(const base::LazyByteString& s);
Bytes bytesOf(const binary::Put& p);
std::vector<Bytes> chunksOf(const binary::Put& p);
base::LazyByteString lazyOf(const std::vector<Bytes>& chunks);
Bytes repeatByte(std::size_t n, std::uint8_t b);

// Feeds the chunks one by one (empty ones too), then the end of input when `eof`.
template <class A>
binary::Decoder<A> feed(const binary::Get<A>& g, const std::vector<Bytes>& chunks, bool eof = true) {
  binary::Decoder<A> d = binary::runGetIncremental(g);
  for (const auto& c : chunks) d = binary::pushChunk(d, bs(c));
  if (eof) d = binary::pushEndOfInput(d);
  return d;
}
}  // namespace binary_test

// The helpers every test file calls unqualified. Declared in the including file's unnamed
// namespace, they hide the library's names of the same spelling there (binary::feed) as a
// file's own declarations would.
namespace {
using binary_test::bs;
using binary_test::Bytes;
using binary_test::bytesOf;
using binary_test::chunksOf;
using binary_test::feed;
using binary_test::lazyOf;
using binary_test::repeatByte;
}  // namespace
