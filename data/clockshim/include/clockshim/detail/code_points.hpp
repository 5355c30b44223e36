#pragma once
// The code points of UTF-8 input, for the entry points that take UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace clockshim::detail {

/// UTF-8 as the code points base::fromUtf8 gives: short ASCII text (formats, dates, numbers) is
/// widened into the object itself, anything else decoded onto the heap.
class Utf8CodePoints {
 public:
  explicit Utf8CodePoints(std::string_view s) {
    if (s.size() <= kInline) {
      std::size_t i = 0;
      for (; i < s.size() && static_cast<unsigned char>(s[i]) < 0x80; ++i) inline_[i] = static_cast<char32_t>(s[i]);
      if (i == s.size()) {
        view_ = std::u32string_view(inline_, i);
        return;
      }
    }
    heap_ = base::fromUtf8(s);
    view_ = heap_;
  }
  Utf8CodePoints(const Utf8CodePoints&) = delete;
  Utf8CodePoints& operator=(const Utf8CodePoints&) = delete;
  std::u32string_view view() const noexcept { return view_; }

 private:
  static constexpr std::size_t kInline = 64;
  char32_t inline_[kInline];
  std::u32string heap_;
  std::u32string_view view_;
};

}  // namespace clockshim::detail
