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

// The characters' own forms are re-encoded rather than copied: the wire's reader takes forms
// that are not well-formed UTF-8 (continuation bytes unchecked, overlong forms, surrogates), and
// the text must be what base::toUtf8 makes of the characters read.
bool Binary<std::string>::readDirect(const std::uint8_t*& p, const std::uint8_t* end, std::string& out) {
  const std::uint8_t* q = p;
  std::int64_t n;
  if (!Binary<std::int64_t>::readDirect(q, end, n) || n < 0) return false;
  // At least a byte a character: the count is checked against the bytes at hand first.
  if (n > end - q) return false;
  const auto count = static_cast<std::size_t>(n);
  std::size_t ascii = 0;
  for (std::uint64_t w; ascii + 8 <= count; ascii += 8) {
    std::memcpy(&w, q + ascii, 8);
    if ((w & 0x8080808080808080ULL) != 0) break;
  }
  while (ascii < count && q[ascii] < 0x80) ++ascii;
  if (ascii == count) {
    out.assign(reinterpret_cast<const char*>(q), count);
    p = q + count;
    return true;
  }
  std::string text(reinterpret_cast<const char*>(q), ascii);
  const std::uint8_t* r = q + ascii;
  char form[4];
  for (std::size_t k = ascii; k < count; ++k) {
    char32_t c;
    if (!Binary<char32_t>::readDirect(r, end, c)) return false;
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else {
      text.append(form, base::encodeUtf8Char(c, form));
    }
  }
  out = std::move(text);
  p = r;
  return true;
}

Get<std::string> Binary<std::string>::get() {
  static const Get<std::string> general =
      internal::fmap([](const std::u32string& s) { return base::toUtf8(s); }, Binary<std::u32string>::get());
  return Get<std::string>([](ByteString i, const internal::Success<std::string>& ks) -> internal::Decoder {
    const std::uint8_t* p = i.data();
    std::string s;
    if (readDirect(p, i.data() + i.size(), s))
      return internal::callK<std::string>(ks, i.drop(static_cast<std::size_t>(p - i.data())), std::move(s));
    return general.runCont(std::move(i), ks);
  });
}

}  // namespace binary
