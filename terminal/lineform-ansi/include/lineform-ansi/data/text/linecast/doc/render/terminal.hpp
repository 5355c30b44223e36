#pragma once
// Alias name of this library's module: nothing of its own, the real header plus namespace aliases.
#include "lineform-ansi/render/terminal.hpp"

// lineform_ansi::data::text::linecast::doc::render::terminal (and its ::internal) name the
// library's one namespace.
namespace lineform_ansi::data::text::linecast {
namespace doc = ::lineform_ansi;
}  // namespace lineform_ansi::data::text::linecast
