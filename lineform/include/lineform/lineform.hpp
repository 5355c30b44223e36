#pragma once
// Everything of lineform in one include. The tutorial renderers are examples to read, not part of
// the library's face: they answer only to their own paths (lineform/render/tutorials/).
#include "lineform/internal.hpp"
#include "lineform/internal/debug.hpp"
#include "lineform/render/string.hpp"
#include "lineform/render/text.hpp"
#include "lineform/render/util/panic.hpp"
#include "lineform/render/util/simple_doc_tree.hpp"
#include "lineform/render/util/stack_machine.hpp"
#include "lineform/symbols/ascii.hpp"
#include "lineform/symbols/unicode.hpp"
#include "lineform/util.hpp"
