#pragma once
// Umbrella header of posiwalk: the indexed interfaces and their instances.
#include "posiwalk/containers.hpp"
#include "posiwalk/instances.hpp"
#include "posiwalk/with_index.hpp"
