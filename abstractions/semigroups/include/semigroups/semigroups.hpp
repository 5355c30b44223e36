#pragma once
// Everything of semigroups: the generic semigroup and monoid.
#include "semigroups/generic.hpp"
