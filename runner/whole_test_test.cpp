#include "runner/whole_test.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bridle/platform/fatal_events.hpp"

namespace {

using bridle::CaseVerdict;
using bridle::platform::ProcessOutput;
using bridle::runner::whole_test_result;
using bridle::runner::WholeTest;

ProcessOutput ended(int exit_code, std::string out = "", std::string err = "",
                    bool timed_out = false) {
  ProcessOutput output;
  output.exit_code = exit_code;
  output.standard_output = std::move(out);
  output.standard_error = std::move(err);
  output.timed_out = timed_out;
  return output;
}

std::string shown(const bridle::runner::CaseResult& result) {
  const char* verdict = result.verdict == CaseVerdict::passed    ? "passed"
                        : result.verdict == CaseVerdict::skipped ? "skipped"
                                                                 : "failed";
  return result.text.empty() ? verdict : std::string(verdict) + ": " + result.text;
}

// CTest's reading of a process's end, with and without WILL_FAIL and
// SKIP_RETURN_CODE.
TEST(WholeTestResult, ReadsTheEndAsCtestDoes) {
  WholeTest plain{.ctest_name = "t", .command = {"/b/t"}};
  WholeTest inverted = plain;
  inverted.will_fail = true;
  WholeTest skipping = plain;
  skipping.skip_return_code = 77;
  WholeTest timed = inverted;
  timed.deadline = std::chrono::milliseconds(2500);
  struct Row {
    const WholeTest& test;
    ProcessOutput output;
    std::string result;
  };
  const Row rows[] = {
      {plain, ended(0, "fine\n"), "passed"},
      {plain, ended(3, "out\n", "err"), "failed: it exited with status 3\nout\nerr"},
      {plain, ended(-1), "failed: it was ended by a signal"},
      {inverted, ended(1), "passed"},
      {inverted, ended(0, "no\n"),
       "failed: it exited with status 0, and WILL_FAIL expects a failure\nno"},
      {inverted, ended(-1), "failed: it was ended by a signal"},
      {skipping, ended(77), "skipped: it exited with its SKIP_RETURN_CODE 77"},
      {skipping, ended(78), "failed: it exited with status 78"},
      {timed, ended(-1, "", "slow\n", true), "failed: it ran past its TIMEOUT of 2500 ms\nslow"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(shown(whole_test_result(row.test, row.output)), row.result) << (&row - rows);
}

// Under the run's supervision a signal and a deadline are told as a batch
// process's ending is, the deadline by what set it; an exit is read as
// CTest reads it, and what the test printed is its output, not the text.
TEST(WholeTestResult, ReadsASupervisedEndAsCtestDoes) {
  using bridle::platform::ProcessEnd;
  using bridle::runner::BatchLimits;
  WholeTest plain{.ctest_name = "t", .command = {"/b/t"}};
  WholeTest inverted = plain;
  inverted.will_fail = true;
  WholeTest skipping = plain;
  skipping.skip_return_code = 77;
  const BatchLimits own{.case_timeout = std::chrono::milliseconds(1500), .timeout_name = "TIMEOUT"};
  const BatchLimits none{};
  const ProcessEnd killed{.exit_status = std::nullopt, .signal = 9};
  struct Row {
    const WholeTest& test;
    ProcessEnd end;
    bool past_deadline;
    const BatchLimits& limits;
    std::string result;
  };
  const Row rows[] = {
      {plain, {.exit_status = 0}, false, none, "passed"},
      {plain, {.exit_status = 3}, false, none, "failed: it exited with status 3"},
      {inverted, {.exit_status = 3}, false, none, "passed"},
      {inverted,
       {.exit_status = 0},
       false,
       own,
       "failed: it exited with status 0, and WILL_FAIL expects a failure"},
      {skipping,
       {.exit_status = 77},
       false,
       none,
       "skipped: it exited with its SKIP_RETURN_CODE 77"},
      {inverted,
       {.exit_status = std::nullopt, .signal = 6},
       false,
       none,
       // As the platform tells a signal (POSIX) or an exception (Windows).
       "failed: it " + bridle::platform::fatal_signal_text(6)},
      {inverted, killed, true, own,
       "failed: it ran past its deadline of 1.5s (TIMEOUT) and was killed"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(shown(bridle::runner::supervised_whole_test_result(row.test, row.end,
                                                                 row.past_deadline, row.limits)),
              row.result)
        << (&row - rows);
  }
}

}  // namespace
