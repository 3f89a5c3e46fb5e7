#include "runner/whole_test.hpp"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
