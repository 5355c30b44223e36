#pragma once
// UUID: a 128-bit identifier held as two words, with its field, word and text views and its
// display, reading, storage and hashing instances. The byte-string and Text forms are in
// idmint/internal.hpp. The reading and hashing tables are only declared here, so that a program
// that shows and compares UUIDs does not compile the kernel's reader and hashing frameworks; their
// operations (base::read, base::hash, ...) come with base/read.hpp and base/hashable.hpp.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/fwd.hpp"
#include "base/hash_word.hpp"
#include "base/show.hpp"
#include "base/storable.hpp"

namespace idmint {

/// Two unsigned words, high then low; byte 0 is the top byte of the high word. Every value is valid.
struct UUID {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;

  constexpr UUID() noexcept = default;
  constexpr UUID(std::uint64_t high, std::uint64_t low) noexcept : hi(high), lo(low) {}

  /// Unsigned order of the high words, then the low ones: the order of the 16 bytes.
  friend constexpr bool operator==(const UUID&, const UUID&) noexcept = default;
  friend constexpr std::strong_ordering operator<=>(const UUID& a, const UUID& b) noexcept {
    if (auto c = a.hi <=> b.hi; c != 0) return c;
    return a.lo <=> b.lo;
  }
};

/// The RFC 4122 fields, in byte order.
struct UnpackedUUID {
  std::uint32_t time_low = 0;
  std::uint16_t time_mid = 0;
  std::uint16_t time_hi_and_version = 0;
  std::uint8_t clock_seq_hi_res = 0;
  std::uint8_t clock_seq_low = 0;
  std::uint8_t node_0 = 0, node_1 = 0, node_2 = 0, node_3 = 0, node_4 = 0, node_5 = 0;

  friend constexpr bool operator==(const UnpackedUUID&, const UnpackedUUID&) noexcept = default;
  friend constexpr auto operator<=>(const UnpackedUUID&, const UnpackedUUID&) noexcept = default;
};

// ---- words and fields -----------------------------------------------------------------------
/// Both words 0.
inline constexpr UUID nil{};
/// Both words 0.
constexpr bool null(const UUID& u) noexcept { return u.hi == 0 && u.lo == 0; }
constexpr UUID fromWords64(std::uint64_t hi, std::uint64_t lo) noexcept { return {hi, lo}; }
constexpr std::pair<std::uint64_t, std::uint64_t> toWords64(const UUID& u) noexcept { return {u.hi, u.lo}; }
constexpr UUID fromWords(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) noexcept {
  return {(std::uint64_t{w0} << 32) | w1, (std::uint64_t{w2} << 32) | w3};
}
constexpr std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t> toWords(const UUID& u) noexcept {
  return {static_cast<std::uint32_t>(u.hi >> 32), static_cast<std::uint32_t>(u.hi),
          static_cast<std::uint32_t>(u.lo >> 32), static_cast<std::uint32_t>(u.lo)};
}
/// The fields of the bytes.
FAMILY_EXPORT UnpackedUUID unpack(const UUID& u) noexcept;
/// The inverse of unpack.
FAMILY_EXPORT UUID pack(const UnpackedUUID& r) noexcept;
/// Bytes 0 to 15.
FAMILY_EXPORT std::array<std::uint8_t, 16> toList(const UUID& u) noexcept;
/// The UUID of 16 bytes, unchanged.
FAMILY_EXPORT UUID fromBytes(const std::uint8_t* b) noexcept;
/// The bytes with the low nibble of v as version (byte 6) and the RFC 4122 variant (byte 8).
FAMILY_EXPORT UUID buildFromBytes(std::uint8_t v, const std::array<std::uint8_t, 16>& b) noexcept;
/// The same, from sixteen byte arguments: a consumer of bytes for feed.
FAMILY_EXPORT UUID buildFromBytes(std::uint8_t v, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                                  std::uint8_t b4, std::uint8_t b5, std::uint8_t b6, std::uint8_t b7, std::uint8_t b8,
                                  std::uint8_t b9, std::uint8_t b10, std::uint8_t b11, std::uint8_t b12,
                                  std::uint8_t b13, std::uint8_t b14, std::uint8_t b15) noexcept;
/// The words with v << 12 or-ed into w1 (all of v's bits) and the variant stamped into w2.
FAMILY_EXPORT UUID buildFromWords(std::uint8_t v, std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                                  std::uint32_t w3) noexcept;

// ---- text forms ----------------------------------------------------------------------------
/// The 36 lower-case characters with hyphens at 8, 13, 18 and 23.
FAMILY_EXPORT std::u32string toString(const UUID& u);
/// Absent unless exactly the text form (digits of either case).
FAMILY_EXPORT std::optional<UUID> fromString(std::u32string_view s);
/// One byte step of reading the text form: leading hyphens skipped, then two hexadecimal
/// digits x and y give acc * 256 + 16x + y (in 32 bits) and the rest after them; absent when
/// the string ends first or either character is not a digit.
FAMILY_EXPORT std::optional<std::pair<std::uint32_t, std::u32string_view>> hexByte(std::uint32_t acc,
                                                                                   std::u32string_view s);
/// Four hexByte steps from 0: one 32-bit word of the text form and the rest after it.
FAMILY_EXPORT std::optional<std::pair<std::uint32_t, std::u32string_view>> hexWord(std::u32string_view s);
// The same readers over UTF-8 (a std::string_view, a std::string or a literal). The text form is
// ASCII, so the bytes are read as they stand, never decoded: what they accept and the rest they
// leave are those of the code-point readers over base::fromUtf8 of the same bytes. The rest is a
// view into the input.
/// The 36 characters as UTF-8 (ASCII).
FAMILY_EXPORT std::string toUtf8(const UUID& u);
FAMILY_EXPORT std::optional<UUID> fromString(std::string_view utf8);
FAMILY_EXPORT std::optional<std::pair<std::uint32_t, std::string_view>> hexByte(std::uint32_t acc,
                                                                                std::string_view utf8);
FAMILY_EXPORT std::optional<std::pair<std::uint32_t, std::string_view>> hexWord(std::string_view utf8);
/// The 36 bytes into a caller's buffer; the fast form behind the others.
FAMILY_EXPORT void toASCIIBuffer(const UUID& u, char* out36) noexcept;
/// The 36-byte text form read from a buffer of n bytes.
FAMILY_EXPORT std::optional<UUID> fromASCIIBuffer(const char* p, std::size_t n) noexcept;
/// Leading white space dropped, then the next 36 characters read as the text form; the reading
/// and everything after it, or none. The precedence is ignored and parentheses are not accepted.
FAMILY_EXPORT std::vector<std::pair<UUID, std::u32string>> readsPrec(int d, std::u32string_view s);
/// The same over UTF-8: the white space skipped is what base::fromUtf8's code points make white
/// space (an ill-formed byte is not).
FAMILY_EXPORT std::vector<std::pair<UUID, std::string_view>> readsPrec(int d, std::string_view utf8);

}  // namespace idmint

template <>
struct FAMILY_EXPORT base::Show<idmint::UUID> {
  /// The text form at every precedence.
  static void showsPrec(int, const idmint::UUID& u, std::string& out);
};

/// The text form after white space, at any precedence; what follows it is left to the caller.
/// Lists of UUIDs read through it in the bracketed list syntax.
template <>
struct FAMILY_EXPORT base::Read<idmint::UUID, void> {
  static std::optional<idmint::UUID> readPrec(base::ReadInput& in, int d);
};

/// The generic reader would also take the text in parentheses; a UUID is read bare, so that
/// base::readsPrec, readMaybe, read and the list readers agree with idmint::readsPrec.
template <>
FAMILY_EXPORT std::optional<idmint::UUID> base::readPrec<idmint::UUID>(base::ReadInput& in, int d);

template <>
struct FAMILY_EXPORT base::Show<idmint::UnpackedUUID> {
  static void showsPrec(int d, const idmint::UnpackedUUID& r, std::string& out);
};

template <>
struct FAMILY_EXPORT base::Read<idmint::UnpackedUUID, void> {
  /// The record syntax; each value read as a signed word, then reduced to its field's width.
  static std::optional<idmint::UnpackedUUID> readPrec(base::ReadInput& in, int d);
};

template <>
struct base::Storable<idmint::UUID> : base::StorableDefaults<idmint::UUID> {
  static constexpr std::size_t sizeOf = 16, alignment = 4;
  /// The fields of the record in host order: a 32-bit word, two 16-bit words, eight bytes.
  static idmint::UUID peekByteOff(const void* p, std::ptrdiff_t off) noexcept {
    const auto* b = static_cast<const unsigned char*>(p) + off;
    idmint::UnpackedUUID r;
    std::memcpy(&r.time_low, b, 4);
    std::memcpy(&r.time_mid, b + 4, 2);
    std::memcpy(&r.time_hi_and_version, b + 6, 2);
    std::memcpy(&r.clock_seq_hi_res, b + 8, 8);
    return idmint::pack(r);
  }
  static void pokeByteOff(void* p, std::ptrdiff_t off, const idmint::UUID& u) noexcept {
    auto* b = static_cast<unsigned char*>(p) + off;
    const idmint::UnpackedUUID r = idmint::unpack(u);
    std::memcpy(b, &r.time_low, 4);
    std::memcpy(b + 4, &r.time_mid, 2);
    std::memcpy(b + 6, &r.time_hi_and_version, 2);
    std::memcpy(b + 8, &r.clock_seq_hi_res, 8);
  }
};
static_assert(offsetof(idmint::UnpackedUUID, node_5) == 15, "the eight byte fields lie together");

template <>
struct base::Hashable<idmint::UUID, void> {
  /// The salt combined with the four 32-bit words in order.
  static std::uint64_t hashWithSalt(std::uint64_t salt, const idmint::UUID& u) noexcept {
    const auto [w0, w1, w2, w3] = idmint::toWords(u);
    return base::hashWordStep(base::hashWordStep(base::hashWordStep(base::hashWordStep(salt, w0), w1), w2), w3);
  }
};

namespace idmint {
/// The first word itself combined with the other three.
inline std::uint64_t hash(const UUID& u) noexcept {
  const auto [w0, w1, w2, w3] = toWords(u);
  return base::hashWordStep(base::hashWordStep(base::hashWordStep(w0, w1), w2), w3);
}
}  // namespace idmint

template <>
struct std::hash<idmint::UUID> {
  std::size_t operator()(const idmint::UUID& u) const noexcept { return idmint::hash(u); }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace idmint {
using base::operator<<;
}
