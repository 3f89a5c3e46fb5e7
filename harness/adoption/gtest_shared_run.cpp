#include "bridle/harness/adoption/gtest_shared_run.hpp"

#include <gtest/gtest-spi.h>

#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bridle/harness/adoption/gtest_access.hpp"
#include "bridle/harness/adoption/gtest_report.hpp"
#include "bridle/harness/adoption/gtest_run.hpp"
#include "bridle/harness/adoption/gtest_steps.hpp"
#include "bridle/harness/execution/case_verdict.hpp"

namespace bridle::adoption {
namespace {

constexpr const char* kNoDeathTests =
    "death tests cannot run where test suites share a process (HARNESS_SHARED_PROCESS, "
    "HARNESS_SHARED_SUITES, BRIDLE_GTEST_SHARED_PROCESS, BRIDLE_GTEST_SHARED_SUITES): their "
    "statement needs the program started afresh, and this process runs other cases on other "
    "threads";

/// Whether this thread runs a case beside others, which a death test must
/// not start from.
thread_local bool running_beside_others = false;

/// Every part result GoogleTest reports on this thread while it lives:
/// printed into the case's output as GoogleTest's console prints it, and
/// counted for the verdict.
class PartRecorder final : public testing::ScopedFakeTestPartResultReporter {
 public:
  PartRecorder() : ScopedFakeTestPartResultReporter(INTERCEPT_ONLY_CURRENT_THREAD, &unused_) {}

  void ReportTestPartResult(const testing::TestPartResult& result) override {
    std::cout << part_result_text(result) << std::flush;
    if (result.fatally_failed()) fatal_ = true;
    if (result.failed()) ++failures_;
    if (result.skipped() && !skip_reason_) skip_reason_ = result.message();
    parts_.push_back(result);
  }

  /// Every part reported, for the documents.
  const std::vector<testing::TestPartResult>& parts() const { return parts_; }

  /// Whether the test must not go on, as GoogleTest decides between steps.
  bool stops() const { return fatal_ || skip_reason_.has_value(); }
  int failures() const { return failures_; }
  const std::optional<std::string>& skip_reason() const { return skip_reason_; }

 private:
  testing::TestPartResultArray unused_;
  bool fatal_ = false;
  int failures_ = 0;
  std::optional<std::string> skip_reason_;
  std::vector<testing::TestPartResult> parts_;
};

struct SharedState {
  /// Every suite shares the process.
  bool shared = false;
  /// The suites that do where not all do; read-only once cases run.
  std::set<std::string, std::less<>> shared_suites;
  bool death_tests_refused = false;
  std::mutex lock;
  /// Suites set up here, in their order, and whether that failed.
  std::vector<std::pair<testing::TestSuite*, bool>> suites;
  /// Making and destroying a fixture saves and restores GoogleTest's flags,
  /// which all threads share: one at a time.
  std::mutex fixtures;
};

SharedState& shared() {
  static SharedState state;
  return state;
}

/// Sets up the environments and the suite once in this process; false
/// when either failed, which fails each of the suite's cases.
bool set_up_once(testing::TestSuite& suite, const PartRecorder& recorder) {
  const bool environments_failed = environments_failed_once([&] {
    const int before = recorder.failures();
    set_up_environments();
    return recorder.failures() > before;
  });
  if (environments_failed) return false;
  SharedState& state = shared();
  std::scoped_lock lock(state.lock);
  for (const auto& [set_up, failed] : state.suites) {
    if (set_up == &suite) return !failed;
  }
  const int before = recorder.failures();
  set_up_test_suite(suite);
  const bool failed = recorder.failures() > before;
  state.suites.emplace_back(&suite, failed);
  return !failed;
}

void run_steps(const AdoptedTest& adopted, const PartRecorder& recorder) {
  testing::Test* fixture = nullptr;
  {
    std::scoped_lock lock(shared().fixtures);
    guarded([&] { fixture = make_fixture(*adopted.test); }, "the test fixture's constructor");
  }
  if (fixture == nullptr) return;
  if (!recorder.stops()) {
    guarded([&] { call_set_up(*fixture); }, "SetUp()");
    if (!recorder.stops()) guarded([&] { call_test_body(*fixture); }, "the test body");
    guarded([&] { call_tear_down(*fixture); }, "TearDown()");
  }
  std::scoped_lock lock(shared().fixtures);
  guarded([&] { delete fixture; }, "the test fixture's destructor");
}

void refuse_death_tests_once() {
  SharedState& state = shared();
  if (std::exchange(state.death_tests_refused, true)) return;
  refuse_death_tests_where(kNoDeathTests, [] { return running_beside_others; });
}

}  // namespace

void share_process() {
  shared().shared = true;
  refuse_death_tests_once();
}

void share_suites(const std::string& pattern) {
  SharedState& state = shared();
  const testing::UnitTest& program = *testing::UnitTest::GetInstance();
  for (int s = 0; s < program.total_test_suite_count(); ++s) {
    const char* name = program.GetTestSuite(s)->name();
    if (name_matches(name, pattern)) state.shared_suites.emplace(name);
  }
  if (!state.shared_suites.empty()) refuse_death_tests_once();
}

bool suite_shares_process(std::string_view suite_name) {
  const SharedState& state = shared();
  return state.shared || state.shared_suites.contains(suite_name);
}

bool some_suites_share_process() {
  const SharedState& state = shared();
  return state.shared || !state.shared_suites.empty();
}

void run_adopted_case_beside_others(const AdoptedTest& adopted) {
  struct Beside {
    Beside() { running_beside_others = true; }
    ~Beside() { running_beside_others = false; }
  } beside;
  PartRecorder recorder;
  if (!set_up_once(*adopted.suite, recorder)) {
    std::cout << "A test environment's SetUp() or SetUpTestSuite() of " << adopted.suite->name()
              << " failed in this process: its tests do not run.\n";
    throw ReportedFailure{"the set-up of its suite failed"};
  }
  const std::int64_t started = googletest_now_ms();
  run_steps(adopted, recorder);
  attach_googletest_record(started, googletest_now_ms() - started, recorder.parts());
  if (recorder.failures() > 0) throw ReportedFailure{failure_summary(recorder.failures())};
  if (recorder.skip_reason()) throw CaseSkipped{*recorder.skip_reason()};
}

bool tear_down_shared_suites() {
  SharedState& state = shared();
  std::scoped_lock lock(state.lock);
  bool failed = false;
  for (auto suite = state.suites.rbegin(); suite != state.suites.rend(); ++suite) {
    if (!tear_down_suite_failures(*suite->first).empty()) {
      say_failed_outside_cases("TearDownTestSuite() of " + std::string(suite->first->name()));
      failed = true;
    }
  }
  state.suites.clear();
  return failed;
}

}  // namespace bridle::adoption
