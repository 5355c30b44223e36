#pragma once
// What the run functions need of the library around a run: the standard output stream, and
// UTF-8 input decoded for parsers over code points. Compiled in the library, so that no parser
// header includes <iostream> and the decoder is built once.
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "base/export.hpp"

namespace tessel::detail {

/// The standard output stream.
FAMILY_EXPORT std::ostream& standardOutput();
/// Writes text to os and flushes it.
FAMILY_EXPORT void writeFlushed(std::ostream& os, const std::string& text);

/// UTF-8 decoded for one run, into a buffer of its own.
class FAMILY_EXPORT Utf8Input {
 public:
  explicit Utf8Input(std::string_view utf8);
  ~Utf8Input();
  Utf8Input(const Utf8Input&) = delete;
  Utf8Input& operator=(const Utf8Input&) = delete;
  std::u32string_view view() const noexcept { return {buf_.get(), size_}; }

 private:
  std::unique_ptr<char32_t[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace tessel::detail
