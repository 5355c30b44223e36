#pragma once
// Alias name of this library's module: nothing of its own, the real header plus namespace aliases.
#include "lineform-ansi/render/terminal/internal.hpp"

// lineform_ansi::render::terminal and lineform_ansi::render::terminal::internal both name the
// library's one namespace.
namespace lineform_ansi {
namespace internal = ::lineform_ansi;
}  // namespace lineform_ansi
namespace lineform_ansi::render {
namespace terminal = ::lineform_ansi;
}  // namespace lineform_ansi::render
