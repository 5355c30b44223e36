// The text a top-level handler prints for a scheduler exception is the same whether it holds the
// exception itself or the runtime's general exception around it.
#include <gtest/gtest.h>

#include <string>

#include "base/show.hpp"
#include "rt/exception.hpp"
#include "scheduler/types.hpp"

namespace {

// Each case wraps an exception in the general type and compares its text with what the exception
// gives directly.
TEST(SchedulerExceptions, DisplayedThroughSomeExceptionAsDirectly) {
  struct Case {
    const char* name;
    rt::SomeException general;
    std::string direct;
  };
  // This one already holds a general exception, so wrapping it again below tests two layers, where
  // the inner text must come through unchanged.
  const scheduler::WorkerException worker(rt::toException(scheduler::CancelBatchException()));
  // MutexException is compared with its own displayException, the others with their shown form.
  const Case cases[] = {
      {"MutexException", rt::toException(scheduler::MutexException()), scheduler::MutexException().displayException()},
      {"WorkerTerminateException", rt::toException(scheduler::WorkerTerminateException()),
       base::show(scheduler::WorkerTerminateException())},
      {"CancelBatchException", rt::toException(scheduler::CancelBatchException()),
       base::show(scheduler::CancelBatchException())},
      {"TerminateEarlyException", rt::toException(scheduler::TerminateEarlyException()),
       base::show(scheduler::TerminateEarlyException())},
      {"WorkerException", rt::toException(worker), base::show(worker)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rt::displayException(c.general), c.direct);
  }
  // The loop compares two computed texts and would pass if both changed together, so this pins the
  // exact wording of one.
  EXPECT_EQ(rt::displayException(rt::toException(scheduler::MutexException())),
            "MutexException: WorkerStates cannot be used at the same time by different schedulers");
}

}  // namespace
