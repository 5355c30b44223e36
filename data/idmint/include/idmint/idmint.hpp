#pragma once
#include "idmint/binary.hpp"
#include "idmint/builder.hpp"
#include "idmint/data.hpp"
#include "idmint/internal.hpp"
#include "idmint/random.hpp"
#include "idmint/types.hpp"
