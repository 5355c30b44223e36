#pragma once
#include "bigdigits/conversion.hpp"
