#pragma once
// Process control: records and handles, creation, waiting, capture, communication handles.
#include "process/common.hpp"
#include "process/communication_handle.hpp"
#include "process/interface.hpp"
#include "process/internals.hpp"
#include "process/posix.hpp"
