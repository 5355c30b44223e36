#pragma once
// The fixed errors that consumers of a laid-out stream raise at the element that breaks it.
// Each raises base::ErrorCall with its exact message and never returns.
#include <string_view>

#include "base/export.hpp"

namespace lineform::render::util::panic {

/// A failure left in a stream that is being rendered.
[[noreturn]] FAMILY_EXPORT void panicUncaughtFail();
/// A pop while no annotation is open.
[[noreturn]] FAMILY_EXPORT void panicUnpairedPop();
/// A stream that cannot be put into tree form at all.
[[noreturn]] FAMILY_EXPORT void panicSimpleDocTreeConversionFailed();
/// Elements left over after the tree form is complete.
[[noreturn]] FAMILY_EXPORT void panicInputNotFullyConsumed();
/// Reading the top of an empty style stack.
[[noreturn]] FAMILY_EXPORT void panicPeekedEmpty();
/// Removing the top of an empty style stack.
[[noreturn]] FAMILY_EXPORT void panicPoppedEmpty();

/// The message texts, for callers that compare or re-raise them.
FAMILY_EXPORT std::string_view panicUncaughtFailMessage() noexcept;
FAMILY_EXPORT std::string_view panicUnpairedPopMessage() noexcept;
FAMILY_EXPORT std::string_view panicSimpleDocTreeConversionFailedMessage() noexcept;
FAMILY_EXPORT std::string_view panicInputNotFullyConsumedMessage() noexcept;
FAMILY_EXPORT std::string_view panicPeekedEmptyMessage() noexcept;
FAMILY_EXPORT std::string_view panicPoppedEmptyMessage() noexcept;

}  // namespace lineform::render::util::panic

namespace lineform {
using render::util::panic::panicInputNotFullyConsumed;
using render::util::panic::panicPeekedEmpty;
using render::util::panic::panicPoppedEmpty;
using render::util::panic::panicSimpleDocTreeConversionFailed;
using render::util::panic::panicUncaughtFail;
using render::util::panic::panicUnpairedPop;
}  // namespace lineform
