#pragma once
// Everything of lineform-ansi in one include.
#include "lineform-ansi/data/text/linecast/doc/render/terminal.hpp"
#include "lineform-ansi/data/text/linecast/doc/render/terminal/internal.hpp"
#include "lineform-ansi/render/terminal.hpp"
#include "lineform-ansi/render/terminal/internal.hpp"
