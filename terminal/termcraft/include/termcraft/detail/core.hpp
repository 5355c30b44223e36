#pragma once
// The compiled core over the terminfo library: loaded descriptions, the switch of the current
// terminal, the primitive lookups, parameter expansion and output runs. Strings here are the
// bytes that cross to C, already in the locale encoding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/export.hpp"

namespace termcraft::detail {

/// One loaded description; released with del_curterm when the last holder lets go.
struct TermHandle;
using TermP = std::shared_ptr<const TermHandle>;

/// Loads the description of `name`; null when the library reports anything but success. The
/// current terminal is the same after the call as before it.
FAMILY_EXPORT TermP setupTerm(const std::string& name);

/// Makes a terminal current for as long as it lives, then puts the previous one back. Holds the
/// process-wide lock of the current terminal throughout (recursive: an expansion may run inside
/// an output run). The caller keeps `t` alive meanwhile.
class FAMILY_EXPORT CurrentTerminal {
 public:
  explicit CurrentTerminal(const TermP& t);
  ~CurrentTerminal();
  CurrentTerminal(const CurrentTerminal&) = delete;
  CurrentTerminal& operator=(const CurrentTerminal&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  void* previous_;
  bool switched_;
};

/// The address of the library's current terminal (null when there is none); for tests.
FAMILY_EXPORT const void* currentTerminal();
/// The raw description pointer of a handle; for tests.
FAMILY_EXPORT const void* descriptionOf(const TermP& t);

// The primitive lookups read the current terminal.
FAMILY_EXPORT int tiGetNum(const std::string& name);
FAMILY_EXPORT int tiGetFlag(const std::string& name);
/// The string's raw text: its bytes decoded from the locale encoding losslessly, each byte that
/// is no part of a character as U+DC00 plus the byte (as rt::decodeCString does); with `text`,
/// each such byte read instead as the code point of its value, U+0080 to U+00FF. Absent when
/// missing.
FAMILY_EXPORT std::optional<std::u32string> tiGetStr(const std::string& name, bool text);

/// A capability string ready for expansion: its bytes, which parameters the library reads as C
/// strings, and whether it holds an operation the library may get wrong, scanned once.
struct FAMILY_EXPORT ParamString {
  explicit ParamString(std::string cap);
  std::string bytes;
  unsigned stringParams;
  bool hazardous;
};
/// tparm with nine parameters, its raw text (or, with `text`, the text read from it) taken at once
/// (the library's buffer is static). Throws
/// ErrorCall, without calling the library, where it may divide INT_MIN by -1 (which traps) or
/// take a string length from an empty stack (which corrupts its memory).
FAMILY_EXPORT std::u32string tparm(const ParamString& cap, const long (&params)[9], bool text);

/// One output item: a capability text (with its lines-affected count) or plain text. A command's
/// text is written as the bytes it stands for, so raw text (see tiGetStr) gives back the library's
/// bytes: U+DC80 to U+DCFF each the byte it stands for, the rest in the locale encoding (and what
/// that cannot carry as text is written, in UTF-8).
struct TOCmd {
  std::int64_t linesAffected;
  std::u32string text;
  friend bool operator==(const TOCmd&, const TOCmd&) = default;
};
struct TOStr {
  std::u32string text;
  friend bool operator==(const TOStr&, const TOStr&) = default;
};
using TermOutputType = std::variant<TOCmd, TOStr>;

/// A node of an output sequence: one long item (rank 0), or a block of items and of references
/// to other sequences (rank 1 and up). A block ranks above every block it refers to, so blocks
/// never hold one another in a cycle.
struct OutNode {
  std::size_t rank;
};
using OutP = std::shared_ptr<const OutNode>;
/// An item too long to be copied into the blocks it is appended to: shared instead.
struct OutItem : OutNode {
  explicit OutItem(TermOutputType it) : OutNode{0}, item(std::move(it)) {}
  TermOutputType item;
};
/// Texts up to this many characters are copied into the block an append writes; longer ones are
/// shared, so that an append costs a bounded time whatever the items.
inline constexpr std::size_t kOutCopiedChars = 256;
/// A node as a value holds it: a long item, or the first `end` bytes of a block. A block is
/// extended in place by the append to the one value that sees all of it; a value that sees less
/// never sees what was added after its own end.
struct OutRef {
  OutP node;
  std::size_t end = 0;
};
/// A short ASCII text held in the value itself.
struct OutAscii {
  static constexpr std::size_t kMax = 47;
  // First, so that the bytes up to the next multiple of eight are the object's own.
  char bytes[kMax];
  unsigned char size;
};
/// A sequence as a value holds it: nothing, one short item in place, or a node.
using OutValue = std::variant<std::monostate, TOCmd, TOStr, OutAscii, OutRef>;

/// The value of one item: short ones in place, long ones in a node of their own.
inline OutValue outItem(TermOutputType it) {
  if (TOCmd* c = std::get_if<TOCmd>(&it)) {
    if (c->text.size() <= kOutCopiedChars) return OutValue(std::in_place_type<TOCmd>, std::move(*c));
  } else if (std::get<TOStr>(it).text.size() <= kOutCopiedChars) {
    return OutValue(std::in_place_type<TOStr>, std::move(std::get<TOStr>(it)));
  }
  return OutRef{std::make_shared<const OutItem>(std::move(it)), 0};
}

/// `a` then `b`, in a time bounded whatever their lengths; blocks and long items are shared.
FAMILY_EXPORT OutValue append(const OutValue& a, const OutValue& b);
/// The items in order, copied.
FAMILY_EXPORT std::vector<TermOutputType> flatten(const OutValue& o);
/// Writes the items to `out` with `t` current: padded capabilities through tputs, the rest
/// directly, each command as its bytes and each text in UTF-8; then flushes. What tputs emits is
/// flushed character by character only where it may sleep (the description has no pad character).
FAMILY_EXPORT void hRunTermOutput(std::ostream& out, const TermP& t, const OutValue& o);

/// A dollar sign directly followed by a less-than sign.
FAMILY_EXPORT bool strHasPadding(std::u32string_view s) noexcept;

}  // namespace termcraft::detail
