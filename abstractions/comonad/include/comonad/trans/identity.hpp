#pragma once
// The identity transformer IdentityT with every comonad-family instance it has.
#include "comonad/class.hpp"
#include "comonad/env/class.hpp"
#include "comonad/hoist/class.hpp"
#include "comonad/store/class.hpp"
#include "comonad/support.hpp"
#include "comonad/traced/class.hpp"
#include "comonad/trans/class.hpp"
