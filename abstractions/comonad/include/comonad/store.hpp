#pragma once
// The store comonad: the ComonadStore interface and the StoreT transformer together.
#include "comonad/store/class.hpp"
#include "comonad/trans/store.hpp"
