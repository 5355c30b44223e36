#pragma once
// Everything of termcraft in one include.
#include "termcraft/base.hpp"
#include "termcraft/color.hpp"
#include "termcraft/cursor.hpp"
#include "termcraft/edit.hpp"
#include "termcraft/effects.hpp"
#include "termcraft/keys.hpp"
