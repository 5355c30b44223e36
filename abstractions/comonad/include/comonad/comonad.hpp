#pragma once
// Everything of the comonad library in one include. The core interface (`Comonad`,
// `ComonadApply` and their operations) is comonad/class.hpp; include only what you use.
#include "comonad/class.hpp"
#include "comonad/cokleisli.hpp"
#include "comonad/data.hpp"
#include "comonad/distributive.hpp"
#include "comonad/env.hpp"
#include "comonad/functor/composition.hpp"
#include "comonad/hoist/class.hpp"
#include "comonad/identity.hpp"
#include "comonad/store.hpp"
#include "comonad/support.hpp"
#include "comonad/traced.hpp"
#include "comonad/trans/class.hpp"
#include "comonad/trans/env.hpp"
#include "comonad/trans/store.hpp"
#include "comonad/trans/traced.hpp"
