#pragma once
#include "packlet/binary.hpp"
#include "packlet/cbits.h"
#include "packlet/data.hpp"
#include "packlet/internal.hpp"
#include "packlet/partial.hpp"
#include "packlet/short.hpp"
#include "packlet/unsafe.hpp"
