#include "binary/instances/string.hpp"

#include <cstring>
#include <string_view>

#include "base/utf8.hpp"

namespace binary {

Put Binary<std::string>::put(const std::string& utf8) {
  std::size_t count = 0;
  if (base::validateUtf8Count(utf8, count))
    return Put(append(builder::putInt64be(static_cast<std::int64_t>(count)),
                      builder::fromByteString(ByteString(std::string_view(utf8)))));
  std::string repaired;
  count = base::repairUtf8(utf8, repaired);
  return Put(append(builder::putInt64be(static_cast<std::int64_t>(count)),
                    builder::fromByteString(ByteString(std::string_view(repaired)))));
}

// Valid text (all but always) is sized by one pass and written by another; ill-formed text
// is repaired for each.
std::size_t Binary<std::string>::directSize(const std::string& utf8) {
  std::size_t count = 0;
  if (base::validateUtf8Count(utf8, count)) return 8 + utf8.size();
  std::string repaired;
  base::repairUtf8(utf8, repaired);
  return 8 + repaired.size();
}

std::uint8_t* Binary<std::string>::writeDirect(std::uint8_t* p, const std::string& utf8) {
  std::size_t count = 0;
  std::string repaired;
  const std::string* text = &utf8;
  if (!base::validateUtf8Count(utf8, count)) {
    count = base::repairUtf8(utf8, repaired);
    text = &repaired;
  }
  detail::storeBE(p, static_cast<std::int64_t>(count));
  if (!text->empty()) std::memcpy(p + 8, text->data(), text->size());
  return p + 8 + text->size();
}

Get<std::string> Binary<std::string>::get() {
  return internal::fmap([](const std::u32string& s) { return base::toUtf8(s); }, Binary<std::u32string>::get());
}

}  // namespace binary
