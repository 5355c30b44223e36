#pragma once
#include "adjunctions/comonad/representable/store.hpp"
#include "adjunctions/functor/adjunction.hpp"
#include "adjunctions/functor/rep.hpp"
#include "adjunctions/monad/representable/reader.hpp"
#include "adjunctions/monad/representable/state.hpp"
#include "adjunctions/monad/trans/conts.hpp"
