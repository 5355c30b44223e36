#pragma once
#include "mutcell/class.hpp"
