#pragma once
// Everything of locutor.
#include "locutor/uri.hpp"
#include "locutor/uri/grammar.hpp"
#include "locutor/uri/lens.hpp"
#include "locutor/uri/static.hpp"
