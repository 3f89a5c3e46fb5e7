#include "bridle/harness/adoption/gtest_stray.hpp"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

#include "bridle/harness/adoption/gtest_access.hpp"
#include "bridle/harness/adoption/gtest_run.hpp"

namespace bridle::adoption {
namespace {

/// The steps outside every test running on this thread.
thread_local int outside_steps = 0;

std::atomic<bool> stray_came{false};

void say_stray(const testing::TestPartResult& result) {
  static std::mutex saying;
  std::scoped_lock lock(saying);
  std::fflush(stdout);
  std::cout.flush();
  std::cerr << part_result_text(result)
            << "error: the failure above came from a thread that runs no case, at a time when "
               "no one test it belongs to could be told: it fails the run\n"
            << std::flush;
}

class StrayFailureReporter final : public testing::TestPartResultReporterInterface {
 public:
  StrayFailureReporter(testing::TestPartResultReporterInterface* own,
                       bool (*claim)(const testing::TestPartResult&))
      : own_(own), claim_(claim) {}

  /// Set before the cases run.
  void claim_by(bool (*claim)(const testing::TestPartResult&)) { claim_ = claim; }

  void ReportTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed() || outside_steps > 0 || googletest_runs_a_test_or_suite()) {
      own_->ReportTestPartResult(result);
      return;
    }
    if (claim_ != nullptr && claim_(result)) return;
    stray_came = true;
    say_stray(result);
    own_->ReportTestPartResult(result);
  }

 private:
  testing::TestPartResultReporterInterface* own_;
  bool (*claim_)(const testing::TestPartResult&);
};

StrayFailureReporter* installed = nullptr;

std::vector<testing::TestPartResult>& failures_before_run() {
  static std::vector<testing::TestPartResult> kept;
  return kept;
}

}  // namespace

void keep_failures_before_run() {
  const testing::TestResult& result = testing::UnitTest::GetInstance()->ad_hoc_test_result();
  for (int part = 0; part < result.total_part_count(); ++part) {
    if (result.GetTestPartResult(part).failed()) {
      failures_before_run().push_back(result.GetTestPartResult(part));
    }
  }
}

bool say_failures_before_run() {
  const std::vector<testing::TestPartResult>& kept = failures_before_run();
  if (kept.empty()) return false;
  const testing::TestResult& result = testing::UnitTest::GetInstance()->ad_hoc_test_result();
  if (!result.Failed()) {
    for (const testing::TestPartResult& part : kept) add_to_program_result(part);
  }
  std::fflush(stdout);
  std::cout.flush();
  std::cerr << "error: " << kept.size() << (kept.size() == 1 ? " failure" : " failures")
            << " before RUN_ALL_TESTS(), outside every test, fails the run\n"
            << std::flush;
  return true;
}

void catch_stray_failures(bool (*claim)(const testing::TestPartResult&)) {
  if (installed != nullptr) {
    if (claim != nullptr) installed->claim_by(claim);
    return;
  }
  // Kept as long as the process: threads may report until it ends.
  installed = new StrayFailureReporter(global_part_result_reporter(), claim);
  set_global_part_result_reporter(installed);
}

const testing::TestPartResultReporterInterface* stray_failure_reporter() { return installed; }

void reinstate_stray_failure_reporter() {
  if (installed != nullptr) set_global_part_result_reporter(installed);
}

OutsideStep::OutsideStep() { ++outside_steps; }
OutsideStep::~OutsideStep() { --outside_steps; }

bool stray_failures_came() { return stray_came; }

void fail_books_where_run_failed(bool run_failed, const std::string& message) {
  if (!run_failed || testing::UnitTest::GetInstance()->Failed()) return;
  add_to_program_result(
      testing::TestPartResult(testing::TestPartResult::kNonFatalFailure, "", -1, message.c_str()));
}

}  // namespace bridle::adoption
