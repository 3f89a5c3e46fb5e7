#pragma once

#include <functional>
#include <string>

#include "bridle/harness/adoption/gtest_cases.hpp"
#include "bridle/harness/execution/run_state.hpp"

namespace bridle::adoption {

/// A part result as GoogleTest's console prints it ("file:line: Failure",
/// the message, a line end); nothing for a success.
std::string part_result_text(const testing::TestPartResult& result);

/// Tears the suite down as GoogleTest's runner does; gives the failures
/// that recorded, as printed (nothing: it did not fail).
std::string tear_down_suite_failures(testing::TestSuite& suite);

/// What a failed case's verdict says of its failures.
std::string failure_summary(int failures);

/// The table whose rows `run_adopted_case` runs; set once, before any case
/// runs, and kept for the program's life.
void use_adopted_table(const AdoptedTable& table);

/// Whether the case's test takes a value parameter (TEST_P): GetParam()
/// reads one static of the parameter's type, which making each fixture
/// sets, so such a test cannot run beside others of a shared process.
bool takes_a_value_parameter(const CaseDescriptor& descriptor);

/// Runs the adopted test of a row as GoogleTest would, in this process: the
/// test environments are set up before the first, a suite's SetUpTestSuite
/// before its first test here (after the TearDownTestSuite of the suite
/// before it). Every failure prints where it happened, in GoogleTest's
/// words, and fails the case; GTEST_SKIP() makes it an ignored case with
/// its message.
void run_adopted_case(unsigned long row);

/// Keeps how a case the report gives ended, for GoogleTest's books.
void tell_googletest(const CompletedCase& completed);

/// Once the run is over (and its workers, which share this process's
/// pages until they end, are gone), writes what was kept into GoogleTest's
/// books, for the cases GoogleTest's runner did not run in this process
/// (in a worker, or on a thread beside others): `UnitTest`'s counts and
/// verdicts after RUN_ALL_TESTS() then say what the run found.
void settle_googletest_books();

/// How a set-up outside every test went: as GoogleTest's runner decides,
/// a failure fails the run, and a fatal failure or a skip in an
/// environment's set-up (any failure in a suite's) skips the tests that
/// needed it.
enum class SetUpOutcome { passed, failed, stops_tests };

/// What a set-up that failed printed, one failure after another.
struct SetUpResult {
  SetUpOutcome outcome = SetUpOutcome::passed;
  std::string failures;
};

/// Sets the program's test environments up once in this process, with
/// `set_up`; gives how that went, then and at every later call. A failure
/// there (not a skip) fails the run, said as the process's cases end.
SetUpOutcome environments_set_up_once(const std::function<SetUpResult()>& set_up);

/// Says, as the process's cases end, that `what` failed outside every case,
/// after what it printed, and fails the run: for a failure inside a case's
/// capture, which holds what it printed. Called from any thread.
void fail_outside_cases_later(std::string what, std::string printed);

/// Tears down the suites and the environments, in a process whose cases
/// are done; a second call finds nothing left to tear down. Says whether
/// nothing failed outside the cases here: no suite's tear-down, neither
/// between suites nor now, and no environment's.
bool finish_adopted_cases();

/// What a worker process does as it ends: finishes its cases' suites and
/// environments, and makes gMock's check for leaked mocks, which its exit
/// would have made; says whether nothing failed there.
bool finish_adopted_worker();

/// Prints each part result as GoogleTest's console printer does, into the
/// case's output, instead of that printer: the start and end lines of each
/// test are Bridle's report's to give.
void print_part_results_in_case_output();

}  // namespace bridle::adoption
