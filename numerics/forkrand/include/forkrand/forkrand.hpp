#pragma once
#include "forkrand/splitmix.hpp"
#include "forkrand/splitmix/init.hpp"
#include "forkrand/splitmix32.hpp"
