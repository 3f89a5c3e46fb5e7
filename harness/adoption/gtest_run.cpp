#include "bridle/harness/adoption/gtest_run.hpp"

#include <atomic>
#include <iostream>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridle/harness/adoption/gtest_access.hpp"
#include "bridle/harness/adoption/gtest_mock_leaks.hpp"
#include "bridle/harness/adoption/gtest_report.hpp"
#include "bridle/harness/adoption/gtest_shared_run.hpp"
#include "bridle/harness/adoption/gtest_steps.hpp"
#include "bridle/harness/adoption/gtest_stray.hpp"
#include "bridle/harness/execution/case_verdict.hpp"

namespace bridle::adoption {
namespace {

/// How a reported case ended, kept for GoogleTest's books.
struct Told {
  enum class Ended { passed, failed, skipped };
  std::size_t row = 0;
  Ended ended = Ended::passed;
  std::string message;
};

/// What the adoption keeps between the cases a process runs.
struct ProcessState {
  const AdoptedTable* table = nullptr;
  /// A case of a serial suite holds it alone, cases run beside others hold
  /// it together: where a run gives a process several threads
  /// (HARNESS_ISOLATE=0), a serial suite's cases still take turns, with
  /// nothing beside them.
  std::shared_mutex turn;
  std::mutex environments;
  bool environments_set_up = false;
  SetUpOutcome environments_outcome = SetUpOutcome::passed;
  /// The serial suite whose SetUpTestSuite ran last.
  testing::TestSuite* active_suite = nullptr;
  bool active_suite_failed = false;
  /// A suite's or an environment's set-up or tear-down failed here.
  std::atomic<bool> failed_outside_cases = false;
  /// Steps that failed inside a case's capture, which holds what they
  /// printed: what failed, and those failures, to be said at the end.
  std::mutex unsaid_lock;
  std::vector<std::pair<std::string, std::string>> unsaid;
  /// The rows whose test GoogleTest's runner ran in this process, which
  /// recorded its result itself, and how the reported cases ended.
  std::mutex ran_lock;
  std::vector<bool> ran_here;
  std::vector<Told> told;
};

ProcessState& state() {
  static ProcessState instance;
  return instance;
}

class PartResultPrinter : public testing::EmptyTestEventListener {
 public:
  void OnTestPartResult(const testing::TestPartResult& result) override {
    // Flushed at once, so that the text is out even if the test then ends the process.
    std::cout << part_result_text(result) << std::flush;
  }
};

/// Tears the suite set up last down. Between two suites that happens in
/// the next suite's first case, whose captured output takes what it
/// prints: a failure there is said at the end instead, `said_now` false.
void leave_active_suite(ProcessState& process, bool said_now) {
  if (process.active_suite == nullptr) return;
  testing::TestSuite& suite = *std::exchange(process.active_suite, nullptr);
  std::string failures = tear_down_suite_failures(suite);
  if (failures.empty()) return;
  const std::string what = "TearDownTestSuite() of " + std::string(suite.name());
  if (said_now) {
    process.failed_outside_cases = true;
    say_failed_outside_cases(what);
  } else {
    fail_outside_cases_later(what, std::move(failures));
  }
}

/// The failures of a result from its part `first` on, as printed.
std::string failures_from(const testing::TestResult& result, int first) {
  std::string failures;
  for (int part = first; part < result.total_part_count(); ++part) {
    if (result.GetTestPartResult(part).failed()) {
      failures += part_result_text(result.GetTestPartResult(part));
    }
  }
  return failures;
}

void enter_suite(ProcessState& process, testing::TestSuite& suite) {
  if (process.active_suite == &suite) return;
  leave_active_suite(process, false);
  process.active_suite = &suite;
  clear_suite_result(suite);
  set_up_test_suite(suite);
  process.active_suite_failed = suite.ad_hoc_test_result().Failed();
  if (process.active_suite_failed) {
    fail_outside_cases_later("SetUpTestSuite() of " + std::string(suite.name()),
                             failures_from(suite.ad_hoc_test_result(), 0));
  }
}

// Gives the message of the first skip, or an empty text if there is none.
std::string skip_message(const testing::TestResult& result) {
  for (int part = 0; part < result.total_part_count(); ++part) {
    const testing::TestPartResult& found = result.GetTestPartResult(part);
    if (found.skipped()) return found.message();
  }
  return {};
}

int failure_count(const testing::TestResult& result) {
  int failures = 0;
  for (int part = 0; part < result.total_part_count(); ++part) {
    if (result.GetTestPartResult(part).failed()) ++failures;
  }
  return failures;
}

}  // namespace

std::string part_result_text(const testing::TestPartResult& result) {
  if (result.type() == testing::TestPartResult::kSuccess) return {};
  return testing::internal::FormatFileLocation(result.file_name(), result.line_number()) +
         (result.type() == testing::TestPartResult::kSkip ? " Skipped\n" : " Failure\n") +
         result.message() + "\n";
}

std::string failure_summary(int failures) {
  return "GoogleTest recorded " + std::to_string(failures) +
         (failures == 1 ? " failure" : " failures");
}

void use_adopted_table(const AdoptedTable& table) { state().table = &table; }

std::string tear_down_suite_failures(testing::TestSuite& suite) {
  const testing::TestResult& result = suite.ad_hoc_test_result();
  const int first = result.total_part_count();
  tear_down_test_suite(suite);
  return failures_from(result, first);
}

SetUpOutcome environments_set_up_once(const std::function<SetUpResult()>& set_up) {
  ProcessState& process = state();
  std::scoped_lock lock(process.environments);
  if (!process.environments_set_up) {
    process.environments_set_up = true;
    SetUpResult result = set_up();
    process.environments_outcome = result.outcome;
    // A skip there stops the tests without failing the run.
    if (!result.failures.empty()) {
      fail_outside_cases_later("a test environment's SetUp()", std::move(result.failures));
    }
  }
  return process.environments_outcome;
}

void fail_outside_cases_later(std::string what, std::string printed) {
  ProcessState& process = state();
  process.failed_outside_cases = true;
  std::scoped_lock lock(process.unsaid_lock);
  process.unsaid.emplace_back(std::move(what), std::move(printed));
}

bool takes_a_value_parameter(const CaseDescriptor& descriptor) {
  return state().table->tests().at(descriptor.row).test->value_param() != nullptr;
}

void run_adopted_case(unsigned long row) {
  ProcessState& process = state();
  const AdoptedTest& adopted = process.table->tests().at(row);
  if (suite_shares_process(adopted.suite->name())) {
    // GetParam() reads one static of the parameter's type, which making
    // each fixture sets: a test with a parameter runs with nothing beside
    // it, or it would read the parameter of a test made after it. A worker
    // starts it alone; threads of one process (HARNESS_ISOLATE=0) take
    // turns here.
    if (adopted.test->value_param() != nullptr) {
      std::unique_lock alone(process.turn);
      run_adopted_case_beside_others(adopted);
    } else {
      std::shared_lock beside_others(process.turn);
      run_adopted_case_beside_others(adopted);
    }
    return;
  }
  // GoogleTest's runner keeps one current test for the whole process.
  std::unique_lock one_at_a_time(process.turn);
  const SetUpOutcome environments = environments_set_up_once([] {
    clear_program_result();
    set_up_environments();
    const testing::TestResult& result = testing::UnitTest::GetInstance()->ad_hoc_test_result();
    if (!result.Failed() && !result.Skipped()) return SetUpResult{};
    return SetUpResult{result.HasFatalFailure() || result.Skipped() ? SetUpOutcome::stops_tests
                                                                    : SetUpOutcome::failed,
                       failures_from(result, 0)};
  });
  if (environments == SetUpOutcome::stops_tests) {
    throw CaseSkipped{"a test environment's SetUp() stopped the tests in this process"};
  }
  enter_suite(process, *adopted.suite);
  if (process.active_suite_failed) {
    throw CaseSkipped{"SetUpTestSuite() of " + std::string(adopted.suite->name()) +
                      " failed in this process"};
  }
  clear_test_result(*adopted.test);
  {
    std::scoped_lock lock(process.ran_lock);
    process.ran_here.resize(process.table->tests().size());
    process.ran_here[row] = true;
  }
  // A death test starts the program anew rather than forking a process
  // that runs other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  call_as_catch_exceptions_says(
      [&] { run_test_as_googletest_does(*adopted.suite, *adopted.test); });
  const testing::TestResult& result = *adopted.test->result();
  attach_googletest_record(*adopted.suite, result);
  if (result.Failed()) throw ReportedFailure{failure_summary(failure_count(result))};
  if (result.Skipped()) throw CaseSkipped{skip_message(result)};
}

void tell_googletest(const CompletedCase& completed) {
  // A disabled test did not run, for GoogleTest too.
  if (completed.descriptor->ignore) return;
  Told told{completed.descriptor->row, Told::Ended::passed, {}};
  if (completed.result.is_failure()) {
    told.ended = Told::Ended::failed;
    told.message = completed.result.message.empty() ? "the case failed" : completed.result.message;
  } else if (completed.result.kind == ResultKind::ignored) {
    told.ended = Told::Ended::skipped;
    told.message = completed.result.message;
  }
  std::scoped_lock lock(state().ran_lock);
  state().told.push_back(std::move(told));
}

void settle_googletest_books() {
  ProcessState& process = state();
  std::scoped_lock lock(process.ran_lock);
  for (const Told& told : process.told) {
    if (process.table == nullptr || told.row >= process.table->tests().size()) continue;
    // GoogleTest's runner recorded these itself.
    if (told.row < process.ran_here.size() && process.ran_here[told.row]) continue;
    const AdoptedTest& adopted = process.table->tests()[told.row];
    if (told.ended == Told::Ended::passed) {
      record_result_elsewhere(*adopted.suite, *adopted.test, nullptr);
      continue;
    }
    const auto type = told.ended == Told::Ended::failed ? testing::TestPartResult::kNonFatalFailure
                                                        : testing::TestPartResult::kSkip;
    const testing::TestPartResult part(type, adopted.test->file(), adopted.test->line(),
                                       told.message.c_str());
    record_result_elsewhere(*adopted.suite, *adopted.test, &part);
  }
  process.told.clear();
}

bool finish_adopted_cases() {
  ProcessState& process = state();
  {
    std::scoped_lock lock(process.unsaid_lock);
    for (const auto& [what, printed] : std::exchange(process.unsaid, {})) {
      say_failed_outside_cases(what, printed);
    }
  }
  if (tear_down_shared_suites()) process.failed_outside_cases = true;
  leave_active_suite(process, true);
  std::scoped_lock lock(process.environments);
  if (std::exchange(process.environments_set_up, false) && tear_down_environments()) {
    say_failed_outside_cases("a test environment's TearDown()");
    process.failed_outside_cases = true;
  }
  return !process.failed_outside_cases && !stray_failures_came();
}

bool finish_adopted_worker() {
  const bool finished = finish_adopted_cases();
  return !mocks_leaked_here() && finished;
}

void print_part_results_in_case_output() {
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  // Release hands ownership back, hence the delete; a listener already gone comes back as null,
  // which delete accepts. Append below passes ownership of the new printer to GoogleTest.
  delete listeners.Release(listeners.default_result_printer());
  delete listeners.Release(listeners.default_xml_generator());
  listeners.Append(new PartResultPrinter);
}

}  // namespace bridle::adoption
