#pragma once
#include "clockshim/format.hpp"
