#pragma once
#include "mq-compat/compat.hpp"
