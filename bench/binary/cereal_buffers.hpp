#pragma once
// Stream buffers for cereal's archives as a careful user sets them up: the output goes into one
// buffer reused across rounds (no fresh stream, no page faults after the first round), and the
// input is read in place from the encoded bytes. The archive keeps its default byte order, the
// machine's: asked for big-endian, as our wire form is, it writes a byte at a time and takes a
// hundred times as long.
#include <cstddef>
#include <streambuf>
#include <string>

namespace binary_bench {

class ReusedOutput : public std::streambuf {
 public:
  // Empties the buffer, keeping its storage.
  void reset() { bytes_.clear(); }
  const std::string& bytes() const { return bytes_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    bytes_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) bytes_.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  std::string bytes_;
};

class MemoryInput : public std::streambuf {
 public:
  explicit MemoryInput(const std::string& bytes) {
    char* p = const_cast<char*>(bytes.data());
    setg(p, p, p + bytes.size());
  }
};

}  // namespace binary_bench
