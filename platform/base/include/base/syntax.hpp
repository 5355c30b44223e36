#pragma once
// The syntax-tree layer that code generators build on: names, the tree's nodes, the Q computation
// with its Quote and Quasi interfaces, quasi-quoters, typed code and Lift, and builders that run in
// any Quote computation.
#include "base/syntax/builders.hpp"
#include "base/syntax/code.hpp"
#include "base/syntax/name.hpp"
#include "base/syntax/q.hpp"
#include "base/syntax/quasi.hpp"
#include "base/syntax/ref.hpp"
#include "base/syntax/tree.hpp"
