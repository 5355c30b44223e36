/*
 * Covers both directions of the keypad: keypadOn and keypadOff give strings to send to the
 * terminal, while the key lookups give the text a key sends back, for matching against input.
 * Terminfo describes keys as they are in keypad transmit mode, so keypadOn should be sent before
 * input is compared with them, and keypadOff when done.
 */
#pragma once
// Keypad mode and the character sequences that keys send.
#include <cstdint>
#include <string>

#include "base/export.hpp"
#include "termcraft/base.hpp"

namespace termcraft {

template <TermStr S>
Capability<S> keypadOn() {
  return tiGetOutput1<S>(U"smkx");
}
template <TermStr S>
Capability<S> keypadOff() {
  return tiGetOutput1<S>(U"rmkx");
}
// Fixed to TermString, as key text is compared with input and not written out.
inline Capability<TermString> keyUp() { return tiGetOutput1<TermString>(U"kcuu1"); }
inline Capability<TermString> keyDown() { return tiGetOutput1<TermString>(U"kcud1"); }
inline Capability<TermString> keyLeft() { return tiGetOutput1<TermString>(U"kcub1"); }
inline Capability<TermString> keyRight() { return tiGetOutput1<TermString>(U"kcuf1"); }
/// "kf" and n in decimal.
inline Capability<TermString> functionKey(std::int64_t n) {
  // The number is not checked: 12 looks up "kf12", and -1 the name "kf-1", which terminfo does not
  // define.
  const std::string digits = std::to_string(n);
  // Decimal digits and the minus sign are ASCII, so widening each char keeps its value.
  return tiGetOutput1<TermString>(U"kf" + TermString(digits.begin(), digits.end()));
}
inline Capability<TermString> keyBackspace() { return tiGetOutput1<TermString>(U"kbs"); }
inline Capability<TermString> keyDeleteChar() { return tiGetOutput1<TermString>(U"kdch1"); }
inline Capability<TermString> keyHome() { return tiGetOutput1<TermString>(U"khome"); }
inline Capability<TermString> keyEnd() { return tiGetOutput1<TermString>(U"kend"); }
inline Capability<TermString> keyPageUp() { return tiGetOutput1<TermString>(U"kpp"); }
inline Capability<TermString> keyPageDown() { return tiGetOutput1<TermString>(U"knp"); }
// On many terminals this is the keypad's Enter; the main Return key usually sends a carriage
// return.
inline Capability<TermString> keyEnter() { return tiGetOutput1<TermString>(U"kent"); }

// Instantiated once in the library for the two output string types.
extern template FAMILY_EXPORT Capability<TermString> keypadOn<TermString>();
// The key lookups are inline functions, not templates, and need no entry here.
extern template FAMILY_EXPORT Capability<TermString> keypadOff<TermString>();
extern template FAMILY_EXPORT Capability<TermOutput> keypadOn<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> keypadOff<TermOutput>();

}  // namespace termcraft
