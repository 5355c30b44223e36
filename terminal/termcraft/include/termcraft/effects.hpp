/*
 * Turns display attributes on and off and wraps output in them. The single modes are plain lookups
 * of one terminfo name; detail::bracket joins an opening and a closing string into a function that
 * surrounds its argument. setAttributes takes a whole Attributes value and uses "sgr" where it
 * can, otherwise it strings together the single modes. withAttributes and withBold close with
 * allAttributesOff, so they end every attribute and not just those they began. The bells are
 * separate lookups.
 */
#pragma once
// Display attributes, set through "sgr" or the single modes, and the bells.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/export.hpp"
#include "termcraft/base.hpp"

namespace termcraft {

/// The eight display attributes.
struct Attributes {
  // The fields stand in the order of the first eight "sgr" parameters. Callers may initialise them
  // by position, so a new order would change their meaning without an error.
  bool standoutAttr = false;
  bool underlineAttr = false;
  bool reverseAttr = false;
  bool blinkAttr = false;
  // Dim precedes bold here and in "sgr"; the fallback list in setAttributes has them the other way
  // round.
  bool dimAttr = false;
  bool boldAttr = false;
  bool invisibleAttr = false;
  bool protectedAttr = false;
};
/// All eight off.
inline constexpr Attributes defaultAttributes{};

// Has its own closing string, "rmso", so standout can end without touching other attributes,
// unlike the modes from reverseOn on.
template <TermStr S>
Capability<S> enterStandoutMode() {
  return tiGetOutput1<S>(U"smso");
}
template <TermStr S>
Capability<S> exitStandoutMode() {
  return tiGetOutput1<S>(U"rmso");
}
template <TermStr S>
Capability<S> enterUnderlineMode() {
  return tiGetOutput1<S>(U"smul");
}
template <TermStr S>
Capability<S> exitUnderlineMode() {
  return tiGetOutput1<S>(U"rmul");
}
// Terminfo has no string that ends only this mode, nor one for blink, bold, dim, invisible or
// protected; they end through allAttributesOff or a new setAttributes.
template <TermStr S>
Capability<S> reverseOn() {
  return tiGetOutput1<S>(U"rev");
}
template <TermStr S>
Capability<S> blinkOn() {
  return tiGetOutput1<S>(U"blink");
}
template <TermStr S>
Capability<S> boldOn() {
  return tiGetOutput1<S>(U"bold");
}
template <TermStr S>
Capability<S> dimOn() {
  return tiGetOutput1<S>(U"dim");
}
template <TermStr S>
Capability<S> invisibleOn() {
  return tiGetOutput1<S>(U"invis");
}
template <TermStr S>
Capability<S> protectedOn() {
  return tiGetOutput1<S>(U"prot");
}

namespace detail {
/// Opening string, the output, closing string.
template <class S>
Capability<std::function<S(S)>> bracket(const Capability<S>& open, const Capability<S>& close) {
  // Needs both strings: where the closing one is missing the whole bracket is absent, so callers
  // never get a mode they cannot end.
  return termcraft::liftA2(
      [](const S& o, const S& c) {
        // With "ESC[7m" and "ESC[27m", the output "hi" becomes "ESC[7mhiESC[27m". Empty output
        // still gets both strings.
        return std::function<S(S)>([o, c](const S& s) { return base::mappend(o, base::mappend(s, c)); });
      },
      open, close);
}
}  // namespace detail

template <TermStr S>
Capability<std::function<S(S)>> withStandout() {
  return detail::bracket(enterStandoutMode<S>(), exitStandoutMode<S>());
}
template <TermStr S>
Capability<std::function<S(S)>> withUnderline() {
  return detail::bracket(enterUnderlineMode<S>(), exitUnderlineMode<S>());
}

/// "sgr" with the nine parameters (standout, underline, reverse, blink, dim, bold, invisible,
/// protected, 0); else the single modes of the attributes that are set, which only add. Always
/// present.
template <TermStr S>
Capability<std::function<S(Attributes)>> setAttributes() {
  using Fn = std::function<S(Attributes)>;
  // Tried first because "sgr" states all attributes at once: those that are false are turned off,
  // which the single modes cannot do.
  Capability<Fn> sgr = termcraft::bind(detail::tiGetRawStr(U"sgr"), [](const TermString& raw) {
    // Which padding is acceptable depends on the output type S. A refusal counts as a missing
    // "sgr", so the single modes take over and setAttributes stays present.
    if (!OutputCap<S>::hasOkPadding(raw)) return termcraft::empty<Fn>();
    return termcraft::fmap(
        [](const Expander& e) {
          // The list runs from parameter 9 back to parameter 1. Underline with bold gives {0, 0,
          // 0, 1, 0, 0, 0, 1, 0}, which sets parameters 2 and 6. The leading 0 is the alternate
          // character set, which is no display attribute and stays off.
          return Fn([e](const Attributes& a) {
            // Most recent first, as outputCap gathers them.
            return OutputCap<S>::outputCap(
                e, std::vector<std::int64_t>{0, a.protectedAttr, a.invisibleAttr, a.boldAttr, a.dimAttr, a.blinkAttr,
                                             a.reverseAttr, a.underlineAttr, a.standoutAttr});
          });
        },
        detail::expanderFor<S>(raw));
  });
  // Yields a function on any terminal, even one with none of the eight strings; this is what makes
  // setAttributes always present.
  Capability<Fn> modes([](const Terminal& t) {
    // Bold before dim here, unlike the "sgr" order.
    std::vector<std::optional<S>> m;
    // A missing mode keeps its empty slot, so that position i in this list still matches position
    // i of the flags below. The two orders must change together.
    for (const char32_t* name : {U"smso", U"smul", U"rev", U"blink", U"bold", U"dim", U"invis", U"prot"})
      m.push_back(tiGetOutput1<S>(name).run(t));
    // The strings found are copied into the function, so applying attributes later does no lookup.
    return std::optional<Fn>([m](const Attributes& a) {
      const bool on[8] = {a.standoutAttr, a.underlineAttr, a.reverseAttr,   a.blinkAttr,
                          a.boldAttr,     a.dimAttr,       a.invisibleAttr, a.protectedAttr};
      S acc = base::mempty<S>();
      // An attribute that is set but has no string is passed over: bold with invisible on a
      // terminal without "invis" gives the bold string alone. With nothing set the result is
      // empty.
      for (int i = 0; i < 8; ++i)
        if (on[i] && m[static_cast<std::size_t>(i)]) acc = base::mappend(acc, *m[static_cast<std::size_t>(i)]);
      return acc;
    });
  });
  return termcraft::alt(sgr, modes);
}
/// "sgr0", or nothing; always present.
template <TermStr S>
Capability<S> allAttributesOff() {
  // The empty fallback keeps withAttributes always present and leaves withBold depending on "bold"
  // alone.
  return termcraft::alt(tiGetOutput1<S>(U"sgr0"), termcraft::pure(base::mempty<S>()));
}
/// The attributes, the output, then allAttributesOff.
template <TermStr S>
Capability<std::function<S(Attributes, S)>> withAttributes() {
  return termcraft::liftA2(
      [](const std::function<S(Attributes)>& set, const S& off) {
        // The closing string follows even when no attribute is set. Since it ends all attributes,
        // output after a nested use does not get the outer ones back.
        return std::function<S(Attributes, S)>(
            [set, off](const Attributes& a, const S& s) { return base::mappend(set(a), base::mappend(s, off)); });
      },
      setAttributes<S>(), allAttributesOff<S>());
}
/// "bold", the output, then allAttributesOff.
template <TermStr S>
Capability<std::function<S(S)>> withBold() {
  return detail::bracket(boldOn<S>(), allAttributesOff<S>());
}
template <TermStr S>
Capability<S> bell() {
  return tiGetOutput1<S>(U"bel");
}
/// "flash" as one item with lines affected 1; padding allowed.
inline Capability<TermOutput> visualBell() {
  // "flash" often holds a delay between its two halves. The item keeps the lines-affected count
  // that tputs needs; with 1, a proportional delay such as $<5*> stays 5 ms.
  return termcraft::fmap([](const auto& f) { return f({}, 1); }, tiGetOutput(U"flash"));
}

// Instantiated once in the library for the two output string types.
extern template FAMILY_EXPORT Capability<TermString> enterStandoutMode<TermString>();
// detail::bracket is not in this list; it is instantiated wherever the templates that use it are.
extern template FAMILY_EXPORT Capability<TermString> exitStandoutMode<TermString>();
extern template FAMILY_EXPORT Capability<TermString> enterUnderlineMode<TermString>();
extern template FAMILY_EXPORT Capability<TermString> exitUnderlineMode<TermString>();
extern template FAMILY_EXPORT Capability<TermString> reverseOn<TermString>();
extern template FAMILY_EXPORT Capability<TermString> blinkOn<TermString>();
extern template FAMILY_EXPORT Capability<TermString> boldOn<TermString>();
extern template FAMILY_EXPORT Capability<TermString> dimOn<TermString>();
extern template FAMILY_EXPORT Capability<TermString> invisibleOn<TermString>();
extern template FAMILY_EXPORT Capability<TermString> protectedOn<TermString>();
extern template FAMILY_EXPORT Capability<std::function<TermString(TermString)>> withStandout<TermString>();
extern template FAMILY_EXPORT Capability<std::function<TermString(TermString)>> withUnderline<TermString>();
extern template FAMILY_EXPORT Capability<std::function<TermString(Attributes)>> setAttributes<TermString>();
extern template FAMILY_EXPORT Capability<TermString> allAttributesOff<TermString>();
extern template FAMILY_EXPORT Capability<std::function<TermString(Attributes, TermString)>>
withAttributes<TermString>();
extern template FAMILY_EXPORT Capability<std::function<TermString(TermString)>> withBold<TermString>();
extern template FAMILY_EXPORT Capability<TermString> bell<TermString>();
// The TermOutput half must name the same templates as the half above.
extern template FAMILY_EXPORT Capability<TermOutput> enterStandoutMode<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> exitStandoutMode<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> enterUnderlineMode<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> exitUnderlineMode<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> reverseOn<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> blinkOn<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> boldOn<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> dimOn<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> invisibleOn<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> protectedOn<TermOutput>();
extern template FAMILY_EXPORT Capability<std::function<TermOutput(TermOutput)>> withStandout<TermOutput>();
extern template FAMILY_EXPORT Capability<std::function<TermOutput(TermOutput)>> withUnderline<TermOutput>();
extern template FAMILY_EXPORT Capability<std::function<TermOutput(Attributes)>> setAttributes<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> allAttributesOff<TermOutput>();
extern template FAMILY_EXPORT Capability<std::function<TermOutput(Attributes, TermOutput)>>
withAttributes<TermOutput>();
extern template FAMILY_EXPORT Capability<std::function<TermOutput(TermOutput)>> withBold<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> bell<TermOutput>();

}  // namespace termcraft
