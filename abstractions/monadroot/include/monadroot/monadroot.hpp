#pragma once
#include "monadroot/monad/base.hpp"
