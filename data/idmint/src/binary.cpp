// Binary<UUID>: two big-endian words.
#include "idmint/binary.hpp"

#include <cstring>

#include "binary/get.hpp"

namespace binary {
namespace {

std::uint8_t* storeBE(std::uint8_t* p, std::uint64_t w) noexcept {
  w = __builtin_bswap64(w);
  std::memcpy(p, &w, 8);
  return p + 8;
}

std::uint8_t* store(std::uint8_t* p, const idmint::UUID& u) noexcept { return storeBE(storeBE(p, u.hi), u.lo); }

}  // namespace

// One room check of 16 bytes: the value is never split between buffers.
Put Binary<idmint::UUID>::put(const idmint::UUID& u) {
  return Put(builder::bulk(1, 16, [u](std::uint8_t* p, std::uint8_t* end, std::size_t from) {
    if (from == 0 && end - p >= 16) return std::pair<std::uint8_t*, std::size_t>{store(p, u), 1};
    return std::pair<std::uint8_t*, std::size_t>{p, from};
  }));
}

Get<idmint::UUID> Binary<idmint::UUID>::get() {
  return bind(getWord64be(), [](std::uint64_t hi) {
    return fmap([hi](std::uint64_t lo) { return idmint::UUID{hi, lo}; }, getWord64be());
  });
}

// Encoded at once into one byte string, which the builder passes on as a chunk of its own:
// the elements are read once and their bytes written once.
Put Binary<idmint::UUID>::putList(const std::vector<idmint::UUID>& us) {
  const ByteString body = ByteString::create(16 * us.size(), [&us](std::uint8_t* p) {
    for (const idmint::UUID& u : us) p = store(p, u);
  });
  return Put(append(builder::putInt64be(static_cast<std::int64_t>(us.size())), builder::fromByteString(body)));
}

}  // namespace binary
