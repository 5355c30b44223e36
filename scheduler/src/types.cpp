/*
 * Builds the text of two scheduler exceptions.
 */
#include "scheduler/types.hpp"

namespace scheduler {

std::string MutexException::displayException() const {
  return "MutexException: WorkerStates cannot be used at the same time by different schedulers";
}

// The base is initialized before e_, so the text is taken from e before the move empties it.
WorkerException::WorkerException(rt::SomeException e) : base::Exception(rt::displayException(e)), e_(std::move(e)) {}

}  // namespace scheduler
