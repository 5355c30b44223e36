#pragma once
// Alias name of this library's module: nothing of its own, the real header plus namespace aliases.
#include "lineform-ansi/data/text/linecast/doc/render/terminal.hpp"
