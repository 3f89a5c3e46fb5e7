#include "bridle/harness/adoption/gtest_access.hpp"

#include <exception>

#include "src/gtest-internal-inl.h"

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
struct ImplCatchExceptions {
  using Type = void (testing::internal::UnitTestImpl::*)(bool);
  friend Type member(ImplCatchExceptions);
};
struct ImplRandomSeed {
  using Type = int testing::internal::UnitTestImpl::*;
  friend Type member(ImplRandomSeed);
};

}  // namespace

template struct Expose<TestInfoRun, &testing::TestInfo::Run>;
template struct Expose<TestInfoShouldRun, &testing::TestInfo::should_run_>;
template struct Expose<TestResultClear, &testing::TestResult::Clear>;
template struct Expose<SuiteSetUp, &testing::TestSuite::RunSetUpTestSuite>;
template struct Expose<SuiteTearDown, &testing::TestSuite::RunTearDownTestSuite>;
template struct Expose<ImplCatchExceptions, &testing::internal::UnitTestImpl::set_catch_exceptions>;
template struct Expose<ImplRandomSeed, &testing::internal::UnitTestImpl::random_seed_>;

namespace {

testing::internal::UnitTestImpl& impl() { return *testing::internal::GetUnitTestImpl(); }

void clear(const testing::TestResult& result) {
  // The result objects are GoogleTest's own, never const themselves.
  (const_cast<testing::TestResult&>(result).*member(TestResultClear{}))();
}

/// Runs a suite-level step as GoogleTest's runner does, with the suite as
/// the current one; an escaping exception becomes a failure of the suite.
void run_suite_step(testing::TestSuite& suite, void (testing::TestSuite::*step)(),
                    const char* what) {
  impl().set_current_test_suite(&suite);
  try {
    (suite.*step)();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "C++ exception with description \"" << error.what() << "\" thrown in " << what
                  << ".";
  } catch (...) {
    ADD_FAILURE() << "Unknown C++ exception thrown in " << what << ".";
  }
  impl().set_current_test_suite(nullptr);
}

}  // namespace

void run_test_as_googletest_does(testing::TestSuite& suite, testing::TestInfo& test) {
  // GoogleTest's runner marks the tests its filter selects; Bridle selected
  // this one. A test runs within its suite, as GoogleTest's checks of the
  // fixture class expect.
  test.*member(TestInfoShouldRun{}) = true;
  impl().set_current_test_suite(&suite);
  (test.*member(TestInfoRun{}))();
  impl().set_current_test_suite(nullptr);
}

void clear_test_result(const testing::TestInfo& test) { clear(*test.result()); }

void set_up_test_suite(testing::TestSuite& suite) {
  run_suite_step(suite, member(SuiteSetUp{}), "SetUpTestSuite()");
}

void tear_down_test_suite(testing::TestSuite& suite) {
  run_suite_step(suite, member(SuiteTearDown{}), "TearDownTestSuite()");
}

void clear_suite_result(const testing::TestSuite& suite) { clear(suite.ad_hoc_test_result()); }

const std::vector<testing::Environment*>& test_environments() { return impl().environments(); }

void clear_program_result() { clear(testing::UnitTest::GetInstance()->ad_hoc_test_result()); }

void set_random_seed(int seed) { impl().*member(ImplRandomSeed{}) = seed; }

void use_exception_flag() {
  (impl().*member(ImplCatchExceptions{}))(GTEST_FLAG_GET(catch_exceptions));
}

void register_parameterized_tests() { impl().RegisterParameterizedTests(); }

bool filter_matches(const std::string& suite_name, const std::string& test_name) {
  return testing::internal::UnitTestOptions::FilterMatchesTest(suite_name, test_name);
}

}  // namespace bridle::adoption
