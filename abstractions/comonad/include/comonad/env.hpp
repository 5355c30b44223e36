#pragma once
// The environment comonad: the ComonadEnv interface and the EnvT transformer together.
#include "comonad/env/class.hpp"
#include "comonad/trans/env.hpp"
