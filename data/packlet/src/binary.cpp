// Binary<ShortText>: the short byte string's form, validated on the way in.
#include "packlet/binary.hpp"

#include "packlet/cbits.h"

namespace packlet {

binary::Builder toBuilder(const ShortText& t) { return binary::Builder::fromBytes(t.data(), t.size()); }

}  // namespace packlet

namespace binary {

Put Binary<packlet::ShortText>::put(const packlet::ShortText& t) {
  return Put(append(builder::putInt64be(static_cast<std::int64_t>(t.size())), Builder::fromBytes(t.data(), t.size())));
}

Get<packlet::ShortText> Binary<packlet::ShortText>::get() {
  using packlet::ShortText;
  return Get<ShortText>([](ByteString i, const internal::Success<ShortText>& ks) {
    // A negative length is read as 0, so it gives the empty text instead of a failure.
    const Get<ByteString> bytes = bind(getInt(), [](std::int64_t n) { return getByteString(n < 0 ? 0 : n); });
    return bytes.runCont(std::move(i), [ks](ByteString rest, ByteString b) {
      // Any nonzero answer fails, whether the bytes are ill-formed or end inside a sequence. The
      // failure hands on rest, which starts after the n bytes already taken.
      if (packlet_is_valid_utf8(b.data(), b.size()) != 0)
        return internal::Decoder(internal::Fail{std::move(rest), "Binary.get(ShortText): Invalid UTF-8 stream"});
      return internal::callK<ShortText>(ks, std::move(rest), ShortText::copyUnchecked(b.data(), b.size()));
    });
  });
}

// The element count comes first, then each text with its own length prefix.
Put Binary<packlet::ShortText>::putList(const std::vector<packlet::ShortText>& ts) {
  Builder b = builder::putInt64be(static_cast<std::int64_t>(ts.size()));
  for (const auto& t : ts) b = append(b, put(t).builder());
  return Put(std::move(b));
}

}  // namespace binary
