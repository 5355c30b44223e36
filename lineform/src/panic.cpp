/*
 * Raises base::ErrorCall for broken internal states met while rendering a stream or converting it
 * to a tree. Every condition has one function that returns its message and one that throws it, and
 * both read the same text, so the wording cannot drift apart. Texts joined from pieces live in
 * function-local statics, the others are views of string literals.
 */
#include "lineform/render/util/panic.hpp"

#include <string>

#include "base/exception.hpp"

namespace lineform::render::util::panic {
namespace {

// The fail message is assembled from its two halves so the wording of each stays in one place.
const std::string& uncaughtFailText() {
  // Built on the first call and kept in a static, so the view handed out by
  // panicUncaughtFailMessage does not dangle once that call returns.
  static const std::string text = std::string(
                                      "\u00bbSFail\u00ab must not appear in a rendered \u00bbSimpleDocStream\u00ab. "
                                      "This is a bug in the layout algorithm! ") +
                                  "Please report this as a bug";
  return text;
}

// The verb opens the sentence, so it is passed capitalised: "Peeked" gives "Peeked an empty style
// stack!" followed by the request to report it.
std::string styleStackText(std::string_view verb) {
  std::string s(verb);
  s += " an empty style stack! Please report this as a bug.";
  return s;
}

const std::string& peekedText() {
  static const std::string text = styleStackText("Peeked");
  return text;
}
const std::string& poppedText() {
  static const std::string text = styleStackText("Popped");
  return text;
}

constexpr std::string_view kUnpairedPop =
    "An unpaired style terminator was encountered. This is a bug in the layout algorithm! "
    "Please report this as a bug";
constexpr std::string_view kConversionFailed =
    "Conversion from SimpleDocStream to SimpleDocTree failed! Please report this as a bug";
constexpr std::string_view kNotConsumed =
    "Conversion from SimpleDocStream to SimpleDocTree left unconsumed input! Please report this "
    "as a bug";

}  // namespace

std::string_view panicUncaughtFailMessage() noexcept { return uncaughtFailText(); }
std::string_view panicUnpairedPopMessage() noexcept { return kUnpairedPop; }
std::string_view panicSimpleDocTreeConversionFailedMessage() noexcept { return kConversionFailed; }
std::string_view panicInputNotFullyConsumedMessage() noexcept { return kNotConsumed; }
std::string_view panicPeekedEmptyMessage() noexcept { return peekedText(); }
std::string_view panicPoppedEmptyMessage() noexcept { return poppedText(); }

void panicUncaughtFail() { throw base::ErrorCall(uncaughtFailText()); }
// A string_view does not convert to std::string implicitly, hence the explicit copy.
void panicUnpairedPop() { throw base::ErrorCall(std::string(kUnpairedPop)); }
void panicSimpleDocTreeConversionFailed() { throw base::ErrorCall(std::string(kConversionFailed)); }
void panicInputNotFullyConsumed() { throw base::ErrorCall(std::string(kNotConsumed)); }
void panicPeekedEmpty() { throw base::ErrorCall(peekedText()); }
void panicPoppedEmpty() { throw base::ErrorCall(poppedText()); }

}  // namespace lineform::render::util::panic
