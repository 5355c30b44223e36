#pragma once
// zipweave: aligning (union of positions) and zipping (intersection) of containers.
#include "zipweave/align.hpp"
#include "zipweave/class.hpp"
#include "zipweave/containers.hpp"
#include "zipweave/crosswalk.hpp"
#include "zipweave/indexed.hpp"
#include "zipweave/internal.hpp"
#include "zipweave/lists.hpp"
#include "zipweave/maps.hpp"
#include "zipweave/sequence.hpp"
#include "zipweave/stream.hpp"
#include "zipweave/structural.hpp"
#include "zipweave/zip.hpp"
