#pragma once
// The identity comonad and the identity transformer (instances live with the interfaces).
#include "comonad/trans/identity.hpp"
