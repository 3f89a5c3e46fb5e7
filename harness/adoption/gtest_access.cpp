#include "bridle/harness/adoption/gtest_access.hpp"

#include <bridle_gtest_built_for.h>
#include <gmock/gmock.h>

#include <mutex>
#include <type_traits>

#include "bridle/harness/adoption/gtest_steps.hpp"
#include "bridle/harness/adoption/gtest_stray.hpp"
#include "bridle/platform/program_symbols.hpp"
#include "src/gtest-internal-inl.h"

// Every reach into GoogleTest's and gMock's internals is here. Each was
// checked in the headers and sources of GoogleTest 1.12.1 (Debian 12's),
// 1.13.0, 1.14.0, 1.15.2, 1.16.0, 1.17.0 and 1.18.0, and the adoption is
// compiled against each (scripts/gtest-versions-stage); all are in every
// one of them, with the same type, unless a note says otherwise.
//
// Private members, reached through Expose below:
// - TestInfo::Run: runs one test as GoogleTest's runner does (fixture,
//   SetUp, body, TearDown, its result), for a test Bridle runs alone.
// - TestInfo::should_run_, TestSuite::should_run_: GoogleTest's counts and
//   reports take only tests marked to run; Bridle's selection marks them.
// - TestInfo::factory_: makes a test's fixture for a test run step by step
//   apart from GoogleTest's runner.
// - Test::SetUp, Test::TestBody, Test::TearDown: those steps, each alone
//   (virtual, so the fixture's own are called).
// - TestResult::Clear: forgets an earlier run's result (a repeat, a retry).
// - TestResult::AddTestPartResult: records in GoogleTest's books a result a
//   worker process found, or a failure outside every test.
// - TestSuite::RunSetUpTestSuite, RunTearDownTestSuite: a suite's steps,
//   called per worker with the suite as the current one.
// - UnitTestImpl::set_current_test_suite: makes a suite the current one
//   around those steps (public up to 1.14.0, private from 1.15.2 on).
// - UnitTestImpl::death_test_factory_: puts a factory in front of
//   GoogleTest's that refuses death tests on threads beside others.
// - UnitTestImpl::set_catch_exceptions: what GoogleTest's runner does with
//   --gtest_catch_exceptions as it starts, which the adoption does instead.
// - UnitTestImpl::random_seed_: UnitTest::random_seed() says the seed the
//   run shuffles with.
// - UnitTestImpl::test_suites_: GoogleTest's suites are left to the end of
//   the process rather than freed one by one after workers were forked.
// Public members of the runner's private header (src/gtest-internal-inl.h,
// from the sources of the same release): GetUnitTestImpl and UnitTestImpl's
// accessors (environments, global part-result reporter, current test and
// suite); UnitTestOptions' filter matching and --gtest_output reading;
// GetTimeInMillis and FormatEpochTimeInMillisAsIso8601 for the times
// GoogleTest's reports write.
// Internal but in the public headers: DeathTestFactory and DeathTest's last
// message (gtest-death-test-internal.h); gMock's g_gmock_mutex, whose lock
// takes it by address up to 1.17.0 and by reference in 1.18.0.
// Not declared in any header: gMock's registry of live mocks
// (g_mock_object_registry and its MockObjectState in gmock-spec-builders.cc,
// the same in every release), found by its
// symbol (gmock_mock_states) for gtest_mock_leaks.cpp to report leaked
// mocks from a worker.

namespace bridle::adoption {
namespace {

// An explicit instantiation may name a private member, and a friend it
// defines hands the member's pointer out: the one standard way to reach
// what a library keeps private without changing its headers.
template <class Tag, typename Tag::Type Member>
struct Expose {
  friend typename Tag::Type member(Tag) { return Member; }
};

struct TestInfoRun {
  using Type = void (testing::TestInfo::*)();
  friend Type member(TestInfoRun);
};
struct TestInfoShouldRun {
  using Type = bool testing::TestInfo::*;
  friend Type member(TestInfoShouldRun);
};
struct TestResultClear {
  using Type = void (testing::TestResult::*)();
  friend Type member(TestResultClear);
};
struct SuiteSetUp {
  using Type = void (testing::TestSuite::*)();
  friend Type member(SuiteSetUp);
};
struct SuiteTearDown {
  using Type = void (testing::TestSuite::*)();
  friend Type member(SuiteTearDown);
};
struct TestInfoFactory {
  using Type = testing::internal::TestFactoryBase* const testing::TestInfo::*;
  friend Type member(TestInfoFactory);
};
struct FixtureStep {
  using Type = void (testing::Test::*)();
};
struct TestSetUp : FixtureStep {
  friend Type member(TestSetUp);
};
struct TestBody : FixtureStep {
  friend Type member(TestBody);
};
struct TestTearDown : FixtureStep {
  friend Type member(TestTearDown);
};
struct ImplDeathTestFactory {
  using Type =
      std::unique_ptr<testing::internal::DeathTestFactory> testing::internal::UnitTestImpl::*;
  friend Type member(ImplDeathTestFactory);
};
struct ImplCatchExceptions {
  using Type = void (testing::internal::UnitTestImpl::*)(bool);
  friend Type member(ImplCatchExceptions);
};
struct ImplRandomSeed {
  using Type = int testing::internal::UnitTestImpl::*;
  friend Type member(ImplRandomSeed);
};
struct TestResultAdd {
  using Type = void (testing::TestResult::*)(const testing::TestPartResult&);
  friend Type member(TestResultAdd);
};
struct SuiteShouldRun {
  using Type = bool testing::TestSuite::*;
  friend Type member(SuiteShouldRun);
};
struct ImplTestSuites {
  using Type = std::vector<testing::TestSuite*> testing::internal::UnitTestImpl::*;
  friend Type member(ImplTestSuites);
};
struct ImplSetCurrentSuite {
  using Type = void (testing::internal::UnitTestImpl::*)(testing::TestSuite*);
  friend Type member(ImplSetCurrentSuite);
};

}  // namespace

template struct Expose<TestInfoRun, &testing::TestInfo::Run>;
template struct Expose<TestInfoShouldRun, &testing::TestInfo::should_run_>;
template struct Expose<TestResultClear, &testing::TestResult::Clear>;
template struct Expose<SuiteSetUp, &testing::TestSuite::RunSetUpTestSuite>;
template struct Expose<SuiteTearDown, &testing::TestSuite::RunTearDownTestSuite>;
template struct Expose<TestInfoFactory, &testing::TestInfo::factory_>;
template struct Expose<TestSetUp, &testing::Test::SetUp>;
template struct Expose<TestBody, &testing::Test::TestBody>;
template struct Expose<TestTearDown, &testing::Test::TearDown>;
template struct Expose<ImplDeathTestFactory, &testing::internal::UnitTestImpl::death_test_factory_>;
template struct Expose<ImplCatchExceptions, &testing::internal::UnitTestImpl::set_catch_exceptions>;
template struct Expose<ImplRandomSeed, &testing::internal::UnitTestImpl::random_seed_>;
template struct Expose<TestResultAdd, &testing::TestResult::AddTestPartResult>;
template struct Expose<SuiteShouldRun, &testing::TestSuite::should_run_>;
template struct Expose<ImplTestSuites, &testing::internal::UnitTestImpl::test_suites_>;
template struct Expose<ImplSetCurrentSuite,
                       &testing::internal::UnitTestImpl::set_current_test_suite>;

namespace {

testing::internal::UnitTestImpl& impl() { return *testing::internal::GetUnitTestImpl(); }

void set_current_test_suite(testing::TestSuite* suite) {
  (impl().*member(ImplSetCurrentSuite{}))(suite);
}

/// Marks the test, and its suite, as ones the run ran: GoogleTest's counts
/// take only those.
void mark_as_run(testing::TestSuite& suite, testing::TestInfo& test) {
  test.*member(TestInfoShouldRun{}) = true;
  suite.*member(SuiteShouldRun{}) = true;
}

void clear(const testing::TestResult& result) {
  // The result objects are GoogleTest's own, never const themselves.
  (const_cast<testing::TestResult&>(result).*member(TestResultClear{}))();
}

/// Runs a suite-level step as GoogleTest's runner does, with the suite as
/// the current one; an escaping exception becomes a failure of the suite.
void run_suite_step(testing::TestSuite& suite, void (testing::TestSuite::*step)(),
                    const char* what) {
  const OutsideStep outside;
  set_current_test_suite(&suite);
  guarded([&] { (suite.*step)(); }, what);
  set_current_test_suite(nullptr);
}

}  // namespace

void run_test_as_googletest_does(testing::TestSuite& suite, testing::TestInfo& test) {
  // GoogleTest's runner marks the tests its filter selects; Bridle selected
  // this one. A test runs within its suite, as GoogleTest's checks of the
  // fixture class expect.
  mark_as_run(suite, test);
  set_current_test_suite(&suite);
  (test.*member(TestInfoRun{}))();
  set_current_test_suite(nullptr);
}

void clear_test_result(const testing::TestInfo& test) { clear(*test.result()); }

void record_result_elsewhere(testing::TestSuite& suite, testing::TestInfo& test,
                             const testing::TestPartResult* part) {
  mark_as_run(suite, test);
  if (part == nullptr) return;
  // The result object is GoogleTest's own, never const itself.
  (const_cast<testing::TestResult&>(*test.result()).*member(TestResultAdd{}))(*part);
}

void set_up_test_suite(testing::TestSuite& suite) {
  run_suite_step(suite, member(SuiteSetUp{}), "SetUpTestSuite()");
}

void tear_down_test_suite(testing::TestSuite& suite) {
  run_suite_step(suite, member(SuiteTearDown{}), "TearDownTestSuite()");
}

void clear_suite_result(const testing::TestSuite& suite) { clear(suite.ad_hoc_test_result()); }

const std::vector<testing::Environment*>& test_environments() { return impl().environments(); }

void clear_program_result() { clear(testing::UnitTest::GetInstance()->ad_hoc_test_result()); }

void add_to_program_result(const testing::TestPartResult& part) {
  const testing::TestResult& result = testing::UnitTest::GetInstance()->ad_hoc_test_result();
  // The result object is GoogleTest's own, never const itself.
  (const_cast<testing::TestResult&>(result).*member(TestResultAdd{}))(part);
}

testing::TestPartResultReporterInterface* global_part_result_reporter() {
  return impl().GetGlobalTestPartResultReporter();
}

void set_global_part_result_reporter(testing::TestPartResultReporterInterface* reporter) {
  impl().SetGlobalTestPartResultReporter(reporter);
}

bool googletest_runs_a_test_or_suite() {
  return impl().current_test_info() != nullptr || impl().current_test_suite() != nullptr;
}

void set_random_seed(int seed) { impl().*member(ImplRandomSeed{}) = seed; }

void leave_tests_to_process_end() {
  std::vector<testing::TestSuite*>& suites = impl().*member(ImplTestSuites{});
  // Held from a static, they are not leaks to a leak checker.
  static auto* const left = new std::vector<testing::TestSuite*>();
  left->insert(left->end(), suites.begin(), suites.end());
  suites.clear();
}

void use_exception_flag() {
  (impl().*member(ImplCatchExceptions{}))(GTEST_FLAG_GET(catch_exceptions));
  catch_step_exceptions(GTEST_FLAG_GET(catch_exceptions));
}

testing::Test* make_fixture(const testing::TestInfo& test) {
  return (test.*member(TestInfoFactory{}))->CreateTest();
}

void call_set_up(testing::Test& fixture) { (fixture.*member(TestSetUp{}))(); }
void call_test_body(testing::Test& fixture) { (fixture.*member(TestBody{}))(); }
void call_tear_down(testing::Test& fixture) { (fixture.*member(TestTearDown{}))(); }

namespace {

/// Makes a death test fail at once with the reason it cannot run where
/// `refuses` says so, and leaves the others to GoogleTest's own factory.
class RefusingDeathTestFactory final : public testing::internal::DeathTestFactory {
 public:
  RefusingDeathTestFactory(std::string reason, bool (*refuses)(),
                           std::unique_ptr<testing::internal::DeathTestFactory> own)
      : reason_(std::move(reason)), refuses_(refuses), own_(std::move(own)) {}
  bool Create(const char* statement, testing::Matcher<const std::string&> matcher, const char* file,
              int line, testing::internal::DeathTest** test) override {
    if (refuses_() || own_ == nullptr) {
      leave_reason();
      return false;
    }
    return own_->Create(statement, std::move(matcher), file, line, test);
  }

 private:
  /// GoogleTest keeps the last death test's message in one string, which
  /// the failing test reads after this returns: death tests refused on
  /// threads side by side would write it at once. It is written only where
  /// it says something else (a death test run alone wrote it last), under
  /// the lock, so that one refusal never writes what another reads.
  void leave_reason() {
    std::scoped_lock lock(lock_);
    const char* last = testing::internal::DeathTest::LastMessage();
    if (last == nullptr || reason_ != last) {
      testing::internal::DeathTest::set_last_death_test_message(reason_);
    }
  }

  std::mutex lock_;
  std::string reason_;
  bool (*refuses_)();
  std::unique_ptr<testing::internal::DeathTestFactory> own_;
};

}  // namespace

void refuse_death_tests_where(std::string reason, bool (*refuses)()) {
  auto& factory = impl().*member(ImplDeathTestFactory{});
  auto own = std::move(factory);
  factory = std::make_unique<RefusingDeathTestFactory>(std::move(reason), refuses, std::move(own));
}

namespace {

// GoogleTest's lock takes its mutex by address up to 1.17 and by reference
// from 1.18 on: the one the headers at hand take is the one compiled.
template <class Mutex>
void call_locked(Mutex& mutex, const std::function<void()>& locked) {
  using Lock = testing::internal::GTestMutexLock;
  if constexpr (std::is_constructible_v<Lock, Mutex&>) {
    const Lock lock(mutex);
    locked();
  } else {
    const Lock lock(&mutex);
    locked();
  }
}

}  // namespace

const GmockMockStates* gmock_mock_states() {
  // In an anonymous namespace of gmock-spec-builders.cc in every release.
  constexpr const char* kRegistryName = "_ZN7testing12_GLOBAL__N_122g_mock_object_registryE";
  return static_cast<const GmockMockStates*>(
      platform::find_program_object(kRegistryName, sizeof(GmockMockStates)));
}

void under_gmock_lock(const std::function<void()>& locked) {
  call_locked(testing::internal::g_gmock_mutex, locked);
}

std::string googletest_output_format() {
  return testing::internal::UnitTestOptions::GetOutputFormat();
}

std::string googletest_output_file() {
  return testing::internal::UnitTestOptions::GetAbsolutePathToOutputFile();
}

std::int64_t googletest_time_ms() { return testing::internal::GetTimeInMillis(); }

std::string googletest_iso8601(std::int64_t ms) {
  return testing::internal::FormatEpochTimeInMillisAsIso8601(ms);
}

bool name_matches(const std::string& name, const std::string& pattern) {
  return testing::internal::UnitTestOptions::MatchesFilter(name, pattern.c_str());
}

bool filter_matches(const char* suite_name, const char* test_name) {
  // GoogleTest parses the filter again for every test; the usual one, which
  // every test passes, need not be.
  if (GTEST_FLAG_GET(filter) == "*") return true;
  return testing::internal::UnitTestOptions::FilterMatchesTest(suite_name, test_name);
}

}  // namespace bridle::adoption
