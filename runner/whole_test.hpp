#pragma once

#include "bridle/platform/process.hpp"
#include "bridle/platform/worker_process.hpp"
#include "runner/batch_process.hpp"
#include "runner/batch_reading.hpp"
#include "runner/whole_test_facts.hpp"

namespace bridle::runner {

/// The verdict of a test that ran whole, as CTest reads its process's end:
/// an exit status of 0 passes (with WILL_FAIL, any other status passes);
/// the test's SKIP_RETURN_CODE skips it; a signal or its deadline fails it
/// whatever WILL_FAIL says. A failure says what happened, then what the
/// program printed on its two streams. The result's position is 0.
CaseResult whole_test_result(const WholeTest& test, const platform::ProcessOutput& output);

/// The verdict of a test run whole under the run's supervision, read as
/// `whole_test_result` reads it, from how its process ended: a signal, or
/// the deadline of `limits` it ran past, is told as a batch process's
/// ending is. What it printed is the case's output, not the failure's text.
CaseResult supervised_whole_test_result(const WholeTest& test, const platform::ProcessEnd& end,
                                        bool past_deadline, const BatchLimits& limits);

/// Runs the test's command as the one case of a batch: in its working
/// directory (else one of its own), with its variables on top of those that
/// keep it from following the run's own (its report file, its shards) and
/// a TEST_TMPDIR of its own,
/// its two streams its output, killed past the deadline of `limits`, and
/// ended with the others when the run closes `live`.
void run_whole_test_process(const WholeTest& test, const BatchLimits& limits, BatchSink& sink,
                            LiveChildren& live);

}  // namespace bridle::runner
