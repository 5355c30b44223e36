#pragma once
// The compiled core over the terminfo library: loaded descriptions, the switch of the current
// terminal, the primitive lookups, parameter expansion and output runs. Strings here are the
// bytes that cross to C, already in the locale encoding.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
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
/// The string decoded from the locale encoding; absent when missing.
FAMILY_EXPORT std::optional<std::u32string> tiGetStr(const std::string& name);

/// A capability string ready for expansion: its bytes, which parameters the library reads as C
/// strings, and whether it holds an operation the library may get wrong, scanned once.
struct FAMILY_EXPORT ParamString {
  explicit ParamString(std::string cap);
  std::string bytes;
  unsigned stringParams;
  bool hazardous;
};
/// tparm with nine parameters, decoded at once (the library's buffer is static). Throws
/// ErrorCall, without calling the library, where it may divide INT_MIN by -1 (which traps) or
/// take a string length from an empty stack (which corrupts its memory).
FAMILY_EXPORT std::u32string tparm(const ParamString& cap, const long (&params)[9]);

/// One output item: a capability text (with its lines-affected count) or plain text.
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

/// A node of an output sequence: one item (rank 0), or a run of pieces (rank 1 and up). A run
/// ranks above every run among its pieces, so runs never hold one another in a cycle.
struct OutNode {
  std::size_t rank;
};
using OutP = std::shared_ptr<const OutNode>;
struct OutItem : OutNode {
  explicit OutItem(TermOutputType it) : OutNode{0}, item(std::move(it)) {}
  TermOutputType item;
};
/// A sequence as a value holds it: one item, or the first `pieces` pieces of a run. A run is
/// extended in place by the append to the one value that sees all of its pieces; a value that
/// sees fewer never sees the pieces added after its own.
struct OutRef {
  OutP node;
  std::size_t pieces = 0;
};

/// `a` then `b`, in constant time; items are shared, never copied.
FAMILY_EXPORT OutRef append(const OutRef& a, const OutRef& b);
/// The items in order, copied.
FAMILY_EXPORT std::vector<TermOutputType> flatten(const OutRef& o);
/// Writes the items to `out` with `t` current: padded capabilities through tputs, the rest
/// directly; then flushes. What tputs emits is flushed character by character only where it may
/// sleep (the description has no pad character).
FAMILY_EXPORT void hRunTermOutput(std::ostream& out, const TermP& t, const OutRef& o);

/// A dollar sign directly followed by a less-than sign.
FAMILY_EXPORT bool strHasPadding(std::u32string_view s) noexcept;

}  // namespace termcraft::detail
