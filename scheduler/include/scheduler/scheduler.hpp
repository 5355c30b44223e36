#pragma once
// The work scheduler.
#include "scheduler/computation.hpp"
#include "scheduler/global.hpp"
#include "scheduler/internal.hpp"
#include "scheduler/queue.hpp"
#include "scheduler/results.hpp"
#include "scheduler/run.hpp"
#include "scheduler/types.hpp"
