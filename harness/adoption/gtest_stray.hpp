#pragma once

#include <gtest/gtest.h>

#include <string>

// Failures that no test of GoogleTest's runner takes: reported before
// RUN_ALL_TESTS() (in main, in a static constructor), or while the cases
// run, on a thread that runs none of them (a thread a test started, while
// cases run beside each other or after the test ended). GoogleTest puts
// them in the program's own result, which fails its run; so do these.

namespace bridle::adoption {

/// Keeps the failures the program's own result holds as the run starts:
/// reported before RUN_ALL_TESTS().
void keep_failures_before_run();

/// Once the run is over in the process the program started: says on
/// standard error how many failures came before RUN_ALL_TESTS(), where
/// there were any, and puts them back in the program's own result (the
/// cases' set-up may have cleared it). True when there were any.
bool say_failures_before_run();

/// Catches every failure reported while the cases run on a thread whose
/// failures no case takes, from now on in this process. One that a case
/// running beside others may claim (`claim`, when given, says whether it
/// did) is that case's; any other is said on standard error as it comes,
/// kept in the program's own result, and fails the run.
void catch_stray_failures(bool (*claim)(const testing::TestPartResult&));

/// The reporter that catches them, which a check of failures on every
/// thread (EXPECT_*_FAILURE_ON_ALL_THREADS) replaces while it runs.
const testing::TestPartResultReporterInterface* stray_failure_reporter();

/// Makes the reporter that catches them the one every thread reports to
/// again: for a process whose threads, side by side, checked failures on
/// every thread at once, each check putting back as it ended the reporter
/// it found (another's, which may be gone). Only where no check can run.
void reinstate_stray_failure_reporter();

/// While one lives on a thread, its failures are those of a step the
/// adoption runs outside every test (an environment's or a suite's set-up
/// or tear-down), which GoogleTest gives to the suite or the program.
class OutsideStep {
 public:
  OutsideStep();
  ~OutsideStep();
  OutsideStep(const OutsideStep&) = delete;
  OutsideStep& operator=(const OutsideStep&) = delete;
};

/// Whether a stray failure came in this process.
bool stray_failures_came();

/// Makes the program's own result fail, with `message`, where the run
/// failed while GoogleTest's books say it passed (what failed was in
/// another process, and said there): UnitTest::Failed() then agrees with
/// the run's status.
void fail_books_where_run_failed(bool run_failed, const std::string& message);

}  // namespace bridle::adoption
