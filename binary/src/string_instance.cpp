#include "binary/instances/string.hpp"

#include <cstring>
#include <string_view>

#include "base/utf8.hpp"
#include "utf8_scan.hpp"

namespace binary {

namespace {
// s's count of code points when it is well-formed UTF-8.
bool wellFormed(const std::string& s, std::size_t& count) noexcept {
  // The terminating NUL is readable too, which spares the copy of a last short block of one byte.
  return detail::wellFormedUtf8(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), s.size() + 1, count);
}
}  // namespace

Put Binary<std::string>::put(const std::string& utf8) {
  std::size_t count = 0;
  if (wellFormed(utf8, count))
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
  if (wellFormed(utf8, count)) return 8 + utf8.size();
  std::string repaired;
  base::repairUtf8(utf8, repaired);
  return 8 + repaired.size();
}

std::uint8_t* Binary<std::string>::writeDirect(std::uint8_t* p, const std::string& utf8) {
  std::size_t count = 0;
  std::string repaired;
  const std::string* text = &utf8;
  if (!wellFormed(utf8, count)) {
    count = base::repairUtf8(utf8, repaired);
    text = &repaired;
  }
  detail::storeBE(p, static_cast<std::int64_t>(count));
  if (!text->empty()) std::memcpy(p + 8, text->data(), text->size());
  return p + 8 + text->size();
}

Put Binary<std::string>::putList(const std::vector<std::string>& xs) {
  detail::EncodedAppender out(xs.size());
  std::string repaired;
  for (const std::string& s : xs) {
    std::size_t count = 0;
    const std::string* text = &s;
    if (!wellFormed(s, count)) {
      repaired.clear();
      count = base::repairUtf8(s, repaired);
      text = &repaired;
    }
    out.add(8 + text->size(), [&](std::uint8_t* p) {
      detail::storeBE(p, static_cast<std::int64_t>(count));
      if (!text->empty()) std::memcpy(p + 8, text->data(), text->size());
      return p + 8 + text->size();
    });
  }
  return Put(detail::putEncoded(out.finish()));
}

// Well-formed UTF-8 on the wire reads as itself: the reader splits it into the same forms and
// their code points re-encode to the same bytes, so it is copied whole. Anything else (the
// wire's reader takes continuation bytes unchecked, overlong forms and surrogates) is read
// character by character and re-encoded, since the text must be what base::toUtf8 makes of the
// characters read.
bool Binary<std::string>::readDirect(const std::uint8_t*& p, const std::uint8_t* end, std::string& out) {
  const std::uint8_t* q = p;
  std::int64_t n;
  if (!Binary<std::int64_t>::readDirect(q, end, n) || n < 0) return false;
  // At least a byte a character: the count is checked against the bytes at hand first.
  if (n > end - q) return false;
  const auto count = static_cast<std::size_t>(n);
  const auto avail = static_cast<std::size_t>(end - q);
  std::size_t bytes = 0, points = 0;
  if (count == 0 ||
      (detail::extentOfCharacters(q, avail, count, bytes) && detail::wellFormedUtf8(q, bytes, avail, points))) {
    out.assign(reinterpret_cast<const char*>(q), bytes);
    p = q + bytes;
    return true;
  }
  std::string text;
  const std::uint8_t* r = q;
  char form[4];
  for (std::size_t k = 0; k < count; ++k) {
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
