#pragma once
#include "gridmath/matrix.hpp"
#include "gridmath/matrix/algorithms.hpp"
#include "gridmath/matrix/function.hpp"
#include "gridmath/matrix/mutable.hpp"
#include "gridmath/matrix/types.hpp"
#include "gridmath/vector.hpp"
