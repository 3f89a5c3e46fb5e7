#include "runner/batch_process.hpp"

#include <gtest/gtest.h>

namespace {

using bridle::platform::ProcessEnd;
using bridle::runner::ended_badly;

ProcessEnd exited(int status) { return {.exit_status = status}; }
ProcessEnd killed(int signal) { return {.exit_status = std::nullopt, .signal = signal}; }

TEST(BatchProcess, TellsAProcessThatEndedBadlyAfterItsCases) {
  struct Row {
    ProcessEnd end;
    bool any_case_failed;
    bool last_case_failed;
    bool bad;
  };
  const Row rows[] = {
      {exited(0), false, false, false},
      // A framework's status counts its failures.
      {exited(1), true, false, false},
      {exited(3), true, true, false},
      // No failure explains it: a clean-up failed, or a sanitizer found a leak.
      {exited(1), false, false, true},
      {exited(23), false, false, true},
      // A framework that reports a crash as its case's failure, then dies of it.
      {killed(11), true, true, false},
      {killed(11), false, false, true},
      {killed(6), true, false, true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ended_badly(row.end, row.any_case_failed, row.last_case_failed), row.bad)
        << row.end.exit_status.value_or(-1) << " " << row.end.signal << " " << row.any_case_failed
        << row.last_case_failed;
  }
}

}  // namespace
