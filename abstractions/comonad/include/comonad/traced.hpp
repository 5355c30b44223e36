#pragma once
// The traced comonad: the ComonadTraced interface and the TracedT transformer together.
#include "comonad/traced/class.hpp"
#include "comonad/trans/traced.hpp"
