#pragma once
// Representable functors (adjunctions/functor/rep_class.hpp), with the instances of the common
// containers and of the generic shapes.
#include "adjunctions/functor/rep_class.hpp"
#include "adjunctions/functor/rep_generic.hpp"
#include "adjunctions/functor/rep_instances.hpp"
