#pragma once
// The fixed errors that consumers of a laid-out stream raise at the element that breaks it.
// Each raises base::ErrorCall with its exact message and never returns.
#include <string_view>

namespace lineform::render::util::panic {

/// A failure left in a stream that is being rendered.
[[noreturn]] void panicUncaughtFail();
/// A pop while no annotation is open.
[[noreturn]] void panicUnpairedPop();
/// A stream that cannot be put into tree form at all.
[[noreturn]] void panicSimpleDocTreeConversionFailed();
/// Elements left over after the tree form is complete.
[[noreturn]] void panicInputNotFullyConsumed();
/// Reading the top of an empty style stack.
[[noreturn]] void panicPeekedEmpty();
/// Removing the top of an empty style stack.
[[noreturn]] void panicPoppedEmpty();

/// The message texts, for callers that compare or re-raise them.
std::string_view panicUncaughtFailMessage() noexcept;
std::string_view panicUnpairedPopMessage() noexcept;
std::string_view panicSimpleDocTreeConversionFailedMessage() noexcept;
std::string_view panicInputNotFullyConsumedMessage() noexcept;
std::string_view panicPeekedEmptyMessage() noexcept;
std::string_view panicPoppedEmptyMessage() noexcept;

}  // namespace lineform::render::util::panic

namespace lineform {
using render::util::panic::panicInputNotFullyConsumed;
using render::util::panic::panicPeekedEmpty;
using render::util::panic::panicPoppedEmpty;
using render::util::panic::panicSimpleDocTreeConversionFailed;
using render::util::panic::panicUncaughtFail;
using render::util::panic::panicUnpairedPop;
}  // namespace lineform
