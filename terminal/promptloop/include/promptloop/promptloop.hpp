#pragma once
// promptloop: a read-eval-print console with completion, named commands and multi-line input.
#include "promptloop/complete.hpp"
#include "promptloop/console.hpp"
#include "promptloop/ledline.hpp"
#include "promptloop/monad.hpp"
#include "promptloop/repl.hpp"
