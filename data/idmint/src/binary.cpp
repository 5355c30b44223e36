// Binary<UUID>: two big-endian words.
#include "idmint/binary.hpp"

#include <cstring>
#include <memory>

#include "binary/get.hpp"

namespace binary {
namespace {

std::uint8_t* storeBE(std::uint8_t* p, std::uint64_t w) noexcept {
  w = __builtin_bswap64(w);
  std::memcpy(p, &w, 8);
  return p + 8;
}

std::uint8_t* store(std::uint8_t* p, const idmint::UUID& u) noexcept { return storeBE(storeBE(p, u.hi), u.lo); }

// One room check of 16 bytes for each element.
Builder uuids(std::shared_ptr<const std::vector<idmint::UUID>> us) {
  const std::size_t n = us->size();
  return builder::bulk(n, 16, [us](std::uint8_t* p, std::uint8_t* end, std::size_t from) {
    std::size_t i = from;
    for (; i < us->size() && end - p >= 16; ++i) p = store(p, (*us)[i]);
    return std::pair<std::uint8_t*, std::size_t>{p, i};
  });
}

}  // namespace

Put Binary<idmint::UUID>::put(const idmint::UUID& u) {
  return Put(uuids(std::make_shared<const std::vector<idmint::UUID>>(1, u)));
}

Get<idmint::UUID> Binary<idmint::UUID>::get() {
  return bind(getWord64be(), [](std::uint64_t hi) {
    return fmap([hi](std::uint64_t lo) { return idmint::UUID{hi, lo}; }, getWord64be());
  });
}

Put Binary<idmint::UUID>::putList(const std::vector<idmint::UUID>& us) {
  auto shared = std::make_shared<const std::vector<idmint::UUID>>(us);
  return Put(append(builder::putInt64be(static_cast<std::int64_t>(us.size())), uuids(std::move(shared))));
}

}  // namespace binary
