#pragma once
// The name callers reach UUIDs under; everything lives with the value in namespace idmint.
#include "idmint/internal.hpp"
