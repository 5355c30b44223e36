#include "binary/instances/string.hpp"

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

Get<std::string> Binary<std::string>::get() {
  return internal::fmap([](const std::u32string& s) { return base::toUtf8(s); }, Binary<std::u32string>::get());
}

}  // namespace binary
