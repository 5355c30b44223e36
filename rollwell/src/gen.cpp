// Generator state: the default lag table, building and copying states, the byte filler; the
// range scaling of unit floats, compiled here for its bits.
#include <cstring>

#include "base/exception.hpp"
#include "rollwell/variate.hpp"
#include "rollwell/zez.hpp"

namespace rollwell {

// The table is built on the first call and shared from then on; C++ makes concurrent first callers
// wait for that one initialization. It holds 256 lag words and no index or carry. initialWords
// reads entries 0 to 255 without a bounds check, so the table must never get shorter.
const std::vector<std::uint32_t>& defaultSeed() {
  static const std::vector<std::uint32_t> table = {
      0x7042E8B3u, 0x06F7F4C5u, 0x789EA382u, 0x6FB15AD8u, 0x54F7A879u, 0x0474B184u, 0xB3F8F692u, 0x4114EA35u,
      0xB6AF0230u, 0xEBB457D2u, 0x47693630u, 0x15BC0433u, 0x2E1E5B18u, 0xBE91129Cu, 0xCC0815A0u, 0xB1260436u,
      0xD6F605B1u, 0xEAADD777u, 0x8F59F791u, 0xE7149ED9u, 0x72D49DD5u, 0xD68D9DEDu, 0xE2A13153u, 0x67648EABu,
      0x48D6A1A1u, 0xA69AB6D7u, 0x236F34ECu, 0x4E717A21u, 0x9D07553Du, 0x6683A701u, 0x19004315u, 0x7B6429C5u,
      0x84964F99u, 0x982EB292u, 0x3A8BE83Eu, 0xC1DF1845u, 0x3CF7B527u, 0xB66A7D3Fu, 0xF93F6838u, 0x736B1C85u,
      0x5F0825C1u, 0x37E9904Bu, 0x724CD7B3u, 0xFDCB7A46u, 0xFDD39F52u, 0x715506D5u, 0xBD1B6637u, 0xADABC0C0u,
      0x219037FCu, 0x9D71B317u, 0x3BEC717Bu, 0xD4501D20u, 0xD95EA1C9u, 0xBE717202u, 0xA254BD61u, 0xD78A6C5Bu,
      0x043A5B16u, 0x0F447A25u, 0xF4862A00u, 0x48A48B75u, 0x1E580143u, 0xD5B6A11Bu, 0x6FB5B0A4u, 0x5AAF27F9u,
      0x668BCD0Eu, 0x3FDF18FDu, 0x8FDCEC4Au, 0x5255CE87u, 0xA1B24DBFu, 0x3EE4C2E1u, 0x9087EEA2u, 0xA4131B26u,
      0x694531A5u, 0xA143D867u, 0xD9F77C03u, 0xF0085918u, 0x1E85071Cu, 0x164D1ABAu, 0xE61ABAB5u, 0xB8B0C124u,
      0x84899697u, 0xEA022359u, 0x0CC7FA0Cu, 0xD6499ADFu, 0x746DA638u, 0xD9E5D200u, 0xEFB3360Bu, 0x9426716Au,
      0xABDDF8C2u, 0xDD1ED9E4u, 0x17E1D567u, 0xA9A65000u, 0x2F37DBC5u, 0x9A4B8FD5u, 0xAEB22492u, 0x0EBE8845u,
      0xD89DD090u, 0xCFBB88C6u, 0xB1325561u, 0x6D811D90u, 0x03AA86F4u, 0xBDDBA397u, 0x0986B9EDu, 0x6F4CFC69u,
      0xC02B43BCu, 0xEE916274u, 0xDE7D9659u, 0x7D3AFD93u, 0xF52A7095u, 0xF21A009Cu, 0xFD3F795Eu, 0x98CEF25Bu,
      0x6CB3AF61u, 0x6FA0E310u, 0x0196D036u, 0xBC198BCAu, 0x15B0412Du, 0xDE454349u, 0x5719472Bu, 0x8244EBCEu,
      0xEE61AFC6u, 0xA60C9CB5u, 0x1F4D1FD0u, 0xE4FB3059u, 0xAB9EC0F9u, 0x8D8B0255u, 0x4E7430BFu, 0x3A22AA6Bu,
      0x27DE22D3u, 0x60C4B6E6u, 0x0CF61EB3u, 0x469A87DFu, 0xA4DA1388u, 0xF650F6AAu, 0x3DB87D68u, 0xCDB6964Cu,
      0xB2649B6Cu, 0x6A880FA9u, 0x1B0C845Bu, 0xE0AF2F28u, 0xFC1D5DA9u, 0xF64878A6u, 0x667CA525u, 0x2114B1CEu,
      0x2D119AE3u, 0x8D29D3BFu, 0x1A1B4922u, 0x3132980Eu, 0xD59E4385u, 0x4DBD49B8u, 0x2DE0BB05u, 0xD6C96598u,
      0xB4C527C3u, 0xB5562AFCu, 0x61EEB602u, 0x05AA192Au, 0x7D127E77u, 0xC719222Du, 0xDE7CF8DBu, 0x2DE439B8u,
      0x250B5F1Au, 0xD7B21053u, 0xEF6C14A1u, 0x2041F80Fu, 0xC287332Eu, 0xBB1DBFD3u, 0x783BB979u, 0x9A2E6327u,
      0x6EB03027u, 0x0225FA2Fu, 0xA319BC89u, 0x864112D4u, 0xFE990445u, 0xE5E2E07Cu, 0xF7C6ACB8u, 0x1BC92142u,
      0x12E9B40Eu, 0x2979282Du, 0x05278E70u, 0xE160BA4Cu, 0xC1DE0909u, 0x458B9BF4u, 0xBFCE9C94u, 0xA276F72Au,
      0x8441597Du, 0x67ADC2DAu, 0x6162B854u, 0x7F9B2F4Au, 0x0D995B6Bu, 0x193B643Du, 0x399362B3u, 0x8B653A4Bu,
      0x1028D2DBu, 0x2B3DF842u, 0x6EECAFAFu, 0x261667E9u, 0x9C7E8CDAu, 0x46063EABu, 0x7CE7A3A1u, 0xADC899C9u,
      0x017291C4u, 0x528D1A93u, 0x9A1EE498u, 0xBB7D4D43u, 0x7837F0EDu, 0x34A230CCu, 0x614A628Du, 0xB03F93B8u,
      0xD72E3B08u, 0x604C98DBu, 0x3CFACB79u, 0x8B81646Au, 0xC0F082FAu, 0xD1F92388u, 0xE5A91E39u, 0xF95C756Du,
      0x1177742Fu, 0xF8819323u, 0x5C060B80u, 0x96C1CD8Fu, 0x47D7B440u, 0xBBB84197u, 0x35F749CCu, 0x95B0E132u,
      0x8D90AD54u, 0x5C3F9423u, 0x4994005Bu, 0xB58F53B9u, 0x32DF7348u, 0x60F61C29u, 0x9EAE2F32u, 0x85A3D398u,
      0x3B995DD4u, 0x94C5E460u, 0x8E54B9F3u, 0x87BC6E2Au, 0x90BBF1EAu, 0x55D44719u, 0x2CBBFE6Eu, 0x439D82F0u,
      0x4EB3782Du, 0xC3F1E669u, 0x61FF8D9Eu, 0x0909238Du, 0xEF406165u, 0x09C1D762u, 0x705D184Fu, 0x188F2CC4u,
      0x9C5AA12Au, 0xC7A5D70Eu, 0xBC78CB1Bu, 0x1D26AE62u, 0x23F96AE3u, 0xD456BF32u, 0xE4654F55u, 0x31462BD8u,
  };
  return table;
}

// Copies the words as they are, with no check of length, index or carry. The caller must bring a
// complete state, as initializeWords does by going through initialWords first.
Gen detail::makeGen(std::span<const std::uint32_t> words) {
  Gen g(words.size());
  std::memcpy(g.words(), words.data(), words.size() * sizeof(std::uint32_t));
  return g;
}

namespace detail {

// Short inputs are mixed into the default table; only exactly 258 words carry an index and
// a carry of their own (the carry reduced below the multiplier).
std::vector<std::uint32_t> initialWords(std::span<const std::uint32_t> words) {
  const std::vector<std::uint32_t>& def = defaultSeed();
  const std::size_t n = words.size();
  std::vector<std::uint32_t> q(genWords);
  // The first n slots take the input itself and later ones the default XORed with the input
  // repeated. With n = 3, slot 3 is def[3] ^ words[0] and slot 4 is def[4] ^ words[1]. Empty input
  // has to be caught before i % n, which would divide by zero. For n = 257, or any n above 258,
  // the words from 256 on have no effect.
  for (std::size_t i = 0; i < 256; ++i) {
    if (i < n)
      q[i] = words[i];
    else if (n == 0)
      q[i] = def[i];
    else
      q[i] = def[i] ^ words[i % n];
  }
  if (n == genWords) {
    // Masking keeps the index inside the 256 lag words: 300 becomes 44. An index below 256 and a
    // carry below the multiplier pass unchanged, so 258 words taken from such a state rebuild it
    // exactly.
    q[ioff] = words[256] & 255u;
    q[coff] = words[257] % mwcMultiplier;
  } else {
    // Any other length starts from the same fixed index and carry, so equal input always gives an
    // equal generator.
    q[ioff] = defaultIndex;
    q[coff] = defaultCarry;
  }
  return q;
}

// initialWords returns a full state for any input length, empty included, so makeGen gets genWords
// words here. The vector can die on return because makeGen copies it.
Gen initializeWords(std::span<const std::uint32_t> words) {
  const std::vector<std::uint32_t> q = initialWords(words);
  return makeGen(q);
}

// Fills the bytes from 64-bit draws, low byte first by shifting, so the result does not depend on
// the byte order of the machine. A negative n gives an empty string and leaves the generator where
// it was.
base::ByteString genByteArray(std::int64_t n, Gen& g) {
  const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 0;
  return base::ByteString::create(len, [&g, len](base::Word8* p) {
    std::size_t pos = 0;
    // Written as pos + 8 <= len because len - 8 would wrap around for lengths under 8.
    for (; pos + 8 <= len; pos += 8) {
      const std::uint64_t v = mwcStepPair(g);
      for (int b = 0; b < 8; ++b) p[pos + b] = static_cast<base::Word8>(v >> (8 * b));
    }
    // A remainder costs one whole draw whose unused high bytes are dropped: 10 bytes take two
    // draws and the second supplies only 2 bytes. A multiple of 8 draws nothing here, so the
    // generator moves on by len / 8 draws exactly.
    if (pos < len) {
      const std::uint64_t v = mwcStepPair(g);
      for (std::size_t b = 0; pos + b < len; ++b) p[pos + b] = static_cast<base::Word8>(v >> (8 * b));
    }
  });
}

}  // namespace detail

// Empty input selects the default table, index and carry, so each call returns a generator in the
// same state and with the same stream.
Gen create() { return detail::initializeWords({}); }

// Copies the whole state, index and carry included, and leaves g unchanged, so a generator
// restored from the seed goes on from the same point as g.
Seed save(const Gen& g) { return detail::makeSeed(std::vector<std::uint32_t>(g.words(), g.words() + g.size())); }

// A generator must hold all 258 words for its step to stay inside the array, so a seed of
// any other length is refused rather than copied.
Gen restore(const Seed& s) {
  if (s.size() != detail::genWords) base::error("length mismatch");
  Gen g(s.size());
  std::memcpy(g.words(), s.words().data(), s.size() * sizeof(std::uint32_t));
  return g;
}

// The lengths are compared before anything is written, so a mismatch leaves g as it was. On
// success the old state is lost in place, without a new allocation.
void overwriteGen(Gen& g, const Seed& s) {
  if (s.size() != g.size()) base::error("length mismatch");
  std::memcpy(g.words(), s.words().data(), s.size() * sizeof(std::uint32_t));
}

namespace detail {
// The order of the steps fixes the rounding; an equal formula such as lo * (1 - u) + hi * u can
// differ in the last bit. With lo = 2, hi = 6 and u = 0.25 the steps give 4, 1 and 3. A range too
// wide for the type makes d infinite.
double scaleUnit(double lo, double hi, double u) noexcept {
  const double d = hi - lo;
  const double m = d * u;
  return lo + m;
}
// Every step is kept in float: working in double and rounding once at the end could give other
// bits.
float scaleUnit(float lo, float hi, float u) noexcept {
  const float d = hi - lo;
  const float m = d * u;
  return lo + m;
}
}  // namespace detail

}  // namespace rollwell
