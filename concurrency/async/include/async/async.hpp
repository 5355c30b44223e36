#pragma once
// async: asynchronous actions with waiting, cancellation, linking, scoped actions and concurrent
// combinators.
#include "async/concurrently.hpp"
#include "async/internal.hpp"
