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
#include "bridle/harness/adoption/gtest_stray.hpp"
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

constexpr const char* kNoCheckOnEveryThread =
    "EXPECT_*_FAILURE_ON_ALL_THREADS cannot tell this case's failures from other cases' while "
    "they run beside it on threads of this process (HARNESS_SHARED_PROCESS, "
    "HARNESS_SHARED_SUITES, BRIDLE_GTEST_SHARED_PROCESS, BRIDLE_GTEST_SHARED_SUITES): the "
    "failure above is this case's own";

/// Every part result GoogleTest reports on this thread while it lives:
/// printed into the case's output as GoogleTest's console prints it, and
/// counted for the verdict; and those of other threads the case is given.
class PartRecorder final : public testing::ScopedFakeTestPartResultReporter {
 public:
  PartRecorder();
  ~PartRecorder() override;
  PartRecorder(const PartRecorder&) = delete;
  PartRecorder& operator=(const PartRecorder&) = delete;

  void ReportTestPartResult(const testing::TestPartResult& result) override;

  /// Takes a failure from a thread that runs no case, while this case is
  /// the only one running: printed when its steps are done.
  void take_from_another_thread(const testing::TestPartResult& result) {
    std::scoped_lock lock(lock_);
    count(result);
    from_other_threads_ += part_result_text(result);
  }

  /// Prints what other threads gave it.
  void print_from_other_threads() {
    std::scoped_lock lock(lock_);
    std::cout << std::exchange(from_other_threads_, {}) << std::flush;
  }

  /// Every part reported, for the documents.
  std::vector<testing::TestPartResult> parts() const {
    std::scoped_lock lock(lock_);
    return parts_;
  }

  /// Whether the test must not go on, as GoogleTest decides between steps.
  bool stops() const {
    std::scoped_lock lock(lock_);
    return fatal_ || skip_reason_.has_value();
  }
  int failures() const {
    std::scoped_lock lock(lock_);
    return failures_;
  }
  int fatal_failures() const {
    std::scoped_lock lock(lock_);
    return fatal_;
  }
  /// What its failures printed, one after another.
  std::string failure_texts() const {
    std::scoped_lock lock(lock_);
    return failure_texts_;
  }

  /// Where its counts stand, to tell a step's failures from the case's.
  struct Mark {
    int failures = 0;
    int fatal = 0;
    std::size_t printed = 0;
    std::size_t parts = 0;
  };
  Mark mark() const {
    std::scoped_lock lock(lock_);
    return {failures_, fatal_, failure_texts_.size(), parts_.size()};
  }
  /// What failed since `mark`, as printed; and forgets it, as a failure of
  /// a step outside every test: not the case's own.
  std::string take_since(const Mark& mark) {
    std::scoped_lock lock(lock_);
    std::string taken = failure_texts_.substr(mark.printed);
    failures_ = mark.failures;
    fatal_ = mark.fatal;
    failure_texts_.resize(mark.printed);
    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(mark.parts), parts_.end());
    skip_reason_.reset();
    return taken;
  }
  std::optional<std::string> skip_reason() const {
    std::scoped_lock lock(lock_);
    return skip_reason_;
  }

 private:
  void count(const testing::TestPartResult& result) {
    parts_.push_back(result);
    if (result.fatally_failed()) ++fatal_;
    if (result.failed()) {
      ++failures_;
      failure_texts_ += part_result_text(result);
    }
    if (result.skipped() && !skip_reason_) skip_reason_ = result.message();
  }

  testing::TestPartResultArray unused_;
  mutable std::mutex lock_;
  int fatal_ = 0;
  int failures_ = 0;
  std::string failure_texts_;
  std::string from_other_threads_;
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
  /// The cases running beside others now, by their recorders.
  std::mutex running_lock;
  std::set<PartRecorder*> running;
};

SharedState& shared() {
  static SharedState state;
  return state;
}

PartRecorder::PartRecorder()
    : ScopedFakeTestPartResultReporter(INTERCEPT_ONLY_CURRENT_THREAD, &unused_) {
  std::scoped_lock lock(shared().running_lock);
  shared().running.insert(this);
}

PartRecorder::~PartRecorder() {
  std::scoped_lock lock(shared().running_lock);
  shared().running.erase(this);
}

/// Whether this case is the only one running beside others.
bool running_alone(PartRecorder* recorder) {
  std::scoped_lock lock(shared().running_lock);
  return shared().running.size() == 1 && shared().running.contains(recorder);
}

void PartRecorder::ReportTestPartResult(const testing::TestPartResult& result) {
  // A check of failures on every thread replaced the reporter every thread
  // reports to: the failures of the case that checks are its, which only
  // a case running alone can be sure of.
  testing::TestPartResultReporterInterface* every_thread = global_part_result_reporter();
  const bool checked_on_every_thread =
      stray_failure_reporter() != nullptr && every_thread != stray_failure_reporter();
  if (checked_on_every_thread && running_alone(this)) {
    every_thread->ReportTestPartResult(result);
    return;
  }
  std::cout << part_result_text(result);
  if (checked_on_every_thread && result.failed()) std::cout << kNoCheckOnEveryThread << "\n";
  std::cout << std::flush;
  std::scoped_lock lock(lock_);
  count(result);
}

/// Gives a failure from a thread that runs no case to the one case running
/// beside others, where only one runs: the thread is one it started (or
/// one a case before it left, which GoogleTest too would blame on it).
bool claim_for_the_lone_case(const testing::TestPartResult& result) {
  std::scoped_lock lock(shared().running_lock);
  if (shared().running.size() != 1) return false;
  (*shared().running.begin())->take_from_another_thread(result);
  return true;
}

/// Sets up the environments and the suite once in this process; false
/// when either failed so that the suite's cases do not run, as GoogleTest
/// skips them. Their failures are not the case's, which runs them.
bool set_up_once(testing::TestSuite& suite, PartRecorder& recorder) {
  const SetUpOutcome environments = environments_set_up_once([&] {
    const PartRecorder::Mark mark = recorder.mark();
    set_up_environments();
    const bool skipped = recorder.skip_reason().has_value();
    const PartRecorder::Mark after = recorder.mark();
    std::string failures = recorder.take_since(mark);
    if (after.failures == mark.failures && !skipped) return SetUpResult{};
    const bool stops = after.fatal > mark.fatal || skipped;
    return SetUpResult{stops ? SetUpOutcome::stops_tests : SetUpOutcome::failed,
                       std::move(failures)};
  });
  if (environments == SetUpOutcome::stops_tests) return false;
  SharedState& state = shared();
  std::scoped_lock lock(state.lock);
  for (const auto& [set_up, failed] : state.suites) {
    if (set_up == &suite) return !failed;
  }
  const PartRecorder::Mark mark = recorder.mark();
  set_up_test_suite(suite);
  const bool failed = recorder.mark().failures > mark.failures;
  std::string failures = recorder.take_since(mark);
  state.suites.emplace_back(&suite, failed);
  if (failed) {
    fail_outside_cases_later("SetUpTestSuite() of " + std::string(suite.name()),
                             std::move(failures));
  }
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
  catch_stray_failures(claim_for_the_lone_case);
}

void share_suites(const std::string& pattern) {
  SharedState& state = shared();
  const testing::UnitTest& program = *testing::UnitTest::GetInstance();
  for (int s = 0; s < program.total_test_suite_count(); ++s) {
    const char* name = program.GetTestSuite(s)->name();
    if (name_matches(name, pattern)) state.shared_suites.emplace(name);
  }
  if (state.shared_suites.empty()) return;
  refuse_death_tests_once();
  catch_stray_failures(claim_for_the_lone_case);
}

bool suite_shares_process(std::string_view suite_name) {
  const SharedState& state = shared();
  return state.shared || state.shared_suites.contains(suite_name);
}

bool some_suites_share_process() {
  const SharedState& state = shared();
  return state.shared || !state.shared_suites.empty();
}

bool every_suite_shares_process() { return shared().shared; }

void run_adopted_case_beside_others(const AdoptedTest& adopted) {
  struct Beside {
    Beside() { running_beside_others = true; }
    ~Beside() { running_beside_others = false; }
  } beside;
  PartRecorder recorder;
  if (!set_up_once(*adopted.suite, recorder)) {
    throw CaseSkipped{"a test environment's SetUp() or SetUpTestSuite() of " +
                      std::string(adopted.suite->name()) + " stopped the tests in this process"};
  }
  const std::int64_t started = googletest_now_ms();
  run_steps(adopted, recorder);
  recorder.print_from_other_threads();
  if (running_alone(&recorder)) reinstate_stray_failure_reporter();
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
