#pragma once
// gridset: rows of cells laid out as plain-text columns.
#include "gridset/align_info.hpp"
#include "gridset/cell.hpp"
#include "gridset/cell_mod.hpp"
#include "gridset/column_modifier.hpp"
#include "gridset/grid.hpp"
#include "gridset/line_style.hpp"
#include "gridset/primitives/basic.hpp"
#include "gridset/spec.hpp"
#include "gridset/string_builder.hpp"
#include "gridset/style.hpp"
