#pragma once
// parallel: evaluation strategies over deferred values, in the calling thread or through sparks.
#include "parallel/control.hpp"
#include "parallel/seq.hpp"
#include "parallel/strategies.hpp"
