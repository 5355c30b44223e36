// Bytes from outside reach a handle's decoder in any split: read line by line, character by
// character or whole (hGetContents) in UTF-8, ISO-8859-1 or binary mode, a handle gives what a
// reference decoding of the whole input gives, or for ill-formed UTF-8 the invalid byte sequence
// error, and never crashes or hangs.
//
// Input: byte 0 picks the encoding (mod 3) and the way of reading (/3 mod 3), byte 1 the most
// bytes one device read gives (1 to 64), the rest is what the device serves.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/exception.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "rt/handle.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Serves the bytes at most `chunk` at a time, so that characters are cut between reads.
class ChunkDevice : public rt::Device {
 public:
  ChunkDevice(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  std::size_t read(char* buf, std::size_t n) override {
    std::size_t k = std::min({n, chunk_, bytes_.size() - pos_});
    std::memcpy(buf, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  void write(const char*, std::size_t) override { std::abort(); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t chunk_;
};

// The text split at each newline; a last line without one counts when it is not empty.
std::vector<std::u32string> linesOf(const std::u32string& s) {
  std::vector<std::u32string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == U'\n') {
      lines.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  if (start < s.size()) lines.push_back(s.substr(start));
  return lines;
}

bool isInvalidSequence(const base::IOError& e) {
  return e.type() == base::IOErrorType::InvalidArgument && e.description() == "invalid byte sequence";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int encoding = data[0] % 3, way = data[0] / 3 % 3;
  const std::size_t chunk = 1 + data[1] % 64;
  std::string_view in(reinterpret_cast<const char*>(data) + 2, size - 2);

  // The reference: one character a byte, or the UTF-8 decoding (the valid prefix when ill-formed).
  std::u32string expected;
  bool wellFormed = true;
  std::optional<rt::TextEncoding> enc;
  if (encoding == 0) {
    enc = rt::utf8;
    std::size_t valid = base::validateUtf8(in);
    wellFormed = valid == in.size();
    expected = base::fromUtf8(in.substr(0, valid));
  } else {
    if (encoding == 1) enc = rt::latin1;
    for (unsigned char c : in) expected += static_cast<char32_t>(c);
  }
  rt::Handle h = rt::mkDeviceHandle("fuzz", rt::IOMode::ReadMode, std::make_shared<ChunkDevice>(in, chunk), enc);

  if (way == 0) {
    // Lines: every complete line before an ill-formed byte, then the error (or the end).
    std::vector<std::u32string> got;
    bool invalid = false;
    try {
      for (;;) got.push_back(rt::hGetLine(h));
    } catch (const base::IOError& e) {
      if (e.type() != base::IOErrorType::EndOfFile) {
        check(isInvalidSequence(e));
        invalid = true;
      }
    }
    check(invalid == !wellFormed);
    std::vector<std::u32string> want = linesOf(expected);
    if (invalid && !expected.empty() && expected.back() != U'\n') want.pop_back();  // cut by the error
    check(got == want);
  } else if (way == 1) {
    std::u32string got;
    bool invalid = false;
    try {
      for (;;) got += rt::hGetChar(h);
    } catch (const base::IOError& e) {
      if (e.type() != base::IOErrorType::EndOfFile) {
        check(isInvalidSequence(e));
        invalid = true;
      }
    }
    check(invalid == !wellFormed);
    check(got == expected);
  } else {
    base::Lazy<base::LazyText> text = rt::hGetContents(h);
    try {
      std::u32string got = text.force().unpack();
      check(wellFormed && got == expected);
    } catch (const base::IOError& e) {
      check(!wellFormed && isInvalidSequence(e));
    }
    check(rt::hIsClosed(h) || !wellFormed);
  }
  return 0;
}
