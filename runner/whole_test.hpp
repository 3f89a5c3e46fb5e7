#pragma once

#include "bridle/platform/process.hpp"
#include "runner/batch_reading.hpp"
#include "runner/ctest_plan.hpp"

namespace bridle::runner {

/// The verdict of a test that ran whole, as CTest reads its process's end:
/// an exit status of 0 passes (with WILL_FAIL, any other status passes);
/// the test's SKIP_RETURN_CODE skips it; a signal or its deadline fails it
/// whatever WILL_FAIL says. A failure says what happened, then what the
/// program printed on its two streams. The result's position is 0.
CaseResult whole_test_result(const WholeTest& test, const platform::ProcessOutput& output);

/// Runs the test's command in its working directory, with its variables,
/// killed at its deadline, and gives its verdict.
CaseResult run_whole_test(const WholeTest& test);

}  // namespace bridle::runner
